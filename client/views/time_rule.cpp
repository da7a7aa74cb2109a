// The time ruler window ("OLM.TimeRule"): paints the scale of its range,
// picks a time or a span with mouse button 1 (the pointer captured while
// dragging) and posts it to its owner as UM_TIMERULEPICK, and shows the
// marked span as an inverted band. Bands are drawn and removed by
// inversion (drawing one twice restores the pixels), never by repainting:
// `markShown` and `tracking` say which bands are on the screen, and every
// change inverts the old band before the new one.
//
// Only the window thread creates and drives rulers, so the shared metrics
// (made by the first ruler of the process) need no lock.
#include <memory>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/inverted_boxes.h"
#include "client/views/client_views.h"
#include "client/views/time_rule_scale.h"

namespace olm {
namespace {

constexpr int kDefaultColorArea = 5;
// As a mark time, this value means that end is not given.
constexpr uint32_t kNone = static_cast<uint32_t>(-1);

bool g_haveMetrics = false;
TimeRuleMetrics g_metrics;

// The fallback sizes of 8 and 16 stay in use if the presentation space or the font query fails.
// The values are taken once, so later rulers share the first one's font measurements.
void MakeSharedMetrics(HWND hwnd) {
  if (g_haveMetrics) return;
  LONG charWidth = 8, textHeight = 16;
  if (HPS hps = WinGetPS(hwnd)) {
    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
      charWidth = fm.lAveCharWidth;
      textHeight = fm.lMaxBaselineExt;
    }
    WinReleasePS(hps);
  }
  g_metrics = MakeTimeRuleMetrics(WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER), charWidth, textHeight);
  g_haveMetrics = true;
}

// Null until WM_CREATE has stored the state, and again once WM_DESTROY has cleared it.
TimeRuleState* StateOf(HWND hwnd) { return static_cast<TimeRuleState*>(WinQueryWindowPtr(hwnd, 0)); }

void InvertMarkBand(HWND hwnd, HPS hps, const TimeRuleState& s) { DrawInvertedBox(hwnd, hps, s.markFrom, s.markTo); }
void InvertTrackBand(HWND hwnd, const TimeRuleState& s) { DrawInvertedBox(hwnd, 0, s.trackAnchor, s.trackCurrent); }

// Call this before changing markFrom or markTo: the second inversion restores the pixels only if
// it covers exactly the same box as the first.
void HideMark(HWND hwnd, TimeRuleState* s) {
  if (!s->markShown) return;
  InvertMarkBand(hwnd, 0, *s);
  s->markShown = false;
}

// Draws the background, the bottom line, the scale with its ticks and labels, and the bands last,
// since the fill would wipe them out. Without a state only the default background is painted.
void Paint(HWND hwnd, TimeRuleState* s) {
  RECTL rc{};
  HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  WinQueryWindowRect(hwnd, &rc);
  if (!s) {
    FillColorRect(hps, rc, GetSchemeColor(kDefaultColorArea, 0));
    WinEndPaint(hps);
    return;
  }
  if (s->options & kTimeRuleDotted) GpiSetLineType(hps, LINETYPE_ALTERNATE);
  FillColorRect(hps, rc, GetSchemeColor(static_cast<int>(s->colorArea), 0));
  POINTL p{0, 0};
  GpiMove(hps, &p);
  p.x = rc.xRight;
  GpiLine(hps, &p);
  // The layout found less than one pixel per slot, so there is no scale to draw.
  if (s->slotWidth == 0) {
    WinEndPaint(hps);
    return;
  }
  const int32_t fore = GetSchemeColor(static_cast<int>(s->colorArea), 2);
  SetPsColor(hps, fore, 0);
  GpiSetMarker(hps, MARKSYM_SOLIDDIAMOND);
  if (!(s->options & kTimeRuleDotted)) {
    p = POINTL{s->originX, s->scaleY};
    GpiMove(hps, &p);
    p.x = s->originX + s->scaleWidth;
    GpiLine(hps, &p);
  }
  int labels = 0;
  // Runs one past the last slot to draw its closing edge: slots 32 to 67 are 36 slots and get 37
  // ticks.
  for (int32_t i = s->firstSlot; i <= s->lastSlot + 1; ++i) {
    SetPsColor(hps, fore, 0);
    const LONG x = TimeRuleTickX(*s, i);
    p = POINTL{x, s->scaleY};
    GpiMove(hps, &p);
    // The place within a label group. It also indexes tickHeights, so kTimeRuleSlotsPerLabel must
    // not exceed that table's eight entries.
    const int k = i % kTimeRuleSlotsPerLabel;
    // With slots one pixel wide, ticks on every slot would merge into a solid block, so the odd
    // ones are left out.
    if (s->slotWidth > 1 || i % 2 == 0) {
      if (k == 0) {
        GpiMarker(hps, &p);
      } else {
        POINTL top{x, s->scaleY + g_metrics.tickHeights[k]};
        GpiLine(hps, &top);
      }
    }
    if (k != 0) continue;
    // Thins the labels as the slots narrow. With an average character width of 8, slots of 5
    // pixels or more label every position, 2 to 4 pixels every second one, and 1 pixel every
    // fourth. `labels` counts positions, drawn or not, so the pattern stays regular from the first
    // position in the range.
    if (s->slotWidth > g_metrics.averageCharWidth / 2 || (labels % 2 == 0 && s->slotWidth > 1) ||
        (labels % 4 == 0 && s->slotWidth > 0)) {
      const std::string label = TimeRuleHourLabel(*s, i);
      const char* text = label.c_str();
      const LONG n = static_cast<LONG>(label.size());
      POINTL box[TXTBOX_COUNT]{};
      GpiQueryTextBox(hps, n, text, TXTBOX_COUNT, box);
      const LONG width = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
      // Centres the label on its tick: at x = 100 a text 30 pixels wide starts at 85.
      POINTL at{x - width / 2, s->scaleY + s->textHeight / 2};
      GpiCharStringAt(hps, &at, n, text);
    }
    ++labels;
  }
  // This presentation space is clipped to the area being repainted, so the inversion touches only
  // pixels just drawn and leaves the rest of the band alone.
  if (s->markShown) InvertMarkBand(hwnd, hps, *s);
  if (s->tracking) InvertTrackBand(hwnd, *s);
  WinEndPaint(hps);
}

