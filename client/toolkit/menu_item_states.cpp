/*
 * Turns a text of state characters into enabled or disabled menu items and child windows, and ties
 * the Paste item to the clipboard. Both jobs find the action bar first and change items through
 * the same attribute message. Nothing is remembered here, so callers repeat the calls when the
 * state changes.
 */
#include "client/toolkit/menu_item_states.h"

#include <cctype>

namespace olm {
namespace {

// The action bar of a window; a frame's client window stands for its frame.
HWND ActionBar(HWND window) {
  if (HWND menu = WinWindowFromID(window, FID_MENU)) return menu;
  if (WinQueryWindowUShort(window, QWS_ID) == FID_CLIENT) {
    return WinWindowFromID(WinQueryWindow(window, QW_PARENT), FID_MENU);
  }
  return 0;
}

void SetItemDisabled(HWND menu, ULONG id, bool disabled) {
  // TRUE makes the menu search its submenus for the id too.
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(static_cast<USHORT>(id), TRUE),
             MPFROM2SHORT(MIA_DISABLED, disabled ? MIA_DISABLED : 0));
}

bool IsItemDisabled(HWND menu, ULONG id) {
  return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(static_cast<USHORT>(id), TRUE),
                                 MPFROMSHORT(MIA_DISABLED))) &
         MIA_DISABLED;
}

}  // namespace

void SetMenuItemStates(HAB, HWND window, ULONG firstId, std::string_view states) {
  const HWND menu = ActionBar(window);
  for (size_t i = 0; i < states.size(); ++i) {
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(states[i])));
    const ULONG id = firstId + static_cast<ULONG>(i);
    const bool off = c == ' ' || c == '0' || c == 'p';
    // A window without an action bar still gets its child windows set. With firstId 100 and "1mw
    // ", item and child 100 are both on, 101 has only the item on, 102 only the child, and 103
    // neither.
    if (menu) SetItemDisabled(menu, id, off || c == 'w');
    if (HWND child = WinWindowFromID(window, id)) {
      const bool enable = c == 'w' || (c != 'm' && !off);
      WinEnableWindow(child, enable ? TRUE : FALSE);
    }
  }
}

int ClipboardHasText(HAB hab) {
  // A clipboard that cannot be opened counts as holding no text, which leaves Paste disabled.
  if (!WinOpenClipbrd(hab)) return 0;
  ULONG info = 0;
  const bool text = WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info);
  WinCloseClipbrd(hab);
  return text ? 1 : 0;
}

int EmptyClipboard(HAB hab) {
  if (!WinOpenClipbrd(hab)) return -1;
  const bool emptied = WinEmptyClipbrd(hab);
  // Closed even when emptying failed, since an open clipboard blocks other programs.
  WinCloseClipbrd(hab);
  return emptied ? 0 : -1;
}

void UpdatePasteMenuItem(HAB hab, HWND window, ULONG guardId, ULONG pasteId) {
  const HWND menu = ActionBar(window);
  if (!menu || IsItemDisabled(menu, guardId)) return;
  SetItemDisabled(menu, pasteId, ClipboardHasText(hab) == 0);
}

}  // namespace olm
