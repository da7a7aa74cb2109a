// The title bar frame control (WC_TITLEBAR, FID_TITLEBAR): shows the
// frame's title, highlighted while the frame is active; dragging it moves
// the frame (through the desktop's window manager; a click alone moves
// nothing) and a double click maximises or restores it.
#ifndef PLATFORM_GUI_FRAMES_TITLE_BAR_H_
#define PLATFORM_GUI_FRAMES_TITLE_BAR_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG TBM_SETHILITE = 0x01E3;    // mp1 TRUE to highlight
inline constexpr ULONG TBM_QUERYHILITE = 0x01E4;

namespace gui {

// The title bar class's window procedure.
MRESULT TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_TITLE_BAR_H_
