/*
 * Draws the busy histogram as bars in quarter-hour bins, one row per day, and lets times be
 * dragged from and dropped on it. The state is one file-level object, so it serves one graph
 * window at a time. Painting and the mapping from pointer to time both go through
 * ComputeGraphGeometry with the same stored range and font size, which keeps a bar and the time
 * under it in step. A new range is stored at once and repainted through a posted message; a new
 * place is stored by one message and applied by the next.
 */
#include "client/views/summary_graph.h"

#include <algorithm>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/inverted_boxes.h"
#include "client/toolkit/presparam_capture.h"
#include "client/views/busy_histogram.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/summary_request.h"
#include "client/core/date_time_text.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

constexpr int kArea = 7;
// Times taken from the graph are rounded to 300 seconds, five minutes.
constexpr uint32_t kDragStep = 300;
// Tick heights in percent of a row, indexed by the bin number modulo 8. Full hours (0 and 4) are
// tallest, half hours (2 and 6) lower, the other quarters lowest.
const int kTickPercent[8] = {80, 40, 60, 40, 80, 40, 60, 40};

struct GraphState {
  HWND window = 0;
  // Both ends are seconds of the day, and the end is exclusive.
  uint32_t rangeStart = 0, rangeEnd = 86400;
  int rows = 1;
  int barScale = 1;
  uint16_t format = 24597;
  LONG w = 8, L = 16;
  LONG x = 0, y = 0, cx = -1, cy = -1;
  // drags of times: the time under the pointer, the one before, and the
  // drop marker while it is drawn
  uint32_t dragTime = 0, lastDragTime = 0;
  bool markerDrawn = false;
  POINTL marker[2] = {};
};
GraphState g;

// Without a window the rectangle stays empty, and the geometry then has no drawing width.
GraphGeometry Current() {
  RECTL rc{};
  if (g.window) WinQueryWindowRect(g.window, &rc);
  return ComputeGraphGeometry(rc.xRight, rc.yTop, g.w, g.L, g.rangeStart, g.rangeEnd);
}

void Line(HPS hps, LONG x1, LONG y1, LONG x2, LONG y2) {
  POINTL a{x1, y1}, b{x2, y2};
  GpiMove(hps, &a);
  GpiLine(hps, &b);
}

