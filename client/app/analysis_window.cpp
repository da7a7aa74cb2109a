/*
 * Runs one three-line text window as a message-driven state machine whose state sits in a single
 * shared struct. The free functions mostly talk to the window procedure by message. Placement and
 * showing are posted, so they run in the order they were queued, while the record and the anchor
 * dialog are sent and take effect before the caller goes on. Placement is worked out first and
 * applied only by a later show request, so a caller asks for the layout before it asks for
 * visibility.
 */
#include "client/app/analysis_window.h"

#include <cstring>

#include "client/app/client_context.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/window_relations.h"
#include "client/toolkit/window_titles.h"
#include "client/toolkit/color_drawing.h"
#include "foundation/field_text.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr ULONG kAnalysisId = 1023;

struct AnalysisState {
  HWND frame = 0;
  HWND client = 0;
  DateAnalysis record;
  LONG charWidth = 8, baselineExtent = 16, descender = 4;
  LONG width = 0, height = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  // True while x, y, cx and cy hold a computed position not yet given to the frame.
  bool placementPending = false;
  HWND anchor = 0;
  HWND hiddenOwner = 0;
};

AnalysisState g;

// The placement beside dialog `d`: on top of it, left-aligned; below it,
// right-aligned, when on top would reach above the desktop.
void ComputePlacement(HWND d) {
  SWP dialog{};
  if (!WinQueryWindowPos(d, &dialog)) return;
  const LONG borderX = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  const LONG borderY = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
  const LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  g.cx = 50 * g.charWidth + 2 * borderX;
  g.cy = 3 * g.baselineExtent + g.descender + 2 * borderY + title;
  g.x = dialog.x;
  // The origin is the bottom left corner and y grows upwards, so y + cy is the dialog's top edge.
  g.y = dialog.y + dialog.cy;
  const LONG top = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // With a screen 480 high, a dialog at y 300 with height 150 and a window 80 high, 450 + 80
  // passes 480, so y becomes 300 - 80 = 220.
  if (g.y + g.cy > top) {
    g.y = dialog.y - g.cy;
    g.x = dialog.x + dialog.cx - g.cx;
  }
  g.placementPending = true;
}

}  // namespace

int RegisterAnalysisClass(HAB hab) {
  return WinRegisterClass(hab, kAnalysisClass, &AnalysisWindowProc, 0, 0) ? 0 : -1;
}

