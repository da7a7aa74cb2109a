// The multi-line editor.
#include "platform/gui/controls/mle.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/services/clipboard.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/controls/edit_model.h"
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

// Implements the multi-line editor on top of EditModel, which holds the text, anchor, cursor and
// limit. MleWindowProc turns messages, keys and mouse events into edits and moves. Most edits go
// through Replace, which saves an undo state with Remember and finishes in AfterChange; moves go
// through Move. Positions become rows and pixels through the row table that Layout rebuilds when
// it is marked stale, so code that changes the text, wrapping, width or font has to set
// layout_dirty before it asks for rows. Paint draws from the same table, and Refresh holds drawing
// back while refresh is disabled.
constexpr ULONG kScrollId = 0x7FF1;
// Free space in pixels between the window edge and the text on all four sides; Paint adds it back
// to fill the background up to the scroll bar.
constexpr LONG kMargin = 3;

// Text is held with a bare line feed at the end of a line, and positions are byte indexes into it.
// The rest here is what belongs to the view: scrolling, the row table, undo and the import and
// export settings.
class MleState : public ClassState, public EditModel {
 public:
  MleState() : EditModel(kMleMaxText, Lines::kMulti) {}
  int first_row = 0;  // first display row shown
  bool wrap = false;
  bool changed = false;
  bool insert = true;
  bool selecting = false;
  // One level of undo: the state before the last change; a typing run is
  // one change.
  bool has_undo = false;
  std::string undo_text;
  int undo_anchor = 0, undo_cursor = 0;
  // True while typed characters share the undo state saved before the first of them. Moving the
  // cursor, undoing or a change that is not typing ends the run.
  bool typing_run = false;
  // Counts nested MLM_DISABLEREFRESH calls; nothing is drawn while it is above 0.
  int refresh_off = 0;
  // The caller's buffer, set with MLM_SETIMPORTEXPORT and not owned here. It has to stay valid for
  // as long as import or export messages are sent.
  char* ie_buffer = nullptr;
  ULONG ie_size = 0;
  ULONG format = MLFIE_CFTEXT;
  LONG tab_width = 64;
  bool has_text_color = false, has_back_color = false;
  LONG text_color = 0, back_color = 0;
  // Display rows: the start index of each, and whether the layout is stale.
  std::vector<int> rows;
  // Starts out true, so the first query for a row builds the table.
  bool layout_dirty = true;
  // Width of each byte value in the current font, measured once; WM_PRESPARAMCHANGED marks it
  // invalid.
  std::array<LONG, 256> widths{};
  bool widths_valid = false;
};

std::shared_ptr<MleState> StateOf(HWND hwnd) {
  return ControlState<MleState>(hwnd);
}


// Measures all 256 byte values on first use and then answers from the table, because Layout and
// Paint ask for every character. Control characters count as 0 wide.
LONG CharWidth(HWND hwnd, MleState& s, unsigned char c) {
  if (!s.widths_valid) {
    for (int i = 0; i < 256; ++i) {
      const char ch = static_cast<char>(i);
      s.widths[i] = i < 32 ? 0 : WindowTextWidth(hwnd, std::string_view(&ch, 1));
    }
    s.widths_valid = true;
  }
  if (c == '\t') return s.tab_width > 0 ? std::max<LONG>(s.widths[' '], 8) * 4 : 0;
  return s.widths[c];
}

RECTL TextArea(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  RECTL a{kMargin, kMargin, r.xRight - kMargin, r.yTop - kMargin};
  // The strip for the scroll bar depends on the style alone, the same test by which WM_CREATE
  // makes the bar, so wrapping width and bar agree.
  if (ControlStyle(hwnd) & MLS_VSCROLL) a.xRight -= WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  return a;
}

LONG RowHeight(HWND hwnd) { return WindowTextMetrics(hwnd).height; }

int VisibleRows(HWND hwnd) {
  const RECTL a = TextArea(hwnd);
  // Counts whole rows only: an area 100 high with rows of 16 has 6. At least 1, so that paging
  // moves and ScrollToCursor has a row to put the cursor in.
  return std::max<int>(1, static_cast<int>((a.yTop - a.yBottom) / std::max<LONG>(1, RowHeight(hwnd))));
}

// Rebuilds rows from the text in one pass. Afterwards rows is not empty, begins with 0 and
// ascends; a row reaches from its entry to the next one. Without wrapping only line feeds start a
// new row. A text that ends in a line feed gets an empty last row, whose start equals Size().
void Layout(HWND hwnd, MleState& s) {
  if (!s.layout_dirty) return;
  s.layout_dirty = false;
  s.rows.clear();
  const RECTL a = TextArea(hwnd);
  const LONG width = std::max<LONG>(1, a.xRight - a.xLeft);
  const int n = s.Size();
  int start = 0;
  s.rows.push_back(0);
  LONG x = 0;
  int last_space = -1;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s.text[i]);
    if (c == '\n') {
      start = i + 1;
      s.rows.push_back(start);
      x = 0;
      last_space = -1;
      continue;
    }
    if (!s.wrap) continue;
    const LONG w = CharWidth(hwnd, s, c);
    // The test i > start leaves at least one character in a row, even when the window is narrower
    // than that character; otherwise empty rows would be added.
    if (x + w > width && i > start) {
      // Break after the last blank of the row, or here when there is none.
      const int brk = last_space >= start ? last_space + 1 : i;
      start = brk;
      s.rows.push_back(start);
      x = 0;
      // Characters between the break and i move to the new row, so their width is counted again.
      // With 10 pixel characters, width 50 and "abc defgh", the "e" no longer fits; the row breaks
      // after the blank at 4, and x restarts at 10 for the "d" already passed.
      for (int k = start; k < i; ++k) x += CharWidth(hwnd, s, static_cast<unsigned char>(s.text[k]));
      // The blank just used belongs to the row before and must not serve as a break again.
      last_space = -1;
    }
    if (c == ' ') last_space = i;
    x += w;
  }
}

