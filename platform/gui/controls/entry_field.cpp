// Entry fields.
#include "platform/gui/controls/entry_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gui/services/clipboard.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/controls/edit_model.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

constexpr int kDefaultLimit = 32;
constexpr LONG kMargin = 3;

// The text, limit, anchor and cursor live in the EditModel base; the fields here add what the
// window needs: scrolling, typing mode and the state of a mouse press.
class EntryState : public ClassState, public EditModel {
 public:
  EntryState() : EditModel(kDefaultLimit, Lines::kSingle) {}
  // Painting, measuring and hit testing all start at this index, so it must not pass the end of
  // the text.
  int first = 0;  // first character shown
  // Set by Changed and cleared when EM_QUERYCHANGED reads it.
  bool changed = false;
  bool insert = true;
  // True from a single press until button 1 is released; mouse moves change the selection only in
  // between.
  bool selecting = false;
  bool clicked_focus = false;  // the keyboard comes in by a click
  // A press that brought the keyboard in selected the whole text; the
  // character it was pressed on starts a range once the pointer moves off
  // it with the button down (-1: no such press).
  int focus_press_at = -1;
};

std::shared_ptr<EntryState> StateOf(HWND hwnd) {
  return ControlState<EntryState>(hwnd);
}



// One star stands for each byte, so an index into the shown string is also an index into the real
// text.
std::string Shown(HWND hwnd, const std::string& t) {
  return (ControlStyle(hwnd) & ES_UNREADABLE) ? std::string(t.size(), '*') : t;
}

LONG Inner(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  return std::max<LONG>(1, r.xRight - 2 * kMargin);
}

// Keeps the cursor within the visible part of the field.
void ScrollToCursor(HWND hwnd, EntryState& s) {
  const std::string shown = Shown(hwnd, s.text);
  if (s.cursor < s.first) s.first = s.cursor;
  const LONG width = Inner(hwnd);
  // Drops characters on the left until the text up to the cursor fits. The 2 pixels kept free are
  // the widest cursor Paint draws. With an inner width of 100 and characters 10 wide, first 0 and
  // cursor 12 need 120, so first rises to 3, where 90 fits within 98.
  while (s.first < s.cursor &&
         WindowTextWidth(hwnd, std::string_view(shown).substr(s.first, s.cursor - s.first)) > width - 2) {
    ++s.first;
  }
}

// Every edit after creation that alters the text ends here. The owner is told last, so that when
// it asks about the field in its EN_CHANGE handler, the text, flag and scroll position are already
// settled.
void Changed(HWND hwnd, EntryState& s) {
  s.changed = true;
  ScrollToCursor(hwnd, s);
  WinInvalidateRect(hwnd, nullptr, FALSE);
  NotifyOwner(hwnd, EN_CHANGE, MPFROMHWND(hwnd));
}