// The signed cast matters while the pointer is captured: 5 pixels left of the window arrives as
// 65531 and must become -5.
LONG PointerX(MPARAM mp1) { return static_cast<SHORT>(SHORT1FROMMP(mp1)); }

// Starts a pick. The old mark goes first because the pick will replace its corners. The anchor and
// the moving corner have different heights, which gives the band its vertical extent.
void ButtonDown(HWND hwnd, TimeRuleState* s, MPARAM mp1) {
  HideMark(hwnd, s);
  const LONG x = PointerX(mp1);
  s->trackAnchor = POINTL{x, s->scaleY + g_metrics.tickHeights[1]};
  s->trackCurrent = POINTL{x, s->scaleY + g_metrics.borderHeight};
  InvertTrackBand(hwnd, *s);
  // With the capture, moves and the release still arrive here when the pointer has left the
  // window.
  WinSetCapture(HWND_DESKTOP, hwnd);
  s->tracking = true;
}

void MouseMove(HWND hwnd, TimeRuleState* s, MPARAM mp1) {
  if (!s->tracking) return;
  // Removes the band at its old corner before trackCurrent changes; the other order would leave
  // stray inverted pixels.
  InvertTrackBand(hwnd, *s);
  s->trackCurrent = POINTL{PointerX(mp1), s->scaleY + g_metrics.borderHeight};
  InvertTrackBand(hwnd, *s);
}

// Ends the pick: the tracking band is removed at the corner where it was last drawn,
// FinishTimeRulePick turns the two x positions into times and new mark corners, and the mark band
// takes over. A release without a press in this ruler posts nothing.
void ButtonUp(HWND hwnd, TimeRuleState* s, MPARAM mp1) {
  if (!s->tracking) return;
  InvertTrackBand(hwnd, *s);
  WinSetCapture(HWND_DESKTOP, 0);
  s->tracking = false;
  FinishTimeRulePick(s, g_metrics, s->trackAnchor.x, PointerX(mp1));
  // Posted, not sent, so the owner acts after markShown is set. If it answers with UM_TR_SETMARKS,
  // HideMark then finds the band it has to remove.
  WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), UM_TIMERULEPICK, MPFROMLONG(s->markStart), MPFROMLONG(s->markEnd));
  InvertMarkBand(hwnd, 0, *s);
  s->markShown = true;
}

// Both ends kNone only clears the mark. If one end is kNone, PlaceTimeRuleMarks keeps that end's
// stored time, limited to the range.
void SetMarks(HWND hwnd, TimeRuleState* s, uint32_t start, uint32_t end) {
  HideMark(hwnd, s);
  if (start == kNone && end == kNone) return;
  PlaceTimeRuleMarks(s, g_metrics, start, end);
  InvertMarkBand(hwnd, 0, *s);
  s->markShown = true;
}