int RowOf(HWND hwnd, MleState& s, int ipt) {
  Layout(hwnd, s);
  // upper_bound finds the first row that starts after ipt, and the row before it holds ipt. With
  // rows {0, 5, 9}, position 5 gives row 1: a position on a wrap boundary counts to the later row.
  auto it = std::upper_bound(s.rows.begin(), s.rows.end(), ipt);
  return std::max(0, static_cast<int>(it - s.rows.begin()) - 1);
}

int RowEnd(MleState& s, int row) {
  // The row's last position (before its line feed when it ends one).
  const int next = row + 1 < static_cast<int>(s.rows.size()) ? s.rows[row + 1] : s.Size();
  // Steps back over the line feed: in "abc\nde" row 0 ends at 3, though row 1 starts at 4. The
  // first test keeps the empty last row after a final line feed from ending before its own start.
  // The table has to be up to date, since this does not call Layout.
  if (next > s.rows[row] && next <= s.Size() && next > 0 && s.text[next - 1] == '\n') return next - 1;
  return next;
}

// Pixels from the left edge of the text area to ipt, summed from the same widths that Layout and
// Paint use, so that the cursor meets the drawn text. The row table must be current.
LONG XOf(HWND hwnd, MleState& s, int row, int ipt) {
  LONG x = 0;
  for (int k = s.rows[row]; k < ipt && k < s.Size(); ++k) x += CharWidth(hwnd, s, static_cast<unsigned char>(s.text[k]));
  return x;
}

int IptAt(HWND hwnd, MleState& s, int row, LONG x) {
  Layout(hwnd, s);
  // Rows above or below the text become the first or last one, so a mouse position outside the
  // text still gives a valid index.
  row = std::clamp(row, 0, static_cast<int>(s.rows.size()) - 1);
  const int end = RowEnd(s, row);
  LONG cx = 0;
  for (int k = s.rows[row]; k < end; ++k) {
    const LONG w = CharWidth(hwnd, s, static_cast<unsigned char>(s.text[k]));
    // Splits a character at its middle. With 10 pixel characters, x = 14 gives position 1 and x =
    // 16 gives position 2.
    if (cx + w / 2 >= x) return k;
    cx += w;
  }
  return end;
}

void UpdateScroll(HWND hwnd, MleState& s) {
  const HWND sb = WinWindowFromID(hwnd, kScrollId);
  // Without MLS_VSCROLL there is no bar, and nothing to tell.
  if (!sb) return;
  Layout(hwnd, s);
  const int rows = VisibleRows(hwnd);
  const int total = static_cast<int>(s.rows.size());
  WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(s.first_row)),
             MPFROM2SHORT(0, static_cast<USHORT>(std::max(0, total - rows))));
  WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(static_cast<USHORT>(rows), static_cast<USHORT>(std::max(total, 1))),
             nullptr);
}

