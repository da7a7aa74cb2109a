// Menu windows: items, submenus, menu mode, keyboard and mouse, painting,
// WinLoadMenu and WinPopupMenu.
#include "platform/gui/frames/menu.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/core/alarm.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/frames/frame_flags.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/resource.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

constexpr LONG kBarPadX = 8;
constexpr LONG kPullPadX = 20;   // room for the check mark at the left
constexpr LONG kPullPadRight = 16;
constexpr LONG kAccelGap = 24;
constexpr LONG kSeparatorHeight = 6;

// One menu entry. The text keeps its mnemonic mark and may hold a tab, after which comes the
// accelerator text shown at the right of a pull-down.
struct Item {
  MENUITEM mi{};
  std::string text;
  RECTL rect{};  // laid out in the menu's coordinates
};

// What a menu window keeps between messages. At most one submenu is open per menu, so a menu mode
// is a chain that starts at the root and follows open_sub. menu_mode, pressed and the popup fields
// have a meaning on the root of that chain only.
class MenuState : public ClassState {
 public:
  std::vector<Item> items;
  // Index into items, or -1 for none. Inserting and deleting items must adjust it, since it is
  // used as an index without a further range check.
  int selected = -1;
  HWND open_sub = 0;        // the submenu shown for `selected`
  bool menu_mode = false;   // this is the root of a running menu mode
  bool popup = false;       // shown by WinPopupMenu
  bool pressed = false;     // a button went down inside the menu mode
  HWND popup_owner = 0;
};

HWND g_menu_mode = 0;  // root menu of the running menu mode (window thread only)

// Null when the window has no menu state. The functions that climb through owners use this as
// their test for whether a window is a menu.
std::shared_ptr<MenuState> StateOf(HWND hwnd) { return ExistingClassState<MenuState>(hwnd); }

ULONG StyleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
// Title bar buttons count as a bar too: their items lie side by side, and submenus open below
// them.
bool IsBar(HWND hwnd) { return StyleOf(hwnd) & (MS_ACTIONBAR | MS_TITLEBUTTON); }
USHORT IdOf(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

// With duplicate ids the first item wins; -1 means not found.
int IndexOfId(const MenuState& s, USHORT id) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    if (s.items[i].mi.id == id) return static_cast<int>(i);
  }
  return -1;
}

// Finds item `id` in `menu` (and its submenus when `deep`).
bool FindItem(HWND menu, USHORT id, bool deep, HWND* holder, int* index) {
  auto s = StateOf(menu);
  if (!s) return false;
  const int i = IndexOfId(*s, id);
  if (i >= 0) {
    *holder = menu;
    *index = i;
    return true;
  }
  if (!deep) return false;
  for (const Item& it : s->items) {
    if (it.mi.hwndSubMenu && FindItem(it.mi.hwndSubMenu, id, true, holder, index)) return true;
  }
  return false;
}

// The top of a chain of menus: the menu whose owner is not a menu.
HWND RootMenu(HWND menu) {
  HWND cur = menu;
  for (int guard = 0; guard < 64; ++guard) {
    HWND owner = WinQueryWindow(cur, QW_OWNER);
    if (!owner || !StateOf(owner)) return cur;
    cur = owner;
  }
  return cur;
}

// Where notifications of a menu tree go.
HWND NotifyTarget(HWND menu) {
  HWND root = RootMenu(menu);
  auto s = StateOf(root);
  if (s && s->popup && s->popup_owner) return s->popup_owner;
  return WinQueryWindow(root, QW_OWNER);
}

// Sends to the target of the whole tree and returns its answer. Without a target the answer is
// null, which Execute takes as a refusal to run the item.
MRESULT Notify(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND to = NotifyTarget(menu);
  return to ? WinSendMsg(to, msg, mp1, mp2) : nullptr;
}

// Gives each item its rectangle in one of three ways, by window style. It must run after a change
// of items, texts or font, since both painting and hit testing read the stored rectangles.
void Layout(HWND hwnd) {
  auto s = StateOf(hwnd);
  if (!s) return;
  const TextMetrics tm = WindowTextMetrics(hwnd);
  const LONG row = tm.height + 4;
  const ULONG style = StyleOf(hwnd);
  RECTL wr;
  WinQueryWindowRect(hwnd, &wr);
  if (style & MS_TITLEBUTTON) {
    LONG x = 0;
    for (Item& it : s->items) {
      // Each button is a square as high as the window: at height 20 the first spans 0 to 20 and
      // the second 20 to 40.
      it.rect = RECTL{x, 0, x + wr.yTop, wr.yTop};
      x += wr.yTop;
    }
    return;
  }
  if (style & MS_ACTIONBAR) {
    LONG x = 0;
    for (Item& it : s->items) {
      const LONG w = WindowTextWidth(hwnd, StripMnemonic(it.text, nullptr)) + 2 * kBarPadX;
      it.rect = RECTL{x, 0, x + w, std::max<LONG>(wr.yTop, row)};
      x += w;
    }
    return;
  }
  // A pull-down: rows from the top down.
  LONG left_w = 0, right_w = 0;
  for (const Item& it : s->items) {
    if (it.mi.afStyle & MIS_SEPARATOR) continue;
    const std::string t = StripMnemonic(it.text, nullptr);
    const size_t tab = t.find('\t');
    // Without a tab, substr(0, npos) is the whole text. The left and right parts are measured as
    // separate columns, so accelerators line up across the rows.
    left_w = std::max(left_w, WindowTextWidth(hwnd, t.substr(0, tab)));
    if (tab != std::string::npos) right_w = std::max(right_w, WindowTextWidth(hwnd, t.substr(tab + 1)));
  }
  // The gap is added only if some item has text after a tab: columns of 60 and 40 give 20 + 60 +
  // 24 + 40 + 16 = 160, and a left column of 60 alone gives 96.
  const LONG width = kPullPadX + left_w + (right_w ? kAccelGap + right_w : 0) + kPullPadRight;
  LONG total = 2;
  for (const Item& it : s->items) total += (it.mi.afStyle & MIS_SEPARATOR) ? kSeparatorHeight : row;
  total += 2;
  // The origin is at the lower left, so y counts down from the top. With a row of 20, an item, a
  // separator and an item make a total of 50; their rectangles span 28 to 48, 22 to 28 and 2 to
  // 22.
  LONG y = total - 2;
  for (Item& it : s->items) {
    const LONG h = (it.mi.afStyle & MIS_SEPARATOR) ? kSeparatorHeight : row;
    it.rect = RECTL{1, y - h, width - 1, y};
    y -= h;
  }
  // The pull-down's own size follows its items.
  SWP pos;
  WinQueryWindowPos(hwnd, &pos);
  // Resizing brings WM_SIZE, which calls Layout again. The comparison ends that round trip,
  // because the second pass finds the size already right.
  if (pos.cx != width || pos.cy != total) {
    WinSetWindowPos(hwnd, 0, 0, 0, width, total, SWP_SIZE | SWP_NOADJUST);
  }
}

