// List boxes.
#include "platform/gui/controls/list_box.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/controls/scroll_bar.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Implements the list box window procedure over a per-window state that holds the items, the
// cursor, the first row shown and the row height. Messages arrive in ListBoxWindowProc, which
// fetches that state and leaves most of the work to the small helpers before it. Inserting,
// selecting and scrolling end in Redraw, which brings the child scroll bar up to date and then
// invalidates the window, so the drawing itself happens later in Paint. The scroll bar reports
// back with WM_VSCROLL, and SetTop bounds what it asks for. Selection changes and scrolling go on
// to the owner through NotifyOwner.
constexpr ULONG kScrollId = 0x7FF0;

struct Item {
  std::string text;
  ULONG handle = 0;
  // Selection is kept per item. In a single selection list SelectItem clears the other flags when
  // it sets one.
  bool selected = false;
};

// cursor and top are indexes into items, so code that inserts or erases items has to adjust them
// in the same step, as Insert and LM_DELETEITEM do.
class ListState : public ClassState {
 public:
  std::vector<Item> items;
  // The item that gets the focus frame, or -1 for none. It is separate from the selection: in a
  // multiple selection list the arrow keys move it and leave the selected flags alone.
  int cursor = -1;
  int top = 0;
  // Zero means not measured yet; ItemHeight fills it in from the font at the next use.
  LONG item_height = 0;
  bool no_redraw = false;
};

// The shared pointer the caller holds keeps the state alive until its message is done, also while
// an owner runs its own code inside a notification.
std::shared_ptr<ListState> StateOf(HWND hwnd) {
  return ControlState<ListState>(hwnd);
}

bool Multiple(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & (LS_MULTIPLESEL | LS_EXTENDEDSEL); }

LONG ItemHeight(HWND hwnd, ListState& s) {
  if (s.item_height <= 0) s.item_height = WindowTextMetrics(hwnd).height + 2;
  return s.item_height;
}

int VisibleRows(HWND hwnd, ListState& s) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  // The 4 takes off the 2 pixel edge at top and bottom. A window 100 high with rows of 16 shows 96
  // / 16 = 6 rows. At least 1 is returned, so paging still moves in a window too low for one row.
  return std::max<int>(1, static_cast<int>((r.yTop - 4) / ItemHeight(hwnd, s)));
}

// Folds the ASCII letters only; other bytes stay as they are, and the length does not change.
std::string Lower(std::string t) {
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return t;
}

void UpdateScroll(HWND hwnd, ListState& s) {
  const HWND sb = WinWindowFromID(hwnd, kScrollId);
  if (!sb) return;
  const int rows = VisibleRows(hwnd, s);
  const int n = static_cast<int>(s.items.size());
  // The highest first row that still fills the window: 20 items with 6 visible rows give 14. With
  // fewer items than rows it is 0, so the scroll range is empty.
  const int last = std::max(0, n - rows);
  WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(s.top)), MPFROM2SHORT(0, static_cast<USHORT>(last)));
  WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(static_cast<USHORT>(rows), static_cast<USHORT>(std::max(n, 1))),
             nullptr);
}

void Redraw(HWND hwnd, ListState& s) {
  UpdateScroll(hwnd, s);
  if (!s.no_redraw) WinInvalidateRect(hwnd, nullptr, TRUE);
}

void SetTop(HWND hwnd, ListState& s, int top) {
  const int rows = VisibleRows(hwnd, s);
  // The inner max keeps the upper bound from falling below 0 in a short list, which std::clamp
  // requires.
  top = std::clamp(top, 0, std::max(0, static_cast<int>(s.items.size()) - rows));
  if (top != s.top) {
    s.top = top;
    NotifyOwner(hwnd, LN_SCROLL, MPFROMHWND(hwnd));
  }
  // Redraws even when top stays the same, because LM_DELETEITEM calls this after the items
  // themselves have changed.
  Redraw(hwnd, s);
}

void EnsureVisible(HWND hwnd, ListState& s, int i) {
  const int rows = VisibleRows(hwnd, s);
  // Scrolls just far enough to make i the bottom row. With 6 rows and top 0, item 8 gives top 3,
  // which shows items 3 to 8.
  if (i < s.top) SetTop(hwnd, s, i);
  else if (i >= s.top + rows) SetTop(hwnd, s, i - rows + 1);
}