void Refresh(HWND hwnd, MleState& s) {
  // While refresh is off, changes only collect; the MLM_ENABLEREFRESH that brings the count to 0
  // calls this again and catches up.
  if (s.refresh_off > 0) return;
  UpdateScroll(hwnd, s);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Moves first_row by the least that brings the cursor's row into view: with 10 visible rows and
// first_row 0, a cursor in row 12 gives 3. It does not redraw, so callers follow it with Refresh.
void ScrollToCursor(HWND hwnd, MleState& s) {
  const int row = RowOf(hwnd, s, s.cursor);
  const int rows = VisibleRows(hwnd);
  if (row < s.first_row) s.first_row = row;
  if (row >= s.first_row + rows) s.first_row = row - rows + 1;
}

void Remember(MleState& s, HWND hwnd, bool typing) {
  if (ControlStyle(hwnd) & MLS_DISABLEUNDO) return;
  // Keeps the older state during a typing run. After typing "abc" the saved text is the one before
  // the "a", so one undo removes all three letters.
  if (typing && s.typing_run) return;
  s.has_undo = true;
  s.undo_text = s.text;
  s.undo_anchor = s.anchor;
  s.undo_cursor = s.cursor;
  s.typing_run = typing;
}

void AfterChange(HWND hwnd, MleState& s) {
  s.changed = true;
  // Must come before ScrollToCursor, which would otherwise look up the new cursor in the rows of
  // the old text.
  s.layout_dirty = true;
  ScrollToCursor(hwnd, s);
  Refresh(hwnd, s);
  // Comes last, so an owner that queries the editor from MLN_CHANGE sees the new text, cursor and
  // layout.
  NotifyOwner(hwnd, MLN_CHANGE, MPFROMHWND(hwnd));
}

void Overflow(HWND hwnd) { NotifyOwner(hwnd, MLN_OVERFLOW, MPFROMHWND(hwnd)); }

// Replaces [lo, hi) with `in`. With `whole` an insertion that does not fit
// the limit is refused; otherwise what fits goes in. The characters
// inserted, or -1 when refused.
int Replace(HWND hwnd, MleState& s, int lo, int hi, std::string in, bool whole, bool typing) {
  // The owner hears of the overflow before anything changes.
  if (static_cast<int>(in.size()) > s.Room(lo, hi)) Overflow(hwnd);
  // Remember is handed in as a callback. It copies the text as it stands when it is called, so it
  // has to run before the edit for undo to bring the old text back.
  const EditModel::Edit e = s.Replace(lo, hi, std::move(in), whole ? EditModel::Fit::kWhole : EditModel::Fit::kWhatFits,
                                      [&] { Remember(s, hwnd, typing); });
  if (e.refused) return -1;
  // An edit without effect leaves the changed flag alone and sends no MLN_CHANGE.
  if (!e.changed) return 0;
  if (!typing) s.typing_run = false;
  AfterChange(hwnd, s);
  return e.inserted;
}

void Copy(MleState& s) { s.Copy(); }

void Paste(HWND hwnd, MleState& s) {
  if (ControlHasStyle(hwnd, MLS_READONLY)) return;
  std::string t;
  if (!s.ClipboardText(&t)) return;
  // Pasting is all or nothing: clipboard text that does not fit the limit is refused, and the
  // selection it would have replaced stays.
  Replace(hwnd, s, s.SelMin(), s.SelMax(), t, true, false);
}

void Move(HWND hwnd, MleState& s, int to, bool extend) {
  // Left at the start asks for -1 and Right at the end for Size() + 1; keeping the cursor in range
  // is left to MoveTo.
  s.MoveTo(to, extend);
  // Ends the typing run, so that what is typed at the new place becomes an undo step of its own.
  s.typing_run = false;
  ScrollToCursor(hwnd, s);
  Refresh(hwnd, s);
}

// Answers TRUE for a key it has used and null for one it has not; MleWindowProc passes the latter
// to WinDefWindowProc. In a read-only editor the editing keys are still used up, so they do not
// reach the default handling.
MRESULT Key(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  if (fs & KC_KEYUP) return nullptr;
  const USHORT vk = SHORT2FROMMP(mp2);
  const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
  const bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
  Layout(hwnd, s);
  const int row = RowOf(hwnd, s, s.cursor);
  const int n = s.Size();
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_LEFT:
        Move(hwnd, s, s.cursor - 1, shift);
        return MRFROMSHORT(TRUE);
      case VK_RIGHT:
        Move(hwnd, s, s.cursor + 1, shift);
        return MRFROMSHORT(TRUE);
      case VK_UP:
      case VK_DOWN:
      case VK_PAGEUP:
      case VK_PAGEDOWN: {
        const int step = (vk == VK_PAGEUP || vk == VK_PAGEDOWN) ? VisibleRows(hwnd) : 1;
        const int to_row = row + ((vk == VK_UP || vk == VK_PAGEUP) ? -step : step);
        if (to_row < 0 || to_row >= static_cast<int>(s.rows.size())) {
          // Going past the first row leads to the start of the text, past the last row to its end.
          // With 30 rows, 10 visible and the cursor in row 25, Page Down asks for row 35 and ends
          // at n.
          Move(hwnd, s, to_row < 0 ? 0 : n, shift);
        } else {
          // Carries the pixel offset over rather than a character count, so the cursor lands
          // beneath or above its old place although character widths differ.
          Move(hwnd, s, IptAt(hwnd, s, to_row, XOf(hwnd, s, row, s.cursor)), shift);
        }
        return MRFROMSHORT(TRUE);
      }
      case VK_HOME:
        // Home and End work on the display row, so in wrapped text they stop at the wrap and not
        // at the ends of the whole line.
        Move(hwnd, s, ctrl ? 0 : s.rows[row], shift);
        return MRFROMSHORT(TRUE);
      case VK_END:
        Move(hwnd, s, ctrl ? n : RowEnd(s, row), shift);
        return MRFROMSHORT(TRUE);
      case VK_BACKSPACE:
        if (alt && !ctrl) {
          WinSendMsg(hwnd, MLM_UNDO, nullptr, nullptr);
          return MRFROMSHORT(TRUE);
        }
        if (ControlHasStyle(hwnd, MLS_READONLY)) return MRFROMSHORT(TRUE);
        if (s.SelMin() != s.SelMax()) {
          Replace(hwnd, s, s.SelMin(), s.SelMax(), "", true, false);
        } else if (s.cursor > 0) {
          // Not passed as typing, so each Backspace saves its own undo state and replaces the one
          // before.
          Replace(hwnd, s, s.cursor - 1, s.cursor, "", true, false);
        }
        return MRFROMSHORT(TRUE);
      case VK_DELETE:
        if (shift && !ctrl) {
          // The copy is made in a read-only editor too; only the removal is held back.
          Copy(s);
          if (!ControlHasStyle(hwnd, MLS_READONLY)) Replace(hwnd, s, s.SelMin(), s.SelMax(), "", true, false);
          return MRFROMSHORT(TRUE);
        }
        if (ControlHasStyle(hwnd, MLS_READONLY)) return MRFROMSHORT(TRUE);
        if (ctrl) {
          // Deletes from the cursor to the end of the display row and keeps the line feed. A
          // selection is not looked at here, and at the end of the row the range is empty.
          Replace(hwnd, s, s.cursor, RowEnd(s, row), "", true, false);
        } else if (s.SelMin() != s.SelMax()) {
          Replace(hwnd, s, s.SelMin(), s.SelMax(), "", true, false);
        } else if (s.cursor < n) {
          Replace(hwnd, s, s.cursor, s.cursor + 1, "", true, false);
        }
        return MRFROMSHORT(TRUE);
      case VK_INSERT:
        if (ctrl && !shift) {
          Copy(s);
        } else if (shift && !ctrl) {
          Paste(hwnd, s);
        } else if (!ctrl && !shift && !alt) {
          s.insert = !s.insert;
        }
        return MRFROMSHORT(TRUE);
      case VK_NEWLINE:
      case VK_ENTER:
        if (ctrl || alt) return nullptr;
        // Line feeds and tabs count as typing, so one undo can take back several lines typed
        // without a pause for moving.
        if (!ControlHasStyle(hwnd, MLS_READONLY)) Replace(hwnd, s, s.SelMin(), s.SelMax(), "\n", true, true);
        return MRFROMSHORT(TRUE);
      case VK_TAB:
        // With null the Tab goes to the default handling instead of into the text.
        if ((ControlStyle(hwnd) & MLS_IGNORETAB) || ctrl || alt || shift) return nullptr;
        if (!ControlHasStyle(hwnd, MLS_READONLY)) Replace(hwnd, s, s.SelMin(), s.SelMax(), "\t", true, true);
        return MRFROMSHORT(TRUE);
      case VK_SPACE:
        // The space bar is also a virtual key. Leaving the switch lets it reach the character
        // branch below, while other keys not listed here return.
        break;
      default:
        return nullptr;
    }
  }
  if ((fs & KC_CHAR) && !ctrl && !alt && ch >= ' ') {
    if (ControlHasStyle(hwnd, MLS_READONLY)) return MRFROMSHORT(TRUE);
    int hi = s.SelMax();
    // Overwriting takes in the character after the cursor: at 2 in "abcd" the range is [2, 3) and
    // the "c" is replaced. Before a line feed and at the end of the text it inserts instead, so
    // that lines are not joined.
    if (!s.insert && s.SelMin() == s.SelMax() && s.cursor < n && s.text[s.cursor] != '\n') hi = s.cursor + 1;
    Replace(hwnd, s, s.SelMin(), hi, std::string(1, static_cast<char>(ch)), true, true);
    return MRFROMSHORT(TRUE);
  }
  return nullptr;
}