// For changes of cursor or selection alone: no changed flag and no EN_CHANGE.
void Moved(HWND hwnd, EntryState& s) {
  ScrollToCursor(hwnd, s);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Replaces the selection with `in`, within the limit. False (and
// EN_OVERFLOW) when the limit refuses it.
bool ReplaceSelection(HWND hwnd, EntryState& s, const std::string& in) {
  // kWhole makes a too long paste leave both text and selection as they were: with limit 32, 30
  // characters and nothing selected, pasting 5 is refused, not cut to 2.
  const EditModel::Edit e = s.Replace(s.SelMin(), s.SelMax(), in, EditModel::Fit::kWhole);
  if (e.refused) {
    NotifyOwner(hwnd, EN_OVERFLOW, MPFROMHWND(hwnd));
    return false;
  }
  Changed(hwnd, s);  // also for an empty insertion over an empty selection
  return true;
}

// Callers may pass a range that runs off the text, since Replace clamps it. Backspace at the start
// asks for [-1, 0), which becomes empty, so nothing changes and no EN_CHANGE is sent.
bool DeleteRange(HWND hwnd, EntryState& s, int lo, int hi) {
  if (!s.Replace(lo, hi, "", EditModel::Fit::kWhole).changed) return false;
  Changed(hwnd, s);
  return true;
}

void Copy(HWND hwnd, EntryState& s) {
  if (ControlStyle(hwnd) & ES_UNREADABLE) return;  // a password never leaves the field
  s.Copy();
}

// Checks ES_READONLY itself, unlike DeleteRange, whose callers must check it first.
void Paste(HWND hwnd, EntryState& s) {
  if (ControlHasStyle(hwnd, ES_READONLY)) return;
  std::string t;
  if (!s.ClipboardText(&t)) return;
  ReplaceSelection(hwnd, s, t);
}

// Skips spaces, then the word before them. In "one two", 7 goes to 4 and 4 goes to 0.
int WordLeft(const std::string& t, int i) {
  while (i > 0 && t[i - 1] == ' ') --i;
  while (i > 0 && t[i - 1] != ' ') --i;
  return i;
}

// Skips the rest of the word, then the spaces after it, so it stops at the start of the next word:
// in "one two", 0 goes to 4.
int WordRight(const std::string& t, int i) {
  const int n = static_cast<int>(t.size());
  while (i < n && t[i] != ' ') ++i;
  while (i < n && t[i] == ' ') ++i;
  return i;
}

// Returns a cursor position between characters, from first up to the text size, not the character
// hit. A point left of the text gives first, one beyond its end gives the size.
int CharAtX(HWND hwnd, const EntryState& s, LONG x) {
  const std::string shown = Shown(hwnd, s.text);
  x -= kMargin;
  int best = s.first;
  for (int i = s.first; i <= static_cast<int>(shown.size()); ++i) {
    const LONG w = WindowTextWidth(hwnd, std::string_view(shown).substr(s.first, i - s.first));
    if (w > x) {
      const LONG prev = WindowTextWidth(hwnd, std::string_view(shown).substr(s.first, std::max(0, i - 1 - s.first)));
      // Picks the nearer edge of the character under the point. With characters 10 wide and x at
      // 14 past the margin, i is 2, w 20 and prev 10; 4 is less than 6, so the answer is 1. At 16
      // it is 2, and an exact middle goes right.
      return (x - prev < w - x) ? std::max(s.first, i - 1) : i;
    }
    best = i;
  }
  return best;
}

// Null means the key was not used, and the window procedure passes it on to WinDefWindowProc. TRUE
// ends it here, even where nothing changed, as when typing in a read-only field.
MRESULT Key(HWND hwnd, EntryState& s, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  if (fs & KC_KEYUP) return nullptr;
  const USHORT vk = SHORT2FROMMP(mp2);
  const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
  const bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
  const int n = static_cast<int>(s.text.size());
  // MoveTo clamps, so the arrow keys can pass cursor - 1 or cursor + 1 at either end. With Shift
  // down the anchor stays and the selection grows.
  auto move = [&](int to) {
    s.MoveTo(to, shift);
    Moved(hwnd, s);
    return MRFROMSHORT(TRUE);
  };
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_LEFT:
        if (alt) return nullptr;
        return move(ctrl ? WordLeft(s.text, s.cursor) : s.cursor - 1);
      case VK_RIGHT:
        if (alt) return nullptr;
        return move(ctrl ? WordRight(s.text, s.cursor) : s.cursor + 1);
      case VK_HOME:
        return move(0);
      case VK_END:
        return move(n);
      case VK_BACKSPACE:
        if (ctrl || alt) return nullptr;
        if (ControlHasStyle(hwnd, ES_READONLY)) return MRFROMSHORT(TRUE);
        if (s.SelMin() != s.SelMax()) {
          DeleteRange(hwnd, s, s.SelMin(), s.SelMax());
        } else {
          DeleteRange(hwnd, s, s.cursor - 1, s.cursor);
        }
        return MRFROMSHORT(TRUE);
      case VK_DELETE:
        if (alt) return nullptr;
        if (shift && !ctrl) {  // cut
          Copy(hwnd, s);
          // In a read-only field, cut still copies but leaves the text alone.
          if (!ControlHasStyle(hwnd, ES_READONLY)) DeleteRange(hwnd, s, s.SelMin(), s.SelMax());
          return MRFROMSHORT(TRUE);
        }
        if (ControlHasStyle(hwnd, ES_READONLY)) return MRFROMSHORT(TRUE);
        if (ctrl) {  // to the end of the field
          DeleteRange(hwnd, s, s.cursor, n);
        } else if (s.SelMin() != s.SelMax()) {
          DeleteRange(hwnd, s, s.SelMin(), s.SelMax());
        } else {
          DeleteRange(hwnd, s, s.cursor, s.cursor + 1);
        }
        return MRFROMSHORT(TRUE);
      case VK_INSERT:
        if (alt) return nullptr;
        if (ctrl && !shift) {
          Copy(hwnd, s);
        } else if (shift && !ctrl) {
          Paste(hwnd, s);
        } else if (!shift && !ctrl) {
          s.insert = !s.insert;
          NotifyOwner(hwnd, EN_INSERTMODETOGGLE, MPFROMHWND(hwnd));
        }
        return MRFROMSHORT(TRUE);
      case VK_SPACE:
        break;  // a character
      default:
        return nullptr;  // Tab, Enter, Escape, arrows up and down, F keys: the owner's
    }
  }
  if ((fs & KC_CHAR) && ctrl && !alt && (ch == 'a' || ch == 'A')) {  // Ctrl+A: select all
    s.anchor = 0;
    s.cursor = n;
    Moved(hwnd, s);
    return MRFROMSHORT(TRUE);
  }
  // ch is unsigned, so character codes from 128 up pass this test too; as negative values they
  // would be dropped.
  if ((fs & KC_CHAR) && !ctrl && !alt && ch >= ' ') {
    if (ControlHasStyle(hwnd, ES_READONLY)) return MRFROMSHORT(TRUE);
    // Overtyping is done by selecting the next character and replacing it: in "abc" with the
    // cursor at 1, typing x replaces [1, 2) and gives "axc". At the end of the text there is
    // nothing to overwrite, so the character is inserted.
    if (!s.insert && s.SelMin() == s.SelMax() && s.cursor < n) s.anchor = s.cursor + 1;
    ReplaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)));
    // Tested after the insertion, so the character that fills the field moves the focus on. A
    // character refused by a full field does so too.
    if ((ControlStyle(hwnd) & ES_AUTOTAB) && static_cast<int>(s.text.size()) >= s.limit) {
      const HWND dlg = WinQueryWindow(hwnd, QW_PARENT);
      if (HWND next = WinEnumDlgItem(dlg, hwnd, EDI_NEXTTABITEM)) WinSetFocus(HWND_DESKTOP, next);
    }
    return MRFROMSHORT(TRUE);
  }
  return nullptr;
}