void Paint(HWND hwnd) {
  RECTL update{};
  HPS hps = WinBeginPaint(hwnd, 0, &update);
  RECTL all{};
  WinQueryWindowRect(hwnd, &all);
  FillColorRect(hps, update, GetSchemeColor(kArea, 0));
  DrawColorBorder(hps, all, 1, 1, GetSchemeColor(kArea, 1), GetSchemeColor(kArea, 0), 0);
  const GraphGeometry geo = ComputeGraphGeometry(all.xRight, all.yTop, g.w, g.L, g.rangeStart, g.rangeEnd);
  if (geo.pixelsPerBin <= 0) {
    WinEndPaint(hps);
    return;
  }
  const LONG R = geo.rowHeight;
  // The bar scale divides below, so it is kept at 1 or more.
  const int scale = std::max(1, g.barScale);
  FONTMETRICS fm{};
  const LONG ascender = GpiQueryFontMetrics(hps, sizeof fm, &fm) ? fm.lMaxAscender : R;
  const LONG labelBaseline = GraphLabelBaseline(geo, all.yTop, ascender);
  SetPsColor(hps, GetSchemeColor(kArea, 3), 0);
  // y grows upwards, so the axis lies 40 percent of a row above the topmost day row: 8 pixels for
  // a row of 20.
  const LONG axis = geo.axisY + R * 40 / 100;
  Line(hps, geo.leftMargin, axis, geo.leftMargin + geo.drawingWidth, axis);
  int label = 0;
  // The loop goes one bin past the last to draw the tick and lines that close the right edge; that
  // extra bin has no bar.
  for (int i = geo.firstBin; i <= geo.lastBin + 1; ++i) {
    const LONG x = geo.leftMargin + (i - geo.firstBin) * geo.pixelsPerBin;
    SetPsColor(hps, GetSchemeColor(kArea, 3), 0);
    if (geo.pixelsPerBin > 1 || i % 2 == 0) Line(hps, x, axis, x, axis + R * kTickPercent[i % 8] / 100);
    if (i % 8 == 0) {
      // Labels thin out as bins get narrower. With a character width of 8, bins wider than 4
      // pixels label each two-hour tick, bins of 2 to 4 pixels every second one, and bins of 1
      // pixel every fourth.
      const bool text = geo.pixelsPerBin > g.w / 2 || (label % 2 == 0 && geo.pixelsPerBin > 1) || label % 4 == 0;
      if (text) {
        // Eight bins make two hours, so bin 40 gives hour 10.
        const std::string hour = FormatGraphHourIn(i / 8 * 2, g.format);
        POINTL box[5];
        GpiQueryTextBox(hps, static_cast<LONG>(hour.size()), hour.c_str(), 5, box);
        const LONG width = box[4].x - box[0].x;  // TXTBOX_CONCAT - TXTBOX_TOPLEFT
        POINTL at{x - std::max<LONG>(width, 0) / 2, labelBaseline};
        GpiCharStringAt(hps, &at, static_cast<LONG>(hour.size()), hour.c_str());
      }
      // Skipped labels count too, or the spacing above would not be even.
      ++label;
      // A dashed line down each day row: bar-scale parts, every other one drawn.
      for (int j = 0; j < g.rows; ++j) {
        const LONG bottom = geo.axisY - (j + 1) * R;
        // With a scale of 4 and a row of 20 the dashes cover 0 to 5 and 10 to 15. A scale of 1
        // gives an unbroken line.
        for (int part = 0; part < scale; part += 2) {
          Line(hps, x, bottom + part * R / scale, x, bottom + (part + 1) * R / scale);
        }
      }
    }
    if (i % 4 == 0) {
      for (int j = 0; j < g.rows; ++j) {
        const LONG bottom = geo.axisY - (j + 1) * R;
        Line(hps, x, bottom, x + 2, bottom);
        Line(hps, x, bottom, x, bottom + 1);
      }
    }
    if (i > geo.lastBin) continue;
    for (int j = 0; j < g.rows; ++j) {
      // Each day holds 96 bins in the histogram, and i counts from midnight, not from the first
      // bin shown.
      const int c = GetBusyHistogramBin(96 * j + i);
      if (c <= 0) continue;
      const LONG bottom = geo.axisY - (j + 1) * R;
      // A count at or above the scale fills the row. Below it the height is proportional: a count
      // of 1 with scale 4 and a row of 20 gives 250 * 20 / 1000 = 5 pixels.
      const LONG height = c >= scale ? R : c * 1000 / scale * R / 1000;
      FillColorRect(hps, RECTL{x, bottom, x + geo.pixelsPerBin, bottom + height}, GetSchemeColor(kArea, 2));
    }
  }
  WinEndPaint(hps);
}

void Place(HWND parent) {
  RECTL rc{};
  WinQueryWindowRect(parent, &rc);
  const LONG cx = g.cx < 0 ? rc.xRight - g.x : g.cx;
  const LONG cy = g.cy < 0 ? rc.yTop - g.y : g.cy;
  // A parent smaller than the stored offset would give a negative size, which is raised to 0.
  WinSetWindowPos(g.window, 0, g.x, g.y, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0), SWP_MOVE | SWP_SIZE);
}

