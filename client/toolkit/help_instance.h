// The client's side of the help manager: one help instance on the help
// file "ZORVEL.HLP" in the program directory, the panel shown for a window,
// a control or a message box, and the answers to the help manager's
// notifications.
//
// Help panels are found by id. A negative message id n (a message box of
// the string table's negative range) has panel 30000 - n; controls that
// were given a logical id when subclassed ask for that id's panel.
#ifndef CLIENT_TOOLKIT_HELP_INSTANCE_H_
#define CLIENT_TOOLKIT_HELP_INSTANCE_H_

#include <string>

#include "platform/gui/pm.h"

namespace olm {

// Help on (1, the start) or off; off, every help operation does nothing.
void SetHelpEnabled(bool enabled);
bool IsHelpEnabled();

// Creates the instance for `helpFile` in the program directory, titled
// `title` ("Zorvel - Help" when empty), and associates it with `appWindow`.
// 0; -1 when help is off; the help manager's code, or -999 when it gave
// none or the association failed (the instance is then destroyed).
int CreateHelpInstance(HAB hab, HWND appWindow, const std::string& title, const std::string& helpFile);

// Dissociates `window` (when it still exists) and destroys the instance.
// 0 (also when there is none), -1 when either step fails.
int DestroyHelpInstance(HWND window);

// Associates the instance with another frame (the floating windows do).
// 0; -1 when help is off, there is no instance, or it fails.
int AssociateHelpInstance(HWND window);

// Sends a message to the instance; 0 when there is none.
MRESULT SendHelpMessage(ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SendHelpRequest(ULONG msg);

// Shows panel `id` (see above for negative ids); when the focus window has
// that id and a different, non-zero logical id, that id's panel instead.
void DisplayHelpPanel(LONG id);
// Command 195 (help for help) shows panel 0.
void HandleHelpCommand(ULONG id);

// Answers HM_HELPSUBITEM_NOT_FOUND, HM_EXT_HELP_UNDEFINED and HM_ERROR,
// and hands HM_INFORM's id to HandleHelpCommand; any other message
// answers 1.
MRESULT HandleHelpManagerMessage(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_HELP_INSTANCE_H_
