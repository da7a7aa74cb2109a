// Help instances and the help window.
#include "platform/gui/frames/help.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/gui/controls/button.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

constexpr char kHelpClientClass[] = "Layer.HelpPanel";
constexpr ULONG kHelpFrameId = 0x7F01;

// What one help instance remembers. WinCreateHelpInstance makes the entry and
// WinDestroyHelpInstance erases it. The window handles in it may have died since, so their users
// test them with WinIsWindow first.
struct Instance {
  std::string title;
  std::string library;
  HWND active = 0;      // HM_SET_ACTIVE_WINDOW's window (notifications go there)
  HWND help_frame = 0;  // the help window, made on first use
};

// The help instances of the process, shared by the window procedures and the Win* calls below.
// Code locks mu, copies out what it needs and lets go before it sends messages or creates windows,
// because a handler may come back into a function that locks the same non-recursive mutex.
struct HelpState {
  std::mutex mu;
  std::map<HWND, Instance> instances;  // keyed by the instance's object window
  std::map<HWND, HWND> associations;   // app frame -> instance
  // 0 also stands for the panel on using help, which ShowHelpText records under that number.
  ULONG last_panel = 0;
  std::string last_text;
};

// Made on first use and never deleted, so no static destructor can take the maps away from a
// window procedure that still runs at exit.
HelpState& State() {
  static HelpState* s = new HelpState;
  return *s;
}

// The help window's Close button, at the client's lower right.
constexpr ULONG kHelpCloseId = 0x7F02;
constexpr LONG kCloseWidth = 80, kCloseHeight = 26, kMargin = 8;

// The client's parent is the help frame. It is hidden and not destroyed, so help_frame stays good
// and ShowHelpText can bring the same window back.
void HideHelpWindow(HWND client) { WinShowWindow(WinQueryWindow(client, QW_PARENT), FALSE); }

