// Enabling menu items and the controls that share their ids from one state
// text, and the clipboard checks behind the Paste item.
#ifndef CLIENT_TOOLKIT_MENU_ITEM_STATES_H_
#define CLIENT_TOOLKIT_MENU_ITEM_STATES_H_

#include <string_view>

#include "platform/gui/pm.h"

namespace olm {

// For each character c of `states` (case-blind) at position i, item and
// child window firstId + i of `window`:
//  - the action-bar item (searched through its submenus) is disabled for a
//    blank, "0", "p" or "w", enabled otherwise;
//  - the child window is disabled for "m", enabled for "w", otherwise
//    disabled for a blank, "0" or "p" and enabled for anything else.
// So "1" enables both, "m" the menu item only, "w" the window only, and a
// blank, "0" or "p" disables both.
void SetMenuItemStates(HAB hab, HWND window, ULONG firstId, std::string_view states);

// 1 when the clipboard holds text.
int ClipboardHasText(HAB hab);
// Empties the clipboard: 0, or -1 when it cannot be opened or emptied.
int EmptyClipboard(HAB hab);

// While the guard item of the window's action bar is enabled, the paste
// item is enabled exactly when the clipboard holds text; a disabled guard
// leaves the paste item alone.
void UpdatePasteMenuItem(HAB hab, HWND window, ULONG guardId, ULONG pasteId);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_MENU_ITEM_STATES_H_
