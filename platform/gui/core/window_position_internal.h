// WinSetWindowPos on the window's own thread; `from_backend` marks changes
// that the desktop's window manager already made on the screen.
//
// Owned windows stay above their owner: whenever a top-level window comes
// to the top (by WinSetWindowPos with HWND_TOP or by activation), the
// visible windows it owns are brought to the top after it, theirs after
// them.
#ifndef PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_
#define PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

BOOL SetWindowPosNow(SWP swp, bool from_backend);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_POSITION_INTERNAL_H_
