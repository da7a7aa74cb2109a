// The reporter's handling of a posted note: the chime, the reminder in the
// note's style, dialling or running a program where the note asks for it,
// and the answer to the service (CloseNote 13, DeferNote 14 or
// CancelPostNote 48). The answers go out through the routines that return
// notes and items to a requester (client/toolkit/note_returns.h).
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
#include "client/toolkit/note_returns.h"  // the reporter's answers go out with these
#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "platform/gui/pm.h"

namespace olm {

// Handles the note in the record; the result of sending the answer.
int HandlePostedNote(HWND owner, ClientState* state);
void ShowReminderDialogs(HWND owner, ClientState* state);
// The note's action; true when it failed so that a pop-up must stay open
// (a program that could not be started).
bool ActOnPostedNote(HWND owner, const NoteRecord& note, ClientState* state);
void DialPostedNote(HWND owner, const NoteRecord& note, ClientState* state);
// True when the program was started.
bool RunPostedProgram(HWND owner, const NoteRecord& note, ClientState* state);
// Registers what the reminder pop-ups need of the reporter: the action,
// the repeated chime, storing the context and the note entry.
void RegisterReminderServices();
void PlayReminderSound(const NoteRecord& note);
// The tune of a posted note by its chimeKind (empty: none).
std::string ReminderTune(const NoteRecord& note);

// How long the reporter waits between the chime and the reminder
// (200 ms; tests set 0).
void SetChimeSettleMillisecondsForTesting(int milliseconds);

}  // namespace olm

#endif  // CLIENT_APP_REPORTER_POSTING_H_
