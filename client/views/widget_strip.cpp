// The widget strip ("Zorvel.Widget", child 1024 of the client window):
// three owner-drawn buttons, earlier (85), now (84) and later (86), whose
// commands go to the client window, which steps the schedule view.
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/presparam_capture.h"
#include "client/views/client_views.h"
#include "client/views/pane_geometry.h"

namespace olm {
namespace {

constexpr int kWidgetArea = 1;
constexpr int kFontWindowKind = 1;
constexpr int kFontElement = 2;
constexpr ULONG kButtonStyle = WS_VISIBLE | BS_USERBUTTON | BS_NOPOINTERFOCUS | BS_NOBORDER;
constexpr ULONG kButtonIds[] = {IDM_KEY_DEFAULT, IDM_KEY_EARLIER, IDM_KEY_LATER};  // 84, 85, 86

struct WidgetState {
  HWND window = 0;
  PaneLayout layout{-1, 0, -1, -1};
  // Used for the layout until WM_CREATE has measured the window's font, and kept if that measuring
  // fails.
  LONG charWidth = 8, lineHeight = 16;  // default width and height units
  // The scheme whose colours the window last took; Paint compares it with the current one.
  int appliedScheme = -1;
};

WidgetState g_widget;  // window thread only

// Sets the button fonts with capture switched off. Capture then returns to its earlier value
// rather than simply to on, so a caller that had it off still has it off afterwards.
void RefreshLook(HWND hwnd) {
  const bool capture = IsPresParamCaptureOn();
  SetPresParamCapture(false);
  for (ULONG id : kButtonIds) {
    if (const HWND b = WinWindowFromID(hwnd, id)) SetWindowFont(b, kFontWindowKind, kFontElement);
  }
  SetPresParamCapture(capture);
  WinInvalidateRect(hwnd, nullptr, TRUE);
}

// The scheme is compared at paint time, which is why UM_SCHEMECHANGED only has to invalidate the
// window. Only the background is filled here; the buttons are drawn on their own BN_PAINT
// notifications.
void Paint(HWND hwnd) {
  if (GetColorSchemeIndex() != g_widget.appliedScheme) {
    const bool capture = IsPresParamCaptureOn();
    SetPresParamCapture(false);
    ApplyAreaColors(hwnd, kWidgetArea);
    SetPresParamCapture(capture);
    g_widget.appliedScheme = GetColorSchemeIndex();
  }
  RECTL update{};
  HPS hps = WinBeginPaint(hwnd, 0, &update);
  FillColorRect(hps, update, GetSchemeColor(kWidgetArea, 0));
  WinEndPaint(hps);
}

MRESULT WidgetWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      g_widget.window = hwnd;
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      FONTMETRICS fm{};
      HPS hps = WinGetPS(hwnd);
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g_widget.charWidth = fm.lAveCharWidth;
        g_widget.lineHeight = fm.lMaxBaselineExt;
      }
      if (hps) WinReleasePS(hps);
      // Nine characters wide and a line and a fifth high: the default units of 8 and 16 give 72 by
      // 19, since 16 / 5 is cut to 3.
      g_widget.layout.cx = static_cast<SHORT>(9 * g_widget.charWidth);
      g_widget.layout.cy = static_cast<SHORT>(g_widget.lineHeight + g_widget.lineHeight / 5);
      for (ULONG id : kButtonIds) {
        // The buttons start without a size and get their places from WM_SIZE. The strip is both
        // parent and owner, so their WM_COMMAND and WM_CONTROL messages arrive in this procedure.
        const HWND b = WinCreateWindow(hwnd, WC_BUTTON, "", kButtonStyle, 0, 0, 0, 0, hwnd, HWND_BOTTOM, id,
                                       nullptr, nullptr);
        if (b) SubclassButton(b, &ButtonSubclassProc, 1);
      }
      SetGlyphLabels(hwnd);
      // The buttons exist only now, so this is the refresh that gives them their font.
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      break;
    }
    case WM_DESTROY:
      // The state is cleared only by the window it describes, so destroying another strip leaves
      // it alone.
      if (g_widget.window == hwnd) g_widget = WidgetState{};
      break;
    case WM_SIZE: {
      const LONG width = SHORT1FROMMP(mp2), height = SHORT2FROMMP(mp2);
      // The division drops the remainder: a width of 100 puts buttons of 33 at 0, 33 and 66, and
      // the last pixel column shows the strip's background.
      const LONG third = width / 3;
      const struct {
        ULONG id;
        LONG x;
      } places[] = {{IDM_KEY_EARLIER, 0}, {IDM_KEY_DEFAULT, third}, {IDM_KEY_LATER, 2 * third}};
      for (const auto& p : places) {
        if (const HWND b = WinWindowFromID(hwnd, p.id)) {
          WinSetWindowPos(b, 0, p.x, 0, third, height, SWP_MOVE | SWP_SIZE);
        }
      }
      return nullptr;
    }
    case WM_COMMAND:
      WinPostMsg(WinQueryWindow(hwnd, QW_PARENT), WM_COMMAND, mp1, mp2);
      return nullptr;
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1);
      // mp2 has to carry the USERBUTTON before it is dereferenced; a notification that fails this
      // test goes to the default procedure.
      if (SHORT2FROMMP(mp1) == BN_PAINT && id >= 81 && id <= 92 && mp2) {
        const auto& button = *static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2));
        PaintOwnerDrawnButton(button, kWidgetArea, 0x540);
        return MRFROMLONG(TRUE);
      }
      break;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_PRESPARAMCHANGED:
      // A change to the strip itself is reported with the strip's handle in mp2, whereas the next
      // case relays a message with the mp2 it came with.
      WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), UM_PRESPARAMCHANGED, mp1, MPFROMHWND(hwnd));
      break;
    case UM_PRESPARAMCHANGED:
      return WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), UM_PRESPARAMCHANGED, mp1, mp2);
    case UM_REFRESHLOOK:
      RefreshLook(hwnd);
      return nullptr;
    case UM_SCHEMECHANGED:
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return nullptr;
    case UM_WIDGET_SETLAYOUT:
      // Only stores the layout; nothing moves until UM_WIDGET_LAYOUT applies it, so this message
      // has to come first.
      g_widget.layout = PaneLayoutFromParams(mp1, mp2);
      return nullptr;
    case UM_WIDGET_LAYOUT:
      ApplyPaneLayout(hwnd, HWNDFROMMP(mp1), g_widget.layout, g_widget.charWidth, g_widget.lineHeight, false, true);
      return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The window is created without a size and placed by a posted message, so it takes its place once
