// A move or a sizing of a top-level window by the X screen's window
// manager, with the pointer (the manager's _NET_WM_MOVERESIZE request), for
// a drag that holds button 1.
//
// Promises: the request goes out only while the X server holds button 1
// down and only to a manager that says it takes such requests. A manager
// asked after the button came up would take the pointer and the keyboard
// and wait for an up that never comes: the window would follow the bare
// pointer and every key would go to the manager.
#ifndef PLATFORM_GUI_QT_SYSTEM_DRAG_QT_H_
#define PLATFORM_GUI_QT_SYSTEM_DRAG_QT_H_

#include <xcb/xcb.h>

namespace gui::qt {

// The request's directions (the manager's numbering).
inline constexpr uint32_t kXDragSizeTopLeft = 0;
inline constexpr uint32_t kXDragSizeTop = 1;
inline constexpr uint32_t kXDragSizeTopRight = 2;
inline constexpr uint32_t kXDragSizeRight = 3;
inline constexpr uint32_t kXDragSizeBottomRight = 4;
inline constexpr uint32_t kXDragSizeBottom = 5;
inline constexpr uint32_t kXDragSizeBottomLeft = 6;
inline constexpr uint32_t kXDragSizeLeft = 7;
inline constexpr uint32_t kXDragMove = 8;

// The direction for the layer's sizing edges (gui::kEdge*; 0 moves); false
// for a set of edges that names no side or corner.
bool XDragDirection(unsigned edges, uint32_t* direction);

// True when the button 1 is down on the X server now.
bool XButtonOneDown(xcb_connection_t* c);

// Asks the window manager to move or size `window` in `direction` as the
// pointer goes, from (rootX, rootY) (the root window's pixels, where the
// button went down), until button 1 comes up. The pointer's grab is given
// up first, as the manager needs. False, and nothing sent, when no manager
// takes the request or button 1 is not down.
bool StartXDrag(xcb_connection_t* c, xcb_window_t window, int rootX, int rootY, uint32_t direction);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_SYSTEM_DRAG_QT_H_
