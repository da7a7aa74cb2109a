// The client window's WM_COMMAND: every menu item, accelerator, icon bar
// cell, widget button, palette cell and the start-up command arrive here
// by command id and go to the view, dialog or print job that carries them
// out.
#ifndef CLIENT_APP_MENU_COMMANDS_H_
#define CLIENT_APP_MENU_COMMANDS_H_

#include "platform/gui/pm.h"

namespace olm {

MRESULT HandleClientCommand(HWND client, ULONG id);

// The command-line option of an "Open as" command ("-W" for 10165), or
// null for another id.
const char* OpenAsOption(ULONG id);
// Opens another client window with that view: saves the view options for
// it and starts the client program with the option.
int OpenAs(HWND client, ULONG id);

// The last command carried out (for tests and the diagnostic log).
ULONG LastClientCommand();

}  // namespace olm

#endif  // CLIENT_APP_MENU_COMMANDS_H_