void Repaint(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Separators and static items are passed over by keyboard and mouse. Disabled items can be
// selected, and Execute answers them with an alarm.
bool Selectable(const Item& it) { return !(it.mi.afStyle & (MIS_SEPARATOR | MIS_STATIC)); }

void HideSubmenu(HWND menu);

// Opens the submenu of one item, closing another that is open. The order matters: the owner hears
// WM_INITMENU first and may change the submenu's items, then the submenu is laid out, and its size
// is needed to place it. An item without a submenu, or one already open, changes nothing.
void ShowSubmenu(HWND menu, int index) {
  auto s = StateOf(menu);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
  const HWND sub = s->items[index].mi.hwndSubMenu;
  if (!sub) return;
  if (s->open_sub == sub) return;
  if (s->open_sub) HideSubmenu(menu);
  Notify(menu, WM_INITMENU, MPFROMSHORT(IdOf(sub)), MPFROMHWND(sub));
  // The owner's handler may have destroyed the submenu.
  if (!WinIsWindow(0, sub)) return;
  // The pull-down lives on the desktop while it shows.
  WinSetParent(sub, HWND_DESKTOP, FALSE);
  Layout(sub);
  if (auto ss = StateOf(sub)) ss->selected = -1;
  SWP sp;
  WinQueryWindowPos(sub, &sp);
  auto st = StateOf(menu);
  const RECTL ir = st ? st->items[index].rect : RECTL{0, 0, 0, 0};
  POINTL p;
  if (IsBar(menu)) {
    p = POINTL{ir.xLeft, ir.yBottom};  // below the item
    WinMapWindowPoints(menu, HWND_DESKTOP, &p, 1);
    p.y -= sp.cy;
  } else {
    p = POINTL{ir.xRight, ir.yTop};  // right of the item
    WinMapWindowPoints(menu, HWND_DESKTOP, &p, 1);
    // The window position names the lower left corner, so the height is taken off to bring the
    // submenu's top level with the item's top.
    p.y -= sp.cy;
  }
  RECTL desk;
  WinQueryWindowRect(HWND_DESKTOP, &desk);
  // Keeps the submenu on the desktop: on one 1000 wide, a submenu 200 wide meant for x = 900 moves
  // to 800. The outer max wins for a submenu larger than the desktop, which then starts at 0.
  p.x = std::max<LONG>(0, std::min(p.x, desk.xRight - sp.cx));
  p.y = std::max<LONG>(0, std::min(p.y, desk.yTop - sp.cy));
  s->open_sub = sub;
  WinSetWindowPos(sub, HWND_TOP, p.x, p.y, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_NOADJUST);
  Repaint(menu);
}

// Closes the open submenu and everything opened from it, deepest first, and puts each back under
// the object window until it is needed again. The owner gets one WM_MENUEND per closed submenu.
void HideSubmenu(HWND menu) {
  auto s = StateOf(menu);
  if (!s || !s->open_sub) return;
  const HWND sub = s->open_sub;
  // Cleared before any message goes out, so a nested call for the same menu returns at the test
  // above.
  s->open_sub = 0;
  HideSubmenu(sub);
  if (WinIsWindow(0, sub)) {
    WinShowWindow(sub, FALSE);
    WinSetParent(sub, HWND_OBJECT, FALSE);
    if (auto ss = StateOf(sub)) ss->selected = -1;
    Notify(menu, WM_MENUEND, MPFROMSHORT(IdOf(sub)), MPFROMHWND(sub));
  }
  Repaint(menu);
}

// Moves the selection, with -1 for none, and tells the owner with WM_MENUSELECT. Selecting the
// same item again sends nothing but can still open its submenu.
void Select(HWND menu, int index, bool open_sub) {
  auto s = StateOf(menu);
  if (!s) return;
  if (index != s->selected) {
    // open_sub belongs to the item selected so far, so it must close before the selection moves
    // on.
    if (s->open_sub) HideSubmenu(menu);
    s->selected = index;
    Repaint(menu);
    const USHORT id = index >= 0 ? s->items[index].mi.id : static_cast<USHORT>(MIT_NONE);
    // FALSE in the second half of mp1 marks a mere selection; Execute sends TRUE for a choice.
    Notify(menu, WM_MENUSELECT, MPFROM2SHORT(id, FALSE), MPFROMHWND(menu));
  }
  if (open_sub && index >= 0) ShowSubmenu(menu, index);
}

// The deepest open menu of a menu mode.
HWND Deepest(HWND root) {
  HWND cur = root;
  for (int guard = 0; guard < 64; ++guard) {
    auto s = StateOf(cur);
    if (!s || !s->open_sub) return cur;
    cur = s->open_sub;
  }
  return cur;
}

// The menu one level up, or 0 for a root, whose owner is not a menu.
HWND ParentMenu(HWND menu) {
  HWND owner = WinQueryWindow(menu, QW_OWNER);
  return owner && StateOf(owner) ? owner : 0;
}

void Execute(HWND menu, int index, bool pointer);

// Steps by one item, wraps at the ends and passes over items that cannot be selected. From item 3
// of 4, a delta of 1 gives (3 + 1 + 4) % 4 = 0. After n steps without a match the selection stays
// as it was.
void MoveSelection(HWND menu, int delta) {
  auto s = StateOf(menu);
  if (!s || s->items.empty()) return;
  const int n = static_cast<int>(s->items.size());
  int i = s->selected;
  for (int step = 0; step < n; ++step) {
    i = (i + delta + n) % n;
    if (i < 0) i = delta > 0 ? 0 : n - 1;
    if (Selectable(s->items[i])) {
      Select(menu, i, false);
      return;
    }
  }
}

// Opened from the keyboard, a pull-down starts with its first item selected.
void OpenFromKeyboard(HWND menu, int index) {
  ShowSubmenu(menu, index);
  auto s = StateOf(menu);
  if (s && s->open_sub) {
    auto ss = StateOf(s->open_sub);
    // A submenu that was open already keeps the selection it has.
    if (ss && ss->selected < 0) MoveSelection(s->open_sub, 1);
  }
}

// A key that no menu takes: it ends the menu mode and goes to the window
// that has the keyboard then.
bool LeavesMenuMode(USHORT fs, USHORT vk) {
  if (fs & KC_KEYUP) return false;
  if ((fs & KC_VIRTUALKEY) && vk >= VK_F2 && vk <= VK_F12 && vk != VK_F10) return true;
  return (fs & KC_CTRL) && !(fs & KC_VIRTUALKEY && (vk == VK_CTRL || vk == VK_SHIFT || vk == VK_ALT));
}

// Handles one key press for the whole chain of open menus. It acts on the deepest menu, but on a
// bar the left and right keys may also move the root, so both are looked up. Keys with no meaning
// are dropped.
void KeyInMenuMode(HWND root, USHORT fs, UCHAR ch, USHORT vk) {
  if (fs & KC_KEYUP) return;
  HWND deep = Deepest(root);
  auto ds = StateOf(deep);
  if (!ds) return;
  const bool deep_is_bar = IsBar(deep);
  // The action bar level: the root when it is a bar.
  const bool root_is_bar = IsBar(root);
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_ESC: {
        // Escape closes one level at a time: from a pull-down of the action bar the first press
        // leaves the bar selected, and the second ends the menu mode.
        HWND parent = ParentMenu(deep);
        if (parent) {
          HideSubmenu(parent);
        } else {
          EndMenuMode(root);
        }
        return;
      }
      case VK_F10:
      case VK_ALT:
        EndMenuMode(root);
        return;
      case VK_LEFT:
      case VK_RIGHT: {
        const int d = vk == VK_RIGHT ? 1 : -1;
        // Right opens the cascade of the selected item first, also in a
        // pull-down of the action bar; only without one does it go on
        // along the bar.
        if (deep_is_bar) {
          MoveSelection(deep, d);
        } else if (vk == VK_RIGHT && ds->selected >= 0 && ds->items[ds->selected].mi.hwndSubMenu) {
          OpenFromKeyboard(deep, ds->selected);
        } else if (root_is_bar && ParentMenu(deep) == root) {
          // Moving the root's selection closes the present pull-down through Select; the
          // neighbour's is then opened with its first item selected.
          MoveSelection(root, d);
          auto rs = StateOf(root);
          if (rs && rs->selected >= 0) OpenFromKeyboard(root, rs->selected);
        } else if (vk == VK_LEFT && ParentMenu(deep)) {
          HideSubmenu(ParentMenu(deep));
        }
        return;
      }
      case VK_UP:
      case VK_DOWN:
        if (deep_is_bar) {
          if (vk == VK_DOWN && ds->selected >= 0) OpenFromKeyboard(deep, ds->selected);
        } else {
          MoveSelection(deep, vk == VK_DOWN ? 1 : -1);
        }
        return;
      case VK_NEWLINE:
      case VK_ENTER:
        if (ds->selected >= 0) Execute(deep, ds->selected, false);
        return;
      default:
        break;
    }
  }
  // The first selectable item whose mnemonic matches is chosen. Execute then opens its submenu or
  // runs it, as Enter would.
  if ((fs & KC_CHAR) && ch) {
    for (size_t i = 0; i < ds->items.size(); ++i) {
      if (Selectable(ds->items[i]) && MnemonicMatches(ds->items[i].text, ch)) {
        Select(deep, static_cast<int>(i), false);
        Execute(deep, static_cast<int>(i), false);
        return;
      }
    }
  }
}

