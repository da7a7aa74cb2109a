// The default window procedure.
#include <cstring>

#include "platform/gui/core/focus.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {

MRESULT FocusChangeAtTop(HWND hwnd, MPARAM mp1, MPARAM mp2);

// When both flags are set, WPM_TEXT wins. cchText is then the buffer size on entry and the copied
// length on return; with WPM_CCHTEXT alone it returns the full length.
void AnswerTextWindowParams(WNDPARAMS* wp, const std::string& text) {
  if (wp->fsStatus & WPM_TEXT) {
    if (wp->pszText && wp->cchText > 0) {
      // One byte is kept for the terminating zero: "Hello" into a buffer of 4 gives "Hel" and a
      // length of 3.
      const size_t n = std::min<size_t>(text.size(), wp->cchText - 1);
      std::memcpy(wp->pszText, text.data(), n);
      wp->pszText[n] = 0;
      wp->cchText = static_cast<ULONG>(n);
    }
  } else if (wp->fsStatus & WPM_CCHTEXT) {
    wp->cchText = static_cast<ULONG>(text.size());
  }
}

namespace {

// A copy of the facts that message routing needs, so messages can be sent after the tree guard is
// released.
struct Relations {
  HWND parent = 0;
  HWND owner = 0;
  bool parent_is_root = true;  // the desktop, the object window or none
  bool parent_is_frame = false;
  bool is_frame = false;
  bool frame_client_of_top = false;  // the client of a top-level frame
  bool top_level = false;
};

// For an unknown window the defaults remain. They describe a window under the root with no owner,
// so nothing is forwarded on its behalf.
Relations RelationsOf(HWND hwnd) {
  Relations r;
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return r;
  r.parent = w->parent;
  r.owner = w->owner;
  r.parent_is_root = !w->parent || w->parent == DesktopHandle() || w->parent == ObjectHandle();
  // Class name "#1" is what marks a window as a frame here.
  r.is_frame = w->cls && w->cls->name == "#1";
  r.top_level = w->parent == DesktopHandle();
  if (WindowPtr p = FindWindowLocked(w->parent)) {
    r.parent_is_frame = p->cls && p->cls->name == "#1";
    r.frame_client_of_top = r.parent_is_frame && w->id == FID_CLIENT && p->parent == DesktopHandle();
  }
  return r;
}

// The guard is held for the lookup and the text access together. A null parameter block or an
// unknown window answers null, which callers can tell from TRUE.
MRESULT TextParams(HWND hwnd, ULONG msg, PWNDPARAMS wp) {
  if (!wp) return nullptr;
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (msg == WM_SETWINDOWPARAMS) {
    if (wp->fsStatus & WPM_TEXT) {
      // strnlen stops at a zero byte or after cchText bytes, so the text need not be terminated. A
      // null pointer clears the text.
      w->text = wp->pszText ? std::string(wp->pszText, strnlen(wp->pszText, wp->cchText)) : std::string();
    }
    return MRFROMSHORT(TRUE);
  }
  AnswerTextWindowParams(wp, w->text);
  // Plain windows report no control data and no presentation parameters, so the requested sizes
  // are set to zero.
  if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
  if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
  return MRFROMSHORT(TRUE);
}

}  // namespace
}  // namespace gui

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return gui::TextParams(hwnd, msg, static_cast<PWNDPARAMS>(mp1));

    case WM_CLOSE: {
      // The main window (the client of a top-level frame, or a top-level
      // window of its own) is told to save its state before the program's
      // message loop ends.
      const gui::Relations r = gui::RelationsOf(hwnd);
      // Sent rather than posted, so that the handler has finished before WM_QUIT enters the queue.
      if (r.frame_client_of_top || r.top_level) WinSendMsg(hwnd, WM_SAVEAPPLICATION, nullptr, nullptr);
      WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
      return nullptr;
    }

    case WM_FOCUSCHANGE: {
      const gui::Relations r = gui::RelationsOf(hwnd);
      // If each parent leaves the message to this procedure, it climbs one level per call until a
      // window directly under the root handles it.
      if (!r.parent_is_root) return WinSendMsg(r.parent, msg, mp1, mp2);
      return gui::FocusChangeAtTop(hwnd, mp1, mp2);
    }

    case WM_CHAR:
    case WM_HELP: {
      const gui::Relations r = gui::RelationsOf(hwnd);
      // The climb ends at a frame, so unhandled keys and help requests do not go on to the frame's
      // owner.
      if (r.is_frame) return nullptr;
      // The owner takes precedence over the parent. Without an owner, a window directly under the
      // root has nowhere to send the message and it is dropped.
      const HWND to = r.owner ? r.owner : (r.parent_is_root ? 0 : r.parent);
      return to ? WinSendMsg(to, msg, mp1, mp2) : nullptr;
    }

    case WM_SYSCOMMAND: {
      // A frame's client passes system commands to its frame.
      const gui::Relations r = gui::RelationsOf(hwnd);
      if (!r.is_frame && r.parent_is_frame) return WinSendMsg(r.parent, msg, mp1, mp2);
      return nullptr;
    }

    case WM_TRANSLATEACCEL: {
      const gui::Relations r = gui::RelationsOf(hwnd);
      // Unlike WM_CHAR, this follows parents alone and ignores the owner.
      if (r.parent_is_root) return nullptr;
      return WinSendMsg(r.parent, msg, mp1, mp2);
    }

    case WM_PAINT: {
      // Nothing drawn: the area is simply taken as painted.
      RECTL rc;
      gui::TakePaintRect(hwnd, &rc);
      return nullptr;
    }

    case WM_MOUSEMOVE:
      WinSetPointer(HWND_DESKTOP, 0);
      return MRFROMSHORT(TRUE);

    case WM_MENUSELECT:
      // The platform's default lets a chosen item post its command.
      return MRFROMSHORT(TRUE);

    case WM_CONTROLPOINTER:
      // Hands back the pointer that came with the message, so the proposed one stays in use.
      return mp2;

    case WM_HITTEST:
      return MRFROMSHORT(static_cast<USHORT>(HT_NORMAL));

    default:
      return nullptr;
  }
}
