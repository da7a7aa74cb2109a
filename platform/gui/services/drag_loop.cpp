// The modal drag (DrgDrag) and the messages of the rendering conversation.
//
// DrgDrag runs its own message loop on the source's thread. Every mouse
// message the thread takes meanwhile belongs to the drag, whatever window it
// was addressed to (the pointer may have been over any window when the event
// was queued); its position is mapped back to the desktop. Keys end or steer
// the drag and reach no window; every other message is dispatched as usual,
// so windows keep painting and timers keep running.
//
// Where the topmost surface under the pointer belongs to another process,
// that process's windows take part through drag_remote.h instead of the
// windows of this process.
#include <mutex>

#include "platform/gui/services/drag.h"
#include "platform/gui/services/drag_internal.h"
#include "platform/gui/services/drag_remote.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

struct DragRun {
  std::mutex mu;
  bool running = false;
  PDRAGINFO info = nullptr;
  HPOINTER image = 0;
  bool image_changed = false;
};

DragRun& TheRun() {
  static auto* r = new DragRun;
  return *r;
}

bool IsMouseMessage(ULONG msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_CHORD && msg <= WM_ENDSELECT);
}

bool EnabledWithParents(HWND hwnd) {
  const HWND desktop = WinQueryDesktopWindow(0, 0);
  for (HWND h = hwnd; h && h != desktop; h = WinQueryWindow(h, QW_PARENT)) {
    if (!WinIsWindowEnabled(h)) return false;
  }
  return true;
}

USHORT OperationFor(bool ctrl, bool shift) {
  if (ctrl && shift) return DO_LINK;
  if (ctrl) return DO_COPY;
  if (shift) return DO_MOVE;
  return DO_DEFAULT;
}

