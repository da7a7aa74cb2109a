// The time line ("Zorvel.ClientTime", child 1021 of the client window):
// the current time in one line, the long text when it fits, else the short
// one wrapped. It takes and gives drags of kind "time and date"; the drag
// rules live with drag and drop.
#include <cstring>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/presparam_capture.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/pane_geometry.h"
#include "client/views/time_display.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

// Paints the current time as one line of the client window and lets that time be dragged out or
// dropped onto. New texts arrive as posted UM_TIMETEXT messages, are copied into one shared state
// record and are painted from there; painting also notes which text was used, so drags and queries
// give what the user sees. Placement takes two steps, storing a layout and then applying it. The
// exported functions reach the window through the handle that WM_CREATE records.
constexpr int kTimeLineArea = 1;

struct TimeLineState {
  HWND window = 0;
  char longText[kTimeDisplayTextSize] = {};
  char shortText[kTimeDisplayTextSize] = {};
  bool drewShort = false;  // the text last painted, for drags
  PaneLayout layout;
  LONG charWidth = 8, lineHeight = 16;
  // Zero means that no time is held for a drag.
  uint32_t dragTime = 0, previousDragTime = 0;  // the time under a drag over the line
};

TimeLineState g_line;  // texts under the process's critical section; the rest window thread only

// A null text leaves the previous one in place. A longer text is cut to the buffer size less one,
// and the terminator is written by hand because strncpy adds none when it fills its count.
void CopyText(char (&out)[kTimeDisplayTextSize], MPARAM text) {
  if (!text) return;
  std::strncpy(out, static_cast<const char*>(PVOIDFROMMP(text)), kTimeDisplayTextSize - 1);
  out[kTimeDisplayTextSize - 1] = '\0';
}

void Paint(HWND hwnd) {
  HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  char longText[kTimeDisplayTextSize], shortText[kTimeDisplayTextSize];
  {
    // Local copies let the drawing run outside the critical section while still using a matching
    // pair of texts.
    sys::CriticalSection section;
    std::memcpy(longText, g_line.longText, sizeof longText);
    std::memcpy(shortText, g_line.shortText, sizeof shortText);
  }
  // The query overwrites its rectangle, so it works on a copy and rc keeps the window's size for
  // the real drawing.
  RECTL extent = rc;
  WinDrawText(hps, -1, longText, &extent, 0, 0, DT_QUERYEXTENT | DT_TEXTATTRS | DT_MNEMONIC);
  // Measures the long text without drawing it: at 240 wide in a 200 wide window it does not fit,
  // and the short text is drawn with word breaks.
  const bool fits = extent.xRight - extent.xLeft <= rc.xRight - rc.xLeft;
  ULONG flags = DT_CENTER | DT_VCENTER | DT_ERASERECT | DT_MNEMONIC;
  if (!fits) flags |= DT_WORDBREAK;
  g_line.drewShort = !fits;
  DrawColorText(hps, -1, fits ? longText : shortText, &rc, GetSchemeColor(kTimeLineArea, 2),
                GetSchemeColor(kTimeLineArea, 0), flags);
  WinEndPaint(hps);
}

// The time line drags and takes a time and date: now, in the display unit.
MRESULT TimeLineDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const auto now = [] { return TruncateToUnit(GetTimeDisplayUnit(), static_cast<uint32_t>(sys::Now())); };
  std::string text;
  switch (msg) {
    case WM_BEGINDRAG: {
      g_line.dragTime = now();
      // The section ends with this case, so the drag below runs outside it.
      sys::CriticalSection section;
      text = g_line.drewShort ? g_line.shortText : g_line.longText;
      break;
    }
    case DM_DRAGOVER:
      g_line.dragTime = now();
      break;
    case DM_DRAGLEAVE:
      // Keeps the time aside, so that a help request arriving after the leave can still be
      // answered.
      g_line.previousDragTime = g_line.dragTime;
      g_line.dragTime = 0;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case DM_DROPHELP:
      if (!g_line.dragTime) g_line.dragTime = g_line.previousDragTime;
      break;
    default:
      break;
  }
  // With no time held, as for a drop that no drag-over preceded, the message gets default
  // handling.
  if (!g_line.dragTime) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  const MRESULT answer = RunWindowDrag(hwnd, msg, mp1, kDragTimeAndDate, g_line.dragTime, text);
  if (msg == WM_BEGINDRAG) return nullptr;
  return answer;
}

