// Value sets.
#include "platform/gui/controls/value_set.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/controls/drag_answer.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/drawing/icon_draw.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Runs a grid of selectable cells that show icons, texts or colours. ValueSetWindowProc takes each
// message to the window's ValueSetState, where the items lie row by row in one vector and are
// addressed by row and column from 1. CellRect turns a cell into a rectangle and HitTest turns a
// point back into a cell; both rest on ItemArea and CellSize, so painting, mouse and drag handling
// agree on the layout. Changes go through SetShape, Select and ShowTarget, which update the state
// and invalidate what must be redrawn; the owner hears of selections, drags and focus through
// NotifyOwner.
constexpr USHORT kTypeMask = VIA_BITMAP | VIA_ICON | VIA_TEXT | VIA_RGB | VIA_COLORINDEX | VIA_OWNERDRAW;
// VM_SETITEMATTR refuses a request that holds a bit outside this set.
constexpr USHORT kSettableAttrs = kTypeMask | VIA_DISABLED | VIA_DRAGGABLE | VIA_DROPONABLE;
// A shape larger than this is a caller's mistake (the platform counts rows
// and columns in 16 bits; the grid must also fit a window).
constexpr ULONG kMaxItems = 0xFFFF;
constexpr LONG kBorder = 2;
// Bounds how far VM_SETITEM reads a caller's string; a longer text is cut here.
constexpr size_t kMaxItemText = 0x10000;

// The type bits in `attr` decide which member counts: `text` for VIA_TEXT, `data` for the others
// (a pointer handle, an RGB value or a colour index). Changing the type converts neither, so set
// the type before the value.
struct Item {
  USHORT attr = 0;
  ULONG data = 0;
  std::string text;
};

// The state of one value set. `items` holds rows * cols entries and both counts are at least 1;
// SetShape keeps these in step, so resize the grid through it alone.
class ValueSetState : public ClassState {
 public:
  USHORT rows = 1, cols = 1;
  std::vector<Item> items{1};
  USHORT sel_row = 1, sel_col = 1;  // 0, 0: nothing selected
  SIZEL item_size{0, 0};            // 0: the cells share the window
  SIZEL spacing{2, 2};
  // The target position counts only while this is true.
  bool target_shown = false;
  USHORT target_row = 0, target_col = 0;
  USHORT drag_row = 0, drag_col = 0;  // the droponable item of the last DM_DRAGOVER
};

std::shared_ptr<ValueSetState> StateOf(HWND hwnd) {
  return ControlState<ValueSetState>(hwnd, "#39");
}

// The type for new cells. When several style bits are set the first one tested wins; with none of
// them the cells are icons.
USHORT DefaultType(HWND hwnd) {
  const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  if (style & VS_TEXT) return VIA_TEXT;
  if (style & VS_RGB) return VIA_RGB;
  if (style & VS_COLORINDEX) return VIA_COLORINDEX;
  if (style & VS_BITMAP) return VIA_BITMAP;
  if (style & VS_OWNERDRAW) return VIA_OWNERDRAW;
  return VIA_ICON;
}

// Null for a position outside the grid, 0 included. In a grid of 4 columns, row 2, column 3 is
// index 1 * 4 + 2 = 6. The pointer is into the vector, so it does not outlive a SetShape.
Item* ItemAt(ValueSetState& s, USHORT row, USHORT col) {
  if (row < 1 || col < 1 || row > s.rows || col > s.cols) return nullptr;
  return &s.items[static_cast<size_t>(row - 1) * s.cols + (col - 1)];
}

