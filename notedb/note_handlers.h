// The keeper's handlers of the requests that store, change, delete and
// read single notes, and purge a time range: ScheduleNote (11), CloseNote
// (13), DeferNote (14), ResetNote (15), KillNote (16), KillNoteRange (17)
// and FetchNote (21).
//
// The note is the request's payload record (the loop has checked that the
// buffer holds it). A handler stores through the database layer, rebuilds
// a repeating note's chain, tells the service what it must know
// (DeactivateNote, KillNote, CloseNote) and sets the request flags for the
// steps after the request (keeper_state.h); FetchNote replies (NoteReply,
// 24) with the request's own buffer. Whatever a handler leaves in the note
// is written back into the buffer.
//
// ScheduleNote under a number the database holds revises that note (it
// carries the stored note's posting time, or reads as the stored note
// does); a note that merely came by the number is refused, and said, so
// that a counter that did not know the database never replaces a note.
#ifndef NOTEDB_NOTE_HANDLERS_H_
#define NOTEDB_NOTE_HANDLERS_H_

#include "foundation/note_record.h"
#include "notedb/keeper_request.h"
#include "notedb/keeper_state.h"

namespace notedb {

int HandleScheduleNote(olm::NoteRecord* note, RequestFlags* flags);
// 13, 14 and 15.
int HandleNoteChange(olm::RequestId id, olm::NoteRecord* note, RequestFlags* flags);
int HandleKillNote(olm::NoteRecord* note, RequestFlags* flags);
int HandleKillNoteRange(const olm::NoteRecord& note, RequestFlags* flags);
// Replies with the request's buffer (which then is no longer ours).
int HandleFetchNote(KeeperRequest& request);

}  // namespace notedb

#endif  // NOTEDB_NOTE_HANDLERS_H_
