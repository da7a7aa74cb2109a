// The reporter's handling of a posted note: the chime, the reminder in the
// note's style, dialling or running a program where the note asks for it,
// and the answer to the service (CloseNote 13, DeferNote 14 or
// CancelPostNote 48). Also the three ways a client sends notes and items
// back to a requester through the service.
//
// The posted note lives in the ClientState from UM_REMINDERPOST until its
// answer is sent; the background thread waits meanwhile, so reminders are
// handled one at a time.
#ifndef CLIENT_APP_REPORTER_POSTING_H_
#define CLIENT_APP_REPORTER_POSTING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "platform/gui/pm.h"

namespace olm {

// Handles the note in the record; the result of sending the answer.
int HandlePostedNote(HWND owner, ClientState* state);
void ShowReminderDialogs(HWND owner, ClientState* state);
void ActOnPostedNote(HWND owner, const NoteRecord& note, ClientState* state);
void DialPostedNote(HWND owner, const NoteRecord& note, ClientState* state);
void RunPostedProgram(HWND owner, const NoteRecord& note, ClientState* state);
void PlayReminderSound(const NoteRecord& note);
// The tune of a posted note by its chimeKind (empty: none).
std::string ReminderTune(const NoteRecord& note);

// Sends `count` notes (none: initialised notes) with request `id`, the
// header naming the returnee. 0 or the failure.
int ReturnNotesToRequester(RequestId id, int count, const NoteRecord* notes, int returneePid, int returneeRole,
                           uint32_t requestValue, uint16_t requestParam);
// The same for one item (none: an initialised item).
int ReturnItemToRequester(RequestId id, const uint8_t* item, size_t size, int returneePid, int returneeRole,
                          uint32_t requestValue, uint16_t requestParam);
// A note with up to two items in one buffer (count -1, or -2 with the
// second item); without items it is ReturnNotesToRequester.
int ForwardNoteAndItems(RequestId id, int count, const NoteRecord& note, const uint8_t* item1, size_t size1,
                        const uint8_t* item2, size_t size2, int returneePid, int returneeRole,
                        uint32_t requestValue, uint16_t requestParam);

// How long the reporter waits between the chime and the reminder
// (200 ms; tests set 0).
void SetChimeSettleMillisecondsForTesting(int milliseconds);

}  // namespace olm

#endif  // CLIENT_APP_REPORTER_POSTING_H_
