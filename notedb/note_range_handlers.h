// The keeper's handlers of the requests that work on every note a
// template selects: ChangeNoteRange (22), RetrieveNotes (23) and
// GetActiveNotes (26).
#ifndef NOTEDB_NOTE_RANGE_HANDLERS_H_
#define NOTEDB_NOTE_RANGE_HANDLERS_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// A retrieval answers with at most this many notes; the asker continues
// after the last one (kSearchAfterTemplateNote and its control number).
constexpr int kMaxRetrievedNotes = 1000;

// Changes the notes in the template's period that match it: the change
// record's group, owner, status and comment (each only where the template
// names a value and the change record differs from both), or, with
// generalFlags 0x2000 in the change record, deletes them. The result of
// the walk's last search.
int HandleChangeNoteRange(olm::NoteRecord templ, const olm::NoteRecord& change);

// Replies (NoteReply, 24, in a buffer of its own) to the process named by
// pid and role with the notes the template selects, at most the template's
// specialFlags (when not 0) and never more than 1000; requestValue and
// requestParam go back in the reply's header. 0 or the failure (logged;
// nothing is sent when no buffer could be had).
int HandleRetrieveNotes(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t requestParam,
                        const olm::NoteRecord& templ);

// Sends ActivateNote (25), in the order of their times, for every note due
// in the template's period that is not an instance, not hidden and not
// closed; with the template's specialFlags not 0, for that many at most
// (a page: the asker goes on from the time of the last one). The notes go
// kActivatedNotesPerBuffer to a buffer, so a page costs the service a few
// elements, not three for every note. The template
// goes back to the asker saying how far the walk went: specialFlags the
// notes activated, absolute the due time of the last note sent (the asker
// cannot tell the page's activations from the ones the keeper sends of its
// own accord), and kActivationPageCutShort in generalFlags when a buffer
// of notes could not be sent: a page then ends after the last note sent,
// to be asked again from there (a walk without a most goes on past it). 0.
constexpr size_t kActivatedNotesPerBuffer = 64;
int HandleGetActiveNotes(olm::NoteRecord* templ);

}  // namespace notedb

#endif  // NOTEDB_NOTE_RANGE_HANDLERS_H_
