// WinSetWindowPos on the window's own thread (also for what the desktop's
// window manager already did to a surface, surface_events.cpp).
//
// Every change of a top-level window's place in the z-order, and every
// top-level window shown or hidden, restacks the desktop (stacking.h):
// owned windows stay above their owners, modal windows above the windows
// they block.
#ifndef PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_
#define PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

BOOL SetWindowPosNow(SWP swp);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_