MRESULT AnalysisWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      TrimSystemMenu(WinQueryWindow(hwnd, QW_PARENT));
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g.charWidth = fm.lAveCharWidth;
        g.baselineExtent = fm.lMaxBaselineExt;
        g.descender = fm.lMaxDescender;
      }
      if (hps) WinReleasePS(hps);
      break;
    }
    case WM_SIZE:
      g.width = SHORT1FROMMP(mp2);
      g.height = SHORT2FROMMP(mp2);
      return nullptr;
    case WM_PAINT: {
      RECTL invalid;
      HPS hps = WinBeginPaint(hwnd, 0, &invalid);
      if (!hps) return nullptr;
      FillColorRect(hps, invalid, GetSchemeColor(2, 0));
      SetPsColor(hps, GetSchemeColor(2, 0), 1);
      SetPsColor(hps, GetSchemeColor(2, 2), 0);
      for (int k = 1; k <= 3; ++k) {
        const std::string_view line = FieldText(g.record.lines[k - 1]);
        // Baselines count down from the top edge. With height 52, extent 16 and descender 4 they
        // fall at 40, 24 and 8, which leaves room for descenders under the last line.
        POINTL at{g.charWidth, g.height + g.descender - k * g.baselineExtent};
        GpiCharStringAt(hps, &at, static_cast<LONG>(line.size()), std::string(line).c_str());
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_CLOSE:
      WinSetActiveWindow(HWND_DESKTOP, GetClientFrame());
      SetAnalysisVisible(false);
      WinPostMsg(g.frame, WM_DESTROY, nullptr, nullptr);
      return nullptr;
    case WM_DESTROY:
      g.frame = 0;
      g.client = 0;
      break;
    case UM_ANALYSIS_SETRECORD:
      // A null pointer keeps the old record and only repaints.
      if (mp1) std::memcpy(&g.record, mp1, sizeof g.record);
      if (WinIsWindowVisible(hwnd)) WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    case UM_WIDGET_LAYOUT:
      ComputePlacement(HWNDFROMMP(mp1));
      return nullptr;
    case UM_ANALYSIS_SHOW: {
      const bool show = SHORT1FROMMP(mp1) != 0;
      if (show && g.placementPending) {
        g.placementPending = false;
        WinSetWindowPos(g.frame, HWND_TOP, g.x, g.y, g.cx, g.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
      }
      // The dialog may have moved since the layout was computed, so an overlap triggers a second
      // placement. The flag is tested again because ComputePlacement leaves it unset when the
      // dialog can't be queried.
      if (show && g.anchor && WinIsWindow(GetAnchorBlock(), g.anchor) &&
          WindowsOverlap(GetAnchorBlock(), g.frame, g.anchor)) {
        ComputePlacement(g.anchor);
        if (g.placementPending) {
          g.placementPending = false;
          WinSetWindowPos(g.frame, 0, g.x, g.y, g.cx, g.cy, SWP_MOVE | SWP_SIZE);
        }
      }
      // The dialog owns the frame only while it is shown; hiding passes it to hiddenOwner, so it
      // no longer depends on the dialog.
      if (show && g.anchor) WinSetOwner(g.frame, g.anchor);
      if (!show && g.hiddenOwner) WinSetOwner(g.frame, g.hiddenOwner);
      WinShowWindow(g.frame, show);
      return nullptr;
    }
    case UM_WIDGET_SETLAYOUT:
      g.anchor = HWNDFROMMP(mp1);
      g.hiddenOwner = HWNDFROMMP(mp2);
      return nullptr;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void ShowAnalysisWindow(HAB hab, HWND dialog) {
  if (g.client && WinIsWindow(hab, g.client)) {
    WinPostMsg(g.client, UM_WIDGET_LAYOUT, MPFROMHWND(dialog), nullptr);
  } else {
    CreateAnalysisWindow(hab, dialog);
  }
  if (dialog && WinIsWindow(hab, dialog)) {
    WinSendMsg(g.client, UM_WIDGET_SETLAYOUT, MPFROMHWND(dialog), MPFROMHWND(GetClientFrame()));
  }
}

HWND CreateAnalysisWindow(HAB, HWND dialog) {
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON | FCF_NOBYTEALIGN;
  HWND client = 0;
  const std::string title = MakeWindowTitle(kAnalysisId);
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_SAVEBITS, &flags, kAnalysisClass, title.c_str(), 0, 0,
                                        kAnalysisId, &client);
  if (!frame) return 0;
  // WM_CREATE has already run inside WinCreateStdWindow, so that handler can't rely on these two
  // handles.
  g.frame = frame;
  g.client = client;
  InitDateAnalysis(&g.record);
  WinPostMsg(client, UM_WIDGET_LAYOUT, MPFROMHWND(dialog), nullptr);
  return frame;
}

void AttachAnalysisWindow(HAB hab, HWND dialog) {
  if (!g.client || !WinIsWindow(hab, g.client)) {
    g.frame = 0;
    g.client = 0;
    return;
  }
  // The dialog serves as both anchor and hidden owner here, so hiding later does not change the
  // owner.
  WinSendMsg(g.client, UM_WIDGET_SETLAYOUT, MPFROMHWND(dialog), MPFROMHWND(dialog));
  WinSetOwner(g.frame, dialog);
  sys::CriticalSection lock;
  const ULONG flags = WinQueryWindowUShort(g.frame, QWS_FLAGS);
  if ((flags & FF_OWNERHIDDEN) && WinIsWindowVisible(dialog)) {
    // Zero data under this mask clears just the owner-hidden bit and keeps the other frame flags.
    WinSetWindowBits(g.frame, QWS_FLAGS, 0, FF_OWNERHIDDEN);
  }
}

void SendDateAnalysis(const DateAnalysis& record) {
  // Sending rather than posting keeps the caller's record alive until it has been copied. Without
  // a window the record is dropped.
  if (g.client) WinSendMsg(g.client, UM_ANALYSIS_SETRECORD, MPFROMP(&record), nullptr);
}

void SetAnalysisVisible(bool show) {
  if (!g.frame) return;
  // Hiding happens at once; the posted message then also switches the owner. Showing waits its
  // turn behind any layout already queued.
  if (!show) WinShowWindow(g.frame, FALSE);
  WinPostMsg(g.client, UM_ANALYSIS_SHOW, MPFROMSHORT(show ? 1 : 0), nullptr);
}

HWND AnalysisFrame() { return g.frame; }

DateAnalysis ShownDateAnalysis() { return g.record; }

}  // namespace olm
