// The reminder pop-ups and the two dialogs they open.
//
// "Reminder" 2800 shows a posted note in one line; 2801 shows it in detail
// with a banner and the current time. The user answers OK, Details,
// Defer, Erase, Revise, Snooze or Cancel; the pop-up leaves the answer in
// the ClientState (reminderResult: 13 CloseNote, 14 DeferNote, 16
// KillNote, 48 CancelPostNote, or after a revision the note entry's store
// code with ScheduleNote turned into ResetNote), which the reporter sends
// to the service. An untouched pop-up rings the note's tune again every
// repeat interval, and gives the note back (48) when "OLMDOWN.TXT" or
// "OLMSHUT.TMP" appears (looked for once a minute): the reporter then comes
// to the shutdown behind the note, and the note stays due. (When the
// service that posted it ends, the reporter ends the pop-up and whatever
// it opened: client/app/notice_windows.h.) "Defer Reminder" 2811 sets the note's
// deferTime; "Snooze" 2604 holds every reminder until a time (the
// context's hold-until time, sent to the service).
//
// Every dialog runs modally on the window thread, on the common dialog
// frame, with the ClientState as its creation parameter.
#ifndef CLIENT_DIALOGS_REMINDER_DIALOGS_H_
#define CLIENT_DIALOGS_REMINDER_DIALOGS_H_

#include <cstdint>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kSummaryReminderDialog = 2800;
inline constexpr ULONG kDetailedReminderDialog = 2801;
inline constexpr ULONG kDeferReminderDialog = 2811;
inline constexpr ULONG kSnoozeDialog = 2604;
inline constexpr ULONG kReminderAccelTable = 1013;

// What the pop-ups need of the program above the dialogs; the program
// registers them when it starts. A call nobody registered does nothing
// (an action lets the pop-up close, storing the context answers 0).
struct ReminderServices {
  // The posted note's action (dial the phone, run the program); true when
  // the pop-up must stay open because it failed.
  bool (*actOnPostedNote)(HWND owner, const NoteRecord& note, ClientState* state) = nullptr;
  // Queues the note's tune again (the repeated chime).
  void (*playReminderSound)(const NoteRecord& note) = nullptr;
  // Sends the client's context copy to the service; 0 or the failure.
  int (*storeContext)() = nullptr;
  // The note entry dialog (2100) in the state's entry mode on its
  // editNote; it sets storeCode ('C' when nothing is to be stored).
  ULONG (*runNoteEntry)(HWND owner, ClientState* state) = nullptr;
};
void SetReminderServices(const ReminderServices& services);
const ReminderServices& GetReminderServices();

MRESULT ReminderDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Fills a pop-up from the state's editNote (at the start and after a
// revision).
void FillReminderDialog(HWND dialog, ClientState* state);

// Dismissed with 1 when a defer time was accepted, 0 when cancelled.
MRESULT DeferReminderDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Field 305 into the note's deferTime; true when the text is wrong (the
// field reports it).
bool ReadDeferReminder(HWND dialog, NoteRecord* note);

// Dismissed with 1 when OK or Clear stored a snooze time, 0 when cancelled.
MRESULT SnoozeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillSnoozeDialog(HWND dialog, const NoteRecord& scratch);
bool ReadSnoozeDialog(HWND dialog, NoteRecord* scratch);

}  // namespace olm

#endif  // CLIENT_DIALOGS_REMINDER_DIALOGS_H_
