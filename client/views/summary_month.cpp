/*
 * Runs the month grid window: 49 buttons that it places, fills for a month, paints, and turns into
 * opened days or dragged dates. All state sits in the single g, so it serves one window at a time.
 * The exported functions mostly pass messages to the window: a placement is first stored, then
 * applied by UM_MONTH_LAYOUT, whose resize leads through WM_SIZE to LayOutCells. ShowMonth fills
 * the cells and finds today's cell, which decides that cell's font. Clicks and drags get their day
 * by reading the number back from the cell's text.
 */
#include "client/views/summary_month.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/presparam_capture.h"
#include "client/views/busy_histogram.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/month_grid_fill.h"
#include "client/views/summary_pane.h"
#include "client/views/summary_request.h"
#include "client/views/view_record.h"
#include "client/core/date_time_text.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr int kArea = 6;

// The font sizes w, L and A are fallbacks that hold until WM_CREATE has measured the real font. A
// negative cx or cy stands for the space left in the parent beyond x or y.
struct MonthState {
  HWND window = 0;
  uint32_t shown = kFirstValidTime;
  HWND today = 0;
  LONG w = 8, L = 16, A = 12;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  ChildDragSpot drag;  // the cell under a drag and its date
};
MonthState g;

// Index is 7 * column + row with row 0 at the bottom, so 30 is column 4, row 2. Valid only once
// g.window is set.
HWND Cell(int index) { return WinWindowFromID(g.window, kMonthCellBase + index); }

// Picks the scheme element for a cell. Index 34 is column 4, row 6, a day name, and gives 2; index
// 28 is column 4, row 0, and gives 2 as well; index 30 gives 4 if it is today's cell, else 3.
int CellElement(int index) {
  const int column = index / 7, row = index % 7;
  if (row == 6 || (row == 0 && column >= 4)) return 2;
  return Cell(index) == g.today ? 4 : 3;
}