bool SetShape(HWND hwnd, ValueSetState& s, USHORT rows, USHORT cols) {
  // The product is formed in ULONG because two 16-bit counts can exceed 16 bits: 300 by 300 is
  // 90000 and is refused. Nothing has been changed at this point.
  if (rows < 1 || cols < 1 || static_cast<ULONG>(rows) * cols > kMaxItems) return false;
  // The flat index must be taken while `cols` still has its old value.
  const size_t selected = s.sel_row ? static_cast<size_t>(s.sel_row - 1) * s.cols + (s.sel_col - 1) : SIZE_MAX;
  Item fresh;
  fresh.attr = DefaultType(hwnd);
  // Items keep their flat index, not their cell. Going from 3 columns to 2, the item at row 2,
  // column 1 (index 3) lands at row 2, column 2. Added cells get the default type, while existing
  // ones keep theirs.
  s.items.resize(static_cast<size_t>(rows) * cols, fresh);
  s.rows = rows;
  s.cols = cols;
  // The selection follows its item; when that item is gone the first one
  // is selected.
  if (selected != SIZE_MAX && selected < s.items.size()) {
    s.sel_row = static_cast<USHORT>(selected / cols + 1);
    s.sel_col = static_cast<USHORT>(selected % cols + 1);
  } else {
    s.sel_row = s.sel_col = 1;
  }
  // These positions belong to the old grid and could now lie outside it. The owner gets no notice
  // of this, nor of a moved selection.
  s.target_shown = false;
  s.drag_row = s.drag_col = 0;
  WinInvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

RECTL ItemArea(HWND hwnd) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  if (WinQueryWindowULong(hwnd, QWL_STYLE) & VS_BORDER) {
    r.xLeft += kBorder;
    r.yBottom += kBorder;
    r.xRight -= kBorder;
    r.yTop -= kBorder;
  }
  return r;
}

// A fixed item size wins; otherwise the cells share what the gaps leave, with one gap more than
// there are cells. A width of 100 with 4 columns and gaps of 2 gives (100 - 10) / 4 = 22, and the
// odd pels stay at the right. The minimum of 1 keeps HitTest's divisors above zero.
SIZEL CellSize(HWND hwnd, const ValueSetState& s) {
  const RECTL a = ItemArea(hwnd);
  SIZEL c;
  c.cx = s.item_size.cx > 0 ? s.item_size.cx
                            : std::max<LONG>(1, (a.xRight - a.xLeft - (s.cols + 1) * s.spacing.cx) / s.cols);
  c.cy = s.item_size.cy > 0 ? s.item_size.cy
                            : std::max<LONG>(1, (a.yTop - a.yBottom - (s.rows + 1) * s.spacing.cy) / s.rows);
  return c;
}

// Rows count downwards while y grows upwards. With a top of 200, gaps of 2 and cells 20 high, row
// 2 reaches from 200 - 2 - 22 = 176 down to 156.
RECTL CellRect(HWND hwnd, const ValueSetState& s, USHORT row, USHORT col) {
  const RECTL a = ItemArea(hwnd);
  const SIZEL c = CellSize(hwnd, s);
  const LONG x = a.xLeft + s.spacing.cx + (col - 1) * (c.cx + s.spacing.cx);
  const LONG top = a.yTop - s.spacing.cy - (row - 1) * (c.cy + s.spacing.cy);
  return RECTL{x, top - c.cy, x + c.cx, top};
}

// The item under a window point; the spacing around a cell belongs to it.
bool HitTest(HWND hwnd, const ValueSetState& s, POINTL p, USHORT* row, USHORT* col) {
  const RECTL a = ItemArea(hwnd);
  if (p.x < a.xLeft || p.x >= a.xRight || p.y < a.yBottom || p.y >= a.yTop) return false;
  const SIZEL c = CellSize(hwnd, s);
  // Half of the gap goes to each neighbour. With cells of 22 and gaps of 2, cell 1 covers x 2 to
  // 23 and cell 2 starts at 26; x 24 gives 23 / 24 = 0, the first column, and x 25 gives 24 / 24 =
  // 1, the second.
  const LONG cx = (p.x - a.xLeft - s.spacing.cx / 2) / (c.cx + s.spacing.cx);
  // The upper edge is exclusive, so the topmost pel is yTop - 1 and has distance 0.
  const LONG ry = (a.yTop - 1 - p.y - s.spacing.cy / 2) / (c.cy + s.spacing.cy);
  // Points past the last cell hit nothing, as happens when fixed item sizes leave space over. The
  // outputs are written only on a hit.
  if (cx < 0 || ry < 0 || cx >= s.cols || ry >= s.rows) return false;
  *row = static_cast<USHORT>(ry + 1);
  *col = static_cast<USHORT>(cx + 1);
  return true;
}