void Paint(HWND hwnd, EntryState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const bool disabled = ControlDisabled(hwnd);
  const ULONG back = ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_ENTRYFIELD);
  const ULONG fore = disabled ? SystemRgb(SYSCLR_MENUDISABLEDTEXT)
                              : ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
  const ULONG hback = ControlColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX,
                                   SYSCLR_HILITEBACKGROUND);
  const ULONG hfore = ControlColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX,
                                   SYSCLR_HILITEFOREGROUND);
  FillRgb(hps, r, back);
  if (ControlStyle(hwnd) & ES_MARGIN) Edge3d(hps, r, false);
  const std::string shown = Shown(hwnd, s.text);
  const TextMetrics tm = WindowTextMetrics(hwnd);
  // Centres the font's cell vertically and lifts the baseline by the descent, as y grows upwards.
  // With yTop 24, height 16 and descent 4, the base is 8 and the cell spans 4 to 20.
  const LONG base = (r.yTop - tm.height) / 2 + tm.descent;
  // substr throws when its start lies beyond the end, hence the bound.
  const std::string_view visible = std::string_view(shown).substr(std::min<size_t>(s.first, shown.size()));
  LONG x0 = kMargin;
  const ULONG align = ControlStyle(hwnd) & (ES_CENTER | ES_RIGHT);
  if (align) {
    const LONG w = WindowTextWidth(hwnd, visible);
    const LONG room = r.xRight - 2 * kMargin - w;
    // Text wider than the field keeps the left margin whatever its alignment, so scrolling by
    // first still works.
    if (room > 0) x0 += (align & ES_RIGHT) ? room : room / 2;
  }
  auto x_of = [&](int i) {
    return x0 + WindowTextWidth(hwnd, std::string_view(shown).substr(s.first, std::max(0, i - s.first)));
  };
  const bool focus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  // A selection that begins left of the visible part is drawn from first on; one wholly to the
  // left leaves hi <= lo and draws nothing.
  const int lo = std::max(s.SelMin(), s.first), hi = s.SelMax();
  GpiSetColor(hps, static_cast<LONG>(fore));
  POINTL at{x0, base};
  if (!visible.empty()) GpiCharStringAt(hps, &at, static_cast<LONG>(visible.size()), visible.data());
  // The whole text is already drawn in the normal colour; the selected part is now painted over
  // it. Without the focus the selection is kept but not shown.
  if (focus && hi > lo) {
    const LONG a = x_of(lo), b = x_of(hi);
    FillRgb(hps, RECTL{a, base - tm.descent, b, base - tm.descent + tm.height}, hback);
    GpiSetColor(hps, static_cast<LONG>(hfore));
    POINTL sp{a, base};
    GpiCharStringAt(hps, &sp, hi - lo, shown.data() + lo);
  }
  if (focus && !ControlDisabled(hwnd)) {
    const LONG cx = x_of(s.cursor);
    FillRgb(hps, RECTL{cx, base - tm.descent, cx + (s.insert ? 1 : 2), base - tm.descent + tm.height}, fore);
  }
  WinEndPaint(hps);
}

}  // namespace