void LayOutCells() {
  RECTL rc{};
  WinQueryWindowRect(g.window, &rc);
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  const MonthCellLayout m = ComputeMonthCellLayout(rc.xRight, rc.yTop, bx, by, g.w, g.L, g.A);
  const LONG iw = rc.xRight - 2 * bx;
  const bool visible = WinIsWindowVisible(g.window);
  // Holds back drawing while 49 cells move. It is turned on again only if the window was visible
  // before, because enabling updates would mark a hidden window as visible.
  if (visible) WinEnableWindowUpdate(g.window, FALSE);
  for (int c = 0; c < 7; ++c) {
    for (int r = 0; r < 7; ++r) {
      const LONG x = m.x0 + c * m.px, y = m.y0 + r * m.py;
      LONG cx = m.cellWidth, cy = m.cellHeight;
      // A row that starts on or below the bottom border gets no size and so disappears, instead of
      // being drawn across the border.
      if (y <= by) cx = cy = 0;
      // Trims cells at the right edge. With a width of 300, a border of 1 and w = 8, column 6
      // starts at 291 and the limit is 297, so its 56 pixels shrink to 6.
      if (x + cx > iw - bx) cx = std::max<LONG>(0, iw - bx - x);
      WinSetWindowPos(Cell(7 * c + r), 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    }
  }
  if (visible) WinEnableWindowUpdate(g.window, TRUE);
}

void ShowMonth(uint32_t time) {
  g.shown = TruncateToUnit(kUnitMonth, std::max(time, kFirstValidTime));
  // The old mark must go before the grid is refilled, since the same button may stand for another
  // day in the new month.
  if (g.today) WinSendMsg(g.today, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
  g.today = 0;
  HWND cells[kMonthGridCells];
  for (int i = 0; i < kMonthGridCells; ++i) cells[i] = Cell(i);
  HWND today = 0;
  int isToday = 0;
  // Capture stays off until the fonts are set, so that the changes made here are not recorded as
  // the user's.
  SetPresParamCapture(false);
  FillMonthGrid(g.window, 0, cells, g.shown, 0, true, &today, &isToday);
  RecordMonthGrid(g.shown, cells, kMonthGridCells);
  if (isToday && today) {
    g.today = today;
    WinSendMsg(g.today, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
  }
  // Comes after g.today is settled, because CellElement compares each cell with it.
  for (int i = 0; i < kMonthGridCells; ++i) SetWindowFont(Cell(i), kArea, CellElement(i));
  SetPresParamCapture(true);
}

// Reads the day from the digits at the start of the cell's text; atoi ignores what follows and
// gives 0 for a day name or an empty cell, which ends the call. Day 12 is reached by 11 day steps
// from the start of the shown month.
void OpenDay(HWND cell) {
  char text[83] = {};
  WinQueryWindowText(cell, 82, text);
  const int day = atoi(text);
  if (day < 1 || day > 33) return;
  uint32_t date = std::max(g.shown, kFirstValidTime);
  for (int k = 1; k < day; ++k) date = StepTimeForward(kUnitDay, date, date);
  NoteRecord note;
  InitNoteRecord(&note);
  note.granularity = kUnitDay;
  note.startTime = date;
  NotifyClientOfNote(27, note);
}

void Place(HWND parent) {
  RECTL rc{};
  WinQueryWindowRect(parent, &rc);
  // With a parent 500 wide and x = 20, a negative cx gives a width of 480. The result can fall
  // below zero in a small parent, hence the clamp when it is applied.
  const LONG cx = g.cx < 0 ? rc.xRight - g.x : g.cx;
  const LONG cy = g.cy < 0 ? rc.yTop - g.y : g.cy;
  SWP swp{};
  WinQueryWindowPos(g.window, &swp);
  WinSetWindowPos(g.window, 0, g.x, g.y, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0), SWP_MOVE | SWP_SIZE);
  // An unchanged size brings no WM_SIZE and no new layout, so the window and its cells are
  // invalidated explicitly.
  if (swp.cx == cx && swp.cy == cy) WinInvalidateRect(g.window, nullptr, TRUE);
}

// The date a cell carries for drags: its day in the month of the
// summary's period start (today's month when that start is no valid time).
uint32_t DragDateOfCell(HWND cell) {
  char text[83] = {};
  WinQueryWindowText(cell, 82, text);
  const int day = atoi(text);
  if (day < 1 || day > 33) return 0;
  uint32_t start = GetSummaryStart();
  if (start > kLastValidTime) start = static_cast<uint32_t>(sys::Now());
  uint32_t date = std::max(TruncateToUnit(kUnitMonth, start), kFirstValidTime);
  for (int k = 1; k < day; ++k) date = StepTimeForward(kUnitDay, date, date);
  return date;
}

void CellEmphasis(HWND cell, bool on) { PaintDragEmphasis(cell, on, kArea, 0x400); }

// The date text is built only when a drag begins on a cell that has a date; for other messages it
// stays empty. The format is copied out so that the critical section is not held while formatting.
MRESULT CellDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::string text;
  if (WindowDragMessage(msg) == WM_BEGINDRAG && g.drag.kinds) {
    uint16_t format = 0;
    {
      sys::CriticalSection section;
      format = ProcessContext().dateFormat;
    }
    char buffer[kTimeTextSize] = {};
    FormatTimeText(kUnitDay, g.drag.value, static_cast<uint16_t>(format | 0x60), buffer);
    text = buffer;
  }
  return RunChildDrag(hwnd, msg, mp1, mp2, &g.drag, text, &CellEmphasis);
}

// Drag messages are handled before the switch: those of the drag layer first, then those that
// cells pass on, which are recognised by lying at or above UM_CHILDDRAGBASE.
MRESULT SummaryMonthWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  if (msg >= UM_CHILDDRAGBASE && WindowDragMessage(msg)) return CellDrag(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_DRAGCHILD:
      // A cell without a day number gives date 0 and therefore no kinds, so nothing can be dragged
      // from it.
      g.drag.child = HWNDFROMMP(mp1);
      g.drag.value = g.drag.child ? DragDateOfCell(g.drag.child) : 0;
      g.drag.kinds = g.drag.value ? kDragDate : 0;
      return nullptr;
    case WM_CREATE: {
      // Set before anything else because Cell and the refresh sent below look up the buttons
      // through it.
      g.window = hwnd;
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      // If the font cannot be measured, the defaults in MonthState stay in force.
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g.w = std::max<LONG>(1, fm.lAveCharWidth);
        g.L = std::max<LONG>(1, fm.lMaxBaselineExt);
        g.A = std::max<LONG>(1, fm.lMaxAscender);
      }
      if (hps) WinReleasePS(hps);
      // Initial size until a placement arrives: seven columns of 8 average characters by eight
      // lines, so 448 by 128 for w = 8 and L = 16.
      g.cx = 56 * g.w;
      g.cy = 8 * g.L;
      for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < 7; ++r) {
          // Cells start with no size; LayOutCells gives them their places when the window is
          // sized.
          HWND cell = WinCreateWindow(hwnd, WC_BUTTON, "", BS_USERBUTTON | BS_NOPOINTERFOCUS | BS_NOBORDER | WS_VISIBLE,
                                      0, 0, 0, 0, hwnd, HWND_TOP, MonthCellId(c, r), nullptr, nullptr);
          if (cell) SubclassButton(cell, &ButtonSubclassProc, static_cast<USHORT>(MonthCellId(c, r)));
        }
      }
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      g.shown = kFirstValidTime;
      return nullptr;
    }
    case WM_SIZE:
      LayOutCells();
      return nullptr;
    case WM_PAINT: {
      RECTL update{};
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      RECTL all{};
      WinQueryWindowRect(hwnd, &all);
      FillColorRect(hps, update, GetSchemeColor(kArea, 0));
      DrawColorBorder(hps, all, 1, 1, GetSchemeColor(kArea, 1), GetSchemeColor(kArea, 0), 0);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_COMMAND: {
      const ULONG id = SHORT1FROMMP(mp1);
      // Day-name cells send commands too and pass this range check; OpenDay turns them away
      // because their text holds no number.
      if (id >= kMonthCellBase && id < kMonthCellBase + 49) OpenDay(WinWindowFromID(hwnd, id));
      return nullptr;
    }
    case WM_CONTROL:
      if (SHORT2FROMMP(mp1) == BN_PAINT) {
        auto* button = static_cast<PUSERBUTTON>(PVOIDFROMMP(mp2));
        if (button) PaintOwnerDrawnButton(*button, kArea, 0x400);
        return MRFROMLONG(TRUE);
      }
      return nullptr;
    case UM_TOOL_SETPLACEMENT:
      g.x = SHORT1FROMMP(mp1);
      g.y = SHORT1FROMMP(mp2);
      // A size of 0 keeps the stored one, while the position is always replaced. Nothing moves
      // until UM_MONTH_LAYOUT arrives.
      if (SHORT2FROMMP(mp1)) g.cx = SHORT2FROMMP(mp1);
      if (SHORT2FROMMP(mp2)) g.cy = SHORT2FROMMP(mp2);
      return nullptr;
    case UM_MONTH_LAYOUT:
      Place(mp1 ? HWNDFROMMP(mp1) : WinQueryWindow(hwnd, QW_PARENT));
      return nullptr;
    case UM_REFRESHLOOK:
      SetPresParamCapture(false);
      for (int i = 0; i < 49; ++i) {
        SetWindowFont(Cell(i), kArea, CellElement(i));
        WinInvalidateRect(Cell(i), nullptr, FALSE);
      }
      SetPresParamCapture(true);
      return nullptr;
    case UM_PRESPARAMCHANGED: {
      HWND cell = HWNDFROMMP(mp2);
      const int index = static_cast<int>(WinQueryWindowUShort(cell, QWS_ID)) - static_cast<int>(kMonthCellBase);
      if (index < 0 || index >= 49) return nullptr;
      const int element = index % 7 == 6 ? 2 : (cell == g.today ? 4 : 3);
      int color = 0, font = 0;
      CapturePresParamChange(cell, kArea, element, LONGFROMMP(mp1), &color, &font);
      // Posted, not sent, so the refresh of all cells runs after the handling of this change has
      // finished.
      if (color || font) WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      return nullptr;
    }
    case UM_CALENDAR_SHOWMONTH:
      ShowMonth(static_cast<uint32_t>(LONGFROMMP(mp1)));
      return nullptr;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Computes the grid from the bottom up, with a free band below row 0 that shrinks first when
// height is short, so the row pitch never drops below A. For 450 by 150, borders 1, w = 8, L = 16,
// A = 12, the band is 29, the pitch 64 by 17, the cells 64 by 16 and the origin (2, 30). At height
// 82 the band becomes -4 and y0 is -3, so LayOutCells hides the bottom row.
MonthCellLayout ComputeMonthCellLayout(LONG width, LONG height, LONG bx, LONG by, LONG w, LONG L, LONG A) {
  MonthCellLayout m;
  const LONG iw = width - 2 * bx, ih = height - 2 * by;
  // At least 7 characters per column: a narrower window keeps this pitch and loses the outer
  // columns at its edges instead.
  const LONG rowWidth = std::max(iw, 49 * w);
  const LONG band = std::min(L * 82 / 100 + L, ih - 7 * A);
  m.px = rowWidth / 7;
  m.py = (ih - band) / 7;
  m.cellWidth = std::min(m.px, 8 * w);
  m.cellHeight = std::min(m.py, L);
  m.x0 = bx + (width - 7 * m.px) / 2 + (m.px - m.cellWidth) / 2;
  m.y0 = by + band + (ih - band - 7 * m.py) / 2 + (m.py - m.cellHeight) / 2;
  return m;
}

int CreateSummaryMonth(HAB hab, HWND pane) {
  if (!WinRegisterClass(hab, kSummaryMonthClass, &SummaryMonthWindowProc,
                        CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_SYNCPAINT, 0)) {
    return -1;
  }
  // Must precede WinCreateWindow, which runs WM_CREATE before it returns; a later reset would wipe
  // the window handle and font sizes stored there.
  g = MonthState{};
  HWND month = WinCreateWindow(pane, kSummaryMonthClass, "", 0, 0, 0, 0, 0, pane, HWND_BOTTOM, ID_SUMMARYMONTH,
                               nullptr, nullptr);
  if (!month) return -1;
  WinPostMsg(month, UM_MONTH_LAYOUT, MPFROMHWND(pane), nullptr);
  return 0;
}

HWND SummaryMonthWindow() { return g.window; }
uint32_t SummaryMonthShown() { return g.shown; }

// Both messages are sent, placement before layout, so the window has its new place on return. Each
// coordinate travels in 16 bits.
void SetSummaryMonthGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g.window) return;
  WinSendMsg(g.window, UM_TOOL_SETPLACEMENT, MPFROM2SHORT(x, cx), MPFROM2SHORT(y, cy));
  WinSendMsg(g.window, UM_MONTH_LAYOUT, MPFROMHWND(parent), nullptr);
}
// Leaves the placement to the message queue; SendSummaryMonthPlace does the same work before it
// returns.
void PostSummaryMonthPlace(HWND parent) {
  if (g.window) WinPostMsg(g.window, UM_MONTH_LAYOUT, MPFROMHWND(parent), nullptr);
}
void SendSummaryMonthPlace(HWND parent) {
  if (g.window) WinSendMsg(g.window, UM_MONTH_LAYOUT, MPFROMHWND(parent), nullptr);
}
void ShowSummaryMonth(bool visible) {
  if (g.window) WinShowWindow(g.window, visible);
}
void SendSummaryMonthDate(uint32_t time) {
  if (g.window) WinSendMsg(g.window, UM_CALENDAR_SHOWMONTH, MPFROMLONG(time), nullptr);
}
void RefreshSummaryMonthColors() {
  if (g.window) WinSendMsg(g.window, UM_REFRESHLOOK, nullptr, nullptr);
}

}  // namespace olm
