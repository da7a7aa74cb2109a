// Dialogs: loading from templates, the modal loop, the default dialog
// procedure and the dialog item helpers.
#include "platform/gui/frames/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/controls/button.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/frames/dialog_internal.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame_flags.h"
#include "platform/gui/frames/frame_internal.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/resource.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// One dialog unit in pixels (the dialog font is an 8 x 16 cell: a quarter
// of the width across, an eighth of the height up).
constexpr LONG kDluX = 2;
constexpr LONG kDluY = 2;

// Guards g_modal_hook alone; the two counters below are per thread and need no lock.
std::mutex g_hook_mu;
std::function<void(HWND)> g_modal_hook;
thread_local int t_modal_depth = 0;
// EndModalLoopsBeyond: loops deeper than this end; negative: none.
thread_local int t_end_beyond = -1;

// Depth counts from 1 for the outermost loop. With a limit of 1 the first loop goes on and the
// second and third end; with 0 all of them end.
bool LoopEnds(int depth) { return t_end_beyond >= 0 && depth > t_end_beyond; }

// Attached by MarkDialog, and its presence is what makes a window a dialog: WinProcessDlg and
// WinDismissDlg refuse a window without it. WinDismissDlg writes the answer here and RunModalLoop
// picks it up.
class DialogState : public ClassState {
 public:
  bool dismissed = false;
  ULONG result = 0;
  // True while RunModalLoop runs; WinDismissDlg then leaves the hiding to the loop.
  bool modal = false;
};

// Returns shared ownership, so RunModalLoop can still read the result after the window has been
// destroyed. Null for a window that was not marked.
std::shared_ptr<DialogState> DialogStateOf(HWND hwnd) {
  TreeGuard g;
  return AttachedStateLocked<DialogState>(hwnd, false);
}