MRESULT ClientTimeWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      g_line.window = hwnd;
      // Sent before the metrics are read, so that they describe the font the line will use. If the
      // query fails, the default sizes of 8 and 16 stay.
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      FONTMETRICS fm{};
      HPS hps = WinGetPS(hwnd);
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g_line.charWidth = fm.lAveCharWidth;
        g_line.lineHeight = fm.lMaxBaselineExt;
      }
      if (hps) WinReleasePS(hps);
      // One and a half lines high: a line height of 16 gives 24.
      g_line.layout.cy = static_cast<SHORT>(g_line.lineHeight + g_line.lineHeight / 2);
      break;
    }
    case WM_DESTROY:
      if (g_line.window == hwnd) g_line.window = 0;
      break;
    case UM_TIMETEXT: {
      {
        sys::CriticalSection section;
        CopyText(g_line.longText, mp1);
        CopyText(g_line.shortText, mp2);
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case UM_REFRESHLOOK: {
      // Capture is off while the font is set, so this change is not captured as one made by the
      // user; the earlier setting is then put back, even if it was off.
      const bool capture = IsPresParamCaptureOn();
      SetPresParamCapture(false);
      SetWindowFont(hwnd, 1, 2);
      SetPresParamCapture(capture);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    }
    case WM_PRESPARAMCHANGED:
      WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), UM_PRESPARAMCHANGED, mp1, MPFROMHWND(hwnd));
      break;
    // Only stores the layout; the window moves when UM_TIMELINE_LAYOUT applies it.
    case UM_TIMELINE_SETLAYOUT:
      g_line.layout = PaneLayoutFromParams(mp1, mp2);
      return nullptr;
    case UM_TIMELINE_LAYOUT:
      ApplyPaneLayout(hwnd, HWNDFROMMP(mp1), g_line.layout, g_line.charWidth, g_line.lineHeight, false, true);
      return nullptr;
    case WM_BEGINDRAG:
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      return TimeLineDrag(hwnd, msg, mp1, mp2);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HWND CreateClientTimeWindow(HAB hab, HWND client) {
  WinRegisterClass(hab, kClientTimeClass, &ClientTimeWindowProc, CS_CLIPSIBLINGS, 0);
  const HWND w = WinCreateWindow(client, kClientTimeClass, "", WS_VISIBLE, 0, 0, 0, 0, client, HWND_TOP,
                                 ID_CLIENTTIME, nullptr, nullptr);
  // WM_CREATE has already run inside WinCreateWindow, so the handle that the placement post needs
  // is set.
  if (w) {
    SetTimeDisplayWindow(client);
    PostClientTimePlace(client);
  }
  return w;
}

void PostClientTimePlace(HWND client) {
  if (g_line.window) WinPostMsg(g_line.window, UM_TIMELINE_LAYOUT, MPFROMHWND(client), nullptr);
}

void PostClientTimeGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy) {
  PostPaneGeometry(client, g_line.window, UM_TIMELINE_SETLAYOUT, UM_TIMELINE_LAYOUT, x, y, cx, cy);
}

void ShowClientTimeWindow(bool show) {
  if (g_line.window) WinShowWindow(g_line.window, show);
}

// Only the pointers are posted, so both buffers must stay valid until the window has handled the
// message.
void PostClientTimeText(MPARAM text1, MPARAM text2) {
  if (g_line.window) WinPostMsg(g_line.window, UM_TIMETEXT, text1, text2);
}

void RefreshClientTimeColors() {
  if (g_line.window) WinSendMsg(g_line.window, UM_REFRESHLOOK, nullptr, nullptr);
}

// Before the first paint this gives the long text, which is empty until one has arrived.
std::string QueryClientTimeText() {
  sys::CriticalSection section;
  return g_line.drewShort ? g_line.shortText : g_line.longText;
}

}  // namespace olm