// Selects item i (single selection: only it) and tells the owner.
void SelectItem(HWND hwnd, ListState& s, int i, bool on, bool notify) {
  if (i < 0 || i >= static_cast<int>(s.items.size())) return;
  bool changed = false;
  // Selecting in a single selection list first clears the other items, so the owner is told once,
  // when both the old and the new item already have their final flags.
  if (!Multiple(hwnd) && on) {
    for (int k = 0; k < static_cast<int>(s.items.size()); ++k) {
      if (k != i && s.items[k].selected) {
        s.items[k].selected = false;
        changed = true;
      }
    }
  }
  if (s.items[i].selected != on) {
    s.items[i].selected = on;
    changed = true;
  }
  // Deselecting leaves the cursor where it is; only a selection moves it.
  if (on) s.cursor = i;
  // Selecting an item that is already selected still redraws, since the cursor frame may have
  // moved, but it sends no LN_SELECT because nothing in the selection changed.
  if (changed || on) Redraw(hwnd, s);
  if (changed && notify) NotifyOwner(hwnd, LN_SELECT, MPFROMHWND(hwnd));
}

int Insert(HWND hwnd, ListState& s, SHORT where, const char* text) {
  Item it;
  it.text = text ? text : "";
  int at = static_cast<int>(s.items.size());
  if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
    const std::string key = Lower(it.text);
    at = 0;
    while (at < static_cast<int>(s.items.size())) {
      const std::string other = Lower(s.items[at].text);
      // Stops at the first item that sorts strictly after the new one, so equal texts keep their
      // order of insertion. Adding "b" to "A", "B", "c" in ascending order passes "A" and "B" and
      // lands at index 2. The search is linear and expects the list to be in that order already.
      if (where == LIT_SORTASCENDING ? key < other : key > other) break;
      ++at;
    }
  } else if (where >= 0 && where < static_cast<SHORT>(s.items.size())) {
    // An index within the list inserts before that item. LIT_END and indexes past the last item
    // keep the default set above and append.
    at = where;
  }
  s.items.insert(s.items.begin() + at, it);
  // Items from `at` on have moved down by one, so the cursor follows to stay on the same item. A
  // cursor of -1 is below any `at` and stays -1.
  if (s.cursor >= at) ++s.cursor;
  Redraw(hwnd, s);
  return at;
}

void Paint(HWND hwnd, ListState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const HWND sb = WinWindowFromID(hwnd, kScrollId);
  // Leaves the strip under a visible scroll bar unpainted; the bar is a child window that draws
  // itself.
  const LONG right = sb && WinIsWindowVisible(sb) ? r.xRight - WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) : r.xRight;
  const ULONG back = ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_ENTRYFIELD);
  const ULONG fore = ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
  const ULONG hback =
      ControlColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
  const ULONG hfore =
      ControlColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
  FillRgb(hps, RECTL{0, 0, right, r.yTop}, back);
  Edge3d(hps, RECTL{0, 0, right, r.yTop}, false);
  const LONG h = ItemHeight(hwnd, s);
  const bool focus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  LONG y = r.yTop - 2;
  // Window coordinates grow upwards, so rows are laid from the top edge down by lowering y. A row
  // that would reach below 0 is not drawn.
  for (int i = s.top; i < static_cast<int>(s.items.size()) && y - h >= 0; ++i) {
    RECTL ir{2, y - h, right - 2, y};
    const bool sel = s.items[i].selected;
    if (sel) FillRgb(hps, ir, hback);
    RECTL tr{ir.xLeft + 3, ir.yBottom, ir.xRight, ir.yTop};
    WinDrawText(hps, -1, s.items[i].text.c_str(), &tr, static_cast<LONG>(sel ? hfore : fore), 0, DT_LEFT | DT_VCENTER);
    if (focus && i == s.cursor) {
      // The dotted line type is put back right after the frame, so that later drawing in this
      // presentation space uses the default again.
      GpiSetLineType(hps, LINETYPE_ALTERNATE);
      FrameRgb(hps, ir, sel ? hfore : fore);
      GpiSetLineType(hps, LINETYPE_DEFAULT);
    }
    y -= h;
  }
  WinEndPaint(hps);
}

int ItemAtY(HWND hwnd, ListState& s, LONG y) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  // The inverse of the row layout in Paint, starting from the same 2 pixel edge. In a window 100
  // high with rows of 16, y = 60 gives (98 - 60) / 16 = 2, the third row shown. A point below the
  // last item yields -1.
  const LONG row = (r.yTop - 2 - y) / ItemHeight(hwnd, s);
  const int i = s.top + static_cast<int>(row);
  return i >= 0 && i < static_cast<int>(s.items.size()) ? i : -1;
}