void SetItemFocus(HWND dlg, HWND item) {
  if (!item) return;
  WinSetFocus(HWND_DESKTOP, item);
  // Arrowing onto an auto radio button selects it.
  char cls[8];
  WinQueryClassName(item, sizeof(cls), cls);
  // "#3" is the button class. The BM_QUERYCHECK test keeps a radio button that is already selected
  // from being clicked again when the focus merely returns to it.
  if (std::strcmp(cls, "#3") == 0 &&
      (WinQueryWindowULong(item, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON &&
      !WinSendMsg(item, BM_QUERYCHECK, nullptr, nullptr)) {
    WinSendMsg(item, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
  }
  (void)dlg;
}

bool IsPushButton(HWND h) {
  const ULONG code = DlgCode(h);
  return (code & DLGC_PUSHBUTTON) != 0;
}

// Takes the first usable item that reports DLGC_DEFAULT, so a disabled default button is passed
// over.
HWND DefaultButton(HWND dlg) {
  for (HWND h : Items(dlg)) {
    if ((DlgCode(h) & DLGC_DEFAULT) && Usable(h)) return h;
  }
  return 0;
}

// A mnemonic: a button is pressed, a static text passes the focus to the
// next tab stop after it.
bool HandleMnemonic(HWND dlg, UCHAR ch) {
  // The first usable item that accepts the character wins, so with a duplicate mnemonic the later
  // item is not reached.
  const std::vector<HWND> items = Items(dlg);
  for (size_t i = 0; i < items.size(); ++i) {
    const HWND h = items[i];
    if (!Usable(h)) continue;
    if (!WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr)) continue;
    const ULONG code = DlgCode(h);
    if (code & DLGC_STATIC) {
      // Entry fields are accepted here even when they are not tab stops.
      for (size_t j = i + 1; j < items.size(); ++j) {
        if (IsTabStop(items[j]) || (DlgCode(items[j]) & (DLGC_ENTRYFIELD | DLGC_MLE))) {
          SetItemFocus(dlg, items[j]);
          return true;
        }
      }
      // Nothing after the text can take the focus, but the mnemonic did match, so the key still
      // counts as used.
      return true;
    }
    if (code & DLGC_BUTTON) {
      // Plain WinSetFocus instead of SetItemFocus, which would itself click an unselected auto
      // radio button and so make the click below a second one.
      WinSetFocus(HWND_DESKTOP, h);
      WinSendMsg(h, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
      return true;
    }
    SetItemFocus(dlg, h);
    return true;
  }
  return false;
}

// Answers TRUE for a key it used up. A null answer makes WinDefDlgProc pass the key on to
// FrameWindowProc.
MRESULT DialogChar(HWND dlg, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  if (fs & KC_KEYUP) return nullptr;
  const USHORT vk = SHORT2FROMMP(mp2);
  const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  const HWND item = ItemOf(dlg, focus);
  if (fs & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_TAB:
      case VK_BACKTAB: {
        // Shift+Tab may arrive as VK_BACKTAB or as VK_TAB with the Shift flag; both go backwards.
        const bool back = vk == VK_BACKTAB || (fs & KC_SHIFT);
        SetItemFocus(dlg, WinEnumDlgItem(dlg, item, back ? EDI_PREVTABITEM : EDI_NEXTTABITEM));
        return MRFROMSHORT(TRUE);
      }
      case VK_UP:
      case VK_LEFT:
      case VK_DOWN:
      case VK_RIGHT: {
        // Without a focused item there is no group to move in, so the arrow key is left to the
        // frame.
        if (!item) return nullptr;
        const bool back = vk == VK_UP || vk == VK_LEFT;
        SetItemFocus(dlg, WinEnumDlgItem(dlg, item, back ? EDI_PREVGROUPITEM : EDI_NEXTGROUPITEM));
        return MRFROMSHORT(TRUE);
      }
      case VK_NEWLINE:
      case VK_ENTER: {
        // A focused push button takes Enter before the default button does. With neither, DID_OK
        // is posted as though an OK button had been pressed.
        HWND button = item && IsPushButton(item) ? item : DefaultButton(dlg);
        if (button) {
          WinSendMsg(button, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
        } else {
          WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        }
        return MRFROMSHORT(TRUE);
      }
      case VK_ESC:
        // Posted rather than sent: the command may dismiss the dialog, and this way that happens
        // after the key has been dealt with.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMSHORT(TRUE);
      default:
        break;
    }
  }
  // Virtual keys not handled above also get here, since a message can carry a character as well.
  // Space, control characters and Ctrl combinations are not treated as mnemonics.
  if ((fs & KC_CHAR) && ch > ' ' && !(fs & KC_CTRL)) {
    if (HandleMnemonic(dlg, ch)) return MRFROMSHORT(TRUE);
  }
  return nullptr;
}

LONG ToPixelsX(LONG dlu) { return dlu * kDluX; }
LONG ToPixelsY(LONG dlu) { return dlu * kDluY; }

bool HasSubstitution(const char* t) {
  for (const char* p = t; p && *p; ++p) {
    if (p[0] == '%' && p[1] >= '0' && p[1] <= '9') return true;
  }
  return false;
}

}  // namespace

void SetModalHook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> lk(g_hook_mu);
  g_modal_hook = std::move(hook);
}

int ModalDepth() { return t_modal_depth; }

// The limit is the calling thread's own and stays in force until a negative depth lifts it. Each
// loop notices it when control returns to it from the message being dispatched, which is why the
// innermost ends first.
void EndModalLoopsBeyond(int depth) { t_end_beyond = depth < 0 ? -1 : depth; }

// The hook is copied under the lock and called outside it, so it may call SetModalHook or open
// another dialog without deadlocking.
void RunModalHook(HWND window) {
  std::function<void(HWND)> hook;
  {
    std::lock_guard<std::mutex> lk(g_hook_mu);
    hook = g_modal_hook;
  }
  if (hook) hook(window);
}

// Has to happen before WM_INITDLG, because a dialog procedure may already call WinDismissDlg
// there.
void MarkDialog(HWND hwnd) {
  TreeGuard g;
  AttachedStateLocked<DialogState>(hwnd, true);
}

// Shows the dialog, blocks its owner and dispatches the thread's messages until the dialog is
// dismissed or destroyed, then undoes the blocking and returns the result. It does not destroy the
// dialog; WinDlgBox does that.
ULONG RunModalLoop(HWND dlg) {
  auto st = DialogStateOf(dlg);
  if (!st) return DID_ERROR;
  // The depth has not been raised yet, hence the + 1: with a limit of 1 and one loop running, 2 >
  // 1 and this dialog ends unshown. A result set earlier by WinDismissDlg is kept.
  if (LoopEnds(t_modal_depth + 1)) {
    if (!st->dismissed) {
      st->dismissed = true;
      st->result = DID_CANCEL;
    }
    return st->result;
  }
  st->modal = true;
  // Until the loop ends the dialog stays above, and keeps the keyboard
  // from, the windows it blocks (core/stacking.h).
  BeginModalWindow(dlg);
  // The owner's top-level window takes no input while the dialog runs.
  HWND owner_top = 0;
  if (HWND owner = WinQueryWindow(dlg, QW_OWNER)) {
    TreeGuard g;
    owner_top = TopLevelOfLocked(owner);
  }
  // Remembers whether this call is the one that disables the owner. An owner already disabled, for
  // instance by an outer dialog, must stay so when this one ends.
  const bool disable_owner = owner_top && owner_top != dlg && WinIsWindowEnabled(owner_top);
  if (disable_owner) WinEnableWindow(owner_top, FALSE);
  WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
  ++t_modal_depth;
  // Runs with the depth already raised, so ModalDepth called from the hook counts this loop.
  RunModalHook(dlg);
  const HAB hab = CurrentThread().hab;
  QMSG q;
  // Tested after every dispatched message. A dialog dismissed during WM_INITDLG never enters the
  // loop, and WinIsWindow ends it for one that a handler destroyed.
  while (!st->dismissed && WinIsWindow(0, dlg)) {
    if (LoopEnds(t_modal_depth)) {
      st->dismissed = true;
      st->result = DID_CANCEL;
      break;
    }
    if (!WinGetMsg(hab, &q, 0, 0, 0)) {
      // The program is ending: the dialog ends too, and the quit goes on to
      // the program's own loop.
      WinPostQueueMsg(CurrentQueue() ? CurrentQueue()->hmq : 0, WM_QUIT, q.mp1, q.mp2);
      // WinGetMsg can deliver sent messages while it waits, and one of them may have dismissed the
      // dialog; that answer is not replaced by a cancel.
      if (!st->dismissed) {
        st->dismissed = true;
        st->result = DID_CANCEL;
      }
      break;
    }
    WinDispatchMsg(hab, &q);
  }
  --t_modal_depth;
  EndModalWindow(dlg);
  // Enabled again before the dialog is hidden and the owner activated, so the owner can take input
  // as soon as it becomes active.
  if (disable_owner && WinIsWindow(0, owner_top)) WinEnableWindow(owner_top, TRUE);
  if (WinIsWindow(0, dlg)) {
    WinShowWindow(dlg, FALSE);
    if (owner_top && WinIsWindow(0, owner_top) && WinIsWindowVisible(owner_top)) {
      WinSetActiveWindow(HWND_DESKTOP, owner_top);
    }
  }
  st->modal = false;
  return st->result;
}

// Makes the root window, sizes and places it, makes the controls, installs the procedure, sends
// WM_INITDLG and settles the focus, in that order. The procedure goes in after the controls exist,
// so WM_INITDLG can reach all of them. Returns 0 for an empty template, a root that cannot be
// made, or a dialog destroyed during WM_INITDLG.
HWND CreateDialogFromTemplate(HWND parent, HWND owner, PFNWP proc, const DialogTemplate* t, PVOID params) {
  if (!t || t->item_count == 0) return 0;
  const DialogItemTemplate& root = t->items[0];
  // "#1" is the frame class, which a root without a class name gets.
  const std::string root_class = root.class_name ? root.class_name : "#1";
  const bool is_frame = root_class == "#1";
  const ULONG fstyle = root.style | FrameStyleFromFlags(root.frame_flags);
  FRAMECDATA fc{sizeof(FRAMECDATA), root.frame_flags, 0, 0};
  // Made without a size: it is sized once its frame controls exist.
  const HWND dlg = CreateWindowWithHook(
      parent, root_class.c_str(), root.text ? root.text : "", (root.style & ~WS_VISIBLE) | (is_frame ? fstyle : 0), 0,
      0, 0, 0, owner, HWND_TOP, t->id,
      is_frame ? static_cast<PVOID>(&fc) : static_cast<PVOID>(const_cast<uint8_t*>(root.control_data)), nullptr,
      [&root](HWND h) {
        MarkDialog(h);
        if (root.pres_param_count) SetPresParamsFromTemplate(h, root.pres_params, root.pres_param_count);
      });
  if (!dlg) return 0;
  // The template's size is the dialog's client area and its origin the
  // area's lower-left corner: the frame's border and title row go around
  // it, whatever their size on this screen, so no control of a template
  // can reach under them.
  LONG cx = ToPixelsX(root.cx), cy = ToPixelsY(root.cy);
  POINTL origin{0, 0};
  if (is_frame) {
    RECTL r{0, 0, cx, cy};
    // Grows the client rectangle to the frame around it. A client of 100 x 50 units is 200 x 100
    // pixels; with a 4-pixel border and a 20-pixel title row the rectangle becomes (-4, -4) to
    // (204, 124), giving origin (4, 4) and a frame of 208 x 128.
    WinCalcFrameRect(dlg, &r, FALSE);
    origin = POINTL{-r.xLeft, -r.yBottom};
    cx = r.xRight - r.xLeft;
    cy = r.yTop - r.yBottom;
  }
  // Placement: the frame's lower-left corner relative to the owner's, the
  // screen's or the pointer's, kept on the screen.
  POINTL base{0, 0};
  // Pointer alignment takes precedence over screen alignment. base stays (0, 0), the screen's
  // corner, with FS_SCREENALIGN or without an owner.
  if (fstyle & FS_MOUSEALIGN) {
    WinQueryPointerPos(HWND_DESKTOP, &base);
  } else if (!(fstyle & FS_SCREENALIGN) && owner && owner != HWND_DESKTOP) {
    WinMapWindowPoints(owner, HWND_DESKTOP, &base, 1);
  }
  POINTL pos{base.x + ToPixelsX(root.x), base.y + ToPixelsY(root.y)};
  // Up to here pos is in desktop coordinates, while a window is placed relative to its parent.
  WinMapWindowPoints(HWND_DESKTOP, parent, &pos, 1);
  LONG x = pos.x, y = pos.y;
  if (parent == HWND_DESKTOP || parent == DesktopHandle()) {
    const LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // On a screen 1024 wide a 300-pixel dialog asked for at x = 900 moves to 724. The outer max
    // comes last, so a dialog larger than the screen starts at 0.
    x = std::max<LONG>(0, std::min(x, sw - cx));
    y = std::max<LONG>(0, std::min(y, sh - cy));
  }
  WinSetWindowPos(dlg, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
  // The controls, each under the window made for its parent item.
  struct Level {
    HWND window;
    int left;
  };
  // Items are listed depth first, each with its number of direct children; the stack holds the
  // open parents and how many children each still expects. With a root of two children, the first
  // having one of its own, item 1 goes under the root, item 2 under item 1, and item 3 under the
  // root again once item 1's count is 0.
  std::vector<Level> stack{{dlg, root.children}};
  for (uint16_t i = 1; i < t->item_count; ++i) {
    while (!stack.empty() && stack.back().left == 0) stack.pop_back();
    // Items beyond the announced child counts are ignored.
    if (stack.empty()) break;
    const DialogItemTemplate& it = t->items[i];
    --stack.back().left;
    const HWND p = stack.back().window;
    std::string text = it.text ? it.text : "";
    // The owner supplies the replacement texts, so without one the text keeps its markers. The
    // buffer limits a completed text to 1023 characters.
    if (HasSubstitution(text.c_str()) && owner) {
      char buf[1024];
      WinSubstituteStrings(owner, text.c_str(), sizeof(buf), buf);
      text = buf;
    }
    // The dialog's own items stand on the template's origin; nested items
    // on their parent item's corner.
    const POINTL at = p == dlg ? origin : POINTL{0, 0};
    // dlg is the owner of nested controls too, so their notifications go to the dialog and not to
    // the item that contains them.
    HWND c = CreateWindowWithHook(
        p, it.class_name ? it.class_name : "#5", text.c_str(), it.style, at.x + ToPixelsX(it.x),
        at.y + ToPixelsY(it.y), ToPixelsX(it.cx), ToPixelsY(it.cy), dlg, HWND_TOP, it.id,
        const_cast<uint8_t*>(it.control_data), nullptr,
        [&it](HWND h) {
          if (it.pres_param_count) SetPresParamsFromTemplate(h, it.pres_params, it.pres_param_count);
        });
    if (c && it.children) stack.push_back({c, it.children});
  }
  WinSubclassWindow(dlg, proc ? proc : &WinDefDlgProc);
  const HWND first = WinEnumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
  WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), params);
  // The procedure may have destroyed the dialog while handling WM_INITDLG; the handle must not be
  // used after that.
  if (!WinIsWindow(0, dlg)) return 0;
  if (first) {
    // Unless the dialog procedure put the focus into the dialog itself, it
    // goes to the first tab stop once the dialog is active: also when the
    // procedure answered that it would see to the focus and then left it
    // outside (a dialog whose first keys went nowhere).
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    TreeGuard g;
    const HWND current = FocusSaveLocked(dlg);
    const bool inside = (focus && IsDescendantLocked(focus, dlg)) || (current && IsDescendantLocked(current, dlg));
    // Only recorded, not set: the focus moves there when the dialog is activated.
    if (!inside) SetFocusSaveLocked(dlg, first);
  }
  if (root.style & WS_VISIBLE) WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
  return dlg;
}

}  // namespace gui