// Takes in the gaps around the cell, since the target frame is drawn 2 pels outside it. A position
// outside the grid is ignored, so callers may pass 0, 0.
void InvalidateItem(HWND hwnd, const ValueSetState& s, USHORT row, USHORT col) {
  if (row < 1 || col < 1 || row > s.rows || col > s.cols) return;
  RECTL r = CellRect(hwnd, s, row, col);
  r.xLeft -= s.spacing.cx;
  r.yBottom -= s.spacing.cy;
  r.xRight += s.spacing.cx;
  r.yTop += s.spacing.cy;
  WinInvalidateRect(hwnd, &r, FALSE);
}

MPARAM RowCol(USHORT row, USHORT col) { return MPFROM2SHORT(row, col); }

// Selects an item (not a disabled one); tells the owner when it changed.
bool Select(HWND hwnd, ValueSetState& s, USHORT row, USHORT col) {
  Item* it = ItemAt(s, row, col);
  if (!it || (it->attr & VIA_DISABLED)) return false;
  // Choosing the selected item again succeeds without a notice; the double-click handling relies
  // on this true.
  if (s.sel_row == row && s.sel_col == col) return true;
  InvalidateItem(hwnd, s, s.sel_row, s.sel_col);
  s.sel_row = row;
  s.sel_col = col;
  InvalidateItem(hwnd, s, row, col);
  // Sent after the state has changed, so an owner that asks for the selection while handling it
  // gets the new one.
  NotifyOwner(hwnd, VN_SELECT, RowCol(row, col));
  return true;
}

void ShowTarget(HWND hwnd, ValueSetState& s, USHORT row, USHORT col, bool on) {
  // The old target is invalidated before its position is overwritten, or its frame would stay on
  // the screen.
  if (s.target_shown) InvalidateItem(hwnd, s, s.target_row, s.target_col);
  s.target_shown = on;
  s.target_row = on ? row : 0;
  s.target_col = on ? col : 0;
  if (on) InvalidateItem(hwnd, s, row, col);
}

