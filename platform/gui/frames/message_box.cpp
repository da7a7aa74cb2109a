// Message boxes and the alarm.
#include "platform/gui/frames/message_box.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/controls/button.h"
#include "platform/gui/controls/mle.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/frames/dialog_internal.h"
#include "platform/gui/frames/frame_flags.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/controls/static_control.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Guards g_hook alone. It is held just long enough to replace or copy the function, so a hook may
// itself install another hook or open a box without a deadlock.
std::mutex g_hook_mu;
std::function<ULONG(const MessageBoxRequest&)> g_hook;
// A frame's user words (0x60 bytes) are free: the box keeps its style there.
constexpr LONG QWS_USER_BOX_STYLE = 0x0050;

}  // namespace

// An empty function removes the hook, since WinMessageBox tests its copy before calling it. A call
// that has already copied the old hook still runs that one.
void SetMessageBoxHook(std::function<ULONG(const MessageBoxRequest&)> hook) {
  std::lock_guard<std::mutex> lk(g_hook_mu);
  g_hook = std::move(hook);
}

}  // namespace gui

namespace gui {
namespace {

// The text points at a string literal, so entries can be copied freely; a tilde stands before the
// mnemonic letter.
struct BoxButton {
  ULONG id;
  const char* text;
};

// The low four bits of the style choose the set: 0x2014 & 0x000F is 4, so Yes and No. The order is
// both the order on screen and the one MB_DEFBUTTON2 and MB_DEFBUTTON3 count in. An unknown set
// falls back to OK, so the list is never empty and size() - 1 cannot wrap.
std::vector<BoxButton> ButtonsOf(ULONG style) {
  std::vector<BoxButton> b;
  switch (style & 0x000F) {
    case MB_OKCANCEL:
      b = {{MBID_OK, "~OK"}, {MBID_CANCEL, "Cancel"}};
      break;
    case MB_RETRYCANCEL:
      b = {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "Cancel"}};
      break;
    case MB_ABORTRETRYIGNORE:
      b = {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
      break;
    case MB_YESNO:
      b = {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
      break;
    case MB_YESNOCANCEL:
      b = {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "Cancel"}};
      break;
    case MB_CANCEL:
      b = {{MBID_CANCEL, "Cancel"}};
      break;
    case MB_ENTER:
      b = {{MBID_ENTER, "~Enter"}};
      break;
    case MB_ENTERCANCEL:
      b = {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "Cancel"}};
      break;
    default:
      b = {{MBID_OK, "~OK"}};
      break;
  }
  return b;
}

// What Escape (DID_CANCEL) means in a box of this style.
ULONG EscapeAnswer(ULONG style) {
  const auto b = ButtonsOf(style);
  // Cancel is looked for through the whole list before No, so Yes/No/Cancel answers Cancel
  // although No comes first.
  for (const BoxButton& x : b) {
    if (x.id == MBID_CANCEL) return MBID_CANCEL;
  }
  for (const BoxButton& x : b) {
    if (x.id == MBID_NO) return MBID_NO;
  }
  // A lone OK or Enter answers for itself. Abort/Retry/Ignore has neither Cancel nor No, and gives
  // MBID_CANCEL.
  return b.size() == 1 ? b[0].id : MBID_CANCEL;
}

// These ids lie outside the MBID_* values of the buttons, so looking up a button by its id cannot
// find the text or the icon.
constexpr ULONG kBoxTextId = 0x7F10;
constexpr ULONG kBoxIconId = 0x7F11;

// Runs in place of the frame's own procedure once WinMessageBox has subclassed it. A command ends
// the modal loop with the button's id as the result; other messages get the dialog default.
MRESULT BoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    const USHORT id = SHORT1FROMMP(mp1);
    // Help is no answer: the command is swallowed and the box stays open.
    if (id == MBID_HELP) return nullptr;
    ULONG result = id;
    // A cancel command in a box without a Cancel button came from no button of that id, so it is
    // translated through the stored style: a Yes/No box returns MBID_NO.
    if (id == DID_CANCEL && WinWindowFromID(hwnd, MBID_CANCEL) == 0) {
      result = EscapeAnswer(WinQueryWindowULong(hwnd, QWS_USER_BOX_STYLE));
    }
    WinDismissDlg(hwnd, result);
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace
}  // namespace gui