using gui::TreeGuard;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  const gui::DialogTemplate* t = gui::FindDialogTemplate(hmod, idDlg);
  if (!t) {
    gui::SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return gui::CreateDialogFromTemplate(hwndParent ? hwndParent : HWND_DESKTOP, hwndOwner, pfnDlgProc, t,
                                       pCreateParams);
}

ULONG WinProcessDlg(HWND hwndDlg) {
  if (!gui::DialogStateOf(hwndDlg)) {
    gui::SetLastError(PMERR_NOT_A_DIALOG);
    return DID_ERROR;
  }
  return gui::RunModalLoop(hwndDlg);
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
  if (!dlg) return DID_ERROR;
  const ULONG r = WinProcessDlg(dlg);
  // The dialog procedure may have destroyed the window itself before the loop returned.
  if (WinIsWindow(0, dlg)) WinDestroyWindow(dlg);
  return r;
}

// Records the answer without destroying the window. It may be called before WinProcessDlg, which
// then returns this result without waiting for messages.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  auto st = gui::DialogStateOf(hwndDlg);
  if (!st) {
    gui::SetLastError(PMERR_NOT_A_DIALOG);
    return FALSE;
  }
  st->dismissed = true;
  st->result = usResult;
  USHORT flags = WinQueryWindowUShort(hwndDlg, QWS_FLAGS);
  WinSetWindowUShort(hwndDlg, QWS_FLAGS, flags | FF_DLGDISMISSED);
  // The window word keeps only the low 16 bits; WinProcessDlg returns the full value from the
  // dialog state.
  WinSetWindowUShort(hwndDlg, QWS_RESULT, static_cast<USHORT>(usResult));
  // A modeless dialog just hides; a modal loop ends when it next looks.
  if (!st->modal) WinShowWindow(hwndDlg, FALSE);
  // WM_NULL asks for nothing, but it makes a waiting WinGetMsg return, so that the modal loop
  // looks at dismissed again.
  WinPostMsg(hwndDlg, WM_NULL, nullptr, nullptr);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return MRFROMSHORT(FALSE);
    case WM_COMMAND:
      // The command id becomes the dialog's result. A procedure that wants to stay open for a
      // command must handle it without passing it on to here.
      WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      // Closing becomes an ordinary cancel command, so the dialog procedure sees it in the same
      // place as Escape.
      WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_CHAR:
      if (MRESULT r = gui::DialogChar(hwndDlg, mp1, mp2)) return r;
      return gui::FrameWindowProc(hwndDlg, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return nullptr;
    default: {
      // The window's class procedure handles the rest, so a root that is not a frame keeps the
      // behaviour of its own class.
      PFNWP class_proc = gui::ClassWindowProc(hwndDlg);
      return (class_proc ? class_proc : &WinDefWindowProc)(hwndDlg, msg, mp1, mp2);
    }
  }
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  HWND h = WinWindowFromID(hwndDlg, idItem);
  return h ? WinSetWindowText(h, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  // Emptied first, so that a missing item leaves an empty string and not the buffer's old
  // contents.
  if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = 0;
  HWND h = WinWindowFromID(hwndDlg, idItem);
  return h ? static_cast<ULONG>(WinQueryWindowText(h, cchBufferMax, pchBuffer)) : 0;
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem) {
  HWND h = WinWindowFromID(hwndDlg, idItem);
  return h ? WinQueryWindowTextLength(h) : 0;
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
  // fSigned chooses how the same 16 bits are read: 65535 is written as "-1" when signed and as
  // "65535" otherwise.
  const std::string t = fSigned ? std::to_string(static_cast<SHORT>(usValue)) : std::to_string(usValue);
  return WinSetDlgItemText(hwndDlg, idItem, t.c_str());
}

BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned) {
  char buf[32];
  if (!WinQueryDlgItemText(hwndDlg, idItem, sizeof(buf), buf) || !pResult) return FALSE;
  char* end = nullptr;
  const long v = std::strtol(buf, &end, 10);
  while (end && *end == ' ') ++end;
  // Trailing spaces are accepted, so "12 " gives 12, but "12x" is refused and *pResult stays
  // unchanged. An unsigned 40000 is stored as the SHORT -25536; the caller casts it to USHORT to
  // get 40000 back.
  if (!end || *end || (fSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535))) return FALSE;
  *pResult = static_cast<SHORT>(v);
  return TRUE;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND h = WinWindowFromID(hwndDlg, idItem);
  return h ? WinSendMsg(h, msg, mp1, mp2) : nullptr;
}

BOOL WinMapDlgPoints(HWND, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords) {
  if (!prgwptl) return FALSE;
  for (ULONG i = 0; i < cwpt; ++i) {
    if (fCalcWindowCoords) {
      prgwptl[i].x *= gui::kDluX;
      prgwptl[i].y *= gui::kDluY;
    } else {
      // Integer division drops the remainder: 5 pixels become 2 units, which convert back to 4
      // pixels.
      prgwptl[i].x /= gui::kDluX;
      prgwptl[i].y /= gui::kDluY;
    }
  }
  return TRUE;
}