// Which menu of the running menu mode and which item lie under a desktop
// point.
bool HitTest(HWND root, POINTL desk, HWND* menu, int* index) {
  std::vector<HWND> chain;
  for (HWND cur = root; cur;) {
    chain.push_back(cur);
    auto s = StateOf(cur);
    cur = s ? s->open_sub : 0;
  }
  // Deepest first, because a submenu pushed back onto the desktop may cover part of the menu it
  // came from.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    POINTL p = desk;
    WinMapWindowPoints(HWND_DESKTOP, *it, &p, 1);
    RECTL r;
    WinQueryWindowRect(*it, &r);
    if (p.x < 0 || p.y < 0 || p.x >= r.xRight || p.y >= r.yTop) continue;
    *menu = *it;
    *index = -1;
    auto s = StateOf(*it);
    if (s) {
      for (size_t i = 0; i < s->items.size(); ++i) {
        const RECTL& ir = s->items[i].rect;
        if (p.x >= ir.xLeft && p.x < ir.xRight && p.y >= ir.yBottom && p.y < ir.yTop) *index = static_cast<int>(i);
      }
    }
    return true;
  }
  return false;
}

// Takes a mouse message for the whole chain, as the root holds the capture, with the point in
// desktop coordinates. Bars act on the press, pull-downs on the release, so one can press on the
// bar, drag down and let go on an item.
void MouseInMenuMode(HWND root, ULONG msg, POINTL desk) {
  HWND menu = 0;
  int index = -1;
  const bool hit = HitTest(root, desk, &menu, &index);
  auto rs = StateOf(root);
  if (!rs) return;
  const bool down = msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN;
  const bool up = msg == WM_BUTTON1UP || msg == WM_BUTTON2UP || msg == WM_BUTTON3UP;
  if (down) {
    if (!hit) {
      EndMenuMode(root);
      return;
    }
    // Recorded on the root, whichever menu was hit, and read there when the button goes up.
    rs->pressed = true;
    if (index < 0) return;
    auto ms = StateOf(menu);
    if (!ms || !Selectable(ms->items[index])) return;
    // A second press on a bar item closes its pull-down but leaves the menu mode running.
    if (IsBar(menu) && ms->selected == index && ms->open_sub) {
      HideSubmenu(menu);
      return;
    }
    Select(menu, index, true);
    if (IsBar(menu) && !ms->items[index].mi.hwndSubMenu) Execute(menu, index, true);
    return;
  }
  if (msg == WM_MOUSEMOVE) {
    if (!hit || index < 0) return;
    auto ms = StateOf(menu);
    if (!ms || !Selectable(ms->items[index])) return;
    if (IsBar(menu)) {
      // Sliding along the bar switches the open pull-down.
      if (ms->open_sub && ms->selected != index) Select(menu, index, true);
      return;
    }
    Select(menu, index, ms->items[index].mi.hwndSubMenu != 0);
    return;
  }
  if (up) {
    if (!hit || index < 0 || IsBar(menu)) return;
    auto ms = StateOf(menu);
    // A release counts only after a press within this menu mode, so a button let go after the menu
    // came up by other means does not run an item.
    if (!ms || !rs->pressed) return;
    if (!ms->items[index].mi.hwndSubMenu) Execute(menu, index, true);
  }
}

