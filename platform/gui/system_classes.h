// The layer's own window classes (the platform's public classes) and the
// two root windows, made once per process by WinInitialize.
#ifndef PLATFORM_GUI_SYSTEM_CLASSES_H_
#define PLATFORM_GUI_SYSTEM_CLASSES_H_

#include "platform/gui/pm_types.h"

namespace gui {

// The desktop (parent of the top-level windows, sized to the screen) and the
// object window (parent of windows that never show).
void CreateRootWindows();
// Follows the backend's screen size.
void UpdateDesktopSize();
// Registers WC_FRAME, WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_MLE,
// WC_LISTBOX, WC_MENU, WC_TITLEBAR, WC_SCROLLBAR and the layer's private
// classes.
void RegisterSystemClasses();

// Window procedures of the public classes.
MRESULT FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ContainerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ValueSetWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace gui

#endif  // PLATFORM_GUI_SYSTEM_CLASSES_H_
