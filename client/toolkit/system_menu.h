// Trimming system menus to what a window can do: dialogs and fixed-size
// windows lose the items that would size, minimise or hide them.
#ifndef CLIENT_TOOLKIT_SYSTEM_MENU_H_
#define CLIENT_TOOLKIT_SYSTEM_MENU_H_

#include "platform/gui/pm.h"

namespace olm {

// Visiting the system menu's items from the last to the first (a frame's
// client window stands for its frame):
//  - a frame without dialog border and without the icon style loses
//    Minimize, Hide and Window List, and a separator at position 7 or 8;
//  - a frame with a dialog border loses Restore, Size, Minimize, Maximize,
//    Hide and Window List, and every separator at positions 0 to 8.
// 0, or -1 when there is no system menu.
int TrimSystemMenu(HWND window);

// Visiting the items from the last to the first, removes the item `id`
// (Close when 0); with `all` also the separator directly above it and every
// further item of that id, without it only the first one found. 0, or -1
// when there is no system menu.
int RemoveSystemMenuItem(HWND window, USHORT id, bool all);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_SYSTEM_MENU_H_