void Layout(HWND hwnd) {
  const HWND sb = WinWindowFromID(hwnd, kScrollId);
  if (!sb) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  // The bar takes the full height at the right edge. It is created with no size and not visible,
  // and this call is also what shows it.
  WinSetWindowPos(sb, 0, r.xRight - w, 0, w, r.yTop, SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

}  // namespace

MRESULT ListBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Without a state there is nothing to work on, so the message gets the default handling.
  auto s = StateOf(hwnd);
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  const int n = static_cast<int>(s->items.size());
  const SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
  // n, index and valid are worked out for every message, though mp1 carries an item index only in
  // some of the LM_ messages. The cases that do not use them ignore them.
  const bool valid = index >= 0 && index < n;
  switch (msg) {
    case WM_CREATE:
      // The list is the bar's parent and its owner, so the bar's WM_VSCROLL comes back to this
      // procedure.
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kScrollId, nullptr, nullptr);
      return nullptr;
    case WM_SIZE:
      Layout(hwnd);
      UpdateScroll(hwnd, *s);
      return nullptr;
    case LM_QUERYITEMCOUNT:
      return MRFROMSHORT(static_cast<USHORT>(n));
    case LM_INSERTITEM:
      return MRFROMSHORT(static_cast<USHORT>(Insert(hwnd, *s, index, static_cast<PCSZ>(mp2))));
    case LM_DELETEITEM:
      if (!valid) return MRFROMSHORT(static_cast<USHORT>(n));
      s->items.erase(s->items.begin() + index);
      // A cursor behind the erased item moves with its item; one on the erased item goes to the
      // item before, or to -1 when that was item 0.
      if (s->cursor >= index) --s->cursor;
      // Deleting near the end can leave top too high, so it is clamped again against the new
      // count.
      SetTop(hwnd, *s, s->top);
      return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
    case LM_DELETEALL:
      s->items.clear();
      s->cursor = -1;
      s->top = 0;
      Redraw(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case LM_SETTOPINDEX:
      SetTop(hwnd, *s, index);
      return MRFROMSHORT(TRUE);
    case LM_QUERYTOPINDEX:
      return MRFROMSHORT(static_cast<USHORT>(n ? s->top : LIT_NONE));
    case LM_SELECTITEM:
      if (index == LIT_NONE) {
        for (int i = 0; i < n; ++i) {
          // Goes through SelectItem, so the owner gets one LN_SELECT for each item that loses its
          // selection.
          if (s->items[i].selected) SelectItem(hwnd, *s, i, false, true);
        }
        return MRFROMSHORT(TRUE);
      }
      if (!valid) return MRFROMSHORT(FALSE);
      SelectItem(hwnd, *s, index, SHORT1FROMMP(mp2) != 0, true);
      if (SHORT1FROMMP(mp2)) EnsureVisible(hwnd, *s, index);
      return MRFROMSHORT(TRUE);
    case LM_QUERYSELECTION: {
      if (index == LIT_CURSOR) return MRFROMSHORT(static_cast<USHORT>(s->cursor));
      // Looks strictly after the given index, so a caller walks a multiple selection by passing
      // back the last answer until LIT_NONE comes. A negative index starts at item 0.
      for (int i = index < 0 ? 0 : index + 1; i < n; ++i) {
        if (s->items[i].selected) return MRFROMSHORT(static_cast<USHORT>(i));
      }
      return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETITEMTEXT:
      if (!valid) return MRFROMSHORT(FALSE);
      s->items[index].text = mp2 ? static_cast<PCSZ>(mp2) : "";
      Redraw(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
      return MRFROMSHORT(static_cast<USHORT>(valid ? s->items[index].text.size() : LIT_ERROR));
    case LM_QUERYITEMTEXT: {
      char* buf = static_cast<char*>(mp2);
      const USHORT max = SHORT2FROMMP(mp1);
      if (!valid || !buf || !max) return MRFROMSHORT(0);
      const std::string& t = s->items[index].text;
      // The size given includes the terminating zero: a buffer of 5 receives at most 4 characters.
      // The answer does not count the zero.
      const size_t len = std::min<size_t>(t.size(), max - 1);
      std::memcpy(buf, t.data(), len);
      buf[len] = 0;
      return MRFROMSHORT(static_cast<USHORT>(len));
    }
    case LM_SETITEMHANDLE:
      if (!valid) return MRFROMSHORT(FALSE);
      s->items[index].handle = LONGFROMMP(mp2);
      return MRFROMSHORT(TRUE);
    case LM_QUERYITEMHANDLE:
      return MRFROMLONG(valid ? s->items[index].handle : 0);
    case LM_SEARCHSTRING: {
      const USHORT how = SHORT1FROMMP(mp1);
      const SHORT start = static_cast<SHORT>(SHORT2FROMMP(mp1));
      std::string want = mp2 ? static_cast<PCSZ>(mp2) : "";
      const bool cs = how & LSS_CASESENSITIVE;
      if (!cs) want = Lower(want);
      for (int k = 0; k < n; ++k) {
        // Starts after the given item, wraps round and tries that item last: with 5 items and
        // start 2 the order is 3, 4, 0, 1, 2. A negative start begins at item 0.
        const int i = ((start < 0 ? -1 : start) + 1 + k) % std::max(n, 1);
        std::string t = cs ? s->items[i].text : Lower(s->items[i].text);
        bool hit;
        // Substring takes precedence over prefix when both flags are set; with neither the whole
        // text has to match.
        if (how & LSS_SUBSTRING) hit = t.find(want) != std::string::npos;
        else if (how & LSS_PREFIX) hit = t.compare(0, want.size(), want) == 0;
        else hit = t == want;
        if (hit) return MRFROMSHORT(static_cast<USHORT>(i));
      }
      return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETITEMHEIGHT:
      s->item_height = std::max<LONG>(1, LONGFROMMP(mp1));
      Redraw(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case WM_VSCROLL: {
      const USHORT cmd = SHORT2FROMMP(mp2);
      const int rows = VisibleRows(hwnd, *s);
      if (cmd == SB_LINEUP) SetTop(hwnd, *s, s->top - 1);
      if (cmd == SB_LINEDOWN) SetTop(hwnd, *s, s->top + 1);
      if (cmd == SB_PAGEUP) SetTop(hwnd, *s, s->top - rows);
      if (cmd == SB_PAGEDOWN) SetTop(hwnd, *s, s->top + rows);
      if (cmd == SB_SLIDERTRACK || cmd == SB_SLIDERPOSITION) SetTop(hwnd, *s, static_cast<SHORT>(SHORT1FROMMP(mp2)));
      return nullptr;
    }
    case WM_CHAR: {
      const USHORT fs = SHORT1FROMMP(mp1);
      if (fs & KC_KEYUP) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      const USHORT vk = SHORT2FROMMP(mp2);
      const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
      const int rows = VisibleRows(hwnd, *s);
      int to = -2;
      if (fs & KC_VIRTUALKEY) {
        switch (vk) {
          case VK_UP: to = s->cursor - 1; break;
          case VK_DOWN: to = s->cursor + 1; break;
          case VK_PAGEUP: to = s->cursor - rows; break;
          case VK_PAGEDOWN: to = s->cursor + rows; break;
          case VK_HOME: to = 0; break;
          case VK_END: to = n - 1; break;
          case VK_NEWLINE:
          case VK_ENTER:
            NotifyOwner(hwnd, LN_ENTER, MPFROMHWND(hwnd));
            return MRFROMSHORT(TRUE);
          case VK_SPACE:
            if (Multiple(hwnd) && s->cursor >= 0) {
              // In a multiple selection list this is how the keyboard changes the selection, since
              // the movement keys leave it alone there.
              SelectItem(hwnd, *s, s->cursor, !s->items[s->cursor].selected, true);
              return MRFROMSHORT(TRUE);
            }
            break;
          default:
            break;
        }
      }
      if (to == -2 && (fs & KC_CHAR) && ch > ' ' && !(fs & (KC_CTRL | KC_ALT))) {
        const char want = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        for (int k = 1; k <= n; ++k) {
          // Begins after the cursor and ends with the cursor's own item, so pressing a letter
          // again steps through the items that start with it. With no cursor (-1) the first item
          // tried is (-1 + 1 + n) % n = 0.
          const int i = (s->cursor + k + n) % n;
          const std::string t = Lower(s->items[i].text);
          if (!t.empty() && t[0] == want) {
            to = i;
            break;
          }
        }
        // A letter that matches no item is still used up and does not reach the owner.
        if (to == -2) return MRFROMSHORT(TRUE);
      }
      if (to == -2 || n == 0) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      // Paging or stepping past either end stops at the first or last item.
      to = std::clamp(to, 0, n - 1);
      if (Multiple(hwnd)) {
        s->cursor = to;
        Redraw(hwnd, *s);
      } else {
        SelectItem(hwnd, *s, to, true, true);
      }
      EnsureVisible(hwnd, *s, to);
      return MRFROMSHORT(TRUE);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
      const int i = ItemAtY(hwnd, *s, static_cast<SHORT>(SHORT2FROMMP(mp1)));
      if (i >= 0) {
        if (Multiple(hwnd) && msg == WM_BUTTON1DOWN) {
          SelectItem(hwnd, *s, i, !s->items[i].selected, true);
        } else {
          // A double click selects rather than toggles, so the item is selected when the owner
          // gets LN_ENTER, whatever the first click of the pair did to it.
          SelectItem(hwnd, *s, i, true, true);
        }
        if (msg == WM_BUTTON1DBLCLK) NotifyOwner(hwnd, LN_ENTER, MPFROMHWND(hwnd));
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_SETFOCUS:
      NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS, MPFROMHWND(hwnd));
      // Gives the focus frame a row to sit on without selecting that item.
      if (SHORT1FROMMP(mp2) && s->cursor < 0 && n > 0) s->cursor = 0;
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd, *s);
      return nullptr;
    case WM_QUERYDLGCODE:
      return nullptr;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
      // Colours and font may have changed; clearing the height makes ItemHeight measure the font
      // again.
      s->item_height = 0;
      Redraw(hwnd, *s);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
