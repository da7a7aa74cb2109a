/*
 * Implements the ruler's window and the functions by which its holder drives it through messages.
 * Each window owns a heap-allocated ProgRuleState, stored in its window data from WM_CREATE to
 * WM_DESTROY, while the font metrics are shared by all rulers. Timer ticks and progress reports go
 * through the state's arithmetic, which yields a percentage, and this is posted back as
 * UM_PR_SETPOSITION. SetPosition then moves the bar on the screen. The bar is drawn by inversion,
 * so drawing it a second time removes it, and barShown and the stored corners must match what is
 * on the screen.
 */
#include "installer/prog_rule.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/inverted_boxes.h"
#include "client/toolkit/window_relations.h"
#include "installer/prog_rule_state.h"

namespace olm {

namespace {

constexpr size_t kMaxCaption = 99;

// Made once, by the first ruler of the process, on the window thread.
bool g_haveMetrics = false;
ProgRuleMetrics g_metrics;

// Null before WM_CREATE has stored the state and again once WM_DESTROY has cleared it.
ProgRuleState* StateOf(HWND hwnd) { return static_cast<ProgRuleState*>(WinQueryWindowPtr(hwnd, 0)); }

// Any negative id stands for the default ruler. The result is null when the parent has no such
// child, which the callers test.
HWND RuleOf(HWND parent, LONG id) { return WinWindowFromID(parent, id < 0 ? ID_PROGRULE : static_cast<ULONG>(id)); }

// Cuts both values to 16 bits. A -1 travels as 0xFFFF, and the receiver gets it back by casting to
// a signed 16-bit type.
MPARAM Pack(ULONG low, ULONG high) { return MPFROM2SHORT(static_cast<USHORT>(low), static_cast<USHORT>(high)); }

void TakeMetrics(HWND hwnd) {
  if (g_haveMetrics) return;
  HPS hps = WinGetPS(hwnd);
  // Starts as zeros, so the metrics are computed from defined values even if no presentation space
  // is available.
  FONTMETRICS fm{};
  if (hps) {
    GpiQueryFontMetrics(hps, sizeof(fm), &fm);
    WinReleasePS(hps);
  }
  g_metrics = MakeProgRuleMetrics(fm.lAveCharWidth, fm.lMaxBaselineExt);
  g_haveMetrics = true;
}

LONG TextWidth(HPS hps, const char* text) {
  POINTL box[TXTBOX_COUNT];
  if (!GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box)) return 0;
  // The concatenation point is where a following string would start, so this is the advance width,
  // blanks included, rather than the width of the ink.
  return box[TXTBOX_CONCAT].x;
}

// Draws from back to front: background, caption, base line, ticks with labels, then the bar. The
// bar must come last because it inverts what lies beneath it.
void Paint(HWND hwnd, ProgRuleState* s) {
  RECTL update;
  HPS hps = WinBeginPaint(hwnd, 0, &update);
  if (!hps) return;
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  FillColorRect(hps, all, GetSchemeColor(static_cast<int>(s->colorArea), 0));
  // The unit width is 0 for a range without units, or when the scale has fewer pixels than units.
  // Just the background is drawn then.
  if (s->unitWidth == 0) {
    WinEndPaint(hps);
    return;
  }
  const int32_t fg = GetSchemeColor(static_cast<int>(s->colorArea), 2);
  SetPsColor(hps, fg, 0);
  const LONG captionWidth = TextWidth(hps, s->caption.c_str());
  // Centres the caption over the scale: with origin 20, scale width 400 and caption width 120 it
  // starts at 160. The y axis points up, so adding text heights moves it above the labels.
  POINTL at{s->originX + (s->scaleWidth - captionWidth) / 2, s->scaleY + 3 * s->textHeight};
  GpiCharStringAt(hps, &at, static_cast<LONG>(s->caption.size()), s->caption.c_str());
  SetPsColor(hps, fg, 0);
  POINTL from{s->originX, s->scaleY}, to{s->originX + s->scaleWidth, s->scaleY};
  GpiMove(hps, &from);
  GpiLine(hps, &to);
  int32_t labels = 0;
  // Ticks mark the borders of units, so there is one more tick than units: the range 0 to 100 has
  // units 0 to 99 and ticks 0 to 100.
  for (int32_t i = s->firstUnit; i <= s->lastUnit + 1; ++i) {
    SetPsColor(hps, fg, 0);
    const int32_t x = ProgRuleTickX(*s, i);
    POINTL base{x, s->scaleY};
    GpiMove(hps, &base);
    // At one pixel per unit the odd ticks are left out, as the ticks would otherwise merge into a
    // solid block.
    if (s->unitWidth > 1 || i % 2 == 0) {
      // The double remainder keeps the index within 0 to 9 even for a negative i: -3 gives 7.
      POINTL top{x, s->scaleY + g_metrics.tickHeights[((i % 10) + 10) % 10]};
      GpiLine(hps, &top);
    }
    if (i % 10 == 0) {
      if (ProgRuleLabelShown(*s, g_metrics, labels)) {
        char label[16];
        std::snprintf(label, sizeof(label), "%d%%", i / 10 * 10);
        const LONG w = TextWidth(hps, label);
        POINTL p{x - w / 2, s->scaleY + s->textHeight};
        GpiCharStringAt(hps, &p, static_cast<LONG>(std::strlen(label)), label);
      }
      // Counts each tenth tick, labelled or not, so that thinning the labels leaves an even
      // pattern such as 0%, 20%, 40%.
      ++labels;
    }
  }
  // The fill above erased the old bar within the update region, and this inversion is clipped to
  // the same region, so the bar comes back exactly once.
  if (s->barShown) DrawInvertedBox(hwnd, hps, s->barFromCorner, s->barToCorner);
  WinEndPaint(hps);
}

MRESULT SetPosition(HWND hwnd, ProgRuleState* s, ULONG from, ULONG to) {
  // Keeping both ends is the request to hide the bar. Drawing it again at its stored corners takes
  // it off the screen, and the stored positions stay.
  if (from == kProgRuleKeep && to == kProgRuleKeep) {
    if (s->barShown) {
      DrawInvertedBox(hwnd, 0, s->barFromCorner, s->barToCorner);
      s->barShown = false;
    }
    return nullptr;
  }
  // Copied before the new position overwrites the corners, since the old box is needed to take the
  // old bar off the screen.
  const POINTL oldBox[2] = {s->barFromCorner, s->barToCorner};
  SetProgRuleBarPosition(s, g_metrics, from, to);
  const POINTL newBox[2] = {s->barFromCorner, s->barToCorner};
  if (s->barShown) {
    DrawInvertedTrackBox(hwnd, 0, oldBox, newBox);
  } else {
    DrawInvertedBox(hwnd, 0, newBox[0], newBox[1]);
    s->barShown = true;
  }
  return nullptr;
}

MRESULT Layout(HWND hwnd, ProgRuleState* s, HWND parent) {
  LONG x = s->layoutX, y = s->layoutY, cx = s->layoutCx, cy = s->layoutCy;
  ULONG flags = SWP_MOVE | SWP_SIZE;
  // One negative coordinate resets both and leaves the window where it is, changing just its size.
  if (x < 0 || y < 0) {
    x = y = 0;
    flags = SWP_SIZE;
  }
  // A negative size means the rest of the parent: with layoutX 20 in a parent 300 wide, the ruler
  // becomes 280 wide.
  if (cx < 0 || cy < 0) {
    RECTL r{};
    WinQueryWindowRect(parent, &r);
    if (cx < 0) cx = (r.xRight - r.xLeft) - s->layoutX;
    if (cy < 0) cy = (r.yTop - r.yBottom) - s->layoutY;
  }
  WinSetWindowPos(hwnd, 0, x, y, cx, cy, flags);
  // Without a positive coordinate the ruler is placed in relation to its owner instead. With x 10
  // and y 0 it stays where it was put.
  if (x <= 0 && y <= 0) PositionWindowNear(hwnd, WinQueryWindow(hwnd, QW_OWNER), 500, 600);
  return nullptr;
}

}  // namespace

