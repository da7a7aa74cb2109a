// The title bar control.
#include "platform/gui/frames/title_bar.h"

#include "platform/gui/core/backend.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Only the highlight is kept for each title bar; the title is read from the window's text at each
// paint.
class TitleBarState : public ClassState {
 public:
  bool hilite = false;
};

std::shared_ptr<TitleBarState> StateOf(HWND hwnd) {
  return ControlState<TitleBarState>(hwnd);
}

// Draws the whole bar anew: the highlight picks a background and text colour pair, the background
// is filled, then the title is centred on it. Without a state the bar is drawn as inactive.
void Paint(HWND hwnd) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  auto s = StateOf(hwnd);
  const bool on = s && s->hilite;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const ULONG back = on ? ControlColor(hwnd, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, SYSCLR_ACTIVETITLE)
                        : ControlColor(hwnd, PP_INACTIVECOLOR, PP_INACTIVECOLORINDEX, SYSCLR_INACTIVETITLE);
  const ULONG fore =
      on ? ControlColor(hwnd, PP_ACTIVETEXTFGNDCOLOR, PP_ACTIVETEXTFGNDCOLORINDEX, SYSCLR_ACTIVETITLETEXT)
         : ControlColor(hwnd, PP_INACTIVETEXTFGNDCOLOR, PP_INACTIVETEXTFGNDCOLORINDEX, SYSCLR_INACTIVETITLETEXT);
  FillRgb(hps, r, back);
  // Holds 255 characters and the terminating null; a longer title is cut.
  char text[256];
  WinQueryWindowText(hwnd, sizeof(text), text);
  RECTL tr{r.xLeft + 4, r.yBottom, r.xRight - 4, r.yTop};
  WinDrawText(hps, -1, text, &tr, static_cast<LONG>(fore), 0, DT_CENTER | DT_VCENTER);
  WinEndPaint(hps);
}

}  // namespace

MRESULT TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      StateOf(hwnd);
      return nullptr;
    case TBM_SETHILITE:
      if (auto s = StateOf(hwnd)) {
        s->hilite = SHORT1FROMMP(mp1) != 0;
        WinInvalidateRect(hwnd, nullptr, FALSE);
      }
      return MRFROMSHORT(TRUE);
    case TBM_QUERYHILITE: {
      auto s = StateOf(hwnd);
      return MRFROMSHORT(s && s->hilite ? TRUE : FALSE);
    }
    case WM_SETWINDOWPARAMS: {
      // The default procedure runs first so that the new text is in place before the repaint reads
      // it.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_PRESPARAMCHANGED:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    // A press alone moves nothing (a click, a tap on a touchpad): the move
    // starts once the pointer goes with the button held, from the point
    // pressed.
    case WM_BUTTON1DOWN:
      return MRFROMSHORT(TRUE);
    case WM_BUTTON1MOTIONSTART: {
      const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      const ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
      // A maximised frame stays where it is, and the backend is only asked from its own thread.
      if (!(style & WS_MAXIMIZED) && IsBackendThread()) {
        // The halves of mp1 are signed: 0xFFFF must become -1, not 65535, when the point lies
        // outside the bar.
        POINTL from{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
        // The backend takes the point in desktop coordinates; the edge mask 0 in the call below
        // asks for a move instead of a resize.
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &from, 1);
        GetBackend().StartSystemDrag(frame, from, 0);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_BUTTON1DBLCLK: {
      const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      const ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
      // A frame without the min/max control ignores the double click. Otherwise the command is
      // posted, so the frame changes size after this message has been handled.
      if (WinWindowFromID(frame, FID_MINMAX)) {
        WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(style & WS_MAXIMIZED ? SC_RESTORE : SC_MAXIMIZE),
                   MPFROM2SHORT(CMDSRC_OTHER, TRUE));
      }
      return MRFROMSHORT(TRUE);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
