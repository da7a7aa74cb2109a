// Frame windows: creation with frame controls, layout, minimise, maximise
// and restore, system commands, activation, moving and sizing.
#include "platform/gui/frames/frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gui/frames/accelerator.h"
#include "platform/gui/core/alarm.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/frame_internal.h"
#include "platform/gui/frames/help_messages.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/frames/title_bar.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Null until SetFrameHelpHandler stores a handler, and then WM_HELP goes straight to the client.
// It is atomic because it can be replaced while another thread's frame is reading it.
std::atomic<FrameHelpHandler> g_help_handler{nullptr};

// What a frame keeps beyond its window words. WM_CREATE makes it through ControlState; StateOf
// only looks it up and can return null, so callers test the result.
class FrameState : public ClassState {
 public:
  // The creation flags, stored by WinCreateFrameControls. UpdateMinMax reads them to know which
  // buttons to rebuild.
  ULONG fcf = 0;
  // 0 is normal, 1 minimised, 2 maximised. The initial -1 equals none of them, so the first
  // UpdateMinMax always fills the empty button menu.
  int minmax_state = -1;  // the state the min/max buttons were built for
  HMODULE hmod = 0;
  ULONG id_resources = 0;
  HPOINTER icon = 0;  // WM_SETICON
};

std::shared_ptr<FrameState> StateOf(HWND hwnd) { return ExistingClassState<FrameState>(hwnd); }

ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// The first matching style wins, so a frame with both FS_SIZEBORDER and FS_BORDER gets the sizing
// width. The one width serves all four sides.
LONG BorderWidth(ULONG style) {
  if (style & FS_SIZEBORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  if (style & FS_DLGBORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  if (style & FS_BORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  return 0;
}

void SetFrameFlag(HWND hwnd, USHORT flag, bool on) {
  USHORT f = WinQueryWindowUShort(hwnd, QWS_FLAGS);
  f = on ? (f | flag) : (f & ~flag);
  WinSetWindowUShort(hwnd, QWS_FLAGS, f);
}

HWND Client(HWND frame) { return WinWindowFromID(frame, FID_CLIENT); }

// The frame's layout for its present size: the border, then the title row
// (system menu at the left, minimise/maximise buttons at the right, the
// title bar between), the action bar below it, the scroll bars, and the
// client area in the rest. With `place` the frame controls are moved there.
// The client area is the frame's whether or not it has a client window; in
// a frame too small for its edges it is turned inside out (the edges keep
// their widths, which is what WinCalcFrameRect needs).
RECTL LayOutFrame(HWND frame, bool place) {
  // Coordinates start at the frame's bottom left and y grows upwards, so the title row is cut from
  // yTop. For a 400 by 300 frame with a border of 4 and a title height of 20, `in` starts as
  // 4,4,396,296; the title row sits at y 276 and the client area ends as 4,4,396,276.
  RECTL r;
  WinQueryWindowRect(frame, &r);
  const ULONG style = Style(frame);
  const LONG b = BorderWidth(style);
  RECTL in{b, b, r.xRight - b, r.yTop - b};
  const HWND sys = WinWindowFromID(frame, FID_SYSMENU);
  const HWND title = WinWindowFromID(frame, FID_TITLEBAR);
  const HWND minmax = WinWindowFromID(frame, FID_MINMAX);
  const HWND menu = WinWindowFromID(frame, FID_MENU);
  const HWND vscroll = WinWindowFromID(frame, FID_VERTSCROLL);
  const HWND hscroll = WinWindowFromID(frame, FID_HORZSCROLL);
  // SWP_NOADJUST keeps the controls from being asked to adjust positions the frame has already
  // decided. Without SWP_ZORDER the 0 passed as the sibling has no effect.
  const ULONG flags = SWP_MOVE | SWP_SIZE | SWP_NOADJUST;
  auto put = [&](HWND h, LONG x, LONG y, LONG cx, LONG cy) {
    if (place) WinSetWindowPos(h, 0, x, y, cx, cy, flags);
  };
  // Any one of the three controls claims the whole row. The system menu and each button are
  // squares of the row's height, and the title bar takes what is left between them.
  if (sys || title || minmax) {
    const LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const LONG y = in.yTop - th;
    LONG left = in.xLeft, right = in.xRight;
    if (sys) {
      put(sys, left, y, th, th);
      left += th;
    }
    if (minmax) {
      // An empty button menu still counts as one button. With two buttons and a row height of 20
      // the menu is 40 wide.
      const LONG n = std::max<LONG>(1, LONGFROMMR(WinSendMsg(minmax, MM_QUERYITEMCOUNT, nullptr, nullptr)));
      const LONG w = n * th;
      put(minmax, right - w, y, w, th);
      right -= w;
    }
    if (title) put(title, left, y, std::max<LONG>(0, right - left), th);
    in.yTop = y;
  }
  if (menu) {
    // A hidden action bar (a dialog's) keeps its place at the top and drops
    // over the controls when it shows; only a shown one takes its row from
    // the client area.
    const LONG mh = ActionBarHeight(menu);
    put(menu, in.xLeft, in.yTop - mh, in.xRight - in.xLeft, mh);
    if (WinQueryWindowULong(menu, QWL_STYLE) & WS_VISIBLE) in.yTop -= mh;
  }
  const LONG sb = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  // The horizontal bar goes first because it raises in.yBottom, and the vertical bar then stands
  // on top of it. When both exist the horizontal one stops short by `sb`, leaving the corner
  // between them free.
  if (hscroll) {
    put(hscroll, in.xLeft, in.yBottom, in.xRight - in.xLeft - (vscroll ? sb : 0), sb);
    in.yBottom += sb;
  }
  if (vscroll) {
    put(vscroll, in.xRight - sb, in.yBottom, sb, std::max<LONG>(0, in.yTop - in.yBottom));
    in.xRight -= sb;
  }
  return in;
}

// Lays out the frame controls inside the frame's border, and the client.
void FormatFrame(HWND frame) {
  // A minimised frame keeps the control positions of its last layout; they are worked out again
  // once it has another size.
  if (Style(frame) & WS_MINIMIZED) return;
  const RECTL in = LayOutFrame(frame, true);
  if (const HWND client = Client(frame)) {
    // LayOutFrame may return a rectangle turned inside out, so negative sizes become 0 here.
    WinSetWindowPos(client, 0, in.xLeft, in.yBottom, std::max<LONG>(0, in.xRight - in.xLeft),
                    std::max<LONG>(0, in.yTop - in.yBottom), SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
  }
}

// The minimise and maximise buttons show restore in place of the state the
// frame is in. They are rebuilt only when that state changes, so a program
// that trimmed them keeps its trimming otherwise.
void InsertSysItem(HWND menu, USHORT id, USHORT style, const char* text);

// Compares the style bits with the state the buttons were last built for and returns early if they
// agree. Otherwise it empties the menu and refills it from the creation flags. It also does
// nothing for a frame without a button menu or without FrameState.
void UpdateMinMax(HWND frame) {
  const HWND mm = WinWindowFromID(frame, FID_MINMAX);
  auto s = StateOf(frame);
  if (!mm || !s) return;
  const ULONG style = Style(frame);
  const int state = (style & WS_MINIMIZED) ? 1 : ((style & WS_MAXIMIZED) ? 2 : 0);
  if (state == s->minmax_state) return;
  s->minmax_state = state;
  // Items are removed from position 0 until the count reaches zero, since each deletion moves the
  // next item to the front.
  while (LONGFROMMR(WinSendMsg(mm, MM_QUERYITEMCOUNT, nullptr, nullptr)) > 0) {
    const USHORT id = SHORT1FROMMR(WinSendMsg(mm, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), nullptr));
    WinSendMsg(mm, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), nullptr);
  }
  const USHORT st = MIS_SYSCOMMAND;
  // The order of the insertions is the order of the buttons: hide, minimise, maximise. A maximised
  // frame with FCF_MINBUTTON and FCF_MAXBUTTON is in state 2 and gets SC_MINIMIZE followed by
  // SC_RESTORE.
  if (s->fcf & FCF_HIDEBUTTON) InsertSysItem(mm, SC_HIDE, st, "");
  if (s->fcf & FCF_MINBUTTON) InsertSysItem(mm, state == 1 ? SC_RESTORE : SC_MINIMIZE, st, "");
  if (s->fcf & FCF_MAXBUTTON) InsertSysItem(mm, state == 2 ? SC_RESTORE : SC_MAXIMIZE, st, "");
  // The number of buttons may have changed, for example when a trimmed menu is refilled, and the
  // title bar's width depends on it.
  FormatFrame(frame);
}

// MIT_END appends, so the order of the calls is the order of the items. The MENUITEM lives on the
// stack, so the message has to be sent and not posted.
void InsertSysItem(HWND menu, USHORT id, USHORT style, const char* text) {
  MENUITEM mi{MIT_END, style, 0, id, 0, 0};
  WinSendMsg(menu, MM_INSERTITEM, &mi, const_cast<char*>(text));
}

// Builds two menus: a bar with a single item, SC_SYSMENU, and the pull-down attached to that item.
// The pull-down is owned by the bar, and WM_INITMENU relies on this owner to recognise it.
HWND CreateSystemMenu(HWND frame) {
  HWND bar = CreateEmptyMenu(frame, frame, FID_SYSMENU, MS_TITLEBUTTON | WS_VISIBLE);
  HWND pull = CreateEmptyMenu(HWND_OBJECT, bar, SC_SYSMENU, 0);
  const USHORT s = MIS_TEXT | MIS_SYSCOMMAND;
  InsertSysItem(pull, SC_RESTORE, s, "~Restore\tAlt+F5");
  InsertSysItem(pull, SC_MOVE, s, "~Move\tAlt+F7");
  InsertSysItem(pull, SC_SIZE, s, "~Size\tAlt+F8");
  InsertSysItem(pull, SC_MINIMIZE, s, "Mi~nimize\tAlt+F9");
  InsertSysItem(pull, SC_MAXIMIZE, s, "Ma~ximize\tAlt+F10");
  InsertSysItem(pull, SC_HIDE, s, "~Hide");
  InsertSysItem(pull, 0, MIS_SEPARATOR, "");
  InsertSysItem(pull, SC_CLOSE, s, "~Close\tAlt+F4");
  InsertSysItem(pull, 0, MIS_SEPARATOR, "");
  InsertSysItem(pull, SC_TASKMANAGER, s, "~Window list\tCtrl+Esc");
  MENUITEM top{MIT_END, MIS_SUBMENU | MIS_SYSCOMMAND, 0, SC_SYSMENU, pull, 0};
  WinSendMsg(bar, MM_INSERTITEM, &top, const_cast<char*>(""));
  return bar;
}

// Enables the system menu's items for the frame's state.
void UpdateSystemMenu(HWND frame) {
  // Runs when the pull-down is about to open, so the items need not follow every state change. A
  // maximised frame, for example, has Restore and Minimize enabled and Move, Size and Maximize
  // disabled. Size also needs a sizing border. Hide, Close and Window list are left alone.
  const HWND sys = WinWindowFromID(frame, FID_SYSMENU);
  if (!sys) return;
  const ULONG style = Style(frame);
  const bool min = style & WS_MINIMIZED, max = style & WS_MAXIMIZED;
  auto en = [&](USHORT id, bool on) { WinEnableMenuItem(sys, id, on ? TRUE : FALSE); };
  en(SC_RESTORE, min || max);
  en(SC_MOVE, !max);
  en(SC_SIZE, !min && !max && (style & FS_SIZEBORDER));
  en(SC_MINIMIZE, !min);
  en(SC_MAXIMIZE, !max);
}

void PaintFrame(HWND hwnd) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const ULONG style = Style(hwnd);
  // The background covers the whole frame, and the border strips are then painted over it.
  FillRgb(hps, r, ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
  const LONG b = BorderWidth(style);
  if (b > 0) {
    const bool active = WinQueryWindowUShort(hwnd, QWS_FLAGS) & FF_ACTIVE;
    const ULONG bc = SystemRgb(active ? SYSCLR_ACTIVEBORDER : SYSCLR_INACTIVEBORDER);
    // The four strips overlap at the corners, which does not show because they share one colour.
    // The outline comes after them, or they would cover it.
    FillRgb(hps, RECTL{0, 0, r.xRight, b}, bc);
    FillRgb(hps, RECTL{0, r.yTop - b, r.xRight, r.yTop}, bc);
    FillRgb(hps, RECTL{0, 0, b, r.yTop}, bc);
    FillRgb(hps, RECTL{r.xRight - b, 0, r.xRight, r.yTop}, bc);
    FrameRgb(hps, r, SystemRgb(SYSCLR_WINDOWFRAME));
    // The 3D edge lies one pixel inside the outline, so it is drawn only when the border is wider
    // than 2.
    if (b > 2) Edge3d(hps, RECTL{1, 1, r.xRight - 1, r.yTop - 1}, true);
  }
  WinEndPaint(hps);
}

// Which edges of a sizing border a point (frame coordinates) lies on.
unsigned BorderEdges(HWND frame, POINTL p) {
  // First finds the edges the point touches within the border width, then widens the corners: a
  // point on one edge within a title bar's height of its end also counts for the neighbouring
  // edge. With a border of 4 and a corner of 20, the point 2,10 gives left and bottom, while 2,150
  // in a tall frame gives left alone. The result is 0 inside the border.
  RECTL r;
  WinQueryWindowRect(frame, &r);
  const LONG b = BorderWidth(Style(frame));
  const LONG corner = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  unsigned e = 0;
  if (p.x < b) e |= kEdgeLeft;
  if (p.x >= r.xRight - b) e |= kEdgeRight;
  if (p.y < b) e |= kEdgeBottom;
  if (p.y >= r.yTop - b) e |= kEdgeTop;
  if (e & (kEdgeLeft | kEdgeRight)) {
    if (p.y < corner) e |= kEdgeBottom;
    if (p.y >= r.yTop - corner) e |= kEdgeTop;
  }
  if (e & (kEdgeTop | kEdgeBottom)) {
    if (p.x < corner) e |= kEdgeLeft;
    if (p.x >= r.xRight - corner) e |= kEdgeRight;
  }
  return e;
}

// Rewrites the requested position in place before it is applied. The style bits still describe the
// state being left, so a request for the state the frame is already in falls through unchanged.
MRESULT AdjustWindowPos(HWND frame, PSWP p) {
  if (!p) return nullptr;
  const ULONG style = Style(frame);
  const bool min = style & WS_MINIMIZED, max = style & WS_MAXIMIZED;
  SWP cur;
  WinQueryWindowPos(frame, &cur);
  // The words hold 16 bits. Positions are read back through SHORT to keep their sign: an x of -8
  // is stored as 65528 and returns as -8. Sizes are read back unsigned.
  auto save_restore = [&] {
    WinSetWindowUShort(frame, QWS_XRESTORE, static_cast<USHORT>(cur.x));
    WinSetWindowUShort(frame, QWS_YRESTORE, static_cast<USHORT>(cur.y));
    WinSetWindowUShort(frame, QWS_CXRESTORE, static_cast<USHORT>(cur.cx));
    WinSetWindowUShort(frame, QWS_CYRESTORE, static_cast<USHORT>(cur.cy));
  };
  const HWND client = Client(frame);
  if ((p->fl & SWP_MINIMIZE) && !min) {
    // Only a normal frame's rectangle is saved. Going from maximised to minimised keeps the
    // earlier one, so a later restore leads back to the normal size and not to the full screen.
    if (!max) save_restore();
    p->x = static_cast<SHORT>(WinQueryWindowUShort(frame, QWS_XMINIMIZE));
    p->y = static_cast<SHORT>(WinQueryWindowUShort(frame, QWS_YMINIMIZE));
    p->cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON) + 8;
    p->cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON) + 8;
    // SysCommand asks with SWP_MINIMIZE alone and zero coordinates; without these two flags the
    // values filled in above would not be used.
    p->fl |= SWP_MOVE | SWP_SIZE;
    // The client is told while it is still shown, and gets the position already filled in.
    if (client) WinSendMsg(client, WM_MINMAXFRAME, p, nullptr);
    if (client) WinShowWindow(client, FALSE);
  } else if ((p->fl & SWP_MAXIMIZE) && !max) {
    if (!min) save_restore();
    const LONG b = BorderWidth(style);
    // The border is pushed off the screen on every side. With a border of 4 and a screen 1024
    // wide, x is -4 and cx is 1032, so the area inside the border covers the screen exactly.
    p->x = -b;
    p->y = -b;
    p->cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) + 2 * b;
    p->cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) + 2 * b;
    p->fl |= SWP_MOVE | SWP_SIZE;
    if (client) WinSendMsg(client, WM_MINMAXFRAME, p, nullptr);
    // Only minimising hides the client, so only a frame coming from that state has to show it
    // again.
    if (min && client) WinShowWindow(client, TRUE);
  } else if ((p->fl & SWP_RESTORE) && (min || max)) {
    const LONG rcx = WinQueryWindowUShort(frame, QWS_CXRESTORE);
    const LONG rcy = WinQueryWindowUShort(frame, QWS_CYRESTORE);
    // A caller that gives its own move or size keeps it. A saved width or height of 0 counts as no
    // saved rectangle, and the request then goes on without a new position.
    if (!(p->fl & (SWP_MOVE | SWP_SIZE)) && rcx > 0 && rcy > 0) {
      p->x = static_cast<SHORT>(WinQueryWindowUShort(frame, QWS_XRESTORE));
      p->y = static_cast<SHORT>(WinQueryWindowUShort(frame, QWS_YRESTORE));
      p->cx = rcx;
      p->cy = rcy;
      p->fl |= SWP_MOVE | SWP_SIZE;
    }
    if (client) WinSendMsg(client, WM_MINMAXFRAME, p, nullptr);
    if (min && client) WinShowWindow(client, TRUE);
  }
  return nullptr;
}