// Works in one pass, so a "%1" inside an answer is not replaced in turn. With "a.txt" as the
// answer for 0, "Copy %0: 100%%" becomes "Copy a.txt: 100%".
LONG WinSubstituteStrings(HWND hwnd, PCSZ pszSrc, LONG cchDstMax, PSZ pszDst) {
  if (!pszSrc || !pszDst || cchDstMax <= 0) return 0;
  std::string out;
  for (const char* p = pszSrc; *p; ++p) {
    if (p[0] == '%' && p[1] >= '0' && p[1] <= '9') {
      MRESULT r = WinSendMsg(hwnd, WM_SUBSTITUTESTRING, MPFROMSHORT(static_cast<USHORT>(p[1] - '0')), nullptr);
      // A null answer puts nothing in the marker's place.
      if (r) out += static_cast<const char*>(r);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out.push_back('%');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  // One byte is kept for the terminator: a result of "abcdef" with cchDstMax 5 is stored as
  // "abcd", and 4 is returned.
  const size_t n = std::min<size_t>(out.size(), static_cast<size_t>(cchDstMax - 1));
  std::memcpy(pszDst, out.data(), n);
  pszDst[n] = 0;
  return static_cast<LONG>(n);
}

USHORT WinCheckButton(HWND hwndDlg, ULONG id, USHORT usCheckState) {
  return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(usCheckState), nullptr));
}

USHORT WinQueryButtonCheckstate(HWND hwndDlg, ULONG id) {
  return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, nullptr, nullptr));
}

// FALSE may also mean that the dialog has no item with this id.
BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable) {
  HWND h = WinWindowFromID(hwndDlg, id);
  return h ? WinEnableWindow(h, fEnable) : FALSE;
}

BOOL WinIsControlEnabled(HWND hwndDlg, ULONG id) {
  HWND h = WinWindowFromID(hwndDlg, id);
  return h ? WinIsWindowEnabled(h) : FALSE;
}