// The casts to SHORT keep the sign, as a point may lie left of or below the origin: 0xFFFF becomes
// -1.
POINTL PosFromMp(MPARAM mp) {
  return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

// Turns the drag messages into owner notices. The item last passed to VN_DRAGOVER is remembered in
// drag_row and drag_col, and leave, drop and help refer to that item rather than to a new hit
// test. The structures sent are on the stack, so the owner may use them only until it returns.
MRESULT DragMessage(HWND hwnd, ValueSetState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* di = static_cast<PDRAGINFO>(mp1);
  switch (msg) {
    case DM_DRAGOVER: {
      POINTL p = PosFromMp(mp2);
      // The position comes in desktop coordinates, while HitTest works in those of the window.
      WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      USHORT row = 0, col = 0;
      const Item* it = HitTest(hwnd, s, p, &row, &col) ? ItemAt(s, row, col) : nullptr;
      if (!it || !(it->attr & VIA_DROPONABLE) || (it->attr & VIA_DISABLED)) {
        // Leaving a droponable item for a place that takes nothing.
        if (s.drag_row) {
          // The position is copied before it is cleared, and cleared before the owner is called,
          // so the leave is reported once.
          VSDRAGINFO vdi{di, s.drag_row, s.drag_col};
          s.drag_row = s.drag_col = 0;
          NotifyOwner(hwnd, VN_DRAGLEAVE, &vdi);
        }
        ShowTarget(hwnd, s, 0, 0, false);
        return MRFROM2SHORT(DOR_NODROP, 0);
      }
      // Set before the owner is asked, whatever it answers: an item that refuses the drop still
      // gets its VN_DRAGLEAVE later.
      s.drag_row = row;
      s.drag_col = col;
      VSDRAGINFO vdi{di, row, col};
      const MRESULT answer = NotifyOwner(hwnd, VN_DRAGOVER, &vdi);
      // The emphasis follows the owner's answer; the full answer then goes back to the source of
      // the message.
      ShowTarget(hwnd, s, row, col, SHORT1FROMMR(answer) == DOR_DROP);
      return answer;
    }
    case DM_DRAGLEAVE: {
      ShowTarget(hwnd, s, 0, 0, false);
      if (!s.drag_row) return nullptr;
      VSDRAGINFO vdi{di, s.drag_row, s.drag_col};
      s.drag_row = s.drag_col = 0;
      NotifyOwner(hwnd, VN_DRAGLEAVE, &vdi);
      return nullptr;
    }
    case DM_DROP: {
      ShowTarget(hwnd, s, 0, 0, false);
      // Without a remembered droponable item there is nothing to drop on, and the owner is not
      // told.
      if (!s.drag_row) return nullptr;
      VSDRAGINFO vdi{di, s.drag_row, s.drag_col};
      s.drag_row = s.drag_col = 0;
      return NotifyOwner(hwnd, VN_DROP, &vdi);
    }
    case DM_DROPHELP: {
      ShowTarget(hwnd, s, 0, 0, false);
      // Unlike a drop, this leaves the remembered item in place. Row and column are 0 when there
      // is none.
      VSDRAGINFO vdi{di, s.drag_row, s.drag_col};
      NotifyOwner(hwnd, VN_DROPHELP, &vdi);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

void Paint(HWND hwnd, ValueSetState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  const ULONG back = ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_WINDOW);
  const ULONG fore = ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
  const ULONG hilite =
      ControlColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
  const ULONG border = ControlColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  FillRgb(hps, rc, back);
  const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  if (style & VS_BORDER) Edge3d(hps, all, false);
  const bool focus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  for (USHORT row = 1; row <= s.rows; ++row) {
    for (USHORT col = 1; col <= s.cols; ++col) {
      const Item& it = *ItemAt(s, row, col);
      const RECTL cell = CellRect(hwnd, s, row, col);
      // Cells wholly outside the update rectangle need no drawing.
      if (cell.xRight < rc.xLeft || cell.xLeft > rc.xRight || cell.yTop < rc.yBottom || cell.yBottom > rc.yTop) {
        continue;
      }
      const bool disabled = it.attr & VIA_DISABLED;
      if (style & VS_ITEMBORDER) FrameRgb(hps, cell, border);
      // The margin of 3 leaves room for the three nested frames of a selected cell: two of
      // highlight and one for the focus.
      const RECTL inner{cell.xLeft + 3, cell.yBottom + 3, cell.xRight - 3, cell.yTop - 3};
      switch (it.attr & kTypeMask) {
        case VIA_ICON:
          // A handle for which no pointer is found leaves the cell empty.
          if (const auto image = LookupPointer(it.data)) {
            // Natural size when it fits, else scaled down keeping its shape.
            LONG w = image->width, h = image->height;
            const LONG aw = std::max<LONG>(1, inner.xRight - inner.xLeft), ah = std::max<LONG>(1, inner.yTop - inner.yBottom);
            if (w > aw || h > ah) {
              // The smaller ratio makes both sides fit: an image of 64 by 32 in a space of 40 by
              // 40 gets 0.625 and becomes 40 by 20.
              const double k = std::min(static_cast<double>(aw) / w, static_cast<double>(ah) / h);
              w = std::max<LONG>(1, static_cast<LONG>(w * k));
              h = std::max<LONG>(1, static_cast<LONG>(h * k));
            }
            const LONG x = (cell.xLeft + cell.xRight - w) / 2, y = (cell.yBottom + cell.yTop - h) / 2;
            DrawIconInRect(hps, RECTL{x, y, x + w, y + h}, it.data, disabled);
          }
          break;
        case VIA_TEXT:
          if (!it.text.empty()) {
            RECTL t = inner;
            WinDrawText(hps, static_cast<LONG>(it.text.size()), it.text.data(), &t, static_cast<LONG>(fore),
                        static_cast<LONG>(back), DT_CENTER | DT_VCENTER | (disabled ? DT_HALFTONE : 0));
          }
          break;
        case VIA_RGB:
          FillRgb(hps, inner, it.data & 0xFFFFFF);
          break;
        case VIA_COLORINDEX:
          // The item holds a colour index, so the table goes to index mode for this one fill. It
          // must be set back to RGB, because the drawing that follows passes RGB values.
          GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr);
          WinFillRect(hps, &inner, static_cast<LONG>(it.data));
          GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
          break;
        default:
          break;
      }
      // Drawn after the content so that the frames stay on top.
      if (row == s.sel_row && col == s.sel_col) {
        FrameRgb(hps, cell, hilite);
        FrameRgb(hps, RECTL{cell.xLeft + 1, cell.yBottom + 1, cell.xRight - 1, cell.yTop - 1}, hilite);
        if (focus) {
          GpiSetLineType(hps, LINETYPE_ALTERNATE);
          FrameRgb(hps, RECTL{cell.xLeft + 2, cell.yBottom + 2, cell.xRight - 2, cell.yTop - 2}, fore);
          // The line type belongs to the presentation space, so without the reset later frames
          // would be dotted too.
          GpiSetLineType(hps, LINETYPE_DEFAULT);
        }
      }
      if (s.target_shown && row == s.target_row && col == s.target_col) {
        const RECTL t{cell.xLeft - 2, cell.yBottom - 2, cell.xRight + 2, cell.yTop + 2};
        FrameRgb(hps, t, fore);
        FrameRgb(hps, RECTL{t.xLeft + 1, t.yBottom + 1, t.xRight - 1, t.yTop - 1}, fore);
      }
    }
  }
  WinEndPaint(hps);
}

// Returns whether the key was used; an unused one goes on to the default procedure. An arrow at
// the edge of the grid counts as used though nothing moves, and one towards a disabled item leaves
// the selection where it is, as Select refuses it.
bool HandleKey(HWND hwnd, ValueSetState& s, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return false;
  // With nothing selected, movement starts from the first cell.
  const USHORT row = s.sel_row ? s.sel_row : 1, col = s.sel_col ? s.sel_col : 1;
  switch (SHORT2FROMMP(mp2)) {
    case VK_LEFT:
      if (col > 1) Select(hwnd, s, row, col - 1);
      return true;
    case VK_RIGHT:
      if (col < s.cols) Select(hwnd, s, row, col + 1);
      return true;
    case VK_UP:
      if (row > 1) Select(hwnd, s, row - 1, col);
      return true;
    case VK_DOWN:
      if (row < s.rows) Select(hwnd, s, row + 1, col);
      return true;
    case VK_HOME:
      Select(hwnd, s, 1, 1);
      return true;
    case VK_END:
      Select(hwnd, s, s.rows, s.cols);
      return true;
    case VK_NEWLINE:
    case VK_ENTER:
      if (s.sel_row) NotifyOwner(hwnd, VN_ENTER, RowCol(s.sel_row, s.sel_col));
      return true;
    default:
      return false;
  }
}

MRESULT WindowParams(HWND hwnd, ValueSetState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* wp = static_cast<PWNDPARAMS>(mp1);
  if (!wp) return MRFROMSHORT(FALSE);
  if (msg == WM_SETWINDOWPARAMS) {
    if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData) {
      VSCDATA cd{};
      std::memcpy(&cd, wp->pCtlData, sizeof(cd));
      // A refused shape ends the request here, so a text sent along with it is not set either.
      if (cd.cbSize < sizeof(VSCDATA) || !SetShape(hwnd, s, cd.usRowCount, cd.usColumnCount)) {
        SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
        return MRFROMSHORT(FALSE);
      }
    }
    // The default procedure sees the request only when a text is in it; the control data has been
    // dealt with above.
    if (wp->fsStatus & WPM_TEXT) WinDefWindowProc(hwnd, msg, mp1, mp2);
    return MRFROMSHORT(TRUE);
  }
  // The default procedure answers first, so that the control data written below is not overwritten
  // by it.
  WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = sizeof(VSCDATA);
  if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= sizeof(VSCDATA)) {
    const VSCDATA cd{sizeof(VSCDATA), s.rows, s.cols};
    std::memcpy(wp->pCtlData, &cd, sizeof(cd));
  }
  return MRFROMSHORT(TRUE);
}

}  // namespace