SHORT Clamp16(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

class ModalDrag {
 public:
  ModalDrag(HWND source, PDRAGINFO info, HPOINTER image, int end_button)
      : source_(source), info_(info), image_(image), end_button_(end_button) {}

  HWND Run() {
    const HAB hab = WinQueryAnchorBlock(source_);
    const HWND old_capture = WinQueryCapture(HWND_DESKTOP);
    old_pointer_ = WinQueryPointer(HWND_DESKTOP);
    no_drop_pointer_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_ILLEGAL, FALSE);
    WinSetCapture(HWND_DESKTOP, source_);
    POINTL start{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &start);
    ctrl_ = WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000;
    shift_ = WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000;
    Over(start, true);
    HWND result = 0;
    QMSG q;
    for (bool done = false; !done;) {
      if (!WinGetMsg(hab, &q, 0, 0, 0)) {
        // A quit ends the drag; the loop that waits for it still gets it.
        WinPostMsg(0, WM_QUIT, q.mp1, q.mp2);
        Leave();
        break;
      }
      if (IsMouseMessage(q.msg)) {
        done = Mouse(q, &result);
      } else if (q.msg == WM_CHAR) {
        done = Key(q);
      } else {
        WinDispatchMsg(hab, &q);
      }
    }
    WinSetCapture(HWND_DESKTOP, WinIsWindow(0, old_capture) ? old_capture : 0);
    WinSetPointer(HWND_DESKTOP, old_pointer_);
    return result;
  }

 private:
  POINTL DesktopPos(const QMSG& q) {
    POINTL p{static_cast<SHORT>(SHORT1FROMMP(q.mp1)), static_cast<SHORT>(SHORT2FROMMP(q.mp1))};
    if (q.hwnd && WinMapWindowPoints(q.hwnd, HWND_DESKTOP, &p, 1)) return p;
    return q.ptl;
  }

  bool Mouse(const QMSG& q, HWND* result) {
    const bool plain = q.msg >= WM_MOUSEFIRST && q.msg <= WM_MOUSELAST;
    if (!plain) return false;  // clicks, motion ends, context menus: swallowed
    const USHORT kc = SHORT2FROMMP(q.mp2);
    const bool ctrl = kc & KC_CTRL, shift = kc & KC_SHIFT;
    const bool keys_changed = ctrl != ctrl_ || shift != shift_;
    ctrl_ = ctrl;
    shift_ = shift;
    const POINTL pos = DesktopPos(q);
    static const ULONG kUp[] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    if (q.msg == kUp[end_button_ - 1]) {
      Over(pos, keys_changed);
      if (remote_.active() && indicator_ == DOR_DROP) {
        Position(pos);
        *result = remote_.Drop(info_, pos, OperationFor(ctrl_, shift_));
      } else if (target_ && indicator_ == DOR_DROP) {
        Position(pos);
        const HWND target = target_;
        target_ = 0;
        WinSendMsg(target, DM_DROP, MPFROMP(info_), MPVOID);
        *result = target;
      } else {
        Leave();
      }
      return true;
    }
    if (q.msg == WM_MOUSEMOVE) Over(pos, keys_changed);
    return false;
  }

  bool Key(const QMSG& q) {
    const USHORT fs = SHORT1FROMMP(q.mp1);
    const USHORT vk = SHORT2FROMMP(q.mp2);
    const bool up = fs & KC_KEYUP;
    if (!(fs & KC_VIRTUALKEY)) return false;
    if (vk == VK_CTRL || vk == VK_SHIFT) {
      bool ctrl = fs & KC_CTRL, shift = fs & KC_SHIFT;
      if (vk == VK_CTRL) ctrl = !up;
      if (vk == VK_SHIFT) shift = !up;
      if (ctrl != ctrl_ || shift != shift_) {
        ctrl_ = ctrl;
        shift_ = shift;
        Over(last_pos_, true);
      }
      return false;
    }
    if (up) return false;
    if (vk == VK_ESC) {
      Leave();
      return true;
    }
    if (vk == VK_F1) {
      if (remote_.active()) {
        remote_.Help();
      } else if (target_) {
        const HWND target = target_;
        target_ = 0;
        WinSendMsg(target, DM_DROPHELP, MPFROMP(info_), MPVOID);
      }
      return true;
    }
    return false;
  }

  void Position(POINTL pos) {
    if (!IsUsableDragInfo(info_)) return;
    info_->xDrop = Clamp16(pos.x);
    info_->yDrop = Clamp16(pos.y);
    info_->usOperation = OperationFor(ctrl_, shift_);
    info_->hwndSource = source_;
  }

  // The pointer is at `pos`: tell the window under it, when it changed, the
  // pointer moved, or `force` (the operation changed).
  void Over(POINTL pos, bool force) {
    const bool moved = pos.x != last_pos_.x || pos.y != last_pos_.y;
    last_pos_ = pos;
    SurfaceTag foreign;
    if (RemoteDragSource::SurfaceAt(pos, &foreign)) {
      LeaveLocal();
      if (!remote_.IsOver(foreign)) {
        never_ = false;
        force = true;
      }
      if (!never_ && (moved || force)) {
        Position(pos);
        indicator_ = LOUSHORT(remote_.Over(foreign, info_, pos, OperationFor(ctrl_, shift_)));
        never_ = indicator_ == DOR_NEVERDROP;
      }
      ShowPointer();
      return;
    }
    if (remote_.active()) {
      remote_.Leave();
      never_ = false;
      force = true;
    }
    POINTL probe = pos;
    HWND under = WinWindowFromPoint(HWND_DESKTOP, &probe, TRUE);
    if (under && !EnabledWithParents(under)) under = 0;
    if (under != target_) {
      Leave();
      target_ = under;
      never_ = false;
      force = true;
    }
    if (target_ && !never_ && (moved || force)) {
      Position(pos);
      const MRESULT answer =
          WinSendMsg(target_, DM_DRAGOVER, MPFROMP(info_), MPFROM2SHORT(static_cast<USHORT>(Clamp16(pos.x)),
                                                                         static_cast<USHORT>(Clamp16(pos.y))));
      indicator_ = SHORT1FROMMR(answer);
      never_ = indicator_ == DOR_NEVERDROP;
    }
    if (!target_) indicator_ = DOR_NODROP;
    ShowPointer();
  }

  void Leave() {
    remote_.Leave();
    LeaveLocal();
    indicator_ = DOR_NODROP;
  }

  // Leaves the window of this process under the pointer, if any.
  void LeaveLocal() {
    if (target_) {
      const HWND target = target_;
      target_ = 0;
      WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(info_), MPVOID);
      indicator_ = DOR_NODROP;
    }
  }

  void ShowPointer() {
    DragRun& run = TheRun();
    {
      std::lock_guard<std::mutex> lk(run.mu);
      if (run.image_changed) {
        image_ = run.image;
        run.image_changed = false;
      }
    }
    HPOINTER want = indicator_ == DOR_DROP ? (image_ ? image_ : old_pointer_) : no_drop_pointer_;
    WinSetPointer(HWND_DESKTOP, want);
  }

  HWND source_;
  PDRAGINFO info_;
  HPOINTER image_;
  int end_button_;
  HPOINTER old_pointer_ = 0;
  HPOINTER no_drop_pointer_ = 0;
  HWND target_ = 0;
  USHORT indicator_ = DOR_NODROP;
  bool never_ = false;
  bool ctrl_ = false;
  bool shift_ = false;
  POINTL last_pos_{-100000, -100000};
  RemoteDragSource remote_;
};

}  // namespace

