// Drawing a pointer or icon scaled into a rectangle of any size, for
// controls whose items are not drawn at the image's own size (container
// rows, value set cells).
#ifndef PLATFORM_GUI_DRAWING_ICON_DRAW_H_
#define PLATFORM_GUI_DRAWING_ICON_DRAW_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// Draws `icon` stretched into `dest` (window coordinates of the space's
// window); `halftone` blends it with grey as WinDrawPointer's DP_HALFTONED
// does. False for an invalid space or pointer.
bool DrawIconInRect(HPS hps, const RECTL& dest, HPOINTER icon, bool halftone = false);

}  // namespace gui

#endif  // PLATFORM_GUI_DRAWING_ICON_DRAW_H_
