// Copies of a note sent to the service in a new state: the closed copy of
// an occurrence of a repeating note, and the distribution copies of a note
// for several owners.
//
// The copy is a plain note (optionally without its repeat rule), with a
// deferral folded into its start, with a copy of its memo under a new item
// number, without stamps, under the given control number; the service
// stores it through CloseNote (status 9) or ResetNote (any other status).
#ifndef NOTEDB_NOTE_STATE_COPIES_H_
#define NOTEDB_NOTE_STATE_COPIES_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// Sends a copy of `note`: a non-zero `status` replaces its status;
// stripRepeat clears the repeat fields and chain links; copyMemo stores a
// copy of its memo item. Nothing happens for a note of status above 9.
// *sent tells whether the copy went out. 0, or the send's failure.
int SendNoteState(const olm::NoteRecord& note, uint32_t newControlNumber, int status, bool* sent,
                  bool stripRepeat, bool copyMemo);
// The same for the stored note of `controlNumber`, when it exists with
// status 9 or lower.
int SendNoteStateByNumber(uint32_t controlNumber, uint32_t newControlNumber, int status, bool* sent,
                          bool stripRepeat, bool copyMemo);

}  // namespace notedb

#endif  // NOTEDB_NOTE_STATE_COPIES_H_
