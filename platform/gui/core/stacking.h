// Stacking of top-level windows, and the windows a modal window blocks.
//
// The core keeps one z-order of the desktop's children (children[0] on top)
// and holds two rules over its shown windows (a hidden window keeps its
// place until it shows), restored whenever the order changes or a
// top-level window shows or hides:
//   1. A window owned by another lies above its owner's top-level window.
//   2. A modal window (a dialog or message box whose modal loop runs) lies
//      above every window it blocks.
// A modal window blocks the top-level window of its owner and the top-level
// windows owned (directly or through others) by that window, except itself,
// the windows it owns, and modal windows whose loops began after its own
// together with the windows they own. A hidden or dying modal window blocks
// nothing; neither does one without an owner.
//
// Activation keeps rule 2 as well (focus.h): a blocked window is never made
// the active window; its modal window is activated in its place, and the
// focus the blocked window was given waits in its focus-save window until
// the modal window ends.
//
// The screen follows the core's order: the surfaces whose place changed are
// raised on the backend, lowest first. The screen's order is read from the
// backend each time, never assumed: a window system stacks a new window
// where it was made, not where it is shown, and a window manager raises
// what it pleases. A window put on top of the desktop (HWND_TOP) is raised
// above the windows of other programs as well, together with those that
// must lie above it. Only the backend's thread touches the screen; a
// restack on any other thread leaves the screen's part to it.
#ifndef PLATFORM_GUI_CORE_STACKING_H_
#define PLATFORM_GUI_CORE_STACKING_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// The modal loop of `hwnd` begins or ends (the dialog manager calls these;
// loops nest). Each restacks the desktop.
void BeginModalWindow(HWND hwnd);
void EndModalWindow(HWND hwnd);

// The modal window that blocks the top-level window `top`: of those that
// block it, the one whose loop began last. 0 when none does. Tree lock held.
HWND BlockingModalLocked(HWND top);

// Restores the two rules over the desktop's z-order and brings the screen
// into that order (now on the backend's thread, else soon on it). `lifted`
// (0: none) was just put on top of the desktop: the screen raises it above
// every other program's windows too.
void RestackTopLevels(HWND lifted = 0);

// Brings the screen into the core's order on the backend's thread, soon.
// `screen_moved`: another program restacked the screen; a window manager
// that keeps undoing the order is answered a few times only, until the
// core's order changes again.
void FollowScreenLater(bool screen_moved);

// Every top-level window of this process is to stay above the windows of
// other programs (a process whose windows must stay in sight, such as
// pop-ups that ask for an answer): with a window manager through the
// manager's "above" state, without one by lifting them again whenever
// another program's window shows or is raised over them. Set before the
// first window is made; it holds for the life of the process.
void KeepAboveOtherPrograms();
bool KeepsAboveOtherPrograms();

// Another program's window came above this process's windows: the showing
// top-level windows are raised above it again, in the core's order (when
// they are to stay above).
void LiftAboveOtherPrograms();

// Forgets a window that died (its modal loop may not have ended).
void ForgetStackedWindowLocked(HWND hwnd);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_STACKING_H_