// Works in two stages. The first switch takes the messages that can arrive without a state, and
// the second may use s freely because of the null test between them.
MRESULT ProgRuleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ProgRuleState* s = msg == WM_CREATE ? nullptr : StateOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      TakeMetrics(hwnd);
      auto state = std::make_unique<ProgRuleState>(MakeProgRuleState(g_metrics));
      RECTL r{};
      WinQueryWindowRect(hwnd, &r);
      LayOutProgRuleScale(state.get(), g_metrics, r.xRight - r.xLeft);
      // The window owns the state from here on, and WM_DESTROY frees it.
      WinSetWindowPtr(hwnd, 0, state.release());
      return nullptr;
    }
    case WM_DESTROY:
      if (s) {
        // Cleared before the delete, so that later messages find no state. The local s is still
        // set afterwards, so the second switch must not use it for WM_DESTROY.
        WinSetWindowPtr(hwnd, 0, nullptr);
        delete s;
      }
      break;
    case WM_PAINT:
      if (!s) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, 0, &r);
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        if (hps) {
          // Area 5 is also the one a new state starts with, so the background matches that of a
          // ruler with default colours.
          FillColorRect(hps, all, GetSchemeColor(5, 0));
          WinEndPaint(hps);
        }
        break;
      }
      Paint(hwnd, s);
      return nullptr;
    default:
      break;
  }
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SIZE:
      LayOutProgRuleScale(s, g_metrics, SHORT1FROMMP(mp2));
      // The bar's corners are pixels on the old scale. Sending the stored percentages again
      // computes them for the new one.
      if (s->barShown) WinSendMsg(hwnd, UM_PR_SETPOSITION, MPFROMLONG(s->barFrom), MPFROMLONG(s->barTo));
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case WM_MOUSEMOVE:
      WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, s->timerRunning ? SPTR_WAIT : SPTR_ARROW, FALSE));
      return nullptr;
    case WM_TIMER: {
      uint32_t p = 0;
      // The timer id is tested first because ProgRuleTimerTick counts a second with each call that
      // isn't held.
      if (SHORT1FROMMP(mp1) == kProgRuleTimerId && ProgRuleTimerTick(s, &p)) {
        WinPostMsg(hwnd, UM_PR_SETPOSITION, MPFROMLONG(s->barFrom), MPFROMLONG(p));
      }
      break;
    }
    case UM_PR_SETRANGE:
      // Stores the range without laying out the scale again. UM_PR_RESCALE has to follow, as in
      // SetupProgRule, and the same goes for new options.
      SetProgRuleRange(s, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
      return nullptr;
    case UM_PR_SETCOLORAREA: {
      const SHORT area = static_cast<SHORT>(SHORT1FROMMP(mp1));
      // Zero or a negative area keeps the present colours.
      if (area > 0) s->colorArea = static_cast<uint32_t>(area);
      return nullptr;
    }
    case UM_PR_SETOPTIONS:
      s->options = SHORT1FROMMP(mp1);
      return nullptr;
    case UM_PR_SETCAPTION: {
      // A longer caption is cut to the field's 99 characters.
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp1));
      // The text is copied, so the sender's buffer has to last just until this message is handled.
      s->caption = text ? std::string(text).substr(0, kMaxCaption) : std::string();
      return nullptr;
    }
    case UM_PR_QUERYOPTIONS:
      return MRFROMLONG(s->options);
    case UM_PR_STARTTIMED: {
      const ULONG start = SHORT1FROMMP(mp2), estimate = SHORT2FROMMP(mp2);
      WinPostMsg(hwnd, UM_PR_SETPOSITION, MPFROMLONG(start), MPFROMLONG(start));
      StartProgRuleTimer(s, start, estimate);
      // The interval of 1000 ms makes one tick a second, which is the unit elapsedSeconds counts
      // in.
      WinStartTimer(static_cast<HAB>(LONGFROMMP(mp1)), hwnd, kProgRuleTimerId, 1000);
      break;
    }
    case UM_PR_STOPTIMED:
      s->timerRunning = false;
      WinStopTimer(static_cast<HAB>(LONGFROMMP(mp1)), hwnd, kProgRuleTimerId);
      WinPostMsg(hwnd, UM_PR_SETPOSITION, MPFROMLONG(s->barFrom), MPFROMLONG(SHORT1FROMMP(mp2)));
      break;
    case UM_PR_TIMEDSTEP: {
      uint32_t p = 0;
      if (ProgRuleTimedStep(s, static_cast<int16_t>(SHORT1FROMMP(mp2)), static_cast<int16_t>(SHORT2FROMMP(mp2)), &p)) {
        // A report moves the end of the bar and keeps its start.
        WinPostMsg(hwnd, UM_PR_SETPOSITION, MPFROMLONG(kProgRuleKeep), MPFROMLONG(p));
      }
      break;
    }
    case UM_PR_FLAGON:
      // The timer itself keeps running. Its ticks are ignored, so held time doesn't count as
      // elapsed.
      s->timerHeld = true;
      break;
    case UM_PR_FLAGOFF:
      s->timerHeld = false;
      break;
    case UM_PR_SETPOSITION:
      return SetPosition(hwnd, s, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
    case UM_PR_LAYOUT:
      return Layout(hwnd, s, HWNDFROMMP(mp1));
    case UM_PR_SETLAYOUT:
      // The casts bring back the negative values that Layout reads as "not given".
      s->layoutX = static_cast<int16_t>(SHORT1FROMMP(mp1));
      s->layoutCx = static_cast<int16_t>(SHORT2FROMMP(mp1));
      s->layoutY = static_cast<int16_t>(SHORT1FROMMP(mp2));
      s->layoutCy = static_cast<int16_t>(SHORT2FROMMP(mp2));
      return nullptr;
    case UM_PR_RESCALE:
      LayOutProgRuleScale(s, g_metrics, -1);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL RegisterProgRuleClass(HAB hab) {
  // The last argument reserves the window data in which StateOf finds the state pointer at offset
  // 0.
  return WinRegisterClass(hab, kProgRuleClass, &ProgRuleWindowProc, CS_CLIPSIBLINGS, 4);
}

HWND CreateProgRule(HAB hab, HWND parent) {
  RegisterProgRuleClass(hab);
  // The parent is also the owner, which Layout asks for. The size of 0 lasts until the posted
  // layout message is handled and the resulting WM_SIZE lays out the scale.
  HWND rule = WinCreateWindow(parent, kProgRuleClass, "", 0, 0, 0, 0, 0, parent, HWND_BOTTOM, ID_PROGRULE, nullptr,
                              nullptr);
  PlaceProgRule(parent, ID_PROGRULE);
  return rule;
}

int PlaceProgRule(HWND parent, LONG id) {
  HWND rule = RuleOf(parent, id);
  if (rule) WinPostMsg(rule, UM_PR_LAYOUT, MPFROMHWND(parent), nullptr);
  return 0;
}

int SetProgRuleGeometry(HWND parent, LONG id, LONG x, LONG y, LONG cx, LONG cy) {
  HWND rule = RuleOf(parent, id);
  if (!rule) return 0;
  // Posted ahead of the layout message to the same window, so the layout already finds the new
  // values.
  WinPostMsg(rule, UM_PR_SETLAYOUT, Pack(static_cast<ULONG>(x), static_cast<ULONG>(cx)),
             Pack(static_cast<ULONG>(y), static_cast<ULONG>(cy)));
  return PlaceProgRule(parent, id);
}

BOOL ShowProgRule(HWND parent, LONG id, BOOL show) {
  HWND rule = RuleOf(parent, id);
  return rule ? WinShowWindow(rule, show) : FALSE;
}

int SetupProgRule(HWND parent, LONG id, ULONG rangeStart, ULONG rangeEnd, LONG colorArea) {
  HWND rule = RuleOf(parent, id);
  if (!rule) return 0;
  // These are sent, not posted, so the ruler is set up on return. The rescale comes last because
  // it uses the range just stored.
  WinSendMsg(rule, UM_PR_SETRANGE, MPFROMLONG(rangeStart), MPFROMLONG(rangeEnd));
  WinSendMsg(rule, UM_PR_SETCOLORAREA, MPFROMLONG(colorArea), nullptr);
  WinSendMsg(rule, UM_PR_RESCALE, nullptr, nullptr);
  return 0;
}

int SetProgRuleBar(HWND parent, LONG id, ULONG start, ULONG end) {
  HWND rule = RuleOf(parent, id);
  // Takes effect before the return. kProgRuleKeep for both values hides the bar.
  if (rule) WinSendMsg(rule, UM_PR_SETPOSITION, MPFROMLONG(start), MPFROMLONG(end));
  return 0;
}

int StartProgRule(HAB hab, HWND parent, LONG id, ULONG start, ULONG estimatedSeconds) {
  HWND rule = RuleOf(parent, id);
  // Start and estimate share one parameter at 16 bits each, so an estimate must not exceed 65535
  // seconds.
  if (rule) WinPostMsg(rule, UM_PR_STARTTIMED, MPFROMLONG(hab), Pack(start, estimatedSeconds));
  return 0;
}

int SetProgRulePosition(HAB, HWND parent, LONG id, LONG position, LONG estimatedSeconds) {
  HWND rule = RuleOf(parent, id);
  if (rule) {
    // The ruler reads both values as signed 16-bit numbers, so an estimate must not exceed 32767
    // seconds: 40000 would arrive negative and count as left out.
    WinPostMsg(rule, UM_PR_TIMEDSTEP, nullptr,
               Pack(static_cast<ULONG>(position), static_cast<ULONG>(estimatedSeconds)));
  }
  return 0;
}

int HoldProgRule(HAB, HWND parent, LONG id) {
  HWND rule = RuleOf(parent, id);
  if (rule) WinPostMsg(rule, UM_PR_FLAGON, nullptr, nullptr);
  return 0;
}

int ResumeProgRule(HAB, HWND parent, LONG id) {
  HWND rule = RuleOf(parent, id);
  if (rule) WinPostMsg(rule, UM_PR_FLAGOFF, nullptr, nullptr);
  return 0;
}

int StopProgRule(HAB hab, HWND parent, LONG id, LONG end) {
  HWND rule = RuleOf(parent, id);
  // The mask turns -1 into 0xFFFF, which is kProgRuleKeep, so the bar's end stays.
  if (rule) WinPostMsg(rule, UM_PR_STOPTIMED, MPFROMLONG(hab), MPFROMLONG(static_cast<ULONG>(end) & 0xFFFF));
  return 0;
}

}  // namespace olm
