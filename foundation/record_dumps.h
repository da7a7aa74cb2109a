// Dumps of a note or an item into the diagnostic log, field by field, for
// diagnosing what a process received or stored.
//
// A dump is written whole inside the critical section, so no other entry
// falls into its middle. With the log closed a dump writes nothing.
// Texts are written as far as their field holds them.
#ifndef FOUNDATION_RECORD_DUMPS_H_
#define FOUNDATION_RECORD_DUMPS_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"

namespace olm {

// "\nNote Dump\n", then one entry per field (value and label) and the five
// texts each on a line of their own. Result 0.
int DumpNoteRecord(const NoteRecord& note);

// "\nItem Dump\n", the fixed part's fields, then the value's type and
// length for a typed value or, for a text, its length labelled with its
// first 50 characters. `size` is the real size of the item's bytes.
// Result 0.
int DumpItemRecord(const uint8_t* item, size_t size);

}  // namespace olm

#endif  // FOUNDATION_RECORD_DUMPS_H_