void Paint(HWND hwnd, MleState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  Layout(hwnd, s);
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const RECTL a = TextArea(hwnd);
  // A colour set by MLM_SETBACKCOLOR or MLM_SETTEXTCOLOR takes precedence over the presentation
  // parameters and the system colours.
  const ULONG back = s.has_back_color ? static_cast<ULONG>(s.back_color)
                                      : ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                                     SYSCLR_ENTRYFIELD);
  const ULONG fore = s.has_text_color ? static_cast<ULONG>(s.text_color)
                                      : ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                                     SYSCLR_WINDOWTEXT);
  const ULONG hback =
      ControlColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
  const ULONG hfore =
      ControlColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
  FillRgb(hps, RECTL{0, 0, a.xRight + kMargin, r.yTop}, back);
  if (ControlStyle(hwnd) & MLS_BORDER) Edge3d(hps, RECTL{0, 0, a.xRight + kMargin, r.yTop}, false);
  const TextMetrics tm = WindowTextMetrics(hwnd);
  const bool focus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  const int lo = s.SelMin(), hi = s.SelMax();
  LONG top = a.yTop;
  // Also draws a last row that is cut off, as long as about half of it fits. With rows of 16 and
  // the area ending at 3, a row whose top is at 12 is drawn (-4 >= -5) and one at 10 is not.
  for (int row = s.first_row; row < static_cast<int>(s.rows.size()) && top - tm.height >= a.yBottom - tm.height / 2;
       ++row) {
    const int start = s.rows[row], end = RowEnd(s, row);
    const LONG base = top - tm.ascent;
    // Draw run by run: tabs move the pen, the selection changes colours.
    LONG x = a.xLeft;
    int k = start;
    while (k < end) {
      // The selection is shown only while the editor has the focus; without it the text is drawn
      // in plain colours.
      const bool sel = focus && k >= lo && k < hi;
      int j = k;
      while (j < end && s.text[j] != '\t' && ((focus && j >= lo && j < hi) == sel)) ++j;
      // The run scan stops at once on a tab, so an empty run means k stands on one. It is drawn as
      // a gap, filled when selected, and stepping k keeps the loop going.
      if (j == k) {  // a tab
        const LONG w = CharWidth(hwnd, s, '\t');
        if (sel) FillRgb(hps, RECTL{x, top - tm.height, x + w, top}, hback);
        x += w;
        ++k;
        continue;
      }
      LONG w = 0;
      // The run's width is the sum of the cached widths, not measured as a string, so that the
      // next run starts where XOf would put the cursor.
      for (int q = k; q < j; ++q) w += CharWidth(hwnd, s, static_cast<unsigned char>(s.text[q]));
      if (sel) FillRgb(hps, RECTL{x, top - tm.height, x + w, top}, hback);
      GpiSetColor(hps, static_cast<LONG>(sel ? hfore : fore));
      POINTL p{x, base};
      GpiCharStringAt(hps, &p, j - k, s.text.data() + k);
      x += w;
      k = j;
    }
    // On a wrap, the end of one row and the start of the next are the same position. The cursor is
    // then left to the later row, as RowOf has it, or it would appear twice. At a line feed or the
    // end of the text this row is the only one that can show it.
    if (focus && s.cursor >= start && (s.cursor < end || (s.cursor == end && (end == s.Size() || s.text[end] == '\n' ||
                                                                              row + 1 == static_cast<int>(s.rows.size()) ||
                                                                              s.rows[row + 1] != end)))) {
      const LONG cx = a.xLeft + XOf(hwnd, s, row, s.cursor);
      FillRgb(hps, RECTL{cx, top - tm.height, cx + 1, top}, fore);
    }
    top -= tm.height;
  }
  WinEndPaint(hps);
}

// Counts lines by line feeds, not by display rows, so wrapping does not matter. A final line feed
// opens no further line: "a\nb\n" has 2, and an empty text has 1.
int LineCount(const MleState& s) {
  int n = 1;
  for (char c : s.text) n += c == '\n' ? 1 : 0;
  if (!s.text.empty() && s.text.back() == '\n') --n;
  return std::max(1, n);
}

int LineStart(const MleState& s, int line) {
  if (line <= 0) return 0;
  int seen = 0;
  for (int i = 0; i < s.Size(); ++i) {
    if (s.text[i] == '\n' && ++seen == line) return i + 1;
  }
  return -1;
}