// the message loop runs. PostWidgetPlace can already find the window, because WM_CREATE has stored
// its handle before WinCreateWindow returns.
HWND CreateWidgetWindow(HAB hab, HWND client) {
  WinRegisterClass(hab, kWidgetClass, &WidgetWindowProc, CS_CLIPCHILDREN | CS_CLIPSIBLINGS, 0);
  const HWND w = WinCreateWindow(client, kWidgetClass, "", WS_VISIBLE, 0, 0, 0, 0, client, HWND_TOP, ID_WIDGET,
                                 nullptr, nullptr);
  if (w) PostWidgetPlace(client);
  return w;
}

void PostWidgetPlace(HWND client) {
  if (g_widget.window) WinPostMsg(g_widget.window, UM_WIDGET_LAYOUT, MPFROMHWND(client), nullptr);
}

void PostWidgetGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy) {
  PostPaneGeometry(client, g_widget.window, UM_WIDGET_SETLAYOUT, UM_WIDGET_LAYOUT, x, y, cx, cy);
}

void ShowWidgetWindow(bool show) {
  if (g_widget.window) WinShowWindow(g_widget.window, show);
}

// Shows or hides the buttons alone; the strip stays and keeps painting its background.
void ShowWidgetButtons(bool show) {
  if (!g_widget.window) return;
  for (ULONG id : kButtonIds) {
    if (const HWND b = WinWindowFromID(g_widget.window, id)) WinShowWindow(b, show);
  }
}

// Sent rather than posted, so the fonts are set on return; new scheme colours follow with the
// paint that the refresh causes.
void RefreshWidgetColors() {
  if (g_widget.window) WinSendMsg(g_widget.window, UM_REFRESHLOOK, nullptr, nullptr);
}

}  // namespace olm
