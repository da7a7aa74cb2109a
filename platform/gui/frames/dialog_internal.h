// Dialog machinery shared with message boxes.
#ifndef PLATFORM_GUI_FRAMES_DIALOG_INTERNAL_H_
#define PLATFORM_GUI_FRAMES_DIALOG_INTERNAL_H_

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/resource_types.h"

namespace gui {

// Makes a window a dialog (WinDismissDlg and WinProcessDlg accept it).
void MarkDialog(HWND hwnd);
// Shows, activates and runs the modal loop of a dialog; its result.
ULONG RunModalLoop(HWND dlg);
HWND CreateDialogFromTemplate(HWND parent, HWND owner, PFNWP proc, const DialogTemplate* t, PVOID params);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_DIALOG_INTERNAL_H_