// The time under a window point: its time of day on its day's row; the
// marker box around it (at least a character by a line).
uint32_t TimeAt(POINTL p, POINTL box[2]) {
  const GraphGeometry geo = Current();
  const uint32_t timeOfDay = GraphTimeOfDayAt(geo, p.x, g.rangeStart, g.rangeEnd);
  uint32_t t = timeOfDay + GetSummaryStart();
  const int row = GraphRowAt(geo, p.y, g.rows);
  if (g.rows > 1) {
    // Each row below the first moves the time one calendar step of a day forward.
    for (int k = 0; k < row; ++k) t = StepTimeForward(kUnitDay, t, t);
  }
  if (box) {
    const int64_t span = std::max<int64_t>(1, int64_t{g.rangeEnd} - g.rangeStart);
    // The box is placed from the rounded time, not from the pointer, so it jumps in five-minute
    // steps. With a margin of 20, a width of 960 and a full day, 43200 gives 20 + 480 = 500.
    const LONG x = geo.leftMargin + static_cast<LONG>((int64_t{timeOfDay} - g.rangeStart) * geo.drawingWidth / span);
    const LONG y = geo.axisY - row * geo.rowHeight - geo.rowHeight / 2;
    box[0] = POINTL{x, y};
    box[1] = POINTL{x, y};
    EnsureMinimumBoxSize(&box[0], &box[1], g.w, g.L);
  }
  // 0 stands for no usable time, and the drag handlers test for it.
  return IsValidTime(t) ? t : 0;
}

// Drawing the same box again removes it, so the stored corners must not change while the marker is
// on the screen.
void ToggleMarker(HWND hwnd) {
  DrawDragTargetBox(hwnd, g.marker[0], g.marker[1]);
  g.markerDrawn = !g.markerDrawn;
}

void EraseMarker(HWND hwnd) {
  if (g.markerDrawn) ToggleMarker(hwnd);
}