bool DragInProgress() {
  DragRun& run = TheRun();
  std::lock_guard<std::mutex> lk(run.mu);
  return run.running;
}

}  // namespace gui

HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, const DRAGIMAGE* pdimg, ULONG cdimg, LONG vkTerminate, PVOID) {
  if (!WinIsWindow(0, hwndSource)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  if (!gui::CurrentQueue()) {  // the drag's loop needs the thread's queue
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  int end_button = 2;
  if (vkTerminate == VK_BUTTON1) end_button = 1;
  if (vkTerminate == VK_BUTTON3) end_button = 3;
  HPOINTER image = 0;
  if (pdimg && cdimg > 0 && (pdimg[0].fl & DRG_ICON)) image = pdimg[0].hImage;
  gui::DragRun& run = gui::TheRun();
  {
    std::lock_guard<std::mutex> lk(run.mu);
    if (run.running) {
      gui::SetLastError(PMERR_DRAG_IN_PROGRESS);
      return 0;
    }
    if (!gui::PinDragInfo(pdinfo)) {
      gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
    }
    run.running = true;
    run.info = pdinfo;
    run.image = image;
    run.image_changed = false;
  }
  pdinfo->hwndSource = hwndSource;
  gui::ModalDrag drag(hwndSource, pdinfo, image, end_button);
  const HWND target = drag.Run();
  {
    std::lock_guard<std::mutex> lk(run.mu);
    run.running = false;
    run.info = nullptr;
  }
  gui::UnpinDragInfo(pdinfo);
  return target;
}

BOOL DrgSetDragPointer(PDRAGINFO pdinfo, HPOINTER hptr) {
  gui::DragRun& run = gui::TheRun();
  std::lock_guard<std::mutex> lk(run.mu);
  if (!run.running || run.info != pdinfo) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  run.image = hptr;
  run.image_changed = true;
  return TRUE;
}

MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A source that accepts DM_RENDER holds the transfer block until it frees
  // it; the hold is taken before the send, since a source may render and
  // free within its answer.
  const bool held = msg == DM_RENDER && gui::HoldDragTransfer(mp1);
  const MRESULT answer = WinSendMsg(hwnd, msg, mp1, mp2);
  if (held && !answer) gui::ReleaseDragTransferHold(mp1);
  return answer;
}

BOOL DrgPostTransferMsg(HWND hwnd, ULONG msg, PDRAGTRANSFER pdxfer, ULONG fl, ULONG, BOOL) {
  // Posting never waits for room here, so the retry option changes nothing.
  return WinPostMsg(hwnd, msg, MPFROMP(pdxfer), MPFROMLONG(fl));
}
