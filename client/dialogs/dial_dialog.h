// The "Dial Phone Number" dialog (2910): lists the numbers of a text,
// turns the chosen one into a dial string with the user's dialling
// settings, queues it on the dialer and shows the result.
//
// Idle (Yes, No) -> dialling (Cancel) -> closed on success, back to idle
// on failure. After a success the user picks up the handset and confirms;
// the modem then hangs up and the port is closed. Closing the dialog while
// a dial is under way withdraws the reply; a success that arrived but was
// not yet shown is hung up then too. Window thread only.
#ifndef CLIENT_DIALOGS_DIAL_DIALOG_H_
#define CLIENT_DIALOGS_DIAL_DIALOG_H_

#include <string>

#include "client/core/phone_numbers.h"
#include "client/toolkit/client_state.h"
#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kDialDialogId = 2910;

// The dialling settings of a context record.
DialSettings DialSettingsOf(const ContextRecord& context);

// Shows the result of a dial: 0 the "pick up the phone" notice, then hangs
// up and closes the port; -801, -802, -803 that error; anything else -803.
void ShowDialResult(HAB hab, HWND dialog, int code);

// Fills the dialog from the phone text (numbers separated by tabs).
void FillDialDialog(HWND dialog, const char* phoneText);

MRESULT DialDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Declared in client_dialogs.h too: runs the dialog on `text`.
int OpenDialDialog(HWND owner, const std::string& text, int flag, ClientState* state);

}  // namespace olm

#endif  // CLIENT_DIALOGS_DIAL_DIALOG_H_
