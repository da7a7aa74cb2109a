// Dialog items: the answers controls give to WM_QUERYDLGCODE, the dialog
// results, and how the items of a dialog (its children in template order)
// are walked for tab and group navigation. Controls use these as well as
// the dialog manager, so they live in the core; dialogs themselves are in
// frames/dialog.h.
#ifndef PLATFORM_GUI_CORE_DIALOG_ITEMS_H_
#define PLATFORM_GUI_CORE_DIALOG_ITEMS_H_

#include <vector>

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// WM_QUERYDLGCODE answers.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;

// WinEnumDlgItem.
inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

namespace gui {

// The control's WM_QUERYDLGCODE answer.
ULONG DlgCode(HWND hwnd);
// The dialog's items in template (tab) order: the bottom of the z-order
// first, frame controls left out.
std::vector<HWND> Items(HWND dlg);
// An item that can take the focus: shown (by its own style: the dialog may
// still be hidden) and enabled.
bool Usable(HWND h);
bool IsTabStop(HWND h);
// The dialog-level child that holds `hwnd` (hwnd itself or an ancestor).
HWND ItemOf(HWND dlg, HWND hwnd);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_DIALOG_ITEMS_H_
