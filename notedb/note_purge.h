// Purging old notes by time range.
//
// A purge walks every note in time order and deletes those whose start,
// end and due (absolute) times all lie in [from, to] (both ends included,
// times read unsigned). Undated notes (all three times below the lowest
// valid time) go only when they are closed or killed and their posting
// time (or, without one, their control number) lies in the range. Phone
// book entries are never purged. A deleted note takes its memo item with it.
#ifndef NOTEDB_NOTE_PURGE_H_
#define NOTEDB_NOTE_PURGE_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// Decides for an eligible note: non-zero deletes it.
using PurgeDecision = int (*)(uint32_t from, uint32_t to, const olm::NoteRecord& note);

// Deletes the eligible notes (asking `decide` when one is given). 0, or the
// failure that ended the purge (-1, logged).
int DBPurgeNoteRange(uint32_t from, uint32_t to, PurgeDecision decide);
// Agrees to every deletion.
int PurgeCallback(uint32_t from, uint32_t to, const olm::NoteRecord& note);
int PurgeNoteRange(uint32_t from, uint32_t to);

// The eligibility rule of the purge, for one note.
bool IsPurgeable(uint32_t from, uint32_t to, const olm::NoteRecord& note);

}  // namespace notedb

#endif  // NOTEDB_NOTE_PURGE_H_
