/*
 * Opens a context menu from one cached menu window. ShowPopupMenu first discards a cached menu
 * that is no longer a window or was loaded for another id or window, then loads one if none is
 * left, works out the position and opens it. The three globals are set and cleared together, so a
 * menu handle goes with its id and window.
 */
#include "client/toolkit/popup_menu.h"

#include "client/toolkit/client_vocabulary.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

// Window-thread state: the menu kept loaded, and what it was loaded for.
HWND g_menu = 0;
HWND g_menuWindow = 0;
ULONG g_menuId = 0;

// The client window of the main frame (in the reporter, a child of the
// object window); 0 before the main window exists.
HWND MainClientWindow() {
  HWND frame = WinWindowFromID(HWND_DESKTOP, ID_MAINFRAME);
  if (!frame) frame = WinWindowFromID(HWND_OBJECT, ID_MAINFRAME);
  return frame ? WinWindowFromID(frame, FID_CLIENT) : 0;
}

// The low 16 bits hold the error code; the high ones carry the severity.
int LastErrorLow(HWND window) { return static_cast<int>(WinGetLastError(WinQueryAnchorBlock(window)) & 0xFFFF); }

void Forget() {
  g_menu = 0;
  g_menuWindow = 0;
  g_menuId = 0;
}

}  // namespace

int ShowPopupMenu(HWND window, LONG x, LONG y, ULONG, ULONG menuId, ULONG flags) {
  if (menuId == 0) menuId = ID_LISTPOPUP;
  // Tested before the comparison below, which would otherwise destroy a window that no longer
  // exists.
  if (g_menu && !WinIsWindow(WinQueryAnchorBlock(window), g_menu)) {
    LogMessage("Menu handle no longer valid...\n");
    Forget();
  }
  if (g_menu && (g_menuId != menuId || g_menuWindow != window)) {
    WinDestroyWindow(g_menu);
    Forget();
  }
  HWND client = MainClientWindow();
  if (!client) client = window;
  if (!g_menu) {
    const HWND menu = WinLoadMenu(client, 0, menuId);
    if (!menu) {
      LogMessage("Can't load popup menu, WinGetLastError: %d\n", LastErrorLow(window));
      return -1;
    }
    g_menu = menu;
    g_menuWindow = window;
    g_menuId = menuId;
    ApplyMenuLook(menu);
  }
  if (x == 0 && y == 0) {
    POINTL p{};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    // The pointer position is in desktop coordinates, while the menu is placed in those of the
    // window. With a 32-pixel icon, a mapped x of 200 becomes 216.
    WinMapWindowPoints(HWND_DESKTOP, window, &p, 1);
    x = p.x + WinQuerySysValue(HWND_DESKTOP, SV_CXICON) / 2;
    y = p.y;
  }
  const HWND owner = (flags & kPopupToWindow) ? window : client;
  const ULONG options = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_MOUSEBUTTON3 |
                        PU_KEYBOARD;
  if (!WinPopupMenu(window, owner, g_menu, x, y, 0, options)) {
    LogMessage("Popup menu failed, WinGetLastError: %d\n", LastErrorLow(window));
    return -1;
  }
  return 0;
}

HWND GetLoadedPopupMenu() { return g_menu; }

void ApplyMenuLook(HWND) {}

}  // namespace olm