int LineOf(const MleState& s, int ipt) {
  ipt = std::clamp(ipt, 0, s.Size());
  int line = 0;
  for (int i = 0; i < ipt; ++i) line += s.text[i] == '\n' ? 1 : 0;
  return line;
}

MRESULT Search(HWND hwnd, MleState& s, ULONG flags, PMLE_SEARCHDATA sd) {
  if (!sd || !sd->pchFind) return MRFROMSHORT(FALSE);
  // A length of 0 or less means the search text ends at its zero byte.
  const size_t flen = sd->cchFind > 0 ? static_cast<size_t>(sd->cchFind) : std::strlen(sd->pchFind);
  if (flen == 0) return MRFROMSHORT(FALSE);
  std::string find(sd->pchFind, flen);
  const bool cs = flags & MLFSEARCH_CASESENSITIVE;
  // Folding swaps bytes one for one, so a position found in the folded copy is valid in the
  // original text as well.
  auto fold = [&](std::string t) {
    if (!cs) {
      for (char& c : t) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
    }
    return t;
  };
  // A negative start means the cursor and a negative stop the end of the text; both are held to
  // the text's length.
  const int start = sd->iptStart < 0 ? s.cursor : std::min<int>(sd->iptStart, s.Size());
  const int stop = sd->iptStop < 0 ? s.Size() : std::min<int>(sd->iptStop, s.Size());
  if (flags & MLFSEARCH_CHANGEALL) {
    const std::string rep = sd->pchReplace ? std::string(sd->pchReplace, sd->cchReplace > 0 ? sd->cchReplace
                                                                                             : std::strlen(sd->pchReplace))
                                           : std::string();
    // Cutting the text at stop means a match has to lie wholly before it.
    const std::string hay = fold(s.text.substr(0, stop));
    const std::string needle = fold(find);
    std::string out = s.text.substr(0, start);
    size_t at = static_cast<size_t>(start);
    bool any = false;
    size_t cursor_after = 0;
    // The search runs over the old text and goes on behind each match, so a replacement that
    // contains the search text is not replaced again. Replacing "a" by "aa" in "a-a" gives
    // "aa-aa", with the cursor behind the last replacement at 5.
    for (size_t f; (f = hay.find(needle, at)) != std::string::npos && f + flen <= static_cast<size_t>(stop);) {
      out += s.text.substr(at, f - at) + rep;
      cursor_after = out.size();
      at = f + flen;
      any = true;
    }
    if (!any) return MRFROMSHORT(FALSE);
    // Adds what follows the last match, including the part beyond stop that was not searched.
    out += s.text.substr(at);
    // Replacing all is one step: if the result exceeds the limit, the text stays untouched and the
    // owner gets the overflow notice.
    if (static_cast<int>(out.size()) > s.limit) {
      Overflow(hwnd);
      return MRFROMSHORT(FALSE);
    }
    // Has to precede the assignment, since it saves the current text for undo.
    Remember(s, hwnd, false);
    s.text = out;
    s.anchor = s.cursor = std::min<int>(s.Size(), static_cast<int>(cursor_after));
    AfterChange(hwnd, s);
    return MRFROMSHORT(TRUE);
  }
  const std::string hay = fold(s.text.substr(0, stop));
  const size_t f = hay.find(fold(find), static_cast<size_t>(start));
  if (f == std::string::npos) return MRFROMSHORT(FALSE);
  // Reports the match through the caller's structure. A further search with the same structure
  // finds the same match again unless the caller moves iptStart past it.
  sd->iptStart = static_cast<IPT>(f);
  sd->cchFound = static_cast<USHORT>(flen);
  if (flags & MLFSEARCH_SELECTMATCH) {
    s.anchor = static_cast<int>(f);
    // The cursor goes behind the match, so a following search with a negative iptStart carries on
    // from there.
    s.cursor = static_cast<int>(f + flen);
    s.typing_run = false;
    ScrollToCursor(hwnd, s);
    Refresh(hwnd, s);
  }
  return MRFROMSHORT(TRUE);
}

}  // namespace