MRESULT ValueSetWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // This shared pointer holds the state for the whole message, even if the owner destroys the
  // window while handling a notice.
  auto sp = StateOf(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ValueSetState& s = *sp;
  // Decoded for all messages but meaningful only for those that carry an item position in mp1.
  const USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
  switch (msg) {
    case WM_CREATE: {
      USHORT rows = 1, cols = 1;
      if (mp1) {
        VSCDATA cd{};
        std::memcpy(&cd, mp1, sizeof(cd));
        if (cd.cbSize >= sizeof(VSCDATA)) {
          rows = cd.usRowCount;
          cols = cd.usColumnCount;
        }
      }
      // Starts from a single item of the default type, since SetShape gives that type only to the
      // cells it adds. A shape it refuses, such as 0 rows, falls back to 1 by 1.
      s.items.assign(1, Item{});
      s.rows = s.cols = 1;
      s.items[0].attr = DefaultType(hwnd);
      if (!SetShape(hwnd, s, rows, cols)) SetShape(hwnd, s, 1, 1);
      s.sel_row = s.sel_col = 1;
      return nullptr;
    }
    case VM_SETITEM: {
      Item* it = ItemAt(s, row, col);
      if (!it) return MRFROMSHORT(FALSE);
      // The item's current type decides how mp2 is read: as a string, where null empties the text,
      // or as a number.
      if ((it->attr & kTypeMask) == VIA_TEXT) {
        PCSZ t = static_cast<PCSZ>(mp2);
        it->text = t ? std::string(t, strnlen(t, kMaxItemText)) : std::string();
      } else {
        it->data = LONGFROMMP(mp2);
      }
      InvalidateItem(hwnd, s, row, col);
      return MRFROMSHORT(TRUE);
    }
    case VM_QUERYITEM: {
      Item* it = ItemAt(s, row, col);
      if (!it) return MRFROMLONG(0);
      if ((it->attr & kTypeMask) == VIA_TEXT) {
        auto* vt = static_cast<PVSTEXT>(mp2);
        // Without a buffer the answer is the text's length, not counting the terminator, so a
        // caller can ask for the size first.
        if (!vt || !vt->pszItemText || vt->ulBufLen == 0) return MRFROMLONG(static_cast<ULONG>(it->text.size()));
        // The buffer length includes the terminator: "abcde" into 4 bytes gives "abc" and the
        // answer 3.
        const size_t n = std::min<size_t>(it->text.size(), vt->ulBufLen - 1);
        std::memcpy(vt->pszItemText, it->text.data(), n);
        vt->pszItemText[n] = 0;
        return MRFROMLONG(static_cast<ULONG>(n));
      }
      return MRFROMLONG(it->data);
    }
    case VM_SETITEMATTR: {
      Item* it = ItemAt(s, row, col);
      const USHORT attr = SHORT1FROMMP(mp2);
      if (!it || (attr & ~kSettableAttrs)) return MRFROMSHORT(FALSE);
      const bool on = SHORT2FROMMP(mp2) != 0;
      if (on) {
        // An item has one type: a new type replaces the old one.
        if (attr & kTypeMask) it->attr &= ~kTypeMask;
        it->attr |= attr;
      } else {
        it->attr &= ~attr;
      }
      if ((it->attr & VIA_DISABLED) && s.sel_row == row && s.sel_col == col) InvalidateItem(hwnd, s, row, col);
      InvalidateItem(hwnd, s, row, col);
      return MRFROMSHORT(TRUE);
    }
    case VM_QUERYITEMATTR: {
      const Item* it = ItemAt(s, row, col);
      return MRFROMSHORT(it ? it->attr : 0);
    }
    case VM_SELECTITEM:
      return MRFROMSHORT(Select(hwnd, s, row, col) ? TRUE : FALSE);
    case VM_QUERYSELECTEDITEM:
      return MRFROM2SHORT(s.sel_row, s.sel_col);
    case VM_SETMETRICS: {
      const SIZEL v{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
      // A negative size would upset the cell arithmetic. A zero item size is allowed and makes the
      // cells share the window again.
      if (v.cx < 0 || v.cy < 0) return MRFROMSHORT(FALSE);
      if (SHORT1FROMMP(mp1) == VMA_ITEMSIZE) s.item_size = v;
      else if (SHORT1FROMMP(mp1) == VMA_ITEMSPACING) s.spacing = v;
      else return MRFROMSHORT(FALSE);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    }
    case VM_QUERYMETRICS: {
      if (SHORT1FROMMP(mp1) == VMA_ITEMSPACING) {
        return MRFROM2SHORT(static_cast<USHORT>(s.spacing.cx), static_cast<USHORT>(s.spacing.cy));
      }
      // Answers the size in effect, which is worked out from the window when no fixed size is set.
      const SIZEL c = CellSize(hwnd, s);
      return MRFROM2SHORT(static_cast<USHORT>(c.cx), static_cast<USHORT>(c.cy));
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(hwnd, s, msg, mp1, mp2);
    // Cells without a fixed size depend on the window's size, so a resize can move them all and
    // the whole window is redrawn.
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd, s);
      return nullptr;
    case WM_SETFOCUS:
      // Only the selected cell shows the focus, by its dotted inner frame, so only that cell is
      // redrawn.
      InvalidateItem(hwnd, s, s.sel_row, s.sel_col);
      NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? VN_SETFOCUS : VN_KILLFOCUS, RowCol(s.sel_row, s.sel_col));
      return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
      USHORT r = 0, c = 0;
      // The order of the tests matters: the first click has normally selected the item already,
      // and Select still returns true for it, so the second sends VN_ENTER. A disabled item stops
      // at Select.
      if (HitTest(hwnd, s, PosFromMp(mp1), &r, &c) && Select(hwnd, s, r, c) && msg == WM_BUTTON1DBLCLK) {
        NotifyOwner(hwnd, VN_ENTER, RowCol(r, c));
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_BEGINDRAG: {
      const POINTL p = PosFromMp(mp1);
      USHORT r = 0, c = 0;
      if (!HitTest(hwnd, s, p, &r, &c)) return MRFROMSHORT(TRUE);
      // Not null, since HitTest reports only cells within the grid.
      const Item* it = ItemAt(s, r, c);
      if (!(it->attr & VIA_DRAGGABLE) || (it->attr & VIA_DISABLED)) return MRFROMSHORT(TRUE);
      const RECTL cell = CellRect(hwnd, s, r, c);
      POINTL d = p;
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &d, 1);
      // The owner gets the desktop position and the offset from the cell's lower left corner. The
      // offset can be negative, as the gap belongs to the cell: a press at x 25 on a cell starting
      // at 26 gives -1.
      VSDRAGINIT init{hwnd, d.x, d.y, p.x - cell.xLeft, p.y - cell.yBottom, r, c};
      NotifyOwner(hwnd, VN_INITDRAG, &init);
      return MRFROMSHORT(TRUE);
    }
    case WM_HELP:
      NotifyOwner(hwnd, VN_HELP, RowCol(s.sel_row, s.sel_col));
      return nullptr;
    case WM_CHAR:
      if (!ControlDisabled(hwnd) && HandleKey(hwnd, s, mp1, mp2)) return MRFROMSHORT(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return nullptr;
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      return DragMessage(hwnd, s, msg, mp1, mp2);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Either output may be null. On failure they receive 0, 0, which is not a valid position.
bool ValueSetItemAtPoint(HWND vs, POINTL desktop, USHORT* row, USHORT* column) {
  USHORT r = 0, c = 0;
  const bool ok = AnswerAtDesktopPoint(vs, desktop, StateOf, [&](ValueSetState& s, POINTL p) {
    return HitTest(vs, s, p, &r, &c);
  });
  if (row) *row = r;
  if (column) *column = c;
  return ok;
}

bool SetValueSetTargetEmphasis(HWND vs, USHORT row, USHORT column, bool on) {
  return AnswerOnControlThread(vs, StateOf, [&](ValueSetState& s) {
    // Only switching on needs a position within the grid; switching off ignores the position and
    // clears whichever target is shown.
    if (on && !ItemAt(s, row, column)) return false;
    ShowTarget(vs, s, row, column, on);
    return true;
  });
}

}  // namespace gui
