// The workspace of the client window (its colours, fonts, layout and view)
// as the user manages it: "Choose Workspace Settings For This Notesheet"
// (2605) saves any of the four parts now, chooses which parts are saved
// when the client closes and which desktop windows are open (floating
// calendar, note palette, desktop clock); its "Restore..." button runs
// "Restore Workspace" (2695), which puts each part back to its saved state
// or to the defaults. One procedure serves both dialogs; what is saved
// lives in the profile (client/toolkit/saved_state.h).
//
// A dialog works with four masks of the parts' bits (kStatePart*): use
// default, restore saved, save now, save at close. Control ids are
// 10900 + 10 a + b, with a = 1 colours, 2 fonts, 3 layout, 4 view and b =
// 0 no change, 1 save now, 2 restore saved, 3 use default, 4 save at close.
// RunWorkspaceDialog is declared in client_views.h. Window thread only.
#ifndef CLIENT_VIEWS_WORKSPACE_DIALOG_H_
#define CLIENT_VIEWS_WORKSPACE_DIALOG_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kWorkspaceDialogId = 2605;
inline constexpr ULONG kRestoreWorkspaceDialogId = 2695;

struct WorkspaceMasks {
  uint32_t useDefault = 0;
  uint32_t restoreSaved = 0;
  uint32_t saveNow = 0;
  uint32_t saveAtClose = 0;
};

// "Time and date" only while the context shows a desktop clock; "if
// minimized" only while it shows one for the minimised window alone.
void EnableWorkspaceControls(HWND dialog);
void FillWorkspaceDialog(HWND dialog, const WorkspaceMasks& masks, uint16_t windowOptions);
// Controls that the dialog lacks leave their bits alone. 0.
int ReadWorkspaceDialog(HWND dialog, int level, WorkspaceMasks* masks, uint16_t* windowOptions, int* error);
MRESULT WorkspaceDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_VIEWS_WORKSPACE_DIALOG_H_