MRESULT MleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto s = StateOf(hwnd);
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      s->wrap = ControlStyle(hwnd) & MLS_WORDWRAP;
      auto* cs = static_cast<PCREATESTRUCT>(mp2);
      s->text = cs && cs->pszText ? LinesFromCrLf(cs->pszText) : "";
      // Text given at creation is cut to the limit without an overflow notice.
      if (s->Size() > s->limit) s->text.resize(s->limit);
      if (ControlStyle(hwnd) & MLS_VSCROLL) {
        WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_VERT | WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, kScrollId,
                        nullptr, nullptr);
      }
      return nullptr;
    }
    case WM_SIZE: {
      if (HWND sb = WinWindowFromID(hwnd, kScrollId)) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
        WinSetWindowPos(sb, 0, r.xRight - w, 0, w, r.yTop, SWP_MOVE | SWP_SIZE);
      }
      // A new width moves the wrap points, so the rows must be marked stale before UpdateScroll
      // counts them.
      s->layout_dirty = true;
      UpdateScroll(hwnd, *s);
      return nullptr;
    }
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      if (wp && (wp->fsStatus & WPM_TEXT)) {
        // cchText bounds the read, so the text need not end in a zero byte within that length.
        std::string t = wp->pszText ? LinesFromCrLf(std::string(wp->pszText, strnlen(wp->pszText, wp->cchText))) : "";
        if (static_cast<int>(t.size()) > s->limit) {
          t.resize(s->limit);
          Overflow(hwnd);
        }
        s->text = t;
        s->anchor = s->cursor = 0;
        s->first_row = 0;
        // The saved undo state belongs to the text just replaced, so it is dropped with the typing
        // run.
        s->has_undo = false;
        s->typing_run = false;
        AfterChange(hwnd, *s);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      if (!wp) return nullptr;
      AnswerTextWindowParams(wp, s->text);
      return MRFROMSHORT(TRUE);
    }
    case MLM_SETTEXTLIMIT: {
      const LONG want = static_cast<LONG>(LONGFROMMP(mp1));
      // A negative or too large limit becomes kMleMaxText. Text already longer is kept, and the
      // answer FALSE tells the caller so.
      s->limit = (want < 0 || want > kMleMaxText) ? kMleMaxText : want;
      return MRFROMSHORT(s->Size() <= s->limit ? TRUE : FALSE);
    }
    case MLM_QUERYTEXTLIMIT:
      return MRFROMLONG(static_cast<ULONG>(s->limit));
    case MLM_SETWRAP: {
      const bool old = s->wrap;
      s->wrap = SHORT1FROMMP(mp1) != 0;
      s->layout_dirty = true;
      Refresh(hwnd, *s);
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case MLM_QUERYWRAP:
      return MRFROMSHORT(s->wrap ? TRUE : FALSE);
    case MLM_SETTABSTOP:
      s->tab_width = static_cast<LONG>(LONGFROMMP(mp1));
      s->layout_dirty = true;
      Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case MLM_QUERYTABSTOP:
      return MRFROMLONG(static_cast<ULONG>(s->tab_width));
    case MLM_SETREADONLY: {
      const bool old = ControlHasStyle(hwnd, MLS_READONLY);
      // The style bit is the only record of the read-only state; the editing code reads it afresh
      // when a key or message comes in.
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? MLS_READONLY : 0, MLS_READONLY);
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case MLM_QUERYREADONLY:
      return MRFROMSHORT(ControlHasStyle(hwnd, MLS_READONLY) ? TRUE : FALSE);
    case MLM_QUERYCHANGED:
      return MRFROMSHORT(s->changed ? TRUE : FALSE);
    case MLM_SETCHANGED: {
      const bool old = s->changed;
      s->changed = SHORT1FROMMP(mp1) != 0;
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case MLM_QUERYLINECOUNT:
      return MRFROMLONG(static_cast<ULONG>(LineCount(*s)));
    case MLM_CHARFROMLINE: {
      const LONG line = static_cast<LONG>(LONGFROMMP(mp1));
      // A negative line asks for the line of the cursor. For a line that does not exist the answer
      // is -1.
      return MRFROMLONG(static_cast<ULONG>(LineStart(*s, line < 0 ? LineOf(*s, s->cursor) : line)));
    }
    case MLM_LINEFROMCHAR: {
      const LONG ipt = static_cast<LONG>(LONGFROMMP(mp1));
      return MRFROMLONG(static_cast<ULONG>(LineOf(*s, ipt < 0 ? s->cursor : ipt)));
    }
    case MLM_QUERYLINELENGTH: {
      const LONG ipt = static_cast<LONG>(LONGFROMMP(mp1));
      // LineOf returns a line that exists, so LineStart finds its start. The length leaves out the
      // line feed.
      const int start = LineStart(*s, LineOf(*s, ipt < 0 ? s->cursor : ipt));
      int end = start;
      while (end < s->Size() && s->text[end] != '\n') ++end;
      return MRFROMLONG(static_cast<ULONG>(end - start));
    }
    case MLM_QUERYTEXTLENGTH:
      return MRFROMLONG(static_cast<ULONG>(s->Size()));
    case MLM_QUERYFORMATTEXTLENGTH: {
      const int start = std::clamp<int>(static_cast<LONG>(LONGFROMMP(mp1)), 0, s->Size());
      const LONG count = static_cast<LONG>(LONGFROMMP(mp2));
      const int end = count < 0 ? s->Size() : std::min(s->Size(), start + static_cast<int>(count));
      int n = end - start;
      if (s->format == MLFIE_CFTEXT) {
        // In MLFIE_CFTEXT a line feed goes out as two bytes, so "a\nb" counts 4 instead of 3. This
        // matches what MLM_EXPORT writes for the same range.
        for (int i = start; i < end; ++i) n += s->text[i] == '\n' ? 1 : 0;
      }
      return MRFROMLONG(static_cast<ULONG>(n));
    }
    case MLM_FORMAT: {
      const ULONG old = s->format;
      s->format = LONGFROMMP(mp1);
      return MRFROMLONG(old);
    }
    case MLM_SETIMPORTEXPORT:
      s->ie_buffer = static_cast<char*>(mp1);
      s->ie_size = LONGFROMMP(mp2);
      return MRFROMSHORT(TRUE);
    case MLM_QUERYIMPORTEXPORT:
      if (mp1) *static_cast<char**>(mp1) = s->ie_buffer;
      if (mp2) *static_cast<PULONG>(mp2) = s->ie_size;
      return MRFROMSHORT(TRUE);
    case MLM_IMPORT: {
      auto* ipt = static_cast<PIPT>(mp1);
      // The count asked for is held to the size of the buffer, so nothing behind it is read.
      const ULONG count = std::min<ULONG>(LONGFROMMP(mp2), s->ie_size);
      if (!ipt || !s->ie_buffer) return MRFROMLONG(0);
      std::string in(s->ie_buffer, count);
      if (s->format == MLFIE_CFTEXT) in = LinesFromCrLf(in);
      const int at = *ipt < 0 ? s->cursor : std::min<int>(*ipt, s->Size());
      // Inserts at one point without replacing anything, and takes what fits when the limit is
      // near. The position handed back lies behind the inserted text, so further imports continue
      // there. The answer counts characters after the line ends were converted.
      const int done = Replace(hwnd, *s, at, at, in, false, false);
      *ipt = at + std::max(0, done);
      return MRFROMLONG(static_cast<ULONG>(std::max(0, done)));
    }
    case MLM_EXPORT: {
      auto* ipt = static_cast<PIPT>(mp1);
      auto* count = static_cast<PULONG>(mp2);
      if (!ipt || !count || !s->ie_buffer) return MRFROMLONG(0);
      int at = std::clamp<int>(*ipt, 0, s->Size());
      ULONG written = 0, consumed = 0;
      while (consumed < *count && at < s->Size()) {
        const char c = s->text[at];
        const bool crlf = c == '\n' && s->format == MLFIE_CFTEXT;
        // Tests the room for both bytes at once, so a carriage return is not written without its
        // line feed. With "a\nb" and a buffer of 3, the "a" and the line end fill it; the answer
        // is 3, while the position and the count move by 2 characters. No zero byte is added.
        if (written + (crlf ? 2 : 1) > s->ie_size) break;
        if (crlf) s->ie_buffer[written++] = '\r';
        s->ie_buffer[written++] = c;
        ++at;
        ++consumed;
      }
      *ipt = at;
      *count -= consumed;
      return MRFROMLONG(written);
    }
    case MLM_DELETE: {
      const int start = std::clamp<int>(static_cast<LONG>(LONGFROMMP(mp1)), 0, s->Size());
      const LONG count = static_cast<LONG>(LONGFROMMP(mp2));
      // A negative count deletes nothing, and one that goes too far stops at the end of the text.
      const int end = std::min<LONG>(s->Size(), start + std::max<LONG>(0, count));
      if (end > start) Replace(hwnd, *s, start, end, "", true, false);
      return MRFROMLONG(static_cast<ULONG>(end - start));
    }
    case MLM_INSERT: {
      if (!mp1) return MRFROMSHORT(FALSE);
      return MRFROMSHORT(
          Replace(hwnd, *s, s->SelMin(), s->SelMax(), LinesFromCrLf(static_cast<PCSZ>(mp1)), true, false) >= 0 ? TRUE
                                                                                                          : FALSE);
    }
    case MLM_SETSEL: {
      const LONG a = static_cast<LONG>(LONGFROMMP(mp1)), c = static_cast<LONG>(LONGFROMMP(mp2));
      // A negative value stands for the end of the text, so 0 and -1 select everything.
      s->Select(a < 0 ? s->Size() : a, c < 0 ? s->Size() : c);
      s->typing_run = false;
      ScrollToCursor(hwnd, *s);
      Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    }
    case MLM_QUERYSEL:
      switch (LONGFROMMP(mp1)) {
        case MLFQS_MINSEL:
          return MRFROMLONG(static_cast<ULONG>(s->SelMin()));
        case MLFQS_MAXSEL:
          return MRFROMLONG(static_cast<ULONG>(s->SelMax()));
        case MLFQS_ANCHORSEL:
          return MRFROMLONG(static_cast<ULONG>(s->anchor));
        case MLFQS_CURSORSEL:
          return MRFROMLONG(static_cast<ULONG>(s->cursor));
        default:
          return MRFROM2SHORT(static_cast<USHORT>(s->SelMin()), static_cast<USHORT>(s->SelMax()));
      }
    case MLM_QUERYSELTEXT: {
      char* buf = static_cast<char*>(mp1);
      const int n = s->SelMax() - s->SelMin();
      if (buf) {
        // The buffer needs room for the selection and a zero byte. A call with a null buffer only
        // answers the length, without that byte.
        std::memcpy(buf, s->text.data() + s->SelMin(), n);
        buf[n] = 0;
      }
      return MRFROMLONG(static_cast<ULONG>(n));
    }
    case MLM_QUERYUNDO:
      return MRFROM2SHORT(s->has_undo ? TRUE : FALSE, 0);
    case MLM_UNDO: {
      if (!s->has_undo) return MRFROMSHORT(FALSE);
      // Swapping keeps the undone state, so a second undo brings the change back. has_undo
      // therefore stays set.
      std::swap(s->text, s->undo_text);
      std::swap(s->anchor, s->undo_anchor);
      std::swap(s->cursor, s->undo_cursor);
      s->typing_run = false;
      AfterChange(hwnd, *s);
      return MRFROMSHORT(TRUE);
    }
    case MLM_RESETUNDO:
      s->has_undo = false;
      s->typing_run = false;
      return MRFROMSHORT(TRUE);
    case MLM_QUERYFIRSTCHAR:
      Layout(hwnd, *s);
      // first_row can lie beyond the table when a new layout has fewer rows, for instance after a
      // switch of wrapping. The row table holds at least one entry, so size() - 1 is valid.
      return MRFROMLONG(static_cast<ULONG>(s->rows[std::min<size_t>(s->first_row, s->rows.size() - 1)]));
    case MLM_SETFIRSTCHAR:
      // Scrolls so that the row holding this position comes first; the cursor stays where it is.
      s->first_row = RowOf(hwnd, *s, static_cast<LONG>(LONGFROMMP(mp1)));
      Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case MLM_CUT:
      Copy(*s);
      if (!ControlHasStyle(hwnd, MLS_READONLY)) Replace(hwnd, *s, s->SelMin(), s->SelMax(), "", true, false);
      return MRFROMLONG(1);
    case MLM_COPY:
      Copy(*s);
      return MRFROMLONG(1);
    case MLM_PASTE:
      Paste(hwnd, *s);
      return MRFROMLONG(1);
    case MLM_CLEAR:
      if (!ControlHasStyle(hwnd, MLS_READONLY)) Replace(hwnd, *s, s->SelMin(), s->SelMax(), "", true, false);
      return MRFROMLONG(1);
    case MLM_DISABLEREFRESH:
      ++s->refresh_off;
      return MRFROMSHORT(TRUE);
    case MLM_ENABLEREFRESH:
      // Disabling nests: two disables need two enables before anything is drawn. An enable without
      // a matching disable does nothing.
      if (s->refresh_off > 0 && --s->refresh_off == 0) Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case MLM_SEARCH:
      return Search(hwnd, *s, LONGFROMMP(mp1), static_cast<PMLE_SEARCHDATA>(mp2));
    case MLM_SETTEXTCOLOR:
      s->has_text_color = true;
      s->text_color = static_cast<LONG>(LONGFROMMP(mp1));
      Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case MLM_QUERYTEXTCOLOR:
      return MRFROMLONG(static_cast<ULONG>(s->text_color));
    case MLM_SETBACKCOLOR:
      s->has_back_color = true;
      s->back_color = static_cast<LONG>(LONGFROMMP(mp1));
      Refresh(hwnd, *s);
      return MRFROMSHORT(TRUE);
    case MLM_QUERYBACKCOLOR:
      return MRFROMLONG(static_cast<ULONG>(s->back_color));
    case MLM_SETFONT:
    case MLM_QUERYFONT:
    case MLM_SETFORMATRECT:
    case MLM_QUERYFORMATRECT:
      return MRFROMSHORT(TRUE);
    case WM_VSCROLL: {
      const USHORT cmd = SHORT2FROMMP(mp2);
      Layout(hwnd, *s);
      const int rows = VisibleRows(hwnd);
      const int last = std::max(0, static_cast<int>(s->rows.size()) - rows);
      int top = s->first_row;
      if (cmd == SB_LINEUP) --top;
      if (cmd == SB_LINEDOWN) ++top;
      if (cmd == SB_PAGEUP) top -= rows;
      if (cmd == SB_PAGEDOWN) top += rows;
      if (cmd == SB_SLIDERTRACK || cmd == SB_SLIDERPOSITION) top = static_cast<SHORT>(SHORT1FROMMP(mp2));
      // Scrolling moves the view only, so the cursor may end up out of sight until the next move
      // or change brings it back.
      s->first_row = std::clamp(top, 0, last);
      Refresh(hwnd, *s);
      NotifyOwner(hwnd, MLN_VSCROLL, MPFROMHWND(hwnd));
      return nullptr;
    }
    case WM_CHAR:
      // A null result means the key was not used.
      if (MRESULT r = Key(hwnd, *s, mp1, mp2)) return r;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
      const RECTL a = TextArea(hwnd);
      const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)) - a.xLeft;
      // Coordinates are read as signed, since a drag with the mouse captured can go left of or
      // below the window.
      const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
      // y grows upwards and first_row begins at the top of the text area. With the top at 97 and
      // rows of 16, y = 60 gives 37 / 16 = 2 rows below the first one shown.
      const int row = s->first_row + static_cast<int>((a.yTop - y) / std::max<LONG>(1, RowHeight(hwnd)));
      const int at = IptAt(hwnd, *s, row, x);
      if (msg == WM_BUTTON1DBLCLK) {
        // Widens from the position to the nearest blank or line feed on both sides. Tabs and
        // punctuation count as part of the word.
        int lo = at, hi = at;
        while (lo > 0 && s->text[lo - 1] != ' ' && s->text[lo - 1] != '\n') --lo;
        while (hi < s->Size() && s->text[hi] != ' ' && s->text[hi] != '\n') ++hi;
        s->anchor = lo;
        s->cursor = hi;
        Refresh(hwnd, *s);
      } else {
        Move(hwnd, *s, at, SHORT2FROMMP(mp2) & KC_SHIFT);
        s->selecting = true;
        // Capturing the mouse lets the drag go on outside the window; WM_BUTTON1UP gives the
        // capture back.
        WinSetCapture(HWND_DESKTOP, hwnd);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE:
      if (s->selecting) {
        const RECTL a = TextArea(hwnd);
        const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)) - a.xLeft;
        const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        const int row = s->first_row + static_cast<int>((a.yTop - y) / std::max<LONG>(1, RowHeight(hwnd)));
        // Extends from the anchor set when the button went down. Above or below the text area the
        // row lies outside the view, and Move scrolls it in.
        Move(hwnd, *s, IptAt(hwnd, *s, row, x), true);
      }
      WinSetPointer(HWND_DESKTOP, 0);
      return MRFROMSHORT(TRUE);
    case WM_BUTTON1UP:
      if (s->selecting) {
        s->selecting = false;
        // Releases the capture only if this window still has it, so that one taken by another
        // window in the meantime is left alone.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      }
      return MRFROMSHORT(TRUE);
    case WM_SETFOCUS:
      NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? MLN_SETFOCUS : MLN_KILLFOCUS, MPFROMHWND(hwnd));
      Refresh(hwnd, *s);
      return nullptr;
    case WM_PAINT:
      if (s->refresh_off > 0) {
        RECTL rc;
        // Beginning and ending the paint marks the window as drawn, without which WM_PAINT would
        // keep coming. What is missed here is drawn after MLM_ENABLEREFRESH.
        HPS hps = WinBeginPaint(hwnd, 0, &rc);
        if (hps) WinEndPaint(hps);
        return nullptr;
      }
      Paint(hwnd, *s);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_MLE);
    case WM_PRESPARAMCHANGED:
      // A new font changes the character widths and with them the wrap points, so both caches are
      // dropped.
      s->widths_valid = false;
      s->layout_dirty = true;
      Refresh(hwnd, *s);
      return nullptr;
    case WM_ENABLE:
      Refresh(hwnd, *s);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
