// Popup (context) menus of the client's windows. The last popup menu stays
// loaded after it closes and serves the next popup of the same menu id for
// the same window; another menu or another window replaces it.
#ifndef CLIENT_TOOLKIT_POPUP_MENU_H_
#define CLIENT_TOOLKIT_POPUP_MENU_H_

#include "platform/gui/pm.h"

namespace olm {

// Popup flag: the chosen command goes to `window` rather than to the
// client window.
constexpr ULONG kPopupToWindow = 0x0001;

// Shows menu `menuId` (0: 1070, the list line's menu) at (x, y) of
// `window`; at 0, 0 it opens at the pointer, half an icon width to the
// right. `unused` is kept for the callers' sake and not read. 0, or -1
// when the menu cannot be loaded or shown (logged; nothing shown).
int ShowPopupMenu(HWND window, LONG x, LONG y, ULONG unused, ULONG menuId, ULONG flags);

// The popup menu kept loaded (0 when none).
HWND GetLoadedPopupMenu();

// A hook for the fonts and colours of popup menus; does nothing.
void ApplyMenuLook(HWND menu);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_POPUP_MENU_H_