// The graph drags and takes a time and date (kind 8).
MRESULT GraphDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HAB hab = WinQueryAnchorBlock(hwnd);
  auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
  switch (msg) {
    case DM_DRAGOVER: {
      POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
      WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      POINTL box[2];
      const uint32_t t = TimeAt(p, box);
      if (!t) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      const MRESULT answer = EvaluateDragOver(hab, hwnd, kDragTimeAndDate, info, t);
      // A marker already standing at this time is left alone. Otherwise the old one is erased
      // before its corners are overwritten, and a new one is drawn only if a drop is possible
      // here.
      if (t != g.dragTime || !g.markerDrawn) {
        EraseMarker(hwnd);
        g.dragTime = t;
        if (SHORT1FROMMR(answer) != DOR_NEVERDROP) {
          g.marker[0] = box[0];
          g.marker[1] = box[1];
          ToggleMarker(hwnd);
        }
      }
      return answer;
    }
    case DM_DRAGLEAVE:
      EraseMarker(hwnd);
      // The last time is kept because a help request is still answered after dragTime has been
      // cleared.
      if (g.dragTime) g.lastDragTime = g.dragTime;
      g.dragTime = 0;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case DM_DROP: {
      if (!g.dragTime) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      EraseMarker(hwnd);
      // The time is copied and the drag state cleared before Drop runs, so a message handled
      // during the drop finds no drag in progress.
      const uint32_t t = g.dragTime;
      g.lastDragTime = t;
      g.dragTime = 0;
      return Drop(hab, hwnd, kDragTimeAndDate, info, t);
    }
    case DM_DROPHELP:
      if (!g.dragTime && !g.lastDragTime) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      return DropHelp(hab, hwnd, kDragTimeAndDate, info);
    case WM_BEGINDRAG: {
      // These coordinates are already relative to the window, so they need no mapping from the
      // desktop as in DM_DRAGOVER.
      POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
      POINTL box[2];
      const uint32_t t = TimeAt(p, box);
      if (!t) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      char text[kTimeTextSize] = {};
      FormatTimeText(kUnitMinute, t, static_cast<uint16_t>(g.format | 0x60), text);
      // The box marks the source during the drag; the identical call after StartDrag takes it away
      // again.
      DrawDottedBox(hwnd, box[0], box[1]);
      StartDrag(hab, hwnd, kDragTimeAndDate, t, text);
      DrawDottedBox(hwnd, box[0], box[1]);
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT SummaryGraphWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  if (msg < UM_CHILDDRAGBASE && WindowDragMessage(msg)) return GraphDrag(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      // Stored here, the handle is known before WinCreateWindow returns.
      g.window = hwnd;
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        // At least 1, so that margins and row heights do not collapse to zero.
        g.w = std::max<LONG>(1, fm.lAveCharWidth);
        g.L = std::max<LONG>(1, fm.lMaxBaselineExt);
      }
      if (hps) WinReleasePS(hps);
      return nullptr;
    }
    case WM_SIZE:
    case UM_TR_RESCALE:
    case UM_TR_SETMARKS:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_PRESPARAMCHANGED: {
      int color = 0, font = 0;
      CapturePresParamChange(hwnd, kArea, 3, LONGFROMMP(mp1), &color, &font);
      // Posted, so the font is set again only after this change has been handled.
      if (font) WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      break;
    }
    case UM_REFRESHLOOK:
      // Capture is off while the font is set and is on afterwards, whatever it was before.
      SetPresParamCapture(false);
      SetWindowFont(hwnd, kArea, 3);
      SetPresParamCapture(true);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case UM_TR_SETLAYOUT:
      g.x = SHORT1FROMMP(mp1);
      g.cx = SHORT2FROMMP(mp1);
      g.y = SHORT1FROMMP(mp2);
      g.cy = SHORT2FROMMP(mp2);
      return nullptr;
    case UM_TR_LAYOUT:
      // Without a parent in the message the window's actual parent is used.
      Place(mp1 ? HWNDFROMMP(mp1) : WinQueryWindow(hwnd, QW_PARENT));
      return nullptr;
    case UM_GRAPH_TIMEAT: {
      POINTL p{SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
      if (LONGFROMMP(mp1) == 1) WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      return MRFROMLONG(TimeAt(p, nullptr));
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

GraphGeometry ComputeGraphGeometry(LONG width, LONG height, LONG w, LONG L, uint32_t rangeStart, uint32_t rangeEnd) {
  GraphGeometry geo;
  // Two and a half characters on either side leave room for labels centred on the outer ticks: 20
  // pixels for a width of 8.
  geo.leftMargin = w / 2 + 2 * w;
  geo.rowHeight = L;
  // Two line heights at the top are kept for the ticks and hour labels; the day rows stack
  // downwards from here.
  geo.axisY = height + 1 - 2 * L;
  geo.firstBin = static_cast<int>(rangeStart / 900);
  geo.lastBin = static_cast<int>(rangeEnd / 900) - 1;
  geo.binCount = static_cast<int>(rangeEnd / 900) - static_cast<int>(rangeStart / 900);
  const LONG drawing = width - 2 * geo.leftMargin;
  // Guarded: no width or no bins draw nothing instead of dividing by 0.
  if (drawing <= 0 || geo.binCount <= 0) {
    geo.pixelsPerBin = 0;
    geo.drawingWidth = 0;
    return geo;
  }
  // Whole pixels per bin keep the bars equally wide, and the remainder stays blank on the right. A
  // drawing width of 900 with 96 bins gives 9 pixels each and 864 in use.
  geo.pixelsPerBin = drawing / geo.binCount;
  geo.drawingWidth = geo.pixelsPerBin * geo.binCount;
  return geo;
}

LONG GraphLabelBaseline(const GraphGeometry& geo, LONG height, LONG ascender) {
  const LONG axis = geo.axisY + geo.rowHeight * 40 / 100;
  // The label sits one row above the axis but is lowered when its ascender would pass the top of
  // the window.
  return std::min(axis + geo.rowHeight, height - ascender);
}

uint32_t GraphTimeOfDayAt(const GraphGeometry& geo, LONG x, uint32_t rangeStart, uint32_t rangeEnd) {
  int64_t t = rangeStart;
  if (x >= geo.leftMargin && geo.drawingWidth > 0) {
    // With a margin of 20, a width of 960 and a full day, x 500 gives 480 * 1000 / 960 = 500
    // thousandths, or 43200. A point left of the margin keeps the range start.
    t = rangeStart + int64_t{x - geo.leftMargin} * 1000 / geo.drawingWidth * (int64_t{rangeEnd} - rangeStart) / 1000;
  }
  // Adding half a step rounds to the nearest one: 43400 becomes 43500. The clamp comes last
  // because rounding can pass either end of the range.
  t = (t + kDragStep / 2) / kDragStep * kDragStep;
  return static_cast<uint32_t>(std::clamp<int64_t>(t, rangeStart, rangeEnd));
}

int GraphRowAt(const GraphGeometry& geo, LONG y, int rows) {
  if (geo.rowHeight <= 0 || rows <= 1) return 0;
  // Rows count downwards from the axis. A point above it falls in row 0, and one below the last
  // row in that last row.
  return std::clamp<int>(static_cast<int>((geo.axisY - y) / geo.rowHeight), 0, rows - 1);
}

std::string FormatGraphHourIn(int hour, uint16_t format) {
  std::string mark;
  if (format & 0x0004) {
    // The mark is chosen before the hour is reduced, since it needs the 24-hour value: 0 becomes
    // "12a" and 14 becomes "2p".
    mark = hour >= 12 && hour < 24 ? "p" : (hour >= 24 ? "p" : "a");
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  std::string number = std::to_string(hour);
  if (number.size() == 1 && (format & 0x0080)) number.insert(0, "0");
  return number + mark;
}

std::string FormatGraphHour(int hour) { return FormatGraphHourIn(hour, g.format); }

int CreateSummaryGraph(HAB hab, HWND pane) {
  if (!WinRegisterClass(hab, kSummaryGraphClass, &SummaryGraphWindowProc, CS_CLIPSIBLINGS, 0)) return -1;
  // The reset must come before the window is created, because WM_CREATE stores the handle and font
  // size in this state. It also discards a range or place set earlier.
  g = GraphState{};
  // Created without the visible style, so the graph stays hidden until ShowSummaryGraph.
  HWND graph = WinCreateWindow(pane, kSummaryGraphClass, "", 0, 0, 0, 0, 0, pane, HWND_BOTTOM, ID_SUMMARYGRAPH,
                               nullptr, nullptr);
  if (!graph) return -1;
  WinPostMsg(graph, UM_TR_LAYOUT, MPFROMHWND(pane), nullptr);
  return 0;
}

HWND SummaryGraphWindow() { return g.window; }

void SetSummaryGraphGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g.window) return;
  // Both messages are sent in order, so the graph is in its new place on return;
  // PostSummaryGraphGeometry only queues them.
  WinSendMsg(g.window, UM_TR_SETLAYOUT, MPFROM2SHORT(x, cx), MPFROM2SHORT(y, cy));
  WinSendMsg(g.window, UM_TR_LAYOUT, MPFROMHWND(parent), nullptr);
}

void PostSummaryGraphGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g.window) return;
  WinPostMsg(g.window, UM_TR_SETLAYOUT, MPFROM2SHORT(x, cx), MPFROM2SHORT(y, cy));
  WinPostMsg(g.window, UM_TR_LAYOUT, MPFROMHWND(parent), nullptr);
}

void PostSummaryGraphPlace(HWND parent) {
  if (g.window) WinPostMsg(g.window, UM_TR_LAYOUT, MPFROMHWND(parent), nullptr);
}

void ShowSummaryGraph(bool visible) {
  if (g.window) WinShowWindow(g.window, visible);
}

void SetSummaryGraphRange(uint32_t rangeStart, uint32_t rangeEnd, int rows, int barScale, uint16_t format, int force) {
  // Unchanged values cause no repaint. The comparison does not see the histogram's counts, so new
  // counts under the same range need `force`.
  if (!force && rangeStart == g.rangeStart && rangeEnd == g.rangeEnd && rows == g.rows && barScale == g.barScale &&
      format == g.format) {
    return;
  }
  g.rangeStart = rangeStart;
  g.rangeEnd = rangeEnd;
  g.rows = rows;
  g.barScale = barScale;
  g.format = format;
  if (g.window) WinPostMsg(g.window, UM_TR_RESCALE, nullptr, nullptr);
}

void RefreshSummaryGraphColors() {
  if (g.window) WinSendMsg(g.window, UM_REFRESHLOOK, nullptr, nullptr);
}

}  // namespace olm
