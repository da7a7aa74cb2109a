// Where drawing on a window lands: the retained image of its top-level
// window and the window's place in it. The drawing module (gpi) asks for
// this at every drawing call, so a resized or destroyed window is never
// drawn on through a stale pointer.
#ifndef PLATFORM_GUI_CORE_DRAW_TARGET_H_
#define PLATFORM_GUI_CORE_DRAW_TARGET_H_

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

struct DrawTarget {
  Canvas* canvas = nullptr;
  // Device x of the window's left column, and device y of the row just
  // below its bottom row: the window's point (x, y) in the platform's
  // coordinates is device pixel (originX + x, originY - 1 - y).
  int originX = 0;
  int originY = 0;
  int width = 0;   // the window's size
  int height = 0;
  // The part of the window not cut off by its parents, in device
  // coordinates; empty while the window is not showing.
  DeviceRect clip;
};

// False when the window does not exist or its top-level window has no image
// (object windows, windows without a screen or not yet sized). The pointer
// stays valid until the window thread next handles a message; the caller
// must hold the tree lock (TreeGuard) while drawing through it when it
// draws from another thread.
bool QueryDrawTarget(HWND hwnd, DrawTarget* out);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_DRAW_TARGET_H_