MRESULT SysCommand(HWND frame, USHORT cmd) {
  switch (cmd) {
    case SC_CLOSE: {
      const HWND client = Client(frame);
      // Posted, so the command returns to the menu or key handling that issued it before the
      // window can go away.
      WinPostMsg(client ? client : frame, WM_CLOSE, nullptr, nullptr);
      return nullptr;
    }
    case SC_MINIMIZE:
      // The zero coordinates are placeholders that AdjustWindowPos replaces. Minimising leaves
      // order and activation alone, while maximising and restoring also show, raise and activate
      // the frame.
      WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
      return nullptr;
    case SC_MAXIMIZE:
      WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
      return nullptr;
    case SC_RESTORE:
      WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
      return nullptr;
    case SC_HIDE:
      WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_HIDE);
      return nullptr;
    case SC_MOVE:
      // The backend is called only on its own thread; from another thread this command, like
      // SC_SIZE, does nothing.
      if (IsBackendThread()) GetBackend().StartSystemMove(frame);
      return nullptr;
    case SC_SIZE:
      // Sizing by command has no pressed edge to go by, so it moves the right and bottom edges.
      if (IsBackendThread()) GetBackend().StartSystemResize(frame, kEdgeRight | kEdgeBottom);
      return nullptr;
    case SC_APPMENU: {
      HWND menu = WinWindowFromID(frame, FID_MENU);
      // A hidden action bar cannot take menu mode, so the system menu is used in its place.
      if (menu && (WinQueryWindowULong(menu, QWL_STYLE) & WS_VISIBLE)) {
        StartMenuMode(menu, false);
      } else if (HWND sys = WinWindowFromID(frame, FID_SYSMENU)) {
        StartMenuMode(sys, true);
      }
      return nullptr;
    }
    case SC_SYSMENU:
      if (HWND sys = WinWindowFromID(frame, FID_SYSMENU)) StartMenuMode(sys, true);
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

void SetFrameHelpHandler(FrameHelpHandler handler) { g_help_handler = handler; }

// Handles the frame's own messages and passes menu, command, control and help messages on to the
// client if there is one. What neither case covers goes to WinDefWindowProc.
MRESULT FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      // The state has to exist before the controls are made: WinCreateFrameControls stores the
      // flags in it, and UpdateMinMax gives up without it. A frame created without FRAMECDATA gets
      // no controls here.
      ControlState<FrameState>(hwnd);
      auto* fc = static_cast<PFRAMECDATA>(mp1);
      if (fc) {
        auto* cs = static_cast<PCREATESTRUCT>(mp2);
        WinCreateFrameControls(hwnd, fc, cs ? cs->pszText : nullptr);
      }
      return nullptr;
    }
    case WM_SIZE:
      // The buttons come before the layout because their count sets the title bar's width.
      // WM_FORMATFRAME is sent, not called directly, so a subclass procedure sees it.
      UpdateMinMax(hwnd);
      WinSendMsg(hwnd, WM_FORMATFRAME, nullptr, nullptr);
      return nullptr;
    case WM_FORMATFRAME:
      FormatFrame(hwnd);
      return nullptr;
    case WM_UPDATEFRAME:
      UpdateMinMax(hwnd);
      FormatFrame(hwnd);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return MRFROMSHORT(TRUE);
    case WM_CHAR: {
      // Alt and a character that no window below took (and no accelerator
      // claimed before it was dispatched) chooses the action bar item with
      // that mnemonic.
      const USHORT fs = SHORT1FROMMP(mp1);
      const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
      // KC_CHAR and KC_ALT must both be set, hence the comparison with the mask. Key releases,
      // Ctrl combinations, and blanks and control codes go to the default procedure.
      if ((fs & (KC_CHAR | KC_ALT)) == (KC_CHAR | KC_ALT) && !(fs & (KC_KEYUP | KC_CTRL)) && ch > ' ' &&
          !(Style(hwnd) & WS_MINIMIZED) && ChooseActionBarMnemonic(WinWindowFromID(hwnd, FID_MENU), ch)) {
        return MRFROMSHORT(TRUE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_QUERYFRAMECTLCOUNT: {
      LONG n = 0;
      for (ULONG id : {FID_SYSMENU, FID_TITLEBAR, FID_MINMAX, FID_MENU, FID_VERTSCROLL, FID_HORZSCROLL}) {
        if (WinWindowFromID(hwnd, id)) ++n;
      }
      return MRFROMLONG(static_cast<ULONG>(n));
    }
    case WM_PAINT:
      PaintFrame(hwnd);
      return nullptr;
    case WM_PRESPARAMCHANGED:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_ADJUSTWINDOWPOS:
      return AdjustWindowPos(hwnd, static_cast<PSWP>(mp1));
    case WM_SYSCOMMAND:
      return SysCommand(hwnd, SHORT1FROMMP(mp1));
    case WM_ACTIVATE: {
      const bool active = SHORT1FROMMP(mp1) != 0;
      // PaintFrame picks the border colour from this flag, so it is set before the frame is
      // invalidated.
      SetFrameFlag(hwnd, FF_ACTIVE, active);
      if (HWND tb = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSendMsg(tb, TBM_SETHILITE, MPFROMSHORT(active), nullptr);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      if (HWND c = Client(hwnd)) WinSendMsg(c, WM_ACTIVATE, mp1, mp2);
      return nullptr;
    }
    case WM_SETWINDOWPARAMS: {
      // The default procedure handles the parameters first, and its result is returned. The title
      // bar and the surface are brought up to date only when the text is among them.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      if (wp && (wp->fsStatus & WPM_TEXT)) {
        if (HWND tb = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSetWindowText(tb, wp->pszText);
        SyncSurface(hwnd);
      }
      return r;
    }
    case WM_TRANSLATEACCEL: {
      HACCEL a = WinQueryAccelTable(0, hwnd);
      // A key the frame's own table does not translate still goes to the default procedure.
      if (a && WinTranslateAccel(0, hwnd, a, static_cast<PQMSG>(mp1))) return MRFROMSHORT(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETICON:
      if (auto st = StateOf(hwnd)) st->icon = LONGFROMMP(mp1);
      if (HWND sys = WinWindowFromID(hwnd, FID_SYSMENU)) WinInvalidateRect(sys, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    case WM_QUERYICON: {
      auto st = StateOf(hwnd);
      return MRFROMLONG(st ? st->icon : 0);
    }
    case WM_INITMENU:
      // Only the pull-down owned by the system menu needs its items updated. The message then goes
      // on to the client like that of any other menu.
      if (HWND sys = WinWindowFromID(hwnd, FID_SYSMENU); sys && HWNDFROMMP(mp2) &&
                                                          WinQueryWindow(HWNDFROMMP(mp2), QW_OWNER) == sys) {
        UpdateSystemMenu(hwnd);
      }
      [[fallthrough]];
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_HELP: {
      if (msg == WM_HELP) {
        // One load: the handler may be replaced meanwhile.
        const FrameHelpHandler help = g_help_handler.load();
        // A handler that returns true ends the help request here; otherwise the client gets it.
        if (help != nullptr && help(hwnd, mp1, mp2)) return nullptr;
      }
      const HWND c = Client(hwnd);
      if (c) return WinSendMsg(c, msg, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    // Sizing by the border starts once the pointer goes with the button
    // held (a click alone sizes nothing), by the edges pressed.
    case WM_BUTTON1DOWN:
      return MRFROMSHORT(TRUE);
    case WM_BUTTON1MOTIONSTART: {
      // The coordinates are packed as unsigned 16-bit halves. The SHORT casts restore the sign, so
      // 65533 becomes -3.
      POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
      const ULONG style = Style(hwnd);
      if ((style & FS_SIZEBORDER) && !(style & (WS_MAXIMIZED | WS_MINIMIZED))) {
        // The edges are found before the mapping because BorderEdges expects frame coordinates,
        // while the drag starts from a desktop point.
        const unsigned e = BorderEdges(hwnd, p);
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
        if (e && IsBackendThread()) GetBackend().StartSystemDrag(hwnd, p, e);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE: {
      const POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
      const ULONG style = Style(hwnd);
      unsigned e = 0;
      // The same style test as for the drag, so a sizing pointer appears only where a drag can
      // start.
      if ((style & FS_SIZEBORDER) && !(style & (WS_MAXIMIZED | WS_MINIMIZED))) e = BorderEdges(hwnd, p);
      LONG sptr = SPTR_ARROW;
      if ((e & (kEdgeLeft | kEdgeRight)) && (e & (kEdgeTop | kEdgeBottom))) {
        // Left with top, or right with bottom, makes both comparisons agree and gives the NWSE
        // pointer. Left with bottom gives true against false, hence NESW.
        sptr = ((e & kEdgeLeft) != 0) == ((e & kEdgeTop) != 0) ? SPTR_SIZENWSE : SPTR_SIZENESW;
      } else if (e & (kEdgeLeft | kEdgeRight)) {
        sptr = SPTR_SIZEWE;
      } else if (e & (kEdgeTop | kEdgeBottom)) {
        sptr = SPTR_SIZENS;
      }
      WinSetPointer(HWND_DESKTOP, sptr == SPTR_ARROW ? 0 : WinQuerySysPointer(HWND_DESKTOP, sptr, FALSE));
      return MRFROMSHORT(TRUE);
    }
    case WM_CLOSE: {
      const HWND c = Client(hwnd);
      if (c) {
        WinPostMsg(c, WM_CLOSE, nullptr, nullptr);
        return nullptr;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    default:
      // The help manager's notifications are the client's business.
      if (msg >= HM_MSG_BASE && msg <= HM_MSG_LAST) {
        if (HWND c = Client(hwnd)) return WinSendMsg(c, msg, mp1, mp2);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui


BOOL WinCreateFrameControls(HWND hwndFrame, PFRAMECDATA pfcdata, PCSZ pszTitle) {
  if (!pfcdata || !gui::IsFrameWindow(hwndFrame)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  const ULONG fcf = pfcdata->flCreateFlags;
  if (auto s = gui::StateOf(hwndFrame)) {
    // Stored before any control is made, because UpdateMinMax below reads fcf to choose the
    // buttons.
    s->fcf = fcf;
    s->hmod = pfcdata->hmodResources;
    s->id_resources = pfcdata->idResources;
  }
  const ULONG frame_style = gui::FrameStyleFromFlags(fcf);
  // The mask equals the value, so this only adds style bits and clears none.
  WinSetWindowBits(hwndFrame, QWL_STYLE, frame_style, frame_style);
  if ((fcf & FCF_SYSMENU) && !WinWindowFromID(hwndFrame, FID_SYSMENU)) gui::CreateSystemMenu(hwndFrame);
  if ((fcf & FCF_TITLEBAR) && !WinWindowFromID(hwndFrame, FID_TITLEBAR)) {
    WinCreateWindow(hwndFrame, WC_TITLEBAR, pszTitle ? pszTitle : "", WS_VISIBLE, 0, 0, 0, 0, hwndFrame, HWND_TOP,
                    FID_TITLEBAR, nullptr, nullptr);
  }
  if ((fcf & (FCF_MINBUTTON | FCF_MAXBUTTON | FCF_HIDEBUTTON)) && !WinWindowFromID(hwndFrame, FID_MINMAX)) {
    gui::CreateEmptyMenu(hwndFrame, hwndFrame, FID_MINMAX, MS_TITLEBUTTON | WS_VISIBLE);
    // The menu was created empty; this call puts the buttons in.
    gui::UpdateMinMax(hwndFrame);
  }
  if (fcf & FCF_VERTSCROLL) {
    WinCreateWindow(hwndFrame, WC_SCROLLBAR, "", WS_VISIBLE | 1 /* SBS_VERT */, 0, 0, 0, 0, hwndFrame, HWND_TOP,
                    FID_VERTSCROLL, nullptr, nullptr);
  }
  if (fcf & FCF_HORZSCROLL) {
    WinCreateWindow(hwndFrame, WC_SCROLLBAR, "", WS_VISIBLE, 0, 0, 0, 0, hwndFrame, HWND_TOP, FID_HORZSCROLL,
                    nullptr, nullptr);
  }
  if (fcf & FCF_MENU) WinLoadMenu(hwndFrame, pfcdata->hmodResources, pfcdata->idResources);
  if (fcf & FCF_ACCELTABLE) {
    // An accelerator table or icon that fails to load is skipped, and the function still returns
    // TRUE.
    HACCEL a = WinLoadAccelTable(0, pfcdata->hmodResources, pfcdata->idResources);
    if (a) WinSetAccelTable(0, a, hwndFrame);
  }
  if (fcf & FCF_ICON) {
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, pfcdata->hmodResources, pfcdata->idResources);
    if (icon) WinSendMsg(hwndFrame, WM_SETICON, MPFROMLONG(icon), nullptr);
  }
  // Sent once all controls exist, so the final layout and repaint take every one of them into
  // account.
  WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(fcf), nullptr);
  return TRUE;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient) {
  const ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
  FRAMECDATA fc{sizeof(FRAMECDATA), fcf, static_cast<USHORT>(hmod), static_cast<USHORT>(idResources)};
  // WS_VISIBLE is held back so that the frame appears only after its client, position and task
  // list entry are in place.
  const ULONG style = (flStyle & ~WS_VISIBLE) | gui::FrameStyleFromFlags(fcf);
  // `fc` reaches WM_CREATE as the control data, so the frame controls already exist when this call
  // returns.
  HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle ? pszTitle : "", style, 0, 0, 0, 0, 0, HWND_TOP,
                               idResources, &fc, nullptr);
  if (!frame) return 0;
  HWND client = 0;
  // A null or empty class name is no error: the frame is made without a client, and *phwndClient
  // receives 0.
  if (pszClientClass && gui::ClassNameFromArgument(pszClientClass).size()) {
    client = WinCreateWindow(frame, pszClientClass, "", styleClient | WS_VISIBLE, 0, 0, 0, 0, frame, HWND_BOTTOM,
                             FID_CLIENT, nullptr, nullptr);
    // Without its client the frame is given up too, and *phwndClient is left as it was.
    if (!client) {
      WinDestroyWindow(frame);
      return 0;
    }
  }
  if (phwndClient) *phwndClient = client;
  if (fcf & FCF_SHELLPOSITION) {
    SWP pos;
    WinQueryTaskSizePos(0, 0, &pos);
    WinSetWindowPos(frame, 0, pos.x, pos.y, pos.cx, pos.cy, SWP_MOVE | SWP_SIZE);
  }
  if (fcf & FCF_TASKLIST) {
    SWCNTRL sw{};
    sw.hwnd = frame;
    sw.uchVisibility = SWL_VISIBLE;
    sw.fbJump = SWL_JUMPABLE;
    // The structure was zeroed above, and a longer title is cut at MAXNAMEL characters.
    std::strncpy(sw.szSwtitle, pszTitle ? pszTitle : "", MAXNAMEL);
    WinAddSwitchEntry(&sw);
  }
  if (flStyle & WS_VISIBLE) {
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
  }
  // Showing and activating the frame runs window procedures that may destroy it, so the handle is
  // checked before it is returned.
  return WinIsWindow(0, frame) ? frame : 0;
}

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
  if (!prcl || !gui::IsFrameWindow(hwndFrame)) return FALSE;
  // The frame's edges around its client area as the frame lays them out
  // at its present size.
  RECTL f;
  WinQueryWindowRect(hwndFrame, &f);
  // Passing false measures without moving a control. For a frame with a border of 4 and a title
  // height of 20, l, b and r are 4 and t is 24, so 0,0,400,300 becomes the client rectangle
  // 4,4,396,276, and the reverse adds the same widths back.
  const RECTL c = gui::LayOutFrame(hwndFrame, false);
  const LONG l = c.xLeft - f.xLeft, b = c.yBottom - f.yBottom, r = f.xRight - c.xRight, t = f.yTop - c.yTop;
  if (fClient) {
    prcl->xLeft += l;
    prcl->yBottom += b;
    prcl->xRight -= r;
    prcl->yTop -= t;
  } else {
    prcl->xLeft -= l;
    prcl->yBottom -= b;
    prcl->xRight += r;
    prcl->yTop += t;
  }
  return TRUE;
}

BOOL WinFlashWindow(HWND hwndFrame, BOOL fFlash) {
  if (!gui::IsFrameWindow(hwndFrame)) return FALSE;
  gui::SetFrameFlag(hwndFrame, FF_FLASHWINDOW, fFlash);
  // The alarm sounds on each call with TRUE, even if the flag was already set; FALSE clears the
  // flag silently.
  if (fFlash) WinAlarm(HWND_DESKTOP, 0);
  return TRUE;
}