// The local shared pointer keeps the state alive until the message is done, whatever the owner
// does to the window during a notification.
MRESULT EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto s = StateOf(hwnd);
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      // The limit is read only if the caller's block is large enough to hold two USHORTs;
      // otherwise the default of 32 stays.
      if (auto* cd = static_cast<PENTRYFDATA>(mp1); cd && cd->cb >= sizeof(USHORT) * 2) {
        s->limit = cd->cchEditLimit;
      }
      auto* cs = static_cast<PCREATESTRUCT>(mp2);
      s->text = cs && cs->pszText ? cs->pszText : "";
      if (static_cast<int>(s->text.size()) > s->limit) s->text.resize(s->limit);
      s->anchor = s->cursor = 0;
      return nullptr;
    }
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      if (!wp) return nullptr;
      if (wp->fsStatus & WPM_TEXT) {
        // strnlen stops at cchText, so the caller's text need not be zero-terminated within that
        // length.
        std::string t = wp->pszText ? std::string(wp->pszText, strnlen(wp->pszText, wp->cchText)) : "";
        if (static_cast<int>(t.size()) > s->limit) t.resize(s->limit);
        s->text = t;
        s->anchor = s->cursor = 0;
        s->first = 0;
        // As the platform does, a focused field shows its new text selected.
        if (WinQueryFocus(HWND_DESKTOP) == hwnd) s->cursor = static_cast<int>(s->text.size());
        Changed(hwnd, *s);
        WinDefWindowProc(hwnd, msg, mp1, mp2);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      if (!wp) return nullptr;
      AnswerTextWindowParams(wp, s->text);
      if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = sizeof(ENTRYFDATA);
      if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= sizeof(ENTRYFDATA)) {
        ENTRYFDATA cd{sizeof(ENTRYFDATA), static_cast<USHORT>(s->limit), static_cast<USHORT>(s->SelMin()),
                      static_cast<USHORT>(s->SelMax())};
        std::memcpy(wp->pCtlData, &cd, sizeof(cd));
      }
      return MRFROMSHORT(TRUE);
    }
    case EM_SETTEXTLIMIT: {
      const int before = s->Size();
      // The limit arrives as 16 bits; a negative value means the largest signed one, 32767.
      s->SetLimit(static_cast<SHORT>(SHORT1FROMMP(mp1)) < 0 ? 32767 : SHORT1FROMMP(mp1));
      // EN_CHANGE is sent only when the new limit cut text off.
      if (s->Size() != before) Changed(hwnd, *s);
      return MRFROMSHORT(TRUE);
    }
    case EM_QUERYSEL:
      // The lower end comes first, so the caller can't tell which end holds the cursor.
      return MRFROM2SHORT(static_cast<USHORT>(s->SelMin()), static_cast<USHORT>(s->SelMax()));
    case EM_SETSEL: {
      const int n = static_cast<int>(s->text.size());
      s->Select(static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
      // Select has clamped a negative end to 0, so the cursor is set to the end afterwards: 0 and
      // -1 on "hello" select 0 to 5.
      if (static_cast<SHORT>(SHORT2FROMMP(mp1)) < 0) s->cursor = n;
      Moved(hwnd, *s);
      return MRFROMSHORT(TRUE);
    }
    case EM_CUT:
      Copy(hwnd, *s);
      if (!ControlHasStyle(hwnd, ES_READONLY)) DeleteRange(hwnd, *s, s->SelMin(), s->SelMax());
      return MRFROMSHORT(TRUE);
    case EM_COPY:
      Copy(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case EM_CLEAR:
      if (!ControlHasStyle(hwnd, ES_READONLY)) DeleteRange(hwnd, *s, s->SelMin(), s->SelMax());
      return MRFROMSHORT(TRUE);
    case EM_PASTE:
      Paste(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case EM_QUERYCHANGED: {
      const bool c = s->changed;
      s->changed = false;
      return MRFROMSHORT(c ? TRUE : FALSE);
    }
    case EM_QUERYREADONLY:
      return MRFROMSHORT(ControlHasStyle(hwnd, ES_READONLY) ? TRUE : FALSE);
    case EM_SETREADONLY: {
      const bool old = ControlHasStyle(hwnd, ES_READONLY);
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? ES_READONLY : 0, ES_READONLY);
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case EM_SETINSERTMODE: {
      const bool old = s->insert;
      s->insert = SHORT1FROMMP(mp1) != 0;
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case EM_QUERYFIRSTCHAR:
      return MRFROMSHORT(static_cast<USHORT>(s->first));
    case EM_SETFIRSTCHAR:
      s->first = std::clamp<int>(SHORT1FROMMP(mp1), 0, static_cast<int>(s->text.size()));
      // The cursor isn't scrolled back into view here; the next move, edit or resize does that.
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    case WM_CHAR:
      if (MRESULT r = Key(hwnd, *s, mp1, mp2)) return r;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      // A click that brings the keyboard in puts the cursor where it was
      // pressed; in a field that asks for it (ES_SELECTONCLICK) it selects
      // the whole text, as Tab does, so that a name typed next replaces
      // the one the field offers. A click in the field that has the
      // keyboard puts the cursor.
      const bool focusing = WinQueryFocus(HWND_DESKTOP) != hwnd;
      const bool selectAll = focusing && ControlHasStyle(hwnd, ES_SELECTONCLICK);
      // Raised only around WinSetFocus, so that the WM_SETFOCUS it causes leaves the selection
      // alone. Left up, it would stop a later Tab from selecting the text.
      s->clicked_focus = true;
      if (focusing) WinSetFocus(HWND_DESKTOP, hwnd);
      s->clicked_focus = false;
      const int at = CharAtX(hwnd, *s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
      s->focus_press_at = -1;
      if (msg == WM_BUTTON1DBLCLK) {
        // A double click at 1 in "one two" selects 0 to 4, the word with the space after it. It
        // starts no drag, as selecting isn't set.
        s->anchor = WordLeft(s->text, at);
        s->cursor = WordRight(s->text, at);
      } else {
        // With Shift down the click extends the existing selection instead of taking the whole
        // text.
        if (selectAll && !(SHORT2FROMMP(mp2) & KC_SHIFT)) {
          s->focus_press_at = at;
          s->anchor = 0;
          s->cursor = static_cast<int>(s->text.size());
        } else {
          s->cursor = at;
          if (!(SHORT2FROMMP(mp2) & KC_SHIFT)) s->anchor = at;
        }
        s->selecting = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
      }
      Moved(hwnd, *s);
      return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE:
      if (s->selecting) {
        // The capture keeps moves coming from outside the window, where x can be negative, so it
        // is read as signed.
        const int at = CharAtX(hwnd, *s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
        if (s->focus_press_at >= 0 && at != s->focus_press_at) {
          // The press that selected the whole text starts a drag.
          s->anchor = s->focus_press_at;
          s->focus_press_at = -1;
        }
        // While the pointer is still on the character first pressed, the whole text stays
        // selected, so a slight jitter doesn't undo it.
        if (s->focus_press_at < 0) {
          s->cursor = at;
          Moved(hwnd, *s);
        }
      }
      WinSetPointer(HWND_DESKTOP, 0);
      return MRFROMSHORT(TRUE);
    case WM_BUTTON1UP:
      s->focus_press_at = -1;
      if (s->selecting) {
        s->selecting = false;
        // Released only if this window still holds it, so that a capture taken by another window
        // in the meantime survives.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      }
      return MRFROMSHORT(TRUE);
    case WM_SETFOCUS:
      if (SHORT1FROMMP(mp2)) {
        // Tabbing in selects the whole text; a click places the cursor
        // itself (WM_BUTTON1DOWN).
        if (!s->clicked_focus) {
          s->anchor = 0;
          s->cursor = static_cast<int>(s->text.size());
        }
        NotifyOwner(hwnd, EN_SETFOCUS, MPFROMHWND(hwnd));
      } else {
        NotifyOwner(hwnd, EN_KILLFOCUS, MPFROMHWND(hwnd));
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_SIZE:
      // A narrower field may no longer reach the cursor, so first is adjusted to the new width.
      ScrollToCursor(hwnd, *s);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd, *s);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
