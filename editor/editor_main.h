// The memo editor program SCRIBAN: with "-d" an invisible DDE server for
// the client's memo link that ends by itself when idle (60 s after its last
// conversation ended, or after the editor window was closed with nobody
// asking); with any other argument the editor window alone, open on the
// file that the argument names (named_file.h), and the program ends when
// that window closes (Exit, F3, the system menu's Close) or when the file
// cannot be opened; without an argument it ends at once. The main window
// (the DDE server's) never shows.
//
// The environment variable ZORVEL_SCRIBAN_IDLE_MS shortens the idle time
// (for tests; at least 100 ms).
#ifndef EDITOR_EDITOR_MAIN_H_
#define EDITOR_EDITOR_MAIN_H_

#include "platform/gui/pm.h"

namespace olm {

// The program; 0.
int EditorMain(int argc, char** argv);
MRESULT MainWindowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Creates the main window (hidden; a hidden start also arms the idle timer)
// and with it the editor window; the main frame, or 0.
HWND CreateEditorMainWindow(HAB hab, bool hidden);
// Destroys both windows and the help instance.
void DestroyEditorMainWindow();

// The idle time to use: kEditorIdleMs unless the environment says less.
ULONG EditorIdleMilliseconds();

}  // namespace olm

#endif  // EDITOR_EDITOR_MAIN_H_
