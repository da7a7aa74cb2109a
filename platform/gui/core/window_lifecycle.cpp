// Window creation and destruction, and moving a window to another parent:
// the record's birth and death in step with the window's messages, its
// surface, its painting, the focus and the capture.
#include <algorithm>
#include <vector>

#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/input_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_record.h"

namespace gui {

// Creation and destruction both change window records under the tree lock and send their messages
// with it released, since a window procedure may call back into the layer. A handler may therefore
// destroy the very window being worked on, so creation looks the handle up again after WM_CREATE
// and checks it once more at the end. Destruction marks the whole subtree as destroying before its
// first message, and creation refuses a parent so marked, which keeps the collected subtree
// complete. Reparenting sends no message itself and only exchanges the surface when the window
// becomes or stops being top-level.
void StopWindowTimers(const std::shared_ptr<MessageQueue>& q, HWND hwnd);

namespace {

// These CS_ bits have the same values as the WS_ bits of the same names, so they can be ORed into
// a window style unshifted. Lower bits such as CS_SIZEREDRAW must stay out: they would land in the
// 16 bits that belong to the class.
constexpr ULONG kClassStyleBitsIntoWindow = CS_SYNCPAINT | CS_SAVEBITS | CS_PARENTCLIP | CS_CLIPSIBLINGS | CS_CLIPCHILDREN;

// The front of the list is the top of the z-order. With children A, B, C, inserting X behind B
// gives A, B, X, C. The child is erased first, so it never stands in the list twice.
void InsertChildLocked(Window& parent, HWND child, HWND behind) {
  auto& c = parent.children;
  c.erase(std::remove(c.begin(), c.end(), child), c.end());
  if (behind == HWND_BOTTOM) {
    c.push_back(child);
    return;
  }
  if (behind == HWND_TOP || behind == 0) {
    c.insert(c.begin(), child);
    return;
  }
  auto it = std::find(c.begin(), c.end(), behind);
  // A handle that is not a sibling counts as HWND_TOP rather than as an error.
  if (it == c.end()) {
    c.insert(c.begin(), child);
  } else {
    c.insert(it + 1, child);
  }
}

// The subtree in preorder (the root first).
void CollectSubtreeLocked(HWND root, std::vector<HWND>* out) {
  WindowPtr w = FindWindowLocked(root);
  if (!w) return;
  out->push_back(w->hwnd);
  for (HWND c : w->children) CollectSubtreeLocked(c, out);
}

}  // namespace

HWND CreateWindowWithHook(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                          LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                          PVOID pPresParams, const std::function<void(HWND)>& before_create) {
  auto q = CurrentQueue();
  if (!q) {
    SetLastError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  const std::string cname = ClassNameFromArgument(pszClass);
  HWND hwnd = 0;
  CREATESTRUCT cs{};
  ULONG class_style = 0;
  {
    TreeGuard g;
    auto cls = FindClassLocked(cname);
    if (!cls) {
      SetLastError(PMERR_CLASS_NOT_FOUND);
      return 0;
    }
    WindowPtr parent = FindWindowLocked(hwndParent);
    if (!parent || parent->destroying) {
      SetLastError(PMERR_INVALID_HWND);
      return 0;
    }
    HWND owner = 0;
    if (hwndOwner && hwndOwner != HWND_DESKTOP) {
      WindowPtr o = FindWindowOrFlagError(hwndOwner);
      if (!o) return 0;
      // The desktop as owner, by either of its handles, is stored as no owner.
      owner = o->hwnd == DesktopHandle() ? 0 : o->hwnd;
    }
    auto w = std::make_shared<Window>();
    w->hwnd = NewWindowHandle();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent->hwnd;
    w->owner = owner;
    w->id = id;
    // WS_VISIBLE is held back until the final WinShowWindow, which sends WM_SHOW only when the bit
    // really changes. The CREATESTRUCT still carries the caller's full style.
    w->style = (flStyle & ~WS_VISIBLE) | (cls->style & kClassStyleBitsIntoWindow);
    w->x = x;
    w->y = y;
    w->cx = std::max<LONG>(0, cx);
    w->cy = std::max<LONG>(0, cy);
    w->text = pszName ? pszName : "";
    w->words.assign(cls->cb_window_data, 0);
    w->queue = q;
    InsertChildLocked(*parent, w->hwnd, ResolveHandle(hwndInsertBehind));
    RegisterWindowLocked(w);
    hwnd = w->hwnd;
    class_style = cls->style;
    cs = CREATESTRUCT{pPresParams, pCtlData,   id, hwndInsertBehind, owner, w->cy, w->cx, y, x,
                      flStyle,     pszName,    pszClass, parent->hwnd};
  }
  if (pPresParams) SetPresParamsFromBlock(hwnd, pPresParams);
  if (before_create) before_create(hwnd);
  AttachSurfaceIfTopLevel(hwnd);
  if (WinSendMsg(hwnd, WM_CREATE, pCtlData, &cs)) {
    WinDestroyWindow(hwnd);
    // Set after the destruction, so that an error recorded by a WM_DESTROY handler does not
    // replace it.
    SetLastError(PMERR_CREATE_REFUSED);
    return 0;
  }
  LONG wcx = 0, wcy = 0;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || w->destroying) return 0;
    w->created = true;
    // Read from the record, not from the arguments, because the WM_CREATE handler may have resized
    // the window.
    wcx = w->cx;
    wcy = w->cy;
  }
  if (wcx > 0 || wcy > 0) {
    SyncCanvasSize(hwnd);
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(0, 0),
               MPFROM2SHORT(static_cast<USHORT>(wcx), static_cast<USHORT>(wcy)));
  }
  if (class_style & CS_MOVENOTIFY) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
  if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
  return WinIsWindow(0, hwnd) ? hwnd : 0;
}

}  // namespace gui