// A negative width or height stretches the ruler to the parent's right or top edge: with a parent
// 600 wide, layoutX 20 and layoutCx -1 give a width of 580. The resize then brings WM_SIZE, which
// lays out the scale anew.
void Layout(HWND hwnd, TimeRuleState* s, HWND parent) {
  LONG cx = s->layoutCx, cy = s->layoutCy;
  if (cx < 0 || cy < 0) {
    RECTL rc{};
    WinQueryWindowRect(parent, &rc);
    if (cx < 0) cx = rc.xRight - s->layoutX;
    if (cy < 0) cy = rc.yTop - s->layoutY;
  }
  WinSetWindowPos(hwnd, 0, s->layoutX, s->layoutY, cx, cy, SWP_MOVE | SWP_SIZE);
}

MRESULT TimeRuleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TimeRuleState* s = msg == WM_CREATE ? nullptr : StateOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      MakeSharedMetrics(hwnd);
      auto state = std::make_unique<TimeRuleState>(MakeTimeRuleState(g_metrics));
      RECTL rc{};
      WinQueryWindowRect(hwnd, &rc);
      LayoutTimeRuleScale(state.get(), g_metrics, rc.xRight - rc.xLeft);
      // From here the window owns the state, and WM_DESTROY deletes it.
      WinSetWindowPtr(hwnd, 0, state.release());
      return nullptr;
    }
    case WM_DESTROY:
      // Cleared before the delete, so a message that still arrives finds null and gets default
      // handling.
      WinSetWindowPtr(hwnd, 0, nullptr);
      delete s;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
      Paint(hwnd, s);
      return s ? nullptr : WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SIZE:
      LayoutTimeRuleScale(s, g_metrics, SHORT1FROMMP(mp2));
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case UM_TR_RESCALE:
      // -1 keeps the width last measured, so only a changed range or option alters the scale.
      LayoutTimeRuleScale(s, g_metrics, -1);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_BUTTON1DOWN:
      ButtonDown(hwnd, s, mp1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_MOUSEMOVE:
      MouseMove(hwnd, s, mp1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
      ButtonUp(hwnd, s, mp1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // This setter and those below, up to the mark flags, only store their value. Layout and
    // repaint wait for UM_TR_RESCALE or WM_SIZE, so several settings can be changed for one
    // redraw.
    case UM_TR_SETRANGE:
      SetTimeRuleRange(s, LONGFROMMP(mp1), LONGFROMMP(mp2));
      return nullptr;
    case UM_TR_SETFORMAT:
      s->formatWord = SHORT1FROMMP(mp1);
      return nullptr;
    case UM_TR_SETCOLORAREA: {
      const SHORT area = static_cast<SHORT>(SHORT1FROMMP(mp1));
      // Zero or a negative area keeps the current colours.
      if (area > 0) s->colorArea = static_cast<uint32_t>(area);
      return nullptr;
    }
    case UM_TR_SETSTEP:
      s->step = SHORT1FROMMP(mp1);
      return nullptr;
    case UM_TR_SETOPTIONS:
      s->options = SHORT1FROMMP(mp1);
      return nullptr;
    case UM_TR_SETMARKFLAGS:
      s->markFlags = SHORT1FROMMP(mp1);
      return nullptr;
    case UM_TR_QUERYOPTIONS:
      return MRFROMLONG(s->options);
    case UM_TR_QUERYMARKFLAGS:
      return MRFROMLONG(s->markFlags);
    case UM_TR_SETMARKS:
      SetMarks(hwnd, s, LONGFROMMP(mp1), LONGFROMMP(mp2));
      return nullptr;
    case UM_TR_LAYOUT:
      Layout(hwnd, s, HWNDFROMMP(mp1));
      return nullptr;
    case UM_TR_SETLAYOUT:
      // The signed casts keep a negative extent negative, which Layout reads as stretch. The new
      // geometry takes effect at the next UM_TR_LAYOUT.
      s->layoutX = static_cast<SHORT>(SHORT1FROMMP(mp1));
      s->layoutCx = static_cast<SHORT>(SHORT2FROMMP(mp1));
      s->layoutY = static_cast<SHORT>(SHORT1FROMMP(mp2));
      s->layoutCy = static_cast<SHORT>(SHORT2FROMMP(mp2));
      return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A negative id stands for kTimeRuleControlId. The callers below treat a result of 0 as nothing to
// do.
HWND RulerOf(HWND window, LONG id) {
  return window ? WinWindowFromID(window, static_cast<ULONG>(id < 0 ? kTimeRuleControlId : id)) : 0;
}

}  // namespace

int RegisterTimeRuleClass() {
  return WinRegisterClass(WinQueryAnchorBlock(HWND_DESKTOP), kTimeRuleClass, &TimeRuleProc, CS_CLIPSIBLINGS, 4) ? 0 : -1;
}

HWND CreateTimeRule(HAB hab, HWND parent) {
  // The result is ignored, so a class that is already registered does not prevent the creation.
  WinRegisterClass(hab, kTimeRuleClass, &TimeRuleProc, CS_CLIPSIBLINGS, 4);
  const HWND ruler = WinCreateWindow(parent, kTimeRuleClass, "", WS_VISIBLE, 0, 0, 0, 0, parent, HWND_BOTTOM,
                                     kTimeRuleCreatedId, nullptr, nullptr);
  // The window is created with no size; the posted layout gives it one when the queue is next
  // served.
  if (ruler) PlaceTimeRule(parent, kTimeRuleCreatedId);
  return ruler;
}

int SetupTimeRule(HWND window, LONG id, uint32_t rangeStart, uint32_t rangeEnd, uint16_t formatWord, int colorArea,
                  uint16_t step) {
  const HWND ruler = RulerOf(window, id);
  if (!ruler) return 0;
  WinSendMsg(ruler, UM_TR_SETRANGE, MPFROMLONG(rangeStart), MPFROMLONG(rangeEnd));
  WinSendMsg(ruler, UM_TR_SETFORMAT, MPFROMSHORT(formatWord), nullptr);
  WinSendMsg(ruler, UM_TR_SETCOLORAREA, MPFROMSHORT(static_cast<USHORT>(colorArea)), nullptr);
  WinSendMsg(ruler, UM_TR_SETSTEP, MPFROMSHORT(step), nullptr);
  // Must come last: the layout divides the width by the slot count of the new range.
  WinSendMsg(ruler, UM_TR_RESCALE, nullptr, nullptr);
  return 0;
}

int PlaceTimeRule(HWND parent, LONG id) {
  if (const HWND ruler = RulerOf(parent, id)) WinPostMsg(ruler, UM_TR_LAYOUT, MPFROMHWND(parent), nullptr);
  return 0;
}

int SetTimeRuleGeometry(HWND parent, LONG id, LONG x, LONG y, LONG cx, LONG cy) {
  const HWND ruler = RulerOf(parent, id);
  if (!ruler) return 0;
  // Posted ahead of the layout message to the same window, so the layout already sees these
  // values. Each must fit in 16 signed bits.
  WinPostMsg(ruler, UM_TR_SETLAYOUT, MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(cx)),
             MPFROM2SHORT(static_cast<USHORT>(y), static_cast<USHORT>(cy)));
  return PlaceTimeRule(parent, id);
}

int ShowTimeRule(HWND parent, LONG id, bool show) {
  const HWND ruler = RulerOf(parent, id);
  return ruler ? WinShowWindow(ruler, show) : 0;
}

int SetTimeRuleMode(HWND window, LONG id, uint16_t markFlags) {
  if (const HWND ruler = RulerOf(window, id)) WinSendMsg(ruler, UM_TR_SETMARKFLAGS, MPFROMSHORT(markFlags), nullptr);
  return 0;
}

int SetTimeRuleMarks(HWND window, LONG id, uint32_t start, uint32_t end) {
  if (const HWND ruler = RulerOf(window, id)) WinSendMsg(ruler, UM_TR_SETMARKS, MPFROMLONG(start), MPFROMLONG(end));
  return 0;
}

// The ruler's own mark flags decide which of the note's times count. If none applies, both ends
// come back as -1 and the mark is cleared.
void SetTimeRuleMarksFromNote(HWND window, LONG id, const NoteRecord* note) {
  const HWND ruler = RulerOf(window, id);
  if (!ruler || !note) return;
  const auto flags = static_cast<uint16_t>(LONGFROMMR(WinSendMsg(ruler, UM_TR_QUERYMARKFLAGS, nullptr, nullptr)));
  uint32_t start = 0, end = 0;
  PickNoteMarkTimes(flags, *note, &start, &end);
  SetTimeRuleMarks(window, id, start, end);
}

}  // namespace olm
