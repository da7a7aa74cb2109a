// What the desktop's window manager did to a top-level surface, applied to
// the window on its own thread.
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_position_internal.h"
#include "platform/gui/core/window_record.h"

namespace gui {

void OnSurfaceGeometry(HWND hwnd, const RECTL& rect) {
  PostTask(hwnd, [hwnd, rect] {
    SWP cur;
    if (!WinQueryWindowPos(hwnd, &cur)) return;
    // While minimised the window keeps its icon place; the screen's idea of
    // the size is not the frame's.
    if (cur.fl & SWP_MINIMIZE) return;
    const LONG cx = rect.xRight - rect.xLeft, cy = rect.yTop - rect.yBottom;
    if (cur.x == rect.xLeft && cur.y == rect.yBottom && cur.cx == cx && cur.cy == cy) return;
    SWP swp{SWP_MOVE | SWP_SIZE, cy, cx, rect.yBottom, rect.xLeft, 0, hwnd, 0, 0};
    SetWindowPosNow(swp);
  });
}

void OnSurfaceActivated(HWND hwnd, bool active) {
  PostTask(hwnd, [hwnd, active] { ActivateFromBackend(hwnd, active); });
}

void OnSurfaceStateChanged(HWND hwnd, bool minimized, bool maximized) {
  PostTask(hwnd, [hwnd, minimized, maximized] {
    SWP cur;
    if (!WinQueryWindowPos(hwnd, &cur)) return;
    const bool is_min = cur.fl & SWP_MINIMIZE, is_max = cur.fl & SWP_MAXIMIZE;
    if (minimized == is_min && maximized == is_max) return;
    ULONG fl = minimized ? SWP_MINIMIZE : (maximized ? SWP_MAXIMIZE : SWP_RESTORE);
    SWP swp{fl, 0, 0, 0, 0, 0, hwnd, 0, 0};
    SetWindowPosNow(swp);
  });
}

void OnScreenRestacked() { FollowScreenLater(true); }

void OnOtherProgramCovering() { LiftAboveOtherPrograms(); }

void OnSurfaceCloseRequested(HWND hwnd) {
  // The window manager's close button acts as the system menu's Close.
  WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
}

}  // namespace gui