// Works out every size before creating the frame, because the children are placed from the box's
// final width and height. The hook comes first, then the alarm, the layout, the windows and the
// modal loop.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
  {
    std::function<ULONG(const gui::MessageBoxRequest&)> hook;
    {
      std::lock_guard<std::mutex> lk(gui::g_hook_mu);
      hook = gui::g_hook;
    }
    if (hook) {
      // Null strings become empty ones here, as std::string cannot be built from null. The box
      // itself would show "Error" for a null caption.
      gui::MessageBoxRequest req{hwndOwner, pszText ? pszText : "", pszCaption ? pszCaption : "", idWindow, flStyle};
      const ULONG answer = hook(req);
      // Returns ahead of the alarm, so a box answered by the hook makes no sound and no window.
      if (answer) return answer;
    }
  }
  // The icon bits are compared as one field, not tested singly: MB_INFORMATION (0x30) contains the
  // bits of both MB_QUERY (0x10) and MB_WARNING (0x20).
  switch (flStyle & 0x00F0) {
    case MB_ERROR:
      WinAlarm(HWND_DESKTOP, WA_ERROR);
      break;
    case MB_WARNING:
    case MB_QUERY:
      WinAlarm(HWND_DESKTOP, WA_WARNING);
      break;
    case MB_INFORMATION:
      WinAlarm(HWND_DESKTOP, WA_NOTE);
      break;
    default:
      break;
  }
  const std::vector<gui::BoxButton> buttons = gui::ButtonsOf(flStyle);
  // Help is added to a copy, so that the choice of the default button can still be limited to the
  // answers.
  std::vector<gui::BoxButton> all = buttons;
  if (flStyle & MB_HELP) all.push_back({MBID_HELP, "Help"});
  const std::string text = pszText ? pszText : "";
  const gui::TextMetrics tm = gui::WindowTextMetrics(HWND_DESKTOP);
  const LONG screen_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG screen_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  const bool icon = (flStyle & 0x00F0) != 0;
  const LONG margin = 12, button_w = 80, button_h = 26;
  const LONG icon_w = icon ? 32 + margin : 0;
  const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  const LONG chrome_w = icon_w + 2 * margin + 2 * border;
  // The three margins lie below the buttons, between buttons and text, and above the text.
  const LONG chrome_h = button_h + 3 * margin + 2 * border + title;
  // The text's width: as wide as it runs, within a readable measure and
  // within the screen.
  const LONG widest = std::max<LONG>(120, std::min<LONG>(420, screen_cx - chrome_w));
  const LONG scroll_w = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) + 4;
  // A text 50 wide gives 58 and is raised to 120; one 600 wide gives 608 and is cut to at most
  // 420, then wraps.
  LONG text_w = std::max<LONG>(120, std::min<LONG>(widest, gui::WindowTextWidth(HWND_DESKTOP, text) + 8));
  // Its height: the lines it breaks into at that width, as the text
  // control breaks them. A text taller than the screen leaves room for the
  // buttons: it is shown in a box of the screen's height that scrolls.
  LONG text_h = std::max<LONG>(icon ? 32 : 0, gui::StaticTextLines(HWND_DESKTOP, text, text_w) * tm.height);
  // At least one line of text stays, even where the screen is lower than the rest of the box.
  const LONG room = std::max<LONG>(tm.height, screen_cy - chrome_h);
  const bool scrolls = text_h > room;
  if (scrolls) {
    text_h = room;
    // Its lines break as the static's would, beside the scroll bar, as far
    // as the screen is wide enough.
    text_w = std::max<LONG>(120, std::min<LONG>(text_w + scroll_w, screen_cx - chrome_w));
  }
  // Each button brings a gap of 8 and the last gap is taken off: three buttons need 3 * 88 - 8 =
  // 256.
  const LONG buttons_w = static_cast<LONG>(all.size()) * (button_w + 8) - 8;
  const LONG inner_w = std::max(icon_w + text_w, buttons_w);
  const LONG cx = inner_w + 2 * margin + 2 * border;
  const LONG cy = text_h + chrome_h;
  // Centred on the owner's top-level window when it shows, else on the
  // screen.
  RECTL area{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
  if (hwndOwner && WinIsWindowVisible(hwndOwner)) {
    HWND top = hwndOwner;
    // Climbs until the parent is the desktop, or until there is no parent.
    while (WinQueryWindow(top, QW_PARENT) && WinQueryWindow(top, QW_PARENT) != WinQueryDesktopWindow(0, 0)) {
      top = WinQueryWindow(top, QW_PARENT);
    }
    SWP p;
    if (WinQueryWindowPos(top, &p) && p.cx > 0) area = RECTL{p.x, p.y, p.x + p.cx, p.y + p.cy};
  }
  LONG x = (area.xLeft + area.xRight - cx) / 2, y = (area.yBottom + area.yTop - cy) / 2;
  // The lower bound is applied last, so a box larger than the screen starts at 0. A box 300 wide
  // over an owner spanning 900 to 1000 would start at 800; on a screen 1024 wide it moves to 724.
  x = std::max<LONG>(0, std::min(x, screen_cx - cx));
  y = std::max<LONG>(0, std::min(y, screen_cy - cy));
  FRAMECDATA fc{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0};
  HWND frame = WinCreateWindow(hwndParent ? hwndParent : HWND_DESKTOP, WC_FRAME, pszCaption ? pszCaption : "Error",
                               0, x, y, cx, cy, hwndOwner, HWND_TOP, idWindow, &fc, nullptr);
  if (!frame) return MBID_ERROR;
  gui::MarkDialog(frame);
  // Stored before BoxProc is installed, which reads it back to answer Escape.
  WinSetWindowULong(frame, gui::QWS_USER_BOX_STYLE, flStyle);
  const LONG top_y = cy - border - title - margin;
  if (icon) {
    LONG sptr = SPTR_ICONINFORMATION;
    if ((flStyle & 0x00F0) == MB_ERROR) sptr = SPTR_ICONERROR;
    if ((flStyle & 0x00F0) == MB_WARNING) sptr = SPTR_ICONWARNING;
    if ((flStyle & 0x00F0) == MB_QUERY) sptr = SPTR_ICONQUESTION;
    const std::string name = "#" + std::to_string(sptr);
    WinCreateWindow(frame, WC_STATIC, name.c_str(), WS_VISIBLE | SS_SYSICON, border + margin, top_y - 32, 32, 32,
                    frame, HWND_TOP, gui::kBoxIconId, nullptr, nullptr);
  }
  if (scrolls) {
    HWND mle = WinCreateWindow(frame, WC_MLE, text.c_str(), WS_VISIBLE | MLS_READONLY | MLS_WORDWRAP | MLS_VSCROLL,
                               border + margin + icon_w, top_y - text_h, text_w, text_h, frame, HWND_TOP,
                               gui::kBoxTextId, nullptr, nullptr);
    // It reads as the box's text, not as a field to type in.
    const ULONG back = gui::SystemRgb(SYSCLR_DIALOGBACKGROUND);
    WinSetPresParam(mle, PP_BACKGROUNDCOLOR, sizeof back, const_cast<ULONG*>(&back));
  } else {
    WinCreateWindow(frame, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK,
                    border + margin + icon_w, top_y - text_h, text_w, text_h, frame, HWND_TOP, gui::kBoxTextId,
                    nullptr, nullptr);
  }
  // The third button wins when both bits are set.
  const ULONG def_index = (flStyle & MB_DEFBUTTON3) ? 2 : ((flStyle & MB_DEFBUTTON2) ? 1 : 0);
  LONG bx = border + margin + (inner_w - buttons_w) / 2;
  HWND def = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    ULONG st = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? WS_GROUP : 0);
    if (all[i].id == MBID_HELP) st |= BS_HELP | BS_NOPOINTERFOCUS;
    // The index is held within the answers: MB_DEFBUTTON3 on OK/Cancel gives min(2, 1) = 1, the
    // Cancel button. Help follows them and so is never the default.
    const bool is_def = i == std::min<size_t>(def_index, buttons.size() - 1) && all[i].id != MBID_HELP;
    if (is_def) st |= BS_DEFAULT;
    // Each button goes to the bottom of the stacking order, which keeps the tab order the same as
    // the order from left to right.
    HWND b = WinCreateWindow(frame, WC_BUTTON, all[i].text, st, bx, border + margin, button_w, button_h, frame,
                             HWND_BOTTOM, all[i].id, nullptr, nullptr);
    if (is_def) def = b;
    bx += button_w + 8;
  }
  WinSubclassWindow(frame, &gui::BoxProc);
  if (def) {
    // The guard ends with this block, so it is not held while the modal loop runs.
    gui::TreeGuard g;
    gui::SetFocusSaveLocked(frame, def);
  }
  const ULONG r = gui::RunModalLoop(frame);
  // The frame may already be gone when the loop returns, so it is checked before it is destroyed.
  if (WinIsWindow(0, frame)) WinDestroyWindow(frame);
  return r == DID_ERROR ? MBID_ERROR : r;
}
