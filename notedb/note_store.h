// Notes in the database by control number: read, add, rewrite, delete,
// and the stamps a note gets before it is written.
//
// A note is a full 480-byte NoteRecord, stored in the note file with its
// five keys (note_keys.h); its control number is its identity. Adding a
// number that exists rewrites the stored note, and rewriting one that does
// not exist adds it. Deleting a note deletes its memo item too, unless the
// memo is shared (kDeleteKeepsMemo).
//
// A note that the keeper's walk would take for damage (a text without its
// end: olm::StoredNoteDamage) is refused before anything is written, and
// the refusal kept in KeeperState::storeRefusal.
//
// Results: 0, or -1 after the failure has been logged with the engine's
// ISAM error code. Every successful change sets the database-changed flag.
#ifndef NOTEDB_NOTE_STORE_H_
#define NOTEDB_NOTE_STORE_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"

namespace notedb {

// Flags of DeleteNote.
enum DeleteNoteFlag : int {
  kDeleteReturnsRecord = 0x08,  // the caller's note receives the deleted record
  kDeleteKeepsMemo = 0x200,     // the memo item is shared with another note
};

// 0 and the stored note (by note->controlNumber) in *note; -1 when there is
// none (or the database is closed); *note is then unchanged.
int GetNoteByControlNumber(olm::NoteRecord* note);

// Refuses `note` before anything is written: keeps `why` (a person's
// words) in KeeperState::storeRefusal and the note as the one not stored,
// for the request loop to tell.
void RefuseNote(const olm::NoteRecord& note, const char* why);

int AddNote(const olm::NoteRecord& note);
int UpdateNote(const olm::NoteRecord& note);
int DeleteNote(olm::NoteRecord* note, int flags);
int DeleteNoteByNumber(uint32_t controlNumber);

// The highest control number of a stored note (the last key of the
// control number index); 0 when there is none or the database is closed.
uint32_t HighestNoteControlNumber();

// Do nothing when the control number is 0; otherwise the plain operation.
// Always 0.
int DeleteNoteIfPresent(olm::NoteRecord* note, int flags);
int UpdateNoteIfPresent(const olm::NoteRecord& note);

// postingTime = now; unless the request is 72, a note that carries a
// networkStamp (or any note in role 28) gets a networkStamp that grows
// strictly with every store: the old one + 1 when it is not below the
// posting time, else the posting time.
void StampNoteTimes(olm::RequestId requestId, olm::NoteRecord* note, int role);
// The same with the role of the open database (KeeperRole).
void StampNoteTimes(olm::RequestId requestId, olm::NoteRecord* note);

// The current time as a stored time.
uint32_t CurrentTime();

}  // namespace notedb

#endif  // NOTEDB_NOTE_STORE_H_
