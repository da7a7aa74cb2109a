// Distribution of one note to the owners of a list: the distribution list
// item and a copy of the note for every owner.
#ifndef NOTEDB_DISTRIBUTION_LISTS_H_
#define NOTEDB_DISTRIBUTION_LISTS_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// Stores the list (as ids) in a new distribution list item (itemId 20,
// owner = the note's originator, stamped with the note's start) whose
// control number goes into the note's distributionListId, then sends the
// service a copy of the note for every non-zero owner of the list (marked
// 0x0008 when the owner is not the originator; the originator's own copy
// of a note with 0x0040 is closed, the others keep the note's status). With
// deleteOriginal the note itself is deleted. Returns the result of storing
// the item.
int AddDistributionListItem(olm::NoteRecord* note, const uint8_t* list, size_t size, bool deleteOriginal);

}  // namespace notedb

#endif  // NOTEDB_DISTRIBUTION_LISTS_H_
