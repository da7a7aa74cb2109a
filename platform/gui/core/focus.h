// Focus and activation.
//
// One window of the process has the input focus; its top-level window is
// the active window. A change runs in the platform's order:
//   1. WM_FOCUSCHANGE (mp1 the new window, mp2 FALSE | flags<<16) to the
//      window losing the focus. Its default processing passes the message
//      up to the parent; at the top-level window the default processing
//      sends WM_SETFOCUS (new window, FALSE) to the losing window and, when
//      the active window changes, WM_ACTIVATE (FALSE) to the old top-level
//      window.
//   2. The focus and the active window change (WinQueryFocus answers the
//      new window from here on).
//   3. WM_FOCUSCHANGE (mp1 the old window, mp2 TRUE | flags<<16) to the
//      window receiving the focus; at its top level the default processing
//      sends WM_ACTIVATE (TRUE) to the new top-level window when it changes,
//      and WM_SETFOCUS (old window, TRUE) to the receiving window.
// A window whose procedure does not pass WM_FOCUSCHANGE on stops steps 1 or
// 3 short, as on the platform. A frame keeps the window that had the focus
// when it was deactivated and gives it back when activated again.
//
// A window that a modal window blocks (stacking.h) never becomes the active
// window: activating it, or giving the focus to a window in it, activates
// the modal window instead, and the window that was asked for becomes its
// frame's focus-save window, to get the focus when the frame is active
// again. When the active window hides or dies, the activation goes to its
// owner's window, else to the window that was active before it, else to
// the highest window shown.
//
// The screen follows: the active window's surface is asked for the
// keyboard when it is activated, and when it first shows if it was
// activated before it could.
#ifndef PLATFORM_GUI_CORE_FOCUS_H_
#define PLATFORM_GUI_CORE_FOCUS_H_

#include "platform/gui/core/pm_types.h"

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
BOOL WinFocusChange(HWND hwndDesktop, HWND hwndSetFocus, ULONG flFocusChange);
HWND WinQueryFocus(HWND hwndDesktop);
// Activates the top-level window of hwnd (0 deactivates every window).
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);

#endif  // PLATFORM_GUI_CORE_FOCUS_H_