using gui::TreeGuard;
using gui::WindowPtr;

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) {
  return gui::CreateWindowWithHook(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner,
                                   hwndInsertBehind, id, pCtlData, pPresParams, nullptr);
}

// Must run on the window's own thread. A repeated call from a handler during destruction finds the
// mark and returns TRUE without starting over.
BOOL WinDestroyWindow(HWND hwnd) {
  // This shared pointer keeps the root's record readable after its handle has been unregistered
  // below.
  WindowPtr root;
  std::vector<HWND> subtree;
  std::vector<HWND> owned;
  {
    TreeGuard g;
    root = gui::FindWindowLocked(hwnd);
    if (!root || root->hwnd == gui::DesktopHandle() || root->hwnd == gui::ObjectHandle()) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    if (root->queue && root->queue->thread != std::this_thread::get_id()) {
      gui::SetLastError(PMERR_CALL_FROM_WRONG_THREAD);
      return FALSE;
    }
    if (root->destroying) return TRUE;
    gui::CollectSubtreeLocked(root->hwnd, &subtree);
    for (HWND h : subtree) {
      if (WindowPtr w = gui::FindWindowLocked(h)) w->destroying = true;
    }
    // Windows owned by the dying tree but living elsewhere die first.
    for (const WindowPtr& w : gui::AllWindowsLocked()) {
      if (w->destroying || !w->owner) continue;
      if (std::find(subtree.begin(), subtree.end(), w->owner) == subtree.end()) continue;
      WindowPtr p = gui::FindWindowLocked(w->parent);
      if (p && p->destroying) continue;
      // A window of another thread is left alone, as the recursive call would be refused for it.
      if (w->queue && w->queue->thread != std::this_thread::get_id()) continue;
      owned.push_back(w->hwnd);
    }
  }
  // Each call gathers its own owned windows: if A owns B and B owns C, destroying A ends C, then
  // B, then A.
  for (HWND o : owned) WinDestroyWindow(o);
  gui::ReleaseCaptureInDyingTree(root->hwnd);
  gui::MoveFocusOutOfDyingTree(root->hwnd);
  bool was_visible = false;
  {
    TreeGuard g;
    was_visible = root->style & WS_VISIBLE;
    if (was_visible) {
      gui::InvalidateParentAreaLocked(*root);
      // The bit is cleared directly instead of through WinShowWindow, so this step sends no
      // WM_SHOW.
      root->style &= ~WS_VISIBLE;
    }
  }
  if (was_visible) gui::SyncSurface(root->hwnd);
  for (HWND h : subtree) {
    if (gui::FindWindow(h)) WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
  }
  // Reversed preorder takes children before parents: R, A, A1, B is undone as B, A1, A, R. A
  // parent is thus still registered when its child leaves its list.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    std::shared_ptr<gui::MessageQueue> q;
    {
      TreeGuard g;
      WindowPtr w = gui::FindWindowLocked(*it);
      if (!w) continue;
      q = w->queue;
    }
    gui::StopWindowTimers(q, *it);
    gui::DetachSurface(*it);
    // The lock was free during the timer and surface calls, so the record is looked up afresh.
    TreeGuard g;
    WindowPtr w = gui::FindWindowLocked(*it);
    if (!w) continue;
    if (WindowPtr p = gui::FindWindowLocked(w->parent)) {
      p->children.erase(std::remove(p->children.begin(), p->children.end(), w->hwnd), p->children.end());
    }
    // Others may still hold a pointer to the record; the flag tells them it is finished, and its
    // state is dropped now rather than with the last pointer.
    w->dead = true;
    gui::ForgetStackedWindowLocked(w->hwnd);
    w->pres_params.reset();
    w->state.reset();
    w->attached.clear();
    gui::UnregisterWindowLocked(w->hwnd);
  }
  gui::AfterWindowDestroyed(root->hwnd);
  gui::ForgetCaptureIfDead();
  return TRUE;
}

// The window goes on top of its new siblings and keeps its x and y, now counted from the new
// parent: at x 10, moving from a parent at 100 to one at 200 shifts it from 110 to 210 on the
// desktop.
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
  bool was_top = false, is_top = false;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowLocked(hwnd);
    WindowPtr np = gui::FindWindowLocked(hwndNewParent);
    // The descendant test is also true for the window itself; either case would close the tree
    // into a loop.
    if (!w || !np || gui::IsDescendantLocked(np->hwnd, w->hwnd)) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    // Must precede the change of parent, while the record still names the old one.
    if (fRedraw && (w->style & WS_VISIBLE)) gui::InvalidateParentAreaLocked(*w);
    was_top = w->parent == gui::DesktopHandle();
    if (WindowPtr op = gui::FindWindowLocked(w->parent)) {
      op->children.erase(std::remove(op->children.begin(), op->children.end(), w->hwnd), op->children.end());
    }
    w->parent = np->hwnd;
    np->children.insert(np->children.begin(), w->hwnd);
    is_top = w->parent == gui::DesktopHandle();
    if (fRedraw && (w->style & WS_VISIBLE)) gui::InvalidateLocked(*w, nullptr, true);
  }
  if (was_top && !is_top) gui::DetachSurface(hwnd);
  if (is_top && !was_top) {
    gui::AttachSurfaceIfTopLevel(hwnd);
    gui::SyncCanvasSize(hwnd);
    gui::SyncSurface(hwnd);
  }
  return TRUE;
}
