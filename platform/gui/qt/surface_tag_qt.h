// The layer's surfaces on an X screen shared by several processes: each
// surface carries a property "_VEXMOOR_SURFACE" with its surface tag
// (drag_wire.h: the process and the surface's window there), so a process
// can tell whose surface is topmost at a point of the screen (the drag
// between processes, drag_remote.h, asks) and where the layer's windows
// stand (the shell's place for a new window passes over theirs).
//
// On any platform other than X (offscreen, minimal) there is nothing to
// tag: the screen is the process's own.
#ifndef PLATFORM_GUI_QT_SURFACE_TAG_QT_H_
#define PLATFORM_GUI_QT_SURFACE_TAG_QT_H_

#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/pm_types.h"

class QWidget;

namespace gui::qt {

// Puts this process's tag for `hwnd` on the surface's native window.
void TagSurface(QWidget* surface, HWND hwnd);
// The tag of the topmost window at `pos` (desktop coordinates) when it is
// a surface of another process; false for one of this process, a window
// without a tag, or no X screen.
bool ForeignSurfaceAt(POINTL pos, gui::SurfaceTag* tag);
// The rectangles (desktop coordinates) of the mapped windows of the X
// screen that carry a surface tag, of any process; empty without an X
// screen.
std::vector<RECTL> TaggedSurfaceRects();

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_SURFACE_TAG_QT_H_
