// Dialogs: windows made from dialog templates of the program's resources,
// run modally or modelessly, and the default dialog procedure.
//
// WinLoadDlg makes the dialog's frame (hidden), its controls in template
// order (which is also the tab order), then sends WM_INITDLG (mp1 the first
// tab-stop control, mp2 the creation parameter) to the dialog procedure;
// unless that put the focus into the dialog, the first tab-stop control gets
// the focus once the dialog is active (whatever the procedure answered: a
// dialog never opens with its keys going nowhere). Positions and sizes are dialog units: a quarter of the
// dialog font's average character width across and an eighth of its
// height up (the layer's dialog font is an 8 x 16 cell, so one unit is
// 2 x 2 pixels). A dialog frame's template size is its client area, and
// the controls' positions count from the area's lower-left corner: the
// frame's border, title row and other frame controls go around it (as
// WinCalcFrameRect computes them on this screen), so no control of a
// template reaches under the title bar or over the border. The frame's
// lower-left corner is placed relative to its owner's (the screen's with
// FS_SCREENALIGN, the pointer's with FS_MOUSEALIGN) and kept on the
// screen. Control texts holding "%0".."%9"
// are completed by WM_SUBSTITUTESTRING sent to the dialog's owner.
//
// WinProcessDlg shows and activates the dialog, disables its owner's
// top-level window, and runs a message loop until WinDismissDlg; a WM_QUIT
// met in that loop ends the dialog with DID_CANCEL and is posted again for
// the program's own loop. While the loop runs the dialog is a modal window
// (core/stacking.h): it stays above the windows it blocks and keeps the
// keyboard from them.
//
// WinDefDlgProc: Tab and Shift+Tab move through the tab stops, the arrow
// keys through a group (selecting auto radio buttons), Enter presses the
// focused push button or else the default one, Escape and WM_CLOSE give
// WM_COMMAND DID_CANCEL, a mnemonic (Alt+letter, or the letter when the
// focused control does not take characters) presses its button or focuses
// the control after its static text, and WM_COMMAND dismisses the dialog
// with the command's id.
#ifndef PLATFORM_GUI_FRAMES_DIALOG_H_
#define PLATFORM_GUI_FRAMES_DIALOG_H_

#include <functional>
#include <string>

#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/pm_types.h"


HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the
// dialog cannot be made.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog units to pixels (fCalcWindowCoords TRUE) or back: lengths, and
// positions within the dialog's client area.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);
// Copies pszSrc into pszDst with every "%n" (n a digit) replaced by the text
// that `hwnd` answers to WM_SUBSTITUTESTRING (n); "%%" stands for "%".
// Returns the length of the result.
LONG WinSubstituteStrings(HWND hwnd, PCSZ pszSrc, LONG cchDstMax, PSZ pszDst);

// The platform's control helpers.
USHORT WinCheckButton(HWND hwndDlg, ULONG id, USHORT usCheckState);
USHORT WinQueryButtonCheckstate(HWND hwndDlg, ULONG id);
BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable);
BOOL WinIsControlEnabled(HWND hwndDlg, ULONG id);

namespace gui {

// Test support: called with the window of every modal loop (dialogs and
// message boxes) once it shows, before its loop runs. A test drives the
// window from here (sets texts, sends clicks or posts keys); whatever it
// posts is handled by the modal loop. An empty function removes the hook.
void SetModalHook(std::function<void(HWND window)> hook);

// How many modal loops run on the calling thread.
int ModalDepth();

// Ends every modal loop of the calling thread beyond the first `depth`
// (0: all of them), dialogs and message boxes alike, each as if it were
// cancelled (DID_CANCEL): the innermost first, each one's caller going on
// as after a cancel; a loop that would begin beyond `depth` from then on
// ends at once, unshown. A negative depth lets loops run again. For a
// program whose open windows have lost their purpose, such as answers to
// a partner that has gone.
void EndModalLoopsBeyond(int depth);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_DIALOG_H_