// Carries out the choice of an item. One with a submenu opens it; for the keyboard the first item
// in it is selected as well. Otherwise the owner is told, the menu mode ends and the command is
// posted.
void Execute(HWND menu, int index, bool pointer) {
  auto s = StateOf(menu);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
  // A copy, because the notifications below may change the item list while the item is still
  // needed.
  const Item it = s->items[index];
  if (!Selectable(it)) return;
  if (it.mi.hwndSubMenu) {
    Select(menu, index, false);
    if (pointer) {
      ShowSubmenu(menu, index);
    } else {
      OpenFromKeyboard(menu, index);
    }
    return;
  }
  if (it.mi.afAttribute & MIA_DISABLED) {
    WinAlarm(HWND_DESKTOP, 0);
    return;
  }
  const HWND root = RootMenu(menu);
  // Root and target are found before EndMenuMode, which clears the popup flag that NotifyTarget
  // goes by.
  const HWND target = NotifyTarget(menu);
  // The owner can stop the command by answering 0.
  const bool post = Notify(menu, WM_MENUSELECT, MPFROM2SHORT(it.mi.id, TRUE), MPFROMHWND(menu)) != nullptr;
  if (!(it.mi.afAttribute & MIA_NODISMISS)) EndMenuMode(root);
  if (post && target) {
    const ULONG msg = (it.mi.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                                                       : ((it.mi.afStyle & MIS_HELP) ? WM_HELP : WM_COMMAND);
    // Posted and not sent, so the command is handled after the menus have closed and this call has
    // returned.
    WinPostMsg(target, msg, MPFROMSHORT(it.mi.id), MPFROM2SHORT(CMDSRC_MENU, pointer ? TRUE : FALSE));
  }
}

// Draws from the rectangles that Layout stored, in three styles: square title bar buttons with
// glyphs, action bar entries, and pull-down rows with check mark, two text columns and submenu
// arrow.
void Paint(HWND hwnd) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  auto s = StateOf(hwnd);
  RECTL wr;
  WinQueryWindowRect(hwnd, &wr);
  const ULONG back = ControlColor(hwnd, PP_MENUBACKGROUNDCOLOR, PP_MENUBACKGROUNDCOLORINDEX, SYSCLR_MENU);
  const ULONG fore = ControlColor(hwnd, PP_MENUFOREGROUNDCOLOR, PP_MENUFOREGROUNDCOLORINDEX, SYSCLR_MENUTEXT);
  const ULONG hback = ControlColor(hwnd, PP_MENUHILITEBGNDCOLOR, PP_MENUHILITEBGNDCOLORINDEX, SYSCLR_MENUHILITEBGND);
  const ULONG hfore = ControlColor(hwnd, PP_MENUHILITEFGNDCOLOR, PP_MENUHILITEFGNDCOLORINDEX, SYSCLR_MENUHILITE);
  const ULONG dfore =
      ControlColor(hwnd, PP_MENUDISABLEDFGNDCOLOR, PP_MENUDISABLEDFGNDCOLORINDEX, SYSCLR_MENUDISABLEDTEXT);
  const ULONG style = StyleOf(hwnd);
  FillRgb(hps, wr, back);
  if (!(style & (MS_ACTIONBAR | MS_TITLEBUTTON))) FrameRgb(hps, wr, SystemRgb(SYSCLR_WINDOWFRAME));
  if (s) {
    for (size_t i = 0; i < s->items.size(); ++i) {
      const Item& it = s->items[i];
      RECTL r = it.rect;
      if (it.mi.afStyle & MIS_SEPARATOR) {
        const LONG y = (r.yBottom + r.yTop) / 2;
        LineRgb(hps, r.xLeft + 2, y, r.xRight - 3, y, SystemRgb(SYSCLR_BUTTONDARK));
        continue;
      }
      const bool sel = static_cast<int>(i) == s->selected || (it.mi.afAttribute & MIA_HILITED);
      const bool dis = it.mi.afAttribute & MIA_DISABLED;
      if (style & MS_TITLEBUTTON) {
        // Minimise, maximise, restore, hide and the system menu glyphs.
        RECTL b{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        FillRgb(hps, b, SystemRgb(SYSCLR_BUTTONMIDDLE));
        Edge3d(hps, b, !sel);
        const LONG cx = (b.xLeft + b.xRight) / 2, cy = (b.yBottom + b.yTop) / 2;
        const LONG h = std::max<LONG>(2, (b.yTop - b.yBottom) / 4);
        const ULONG g = SystemRgb(SYSCLR_MENUTEXT);
        switch (it.mi.id) {
          case SC_MINIMIZE:
          case SC_HIDE:
            FillRgb(hps, RECTL{cx - h, cy - 1, cx + h, cy + 1}, g);
            break;
          case SC_MAXIMIZE:
            FrameRgb(hps, RECTL{cx - h, cy - h, cx + h, cy + h}, g);
            FillRgb(hps, RECTL{cx - h, cy + h - 2, cx + h, cy + h}, g);
            break;
          case SC_RESTORE:
            FrameRgb(hps, RECTL{cx - h, cy - h, cx + h - 2, cy + h - 2}, g);
            FrameRgb(hps, RECTL{cx - h + 2, cy - h + 2, cx + h, cy + h}, g);
            break;
          default:  // the system menu
            FillRgb(hps, RECTL{cx - h, cy - 1, cx + h, cy + 1}, g);
            break;
        }
        continue;
      }
      if (sel) FillRgb(hps, r, hback);
      // Disabled goes before selected: such an item gets the highlight background but keeps the
      // disabled text colour.
      const ULONG color = dis ? dfore : (sel ? hfore : fore);
      std::string text = it.text;
      const size_t tab = text.find('\t');
      std::string left = text.substr(0, tab);
      RECTL tr = r;
      if (style & MS_ACTIONBAR) {
        tr.xLeft += kBarPadX;
        WinDrawText(hps, -1, left.c_str(), &tr, static_cast<LONG>(color), 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
        continue;
      }
      if (it.mi.afAttribute & MIA_CHECKED) {
        const LONG cy = (r.yBottom + r.yTop) / 2;
        LineRgb(hps, r.xLeft + 5, cy, r.xLeft + 8, cy - 3, color);
        LineRgb(hps, r.xLeft + 8, cy - 3, r.xLeft + 13, cy + 4, color);
      }
      tr.xLeft += kPullPadX;
      WinDrawText(hps, -1, left.c_str(), &tr, static_cast<LONG>(color), 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
      if (tab != std::string::npos) {
        std::string right = text.substr(tab + 1);
        RECTL rr = r;
        rr.xRight -= kPullPadRight;
        WinDrawText(hps, -1, right.c_str(), &rr, static_cast<LONG>(color), 0, DT_RIGHT | DT_VCENTER);
      }
      if (it.mi.hwndSubMenu) {
        const LONG cy = (r.yBottom + r.yTop) / 2, x = r.xRight - 8;
        // Four upright lines, each shorter by one at both ends, from cy - 3 to cy + 3 down to a
        // single point, form an arrow pointing right.
        for (LONG d = 0; d < 4; ++d) LineRgb(hps, x + d, cy - 3 + d, x + d, cy + 3 - d, color);
      }
    }
  }
  WinEndPaint(hps);
}

// Answers the MM_* messages. In most of them mp1 holds the item id and a flag that extends the
// search to submenus. A change must then be laid out and repainted in holder, the menu where the
// item was found, which need not be hwnd.
MRESULT ItemMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto s = StateOf(hwnd);
  if (!s) return nullptr;
  const USHORT id = SHORT1FROMMP(mp1);
  const bool deep = SHORT2FROMMP(mp1) != 0;
  HWND holder = 0;
  int index = -1;
  switch (msg) {
    case MM_INSERTITEM: {
      auto* mi = static_cast<PMENUITEM>(mp1);
      if (!mi) return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
      Item it;
      it.mi = *mi;
      it.text = mp2 ? static_cast<PCSZ>(mp2) : "";
      int pos = mi->iPosition;
      // A negative or too large position appends the item.
      if (pos < 0 || pos > static_cast<int>(s->items.size())) pos = static_cast<int>(s->items.size());
      it.mi.iPosition = static_cast<SHORT>(pos);
      s->items.insert(s->items.begin() + pos, it);
      // Ownership links the menus: RootMenu and ParentMenu climb it, so without this the submenu
      // would count as a root of its own.
      if (it.mi.hwndSubMenu) WinSetOwner(it.mi.hwndSubMenu, hwnd);
      // Keeps the same item selected: with item 2 selected, an insertion at 1 makes it item 3.
      if (s->selected >= pos) ++s->selected;
      Layout(hwnd);
      Repaint(hwnd);
      return MRFROMSHORT(static_cast<USHORT>(pos));
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(0);
      auto hs = StateOf(holder);
      const HWND sub = hs->items[index].mi.hwndSubMenu;
      // The submenu is closed while the item still exists, so that no open_sub is left pointing at
      // a removed entry.
      if (hs->open_sub && hs->open_sub == sub) HideSubmenu(holder);
      hs->items.erase(hs->items.begin() + index);
      if (hs->selected == index) hs->selected = -1;
      if (hs->selected > index) --hs->selected;
      // MM_REMOVEITEM leaves the submenu window alive for the caller; MM_DELETEITEM destroys it.
      if (msg == MM_DELETEITEM && sub) WinDestroyWindow(sub);
      Layout(holder);
      Repaint(holder);
      return MRFROMSHORT(static_cast<USHORT>(hs->items.size()));
    }
    case MM_QUERYITEM: {
      auto* out = static_cast<PMENUITEM>(mp2);
      if (!FindItem(hwnd, id, deep, &holder, &index) || !out) return MRFROMSHORT(FALSE);
      auto hs = StateOf(holder);
      *out = hs->items[index].mi;
      // The stored iPosition is not renumbered when other items come and go, so the present index
      // is reported.
      out->iPosition = static_cast<SHORT>(index);
      return MRFROMSHORT(TRUE);
    }
    case MM_SETITEM: {
      auto* in = static_cast<PMENUITEM>(mp2);
      if (!in || !FindItem(hwnd, in->id, deep, &holder, &index)) return MRFROMSHORT(FALSE);
      auto hs = StateOf(holder);
      const SHORT pos = hs->items[index].mi.iPosition;
      hs->items[index].mi = *in;
      // The position in the given structure is ignored; replacing an item does not move it.
      hs->items[index].mi.iPosition = pos;
      if (in->hwndSubMenu) WinSetOwner(in->hwndSubMenu, holder);
      Layout(holder);
      Repaint(holder);
      return MRFROMSHORT(TRUE);
    }
    case MM_QUERYITEMCOUNT:
      return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
    case MM_ITEMPOSITIONFROMID:
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(static_cast<USHORT>(MIT_NONE));
      return MRFROMSHORT(static_cast<USHORT>(index));
    case MM_ITEMIDFROMPOSITION: {
      const SHORT pos = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (pos < 0 || pos >= static_cast<SHORT>(s->items.size())) return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
      return MRFROMSHORT(s->items[pos].mi.id);
    }
    case MM_QUERYITEMATTR: {
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(0);
      auto hs = StateOf(holder);
      return MRFROMSHORT(static_cast<USHORT>(hs->items[index].mi.afAttribute & SHORT1FROMMP(mp2)));
    }
    case MM_SETITEMATTR: {
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(FALSE);
      auto hs = StateOf(holder);
      const USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
      USHORT& a = hs->items[index].mi.afAttribute;
      // Only the bits in mask change: attributes 0101 with mask 0110 and data 0010 become 0001 |
      // 0010 = 0011.
      a = static_cast<USHORT>((a & ~mask) | (data & mask));
      Repaint(holder);
      return MRFROMSHORT(TRUE);
    }
    case MM_ISITEMVALID: {
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(FALSE);
      auto hs = StateOf(holder);
      return MRFROMSHORT(hs->items[index].mi.afAttribute & MIA_DISABLED ? FALSE : TRUE);
    }
    case MM_QUERYITEMTEXTLENGTH:
      if (!FindItem(hwnd, id, true, &holder, &index)) return MRFROMSHORT(0);
      return MRFROMSHORT(static_cast<USHORT>(StateOf(holder)->items[index].text.size()));
    case MM_QUERYITEMTEXT: {
      char* buf = static_cast<char*>(mp2);
      // The upper half of mp1 is the buffer size here and not the deep flag, so the search covers
      // submenus regardless.
      const USHORT max = SHORT2FROMMP(mp1);
      if (!buf || !max || !FindItem(hwnd, id, true, &holder, &index)) return MRFROMSHORT(0);
      const std::string& t = StateOf(holder)->items[index].text;
      // Leaves room for the final zero: "Open" with a buffer of 3 gives "Op" and the result 2.
      const size_t n = std::min<size_t>(t.size(), max - 1);
      std::memcpy(buf, t.data(), n);
      buf[n] = 0;
      return MRFROMSHORT(static_cast<USHORT>(n));
    }
    case MM_SETITEMTEXT: {
      if (!FindItem(hwnd, id, true, &holder, &index)) return MRFROMSHORT(FALSE);
      auto hs = StateOf(holder);
      hs->items[index].text = mp2 ? static_cast<PCSZ>(mp2) : "";
      Layout(holder);
      Repaint(holder);
      return MRFROMSHORT(TRUE);
    }
    case MM_SETITEMHANDLE:
      if (!FindItem(hwnd, id, true, &holder, &index)) return MRFROMSHORT(FALSE);
      StateOf(holder)->items[index].mi.hItem = LONGFROMMP(mp2);
      Repaint(holder);
      return MRFROMSHORT(TRUE);
    case MM_QUERYSELITEMID: {
      // The selected item of the deepest open menu (or this menu).
      HWND cur = hwnd;
      USHORT sel = static_cast<USHORT>(MIT_NONE);
      for (int guard = 0; cur && guard < 64; ++guard) {
        auto cs = StateOf(cur);
        if (!cs || cs->selected < 0) break;
        // With deep set, the loop goes on into the open submenu. If nothing is selected there, the
        // answer stays with the item selected one level up.
        sel = cs->items[cs->selected].mi.id;
        if (!deep) break;
        cur = cs->open_sub;
      }
      return MRFROMSHORT(sel);
    }
    case MM_SELECTITEM: {
      if (static_cast<SHORT>(id) == MIT_NONE) {
        Select(hwnd, -1, false);
        return MRFROMSHORT(TRUE);
      }
      if (!FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(FALSE);
      Select(holder, index, false);
      return MRFROMSHORT(TRUE);
    }
    case MM_QUERYITEMRECT: {
      auto* out = static_cast<PRECTL>(mp2);
      if (!out || !FindItem(hwnd, id, deep, &holder, &index)) return MRFROMSHORT(FALSE);
      *out = StateOf(holder)->items[index].rect;
      return MRFROMSHORT(TRUE);
    }
    case MM_STARTMENUMODE:
      StartMenuMode(hwnd, SHORT1FROMMP(mp1) != 0);
      return MRFROMSHORT(TRUE);
    case MM_ENDMENUMODE:
      // Ends the running mode only if this menu is its root or belongs to the same tree. Otherwise
      // the message has no effect.
      if (g_menu_mode && (g_menu_mode == hwnd || RootMenu(hwnd) == g_menu_mode)) EndMenuMode(g_menu_mode);
      return MRFROMSHORT(TRUE);
    default:
      return nullptr;
  }
}

}  // namespace

bool FindMenuItemHolder(HWND menu, USHORT id, HWND* holder) {
  int index;
  HWND h = 0;
  if (!FindItem(menu, id, true, &h, &index)) return false;
  if (holder) *holder = h;
  return true;
}

// Use this instead of g_menu_mode where the root may have been destroyed: a dead handle is cleared
// and 0 returned.
HWND MenuModeWindow() {
  if (g_menu_mode && !WinIsWindow(0, g_menu_mode)) g_menu_mode = 0;
  return g_menu_mode;
}

// True when a press should go to the window under it and not to the menu that holds the capture.
// That is the case for a bar that is merely selected, with no pull-down open, when the press lies
// outside it.
bool MenuGivesUpPress(HWND capture, POINTL desk) {
  const HWND root = MenuModeWindow();
  if (!root || capture != root || !IsBar(root)) return false;
  auto s = StateOf(root);
  if (!s || s->open_sub) return false;
  HWND menu = 0;
  int index = -1;
  if (HitTest(root, desk, &menu, &index)) return false;
  // Ended in turn on the menu's thread, before the press reaches its window.
  WinPostMsg(root, MM_ENDMENUMODE, nullptr, nullptr);
  return true;
}

LONG ActionBarHeight(HWND menu) { return WindowTextMetrics(menu).height + 6; }

// Enters menu mode with this menu as root, after ending one that runs on another menu. When it is
// the root already, the notification and the capture are skipped, and only the selection and the
// submenu are seen to.
void StartMenuMode(HWND menu, bool show_submenu) {
  auto s = StateOf(menu);
  if (!s) return;
  if (g_menu_mode && g_menu_mode != menu) EndMenuMode(g_menu_mode);
  if (!s->menu_mode) {
    s->menu_mode = true;
    s->pressed = false;
    g_menu_mode = menu;
    Notify(menu, WM_INITMENU, MPFROMSHORT(IdOf(menu)), MPFROMHWND(menu));
    // With the capture, mouse messages from outside the menu arrive here too, which is how a press
    // elsewhere can end the mode.
    WinSetCapture(HWND_DESKTOP, menu);
  }
  if (s->selected < 0) {
    for (size_t i = 0; i < s->items.size(); ++i) {
      if (Selectable(s->items[i])) {
        Select(menu, static_cast<int>(i), false);
        break;
      }
    }
  }
  if (show_submenu && s->selected >= 0) ShowSubmenu(menu, s->selected);
}

// Chooses the first selectable bar item whose mnemonic is ch, as if menu mode had been entered and
// the key pressed there. False means that the key was not used, or that the bar is not a visible
// action bar.
bool ChooseActionBarMnemonic(HWND bar, UCHAR ch) {
  if (!(StyleOf(bar) & MS_ACTIONBAR) || !WinIsWindowVisible(bar)) return false;
  auto s = StateOf(bar);
  if (!s) return false;
  for (size_t i = 0; i < s->items.size(); ++i) {
    if (!Selectable(s->items[i]) || !MnemonicMatches(s->items[i].text, ch)) continue;
    StartMenuMode(bar, false);
    Execute(bar, static_cast<int>(i), false);
    return true;
  }
  return false;
}

// Closes the open submenus, leaves menu mode and, for a popup, hides the menu itself. Calling it
// on a menu that is not in menu mode is allowed; WM_MENUEND for the menu itself is then not sent.
void EndMenuMode(HWND menu) {
  auto s = StateOf(menu);
  if (!s) return;
  // Taken while the menu is still a popup: a popup's end is told to the
  // window that popped it up, as its choice is, not to the menu's owner.
  const HWND notify = NotifyTarget(menu);
  HideSubmenu(menu);
  const bool was = s->menu_mode;
  s->menu_mode = false;
  s->pressed = false;
  // The mode's state is cleared before the capture is given up and the owner is told, so a handler
  // that starts another menu meets no running mode.
  if (g_menu_mode == menu) g_menu_mode = 0;
  if (WinQueryCapture(HWND_DESKTOP) == menu) WinSetCapture(HWND_DESKTOP, 0);
  if (s->selected >= 0 && (IsBar(menu) || s->popup)) {
    s->selected = -1;
    Repaint(menu);
  }
  if (s->popup) {
    s->popup = false;
    WinShowWindow(menu, FALSE);
    WinSetParent(menu, HWND_OBJECT, FALSE);
  }
  if (was && notify) WinSendMsg(notify, WM_MENUEND, MPFROMSHORT(IdOf(menu)), MPFROMHWND(menu));
}

// The state is attached by the creation hook, so WM_CREATE finds it in place and does not make
// another.
HWND CreateEmptyMenu(HWND parent, HWND owner, ULONG id, ULONG style) {
  return CreateWindowWithHook(parent, WC_MENU, "", style, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr,
                              [](HWND h) { SetClassState(h, std::make_shared<MenuState>()); });
}

// Builds the window, then inserts the items one by one, calling itself for submenus. The menu
// becomes the owner of its submenus, which wait under the object window until ShowSubmenu moves
// them to the desktop.
HWND CreateMenuFromTemplate(const MenuTemplate* t, HWND parent, HWND owner, ULONG id, ULONG style) {
  if (!t) return 0;
  HWND menu = CreateWindowWithHook(parent, WC_MENU, "", style, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr,
                                   [t](HWND h) {
                                     SetClassState(h, std::make_shared<MenuState>());
                                     if (t->pres_param_count) {
                                       SetPresParamsFromTemplate(h, t->pres_params, t->pres_param_count);
                                     }
                                   });
  if (!menu) return 0;
  for (uint16_t i = 0; i < t->item_count; ++i) {
    const MenuItemTemplate& it = t->items[i];
    MENUITEM mi{};
    mi.iPosition = MIT_END;
    mi.afStyle = it.style;
    mi.afAttribute = it.attribute;
    mi.id = it.id;
    if (it.submenu) {
      mi.hwndSubMenu = CreateMenuFromTemplate(it.submenu, HWND_OBJECT, menu, it.id, 0);
      mi.afStyle |= MIS_SUBMENU;
    }
    // The cast is harmless to the template, because MM_INSERTITEM copies the text and does not
    // write to it.
    WinSendMsg(menu, MM_INSERTITEM, &mi, const_cast<char*>(it.text ? it.text : ""));
  }
  return menu;
}

// Routes the item messages to ItemMessage, and mouse and keyboard input to the root of the running
// menu mode, whichever menu window received it. Painting and layout stay with the window itself.
MRESULT MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Relies on the numbering of the MM_* messages. One inside the range without a case in
  // ItemMessage is answered with null and does not reach the default procedure.
  if (msg >= MM_INSERTITEM && msg <= MM_QUERYITEMRECT) return ItemMessage(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE:
      ControlState<MenuState>(hwnd);  // unless the creation hook made it
      return nullptr;
    case WM_SIZE:
      Layout(hwnd);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
    case WM_BUTTON3UP:
    case WM_MOUSEMOVE: {
      // The capture also brings points left of or below the window. The casts to SHORT keep them
      // negative: 0xFFFB must become -5 and not 65531.
      POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
      const HWND root = MenuModeWindow();
      if (root && (root == hwnd || RootMenu(hwnd) == root)) {
        MouseInMenuMode(root, msg, p);
        if (msg == WM_MOUSEMOVE) WinSetPointer(HWND_DESKTOP, 0);
        return MRFROMSHORT(TRUE);
      }
      if (msg == WM_BUTTON1DOWN && IsBar(hwnd)) {
        // A press on a bar enters menu mode with the item under it.
        HWND m = 0;
        int index = -1;
        auto s = StateOf(hwnd);
        if (!s) return nullptr;
        s->menu_mode = true;
        g_menu_mode = hwnd;
        Notify(hwnd, WM_INITMENU, MPFROMSHORT(IdOf(hwnd)), MPFROMHWND(hwnd));
        WinSetCapture(HWND_DESKTOP, hwnd);
        if (HitTest(hwnd, p, &m, &index) && index >= 0) {
          s->pressed = true;
          Select(hwnd, index, true);
          if (!s->items[index].mi.hwndSubMenu) {
            if (StyleOf(hwnd) & MS_TITLEBUTTON) {
              // Title bar buttons without a submenu act on the press itself.
              Execute(hwnd, index, true);
            }
          }
        }
        return MRFROMSHORT(TRUE);
      }
      if (msg == WM_MOUSEMOVE) WinSetPointer(HWND_DESKTOP, 0);
      return MRFROMSHORT(TRUE);
    }
    case WM_CHAR: {
      const HWND root = MenuModeWindow();
      if (root) {
        KeyInMenuMode(root, SHORT1FROMMP(mp1), static_cast<UCHAR>(SHORT1FROMMP(mp2)), SHORT2FROMMP(mp2));
        return MRFROMSHORT(TRUE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_DESTROY: {
      if (g_menu_mode == hwnd) g_menu_mode = 0;
      // A destroyed window must not keep the capture, or mouse input would go on being sent to it.
      if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      // Submenus die with their menu.
      auto s = StateOf(hwnd);
      if (s) {
        for (const Item& it : s->items) {
          if (it.mi.hwndSubMenu && WinIsWindow(0, it.mi.hwndSubMenu)) WinDestroyWindow(it.mi.hwndSubMenu);
        }
      }
      return nullptr;
    }
    case WM_PRESPARAMCHANGED:
      // The font may have changed, and with it the text widths that the rectangles are based on.
      Layout(hwnd);
      Repaint(hwnd);
      return nullptr;
    case WM_TRANSLATEACCEL: {
      // No accelerators while a menu has the keyboard, but for a key the
      // menu has no use for: a function key (F1 asks for help on the menu
      // item, F10 leaves the menu), or one held with Ctrl. That key ends
      // the menu mode and goes on as if the menu had never been entered
      // (F3 after an Escape that left only the action bar selected).
      const HWND root = MenuModeWindow();
      if (!root) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      auto* qmsg = static_cast<PQMSG>(mp1);
      if (!qmsg || !LeavesMenuMode(SHORT1FROMMP(qmsg->mp1), SHORT2FROMMP(qmsg->mp2))) return nullptr;
      EndMenuMode(root);
      const HWND to = KeyTargetWindow();
      if (!to || to == hwnd) return nullptr;
      // The queued message itself is pointed at the new window, so it goes there even if that
      // window translates no accelerator from it.
      qmsg->hwnd = to;
      return WinSendMsg(to, WM_TRANSLATEACCEL, qmsg, nullptr);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui

// For a frame the menu becomes its visible action bar under the id FID_MENU; for another owner it
// is kept hidden under the object window, with idMenu as its id. The template is looked up first,
// so a missing resource leaves the frame's present bar alone.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
  const gui::MenuTemplate* t = gui::FindMenuTemplate(hmod, idMenu);
  if (!t) {
    gui::SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  if (gui::IsFrameWindow(hwndFrame)) {
    // The frame's action bar replaces any earlier one.
    if (HWND old = WinWindowFromID(hwndFrame, FID_MENU)) WinDestroyWindow(old);
    HWND bar = gui::CreateMenuFromTemplate(t, hwndFrame, hwndFrame, FID_MENU, MS_ACTIONBAR | WS_VISIBLE);
    return bar;
  }
  HWND menu = gui::CreateMenuFromTemplate(t, HWND_OBJECT, hwndFrame, idMenu, 0);
  return menu;
}

// Shows a menu at a point given in hwndParent's coordinates and starts menu mode with it as root.
// It returns as soon as the menu is up; the choice arrives later at hwndOwner as a posted message.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
  auto s = gui::StateOf(hwndMenu);
  if (!s) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Must come before the popup fields are set: if this same menu is still up, EndMenuMode clears
  // its popup flag.
  if (gui::g_menu_mode) gui::EndMenuMode(gui::g_menu_mode);
  POINTL p{x, y};
  WinMapWindowPoints(hwndParent, HWND_DESKTOP, &p, 1);
  // Set before the notification, so that WM_INITMENU already goes to hwndOwner.
  s->popup = true;
  s->popup_owner = hwndOwner;
  s->selected = -1;
  gui::Notify(hwndMenu, WM_INITMENU, MPFROMSHORT(gui::IdOf(hwndMenu)), MPFROMHWND(hwndMenu));
  if (!WinIsWindow(0, hwndMenu)) return FALSE;
  WinSetParent(hwndMenu, HWND_DESKTOP, FALSE);
  gui::Layout(hwndMenu);
  SWP sp;
  WinQueryWindowPos(hwndMenu, &sp);
  RECTL desk;
  WinQueryWindowRect(HWND_DESKTOP, &desk);
  // The menu hangs down from the point; kept on the screen when asked.
  LONG px = p.x, py = p.y - sp.cy;
  if (fs & PU_HCONSTRAIN) px = std::max<LONG>(0, std::min(px, desk.xRight - sp.cx));
  if (fs & PU_VCONSTRAIN) {
    // Without room below, the menu stands on the point instead. At p.y = 100, a menu 150 high
    // would start at -50; on a desktop 768 high it gets min(100, 618) = 100.
    if (py < 0) py = std::min(p.y, desk.yTop - sp.cy);
    py = std::max<LONG>(0, std::min(py, desk.yTop - sp.cy));
  }
  WinSetWindowPos(hwndMenu, HWND_TOP, px, py, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_NOADJUST);
  s->menu_mode = true;
  // When the caller says that a button is still held, letting it go over an item chooses that
  // item.
  s->pressed = (fs & (PU_MOUSEBUTTON1DOWN | PU_MOUSEBUTTON2DOWN | PU_MOUSEBUTTON3DOWN)) != 0;
  gui::g_menu_mode = hwndMenu;
  WinSetCapture(HWND_DESKTOP, hwndMenu);
  if ((fs & (PU_SELECTITEM | PU_POSITIONONITEM)) && idItem >= 0) {
    const int i = gui::IndexOfId(*s, static_cast<USHORT>(idItem));
    // An unknown id leaves the menu without a selection.
    if (i >= 0) gui::Select(hwndMenu, i, false);
  }
  return TRUE;
}

// Sends the mask MIA_DISABLED with data 0 to enable and MIA_DISABLED to disable, so other
// attributes stay as they are. Submenus are searched too; FALSE means that no item has the id.
BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable) {
  return WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                    MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED))
             ? TRUE
             : FALSE;
}

BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck) {
  return WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                    MPFROM2SHORT(MIA_CHECKED, fCheck ? MIA_CHECKED : 0))
             ? TRUE
             : FALSE;
}

// An unknown id yields no attributes and is therefore reported as enabled; WinIsMenuItemValid
// answers FALSE for it.
BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id) {
  return (LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED))) &
          MIA_DISABLED)
             ? FALSE
             : TRUE;
}

BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id) {
  return (LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) &
          MIA_CHECKED)
             ? TRUE
             : FALSE;
}

// TRUE needs both: the item exists in this menu or a submenu, and it is not disabled.
BOOL WinIsMenuItemValid(HWND hwndMenu, USHORT id) {
  return WinSendMsg(hwndMenu, MM_ISITEMVALID, MPFROM2SHORT(id, TRUE), nullptr) ? TRUE : FALSE;
}

// A null text empties the item. The menu that holds it is laid out anew, so a pull-down may change
// its size.
BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ text) {
  return WinSendMsg(hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(id), MPFROMP(text)) ? TRUE : FALSE;
}