MRESULT HelpClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      WinCreateWindow(hwnd, WC_BUTTON, "Close", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 0, 0,
                      kCloseWidth, kCloseHeight, hwnd, HWND_TOP, kHelpCloseId, nullptr, nullptr);
      return nullptr;
    case WM_SIZE: {
      const LONG cx = SHORT1FROMMP(mp2);
      if (HWND close = WinWindowFromID(hwnd, kHelpCloseId)) {
        // The button keeps kMargin from the right edge but never goes left of kMargin: a client
        // 300 wide puts it at 300 - 8 - 80 = 212, while one 60 wide would give -28 and gets 8.
        WinSetWindowPos(close, 0, std::max<LONG>(kMargin, cx - kMargin - kCloseWidth), kMargin, 0, 0, SWP_MOVE);
      }
      return nullptr;
    }
    case WM_PAINT: {
      RECTL rc;
      HPS hps = BeginControlPaint(hwnd, &rc);
      if (hps) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        FillRgb(hps, r, SystemRgb(SYSCLR_HELPBACKGROUND));
        char text[600];
        const LONG length = WinQueryWindowText(hwnd, sizeof(text), text);
        FONTMETRICS metrics{};
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        const LONG lineHeight = metrics.lMaxBaselineExt > 0 ? metrics.lMaxBaselineExt : 16;
        // WinDrawText draws one line (cut at a line end or a word break) and
        // says how much it took: the panel's lines go down the window, down
        // to the row of the Close button.
        const LONG bottom = kMargin + kCloseHeight + kMargin;
        RECTL tr{8, bottom, r.xRight - 8, r.yTop - 8};
        // A line is drawn only while its full height fits above the button row. With a client 200
        // high and lines of 16, yTop starts at 192 and bottom is 42, so nine lines are drawn, the
        // last from 64; the next would end at 32.
        for (LONG at = 0; at < length && tr.yTop - lineHeight >= bottom;) {
          const LONG taken = WinDrawText(hps, length - at, text + at, &tr,
                                         static_cast<LONG>(SystemRgb(SYSCLR_HELPTEXT)), 0,
                                         DT_LEFT | DT_TOP | DT_WORDBREAK);
          // A count of zero or less ends the drawing, since the position in the text would
          // otherwise stand still or run backwards.
          if (taken <= 0) break;
          at += taken;
          tr.yTop -= lineHeight;
        }
        WinEndPaint(hps);
      }
      return nullptr;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == kHelpCloseId) HideHelpWindow(hwnd);
      return nullptr;
    case WM_CHAR: {
      // Escape closes the help window, as it ends a dialog.
      const USHORT fs = SHORT1FROMMP(mp1);
      if ((fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP) && SHORT2FROMMP(mp2) == VK_ESC) {
        HideHelpWindow(hwnd);
        return MRFROMSHORT(TRUE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    // Handled here and not by the default procedure, so that the window is put away for reuse.
    case WM_CLOSE:
      HideHelpWindow(hwnd);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Help instances talk to the program through a window of their own.
MRESULT InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Picks who hears from an instance: the window set with HM_SET_ACTIVE_WINDOW while it lives,
// otherwise the first living associated frame in handle order. Returns 0 for an unknown instance
// or when there is no such window, and callers then send nothing.
HWND NotifyWindow(HWND instance) {
  HelpState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.instances.find(instance);
  if (it == s.instances.end()) return 0;
  if (it->second.active && WinIsWindow(0, it->second.active)) return it->second.active;
  for (auto& [app, inst] : s.associations) {
    if (inst == instance && WinIsWindow(0, app)) return app;
  }
  return 0;
}

// The panel that HM_DISPLAY_HELP without a panel id shows: how to use
// help. The layer reads no help library, so it says what the help windows
// of this installation show.
constexpr char kUsingHelpText[] =
    "Using help\n"
    "Press F1 for help on the window or field you are in.\n"
    "Help's menu items ask for the general help, the index\n"
    "and the keys help of the program.\n"
    "No help library is installed: a help window names the\n"
    "help panel that was asked for.";

// Shows `text` in the instance's help window (made on first use).
void ShowHelpText(HWND instance, ULONG panel, const std::string& text);

// Checks the panel id, then builds the text: panel 12 of an instance titled "Editor" gives the
// lines "Help panel 12" and "Editor". An id of 0 or above 65535 shows nothing and reports
// HMERR_NO_HELP_ITEM to the notify window, if there is one.
void ShowPanel(HWND instance, ULONG panel) {
  const HWND notify = NotifyWindow(instance);
  if (panel == 0 || panel > 0xFFFF) {
    if (notify) WinSendMsg(notify, HM_ERROR, MPFROMLONG(HMERR_NO_HELP_ITEM), nullptr);
    return;
  }
  std::string title;
  {
    HelpState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.instances.find(instance);
    if (it == s.instances.end()) return;
    title = it->second.title;
  }
  // Reached with the lock released, because ShowHelpText takes the same mutex.
  ShowHelpText(instance, panel, "Help panel " + std::to_string(panel) + "\n" + title);
}

// Finds or makes the instance's help window, fills it and then shows it. The panel number is only
// recorded for LastHelpPanel. An unknown instance, or a frame that cannot be made, ends the call
// with nothing recorded.
void ShowHelpText(HWND instance, ULONG panel, const std::string& text) {
  std::string title;
  HWND frame = 0;
  {
    HelpState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.instances.find(instance);
    if (it == s.instances.end()) return;
    title = it->second.title;
    frame = it->second.help_frame;
  }
  // The stored handle may belong to a window destroyed in the meantime; a new frame then takes its
  // place.
  if (!frame || !WinIsWindow(0, frame)) {
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    HWND client = 0;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kHelpClientClass, title.c_str(), 0, 0, kHelpFrameId, &client);
    if (!frame) return;
    const SIZEL screen{WinQuerySysValue(HWND_DESKTOP, 20), WinQuerySysValue(HWND_DESKTOP, 21)};
    // With screen at 1200 by 900 the frame starts at 600, 300 and is 400 by 300.
    WinSetWindowPos(frame, 0, screen.cx / 2, screen.cy / 3, screen.cx / 3, screen.cy / 3, SWP_MOVE | SWP_SIZE);
    HelpState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    s.instances[instance].help_frame = frame;
  }
  if (HWND client = WinWindowFromID(frame, FID_CLIENT)) {
    WinSetWindowText(client, text.c_str());
    // HelpClientProc paints from the window text, so a change of text needs a repaint.
    WinInvalidateRect(client, nullptr, FALSE);
  }
  WinSetWindowText(frame, title.empty() ? "Help" : title.c_str());
  // Active, so that Escape reaches it at once; when it goes the window that
  // asked for help is active again (the window active before it, focus.h).
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
  HelpState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  s.last_panel = panel;
  s.last_text = text;
}

// Asks the program which panel a request for the active window wants.
void RequestWindowHelp(HWND instance, USHORT window_id, USHORT control_id) {
  const HWND notify = NotifyWindow(instance);
  if (!notify) return;
  // A nonzero answer means the program has dealt with the request; otherwise it gets the general
  // notification as well.
  if (WinSendMsg(notify, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(HLPM_WINDOW), MPFROM2SHORT(window_id, control_id))) {
    return;
  }
  WinSendMsg(notify, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
}

MRESULT InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case HM_DISPLAY_HELP:
      // Panels cannot be looked up by name here, so the request is answered with HM_ERROR.
      if (LONGFROMMP(mp2) == HM_PANELNAME) {
        if (HWND n = NotifyWindow(hwnd)) WinSendMsg(n, HM_ERROR, MPFROMLONG(HMERR_NO_HELP_ITEM), nullptr);
        return nullptr;
      }
      // No panel id asks for the panel on using help.
      if (LONGFROMMP(mp1) == 0) {
        ShowHelpText(hwnd, 0, kUsingHelpText);
      } else {
        ShowPanel(hwnd, SHORT1FROMMP(mp1));
      }
      return nullptr;
    case HM_EXT_HELP:
    case HM_HELP_INDEX:
    case HM_HELP_CONTENTS:
      if (HWND n = NotifyWindow(hwnd)) WinSendMsg(n, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
      return nullptr;
    case HM_KEYS_HELP: {
      HWND n = NotifyWindow(hwnd);
      // With no window to ask, or an answer of 0, ShowPanel gets 0 and turns it down.
      const ULONG panel = n ? LONGFROMMR(WinSendMsg(n, HM_QUERY_KEYS_HELP, nullptr, nullptr)) : 0;
      ShowPanel(hwnd, panel);
      return nullptr;
    }
    case HM_SET_ACTIVE_WINDOW: {
      HelpState& s = State();
      std::lock_guard<std::mutex> lk(s.mu);
      // A zero mp1 clears the choice, and NotifyWindow goes back to an associated frame.
      s.instances[hwnd].active = HWNDFROMMP(mp1);
      return MRFROMSHORT(TRUE);
    }
    case HM_SET_HELP_WINDOW_TITLE: {
      HelpState& s = State();
      std::lock_guard<std::mutex> lk(s.mu);
      // The string is copied. A help window already open keeps its old title until the next
      // ShowHelpText.
      s.instances[hwnd].title = mp1 ? static_cast<PCSZ>(mp1) : "";
      return MRFROMSHORT(TRUE);
    }
    case HM_DISMISS_WINDOW: {
      HWND frame;
      {
        HelpState& s = State();
        std::lock_guard<std::mutex> lk(s.mu);
        frame = s.instances[hwnd].help_frame;
      }
      // Done after the lock is released; the frame is kept for the next request.
      if (frame && WinIsWindow(0, frame)) WinShowWindow(frame, FALSE);
      return MRFROMSHORT(TRUE);
    }
    case HM_LOAD_HELP_TABLE:
    case HM_CREATE_HELP_TABLE:
    case HM_SET_SHOW_PANEL_ID:
    case HM_SET_HELP_LIBRARY_NAME:
    case HM_REPLACE_HELP_FOR_HELP:
      return MRFROMSHORT(TRUE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

ULONG LastHelpPanel() {
  HelpState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.last_panel;
}

// The text last put into a help window's client, panel line included, and not the title of its
// frame.
std::string HelpWindowText() {
  HelpState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.last_text;
}

// Climbs from the frame to the nearest associated instance, then has the program asked which panel
// it wants. The result is true once an instance is found, even if the program ignores the request.
bool HelpHandlesFrameHelp(HWND frame, MPARAM, MPARAM) {
  // The instance of this frame or of a frame that owns it.
  HWND instance = 0;
  HWND cur = frame;
  // The limit of 32 steps keeps a ring of owners from looping forever.
  for (int guard = 0; cur && guard < 32; ++guard) {
    instance = WinQueryHelpInstance(cur);
    if (instance) break;
    // An owner may be a window inside a frame, so the climb goes on through its parents to the
    // frame around it. A dialog owned by a client window thus finds the help of that client's
    // frame.
    cur = WinQueryWindow(cur, QW_OWNER);
    while (cur && !IsFrameWindow(cur)) cur = WinQueryWindow(cur, QW_PARENT);
  }
  if (!instance) return false;
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  // 0xFFFF stands for no control: it is sent when nothing has the focus or the frame itself has
  // it.
  USHORT control = focus ? WinQueryWindowUShort(focus, QWS_ID) : 0xFFFF;
  if (focus == frame) control = 0xFFFF;
  RequestWindowHelp(instance, WinQueryWindowUShort(frame, QWS_ID), control);
  return true;
}

}  // namespace gui

// Registers both classes on the first call, creates the object window whose handle names the
// instance, and stores the entry under it. The strings are copied, so the caller need not keep
// them. A failed window is reported in ulReturnCode as well as by the 0 result.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinit) {
  if (!phinit) return 0;
  static bool registered = false;
  if (!registered) {
    WinRegisterClass(hab, gui::kHelpClientClass, &gui::HelpClientProc, 0, 0);
    WinRegisterClass(hab, "Layer.HelpInstance", &gui::InstanceProc, 0, 0);
    registered = true;
  }
  HWND h = WinCreateWindow(HWND_OBJECT, "Layer.HelpInstance", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
  if (!h) {
    phinit->ulReturnCode = HMERR_NO_HELP_INSTANCE;
    return 0;
  }
  gui::HelpState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  gui::Instance inst;
  inst.title = phinit->pszHelpWindowTitle ? phinit->pszHelpWindowTitle : "";
  inst.library = phinit->pszHelpLibraryName ? phinit->pszHelpLibraryName : "";
  s.instances[h] = inst;
  phinit->ulReturnCode = 0;
  return h;
}

// The entry is erased before the windows are destroyed, so a message that arrives during
// destruction no longer finds the instance in NotifyWindow.
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
  HWND frame = 0;
  {
    gui::HelpState& s = gui::State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.instances.find(hwndHelpInstance);
    if (it == s.instances.end()) {
      gui::SetLastError(PMERR_INVALID_HELP_INSTANCE);
      return FALSE;
    }
    frame = it->second.help_frame;
    s.instances.erase(it);
    // Frames tied to this instance lose the tie; otherwise WinQueryHelpInstance would go on
    // returning a dead handle.
    for (auto a = s.associations.begin(); a != s.associations.end();) {
      a = a->second == hwndHelpInstance ? s.associations.erase(a) : std::next(a);
    }
  }
  if (frame && WinIsWindow(0, frame)) WinDestroyWindow(frame);
  WinDestroyWindow(hwndHelpInstance);
  return TRUE;
}

// One instance may serve several frames, but a frame has one instance, and a new association
// replaces the old. A zero instance removes the tie and succeeds even if there was none.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
  gui::HelpState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  if (!hwndApp) return FALSE;
  if (!hwndHelpInstance) {
    s.associations.erase(hwndApp);
    return TRUE;
  }
  if (!s.instances.count(hwndHelpInstance)) {
    gui::SetLastError(PMERR_INVALID_HELP_INSTANCE);
    return FALSE;
  }
  s.associations[hwndApp] = hwndHelpInstance;
  return TRUE;
}

// Looks at hwndApp alone and returns 0 without an association; the search through owners is made
// by HelpHandlesFrameHelp.
HWND WinQueryHelpInstance(HWND hwndApp) {
  gui::HelpState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.associations.find(hwndApp);
  return it == s.associations.end() ? 0 : it->second;
}
