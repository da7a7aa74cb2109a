// Window classes, creation, destruction, relations, texts, window words and
// enumeration.
#include "platform/gui/core/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_record.h"

namespace gui {

void StopWindowTimers(const std::shared_ptr<MessageQueue>& q, HWND hwnd);

namespace {

constexpr ULONG kClassStyleBitsIntoWindow = CS_SYNCPAINT | CS_SAVEBITS | CS_PARENTCLIP | CS_CLIPSIBLINGS | CS_CLIPCHILDREN;

struct EnumState {
  std::vector<HWND> list;
  size_t next = 0;
};

std::mutex g_enum_mu;
std::map<HENUM, EnumState> g_enums;
HENUM g_next_enum = 1;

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

bool CheckWordRange(const Window& w, LONG index, int size) {
  if (index < 0 || static_cast<size_t>(index) + size > w.words.size()) {
    SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  return true;
}

void WriteWordLocked(Window& w, LONG index, int size, ULONG v) {
  for (int i = 0; i < size; ++i) w.words[index + i] = static_cast<uint8_t>(v >> (8 * i));
  // A smaller write over a stored pointer makes the pointer stale.
  for (auto it = w.pointers.begin(); it != w.pointers.end();) {
    if (it->first < index + size && it->first + 4 > index) {
      it = w.pointers.erase(it);
    } else {
      ++it;
    }
  }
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
      owner = o->hwnd == DesktopHandle() ? 0 : o->hwnd;
    }
    auto w = std::make_shared<Window>();
    w->hwnd = NewWindowHandle();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent->hwnd;
    w->owner = owner;
    w->id = id;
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
    SetLastError(PMERR_CREATE_REFUSED);
    return 0;
  }
  LONG wcx = 0, wcy = 0;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || w->destroying) return 0;
    w->created = true;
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

PresParamList* WindowPresParams(HWND hwnd, bool create) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (!w->pres_params && create) {
    w->pres_params = std::shared_ptr<PresParamList>(NewPresParamList(), &DeletePresParamList);
  }
  return w->pres_params.get();
}

}  // namespace gui

using gui::TreeGuard;
using gui::WindowPtr;

HAB WinQueryAnchorBlock(HWND hwnd) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w) return gui::CurrentThread().hab;
  return w->queue ? w->queue->hab : gui::CurrentThread().hab;
}

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  const std::string name = gui::ClassNameFromArgument(pszClassName);
  if (name.empty() || cbWindowData > 0x10000) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  auto cls = std::make_shared<gui::WindowClass>();
  cls->name = name;
  cls->proc = pfnWndProc ? pfnWndProc : &WinDefWindowProc;
  cls->style = flStyle;
  cls->cb_window_data = cbWindowData;
  TreeGuard g;
  gui::RegisterClassLocked(cls);
  return TRUE;
}

BOOL WinQueryClassInfo(HAB, PCSZ pszClassName, PCLASSINFO pci) {
  TreeGuard g;
  auto cls = gui::FindClassLocked(gui::ClassNameFromArgument(pszClassName));
  if (!cls || !pci) {
    gui::SetLastError(PMERR_CLASS_NOT_FOUND);
    return FALSE;
  }
  *pci = CLASSINFO{cls->style, cls->proc, cls->cb_window_data};
  return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w || !pch || cchMax <= 0) return 0;
  const std::string& n = w->cls->name;
  const LONG len = std::min<LONG>(static_cast<LONG>(n.size()), cchMax - 1);
  std::memcpy(pch, n.data(), len);
  pch[len] = 0;
  return len;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) {
  return gui::CreateWindowWithHook(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner,
                                   hwndInsertBehind, id, pCtlData, pPresParams, nullptr);
}

BOOL WinDestroyWindow(HWND hwnd) {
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
      if (w->queue && w->queue->thread != std::this_thread::get_id()) continue;
      owned.push_back(w->hwnd);
    }
  }
  for (HWND o : owned) WinDestroyWindow(o);
  gui::MoveFocusOutOfDyingTree(root->hwnd);
  bool was_visible = false;
  {
    TreeGuard g;
    was_visible = root->style & WS_VISIBLE;
    if (was_visible) {
      gui::InvalidateParentAreaLocked(*root);
      root->style &= ~WS_VISIBLE;
    }
  }
  if (was_visible) gui::SyncSurface(root->hwnd);
  for (HWND h : subtree) {
    if (gui::FindWindow(h)) WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
  }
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
    TreeGuard g;
    WindowPtr w = gui::FindWindowLocked(*it);
    if (!w) continue;
    if (WindowPtr p = gui::FindWindowLocked(w->parent)) {
      p->children.erase(std::remove(p->children.begin(), p->children.end(), w->hwnd), p->children.end());
    }
    w->dead = true;
    w->pres_params.reset();
    w->state.reset();
    w->attached.clear();
    gui::UnregisterWindowLocked(w->hwnd);
  }
  gui::AfterWindowDestroyed(root->hwnd);
  return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w || !pfnwp) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return nullptr;
  }
  PFNWP old = w->proc;
  w->proc = pfnwp;
  return old;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  if (hwnd == 0) return FALSE;
  TreeGuard g;
  // A window stays valid until its WM_DESTROY is over.
  return gui::FindWindowLocked(hwnd) ? TRUE : FALSE;
}

HWND WinQueryDesktopWindow(HAB, HDC) { return gui::DesktopHandle(); }
HWND WinQueryObjectWindow(HWND) { return gui::ObjectHandle(); }

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return 0;
  auto sibling = [&](int delta) -> HWND {
    WindowPtr p = gui::FindWindowLocked(w->parent);
    if (!p) return 0;
    auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), w->hwnd);
    if (it == c.end()) return 0;
    const long i = (it - c.begin()) + delta;
    if (i < 0 || i >= static_cast<long>(c.size())) return 0;
    return c[i];
  };
  switch (cmd) {
    case QW_NEXT:
      return sibling(1);
    case QW_PREV:
      return sibling(-1);
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.back();
    case QW_OWNER:
      return w->owner;
    case QW_PARENT:
      return w->parent;
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      const HWND top = gui::TopLevelOfLocked(w->hwnd);
      WindowPtr d = gui::FindWindowLocked(gui::DesktopHandle());
      if (!top || !d) return 0;
      auto& c = d->children;
      auto it = std::find(c.begin(), c.end(), top);
      if (it == c.end() || c.size() < 2) return 0;
      long i = it - c.begin();
      i = cmd == QW_NEXTTOP ? (i + 1) % static_cast<long>(c.size())
                            : (i + static_cast<long>(c.size()) - 1) % static_cast<long>(c.size());
      return c[i];
    }
    case QW_FRAMEOWNER: {
      HWND o = w->owner;
      while (o) {
        WindowPtr ow = gui::FindWindowLocked(o);
        if (!ow) return 0;
        if (ow->parent == w->parent) return o;
        o = ow->parent;
      }
      return 0;
    }
    default:
      gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
  }
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
  bool was_top = false, is_top = false;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowLocked(hwnd);
    WindowPtr np = gui::FindWindowLocked(hwndNewParent);
    if (!w || !np || gui::IsDescendantLocked(np->hwnd, w->hwnd)) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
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

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (hwndNewOwner == 0 || gui::ResolveHandle(hwndNewOwner) == gui::DesktopHandle()) {
    w->owner = 0;
    return TRUE;
  }
  WindowPtr o = gui::FindWindowOrFlagError(hwndNewOwner);
  if (!o) return FALSE;
  w->owner = o->hwnd;
  return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w) return FALSE;
  return gui::IsDescendantLocked(w->parent, hwndParent) ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  TreeGuard g;
  WindowPtr p = gui::FindWindowOrFlagError(hwndParent);
  if (!p) return 0;
  for (HWND c : p->children) {
    WindowPtr w = gui::FindWindowLocked(c);
    if (w && !w->destroying && w->id == id) return c;
  }
  return 0;
}

HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren) {
  if (!pptl) return 0;
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w) return 0;
  POINTL p = *pptl;
  const bool desktop = w->hwnd == gui::DesktopHandle();
  if (!desktop && (p.x < 0 || p.y < 0 || p.x >= w->cx || p.y >= w->cy)) return 0;
  for (;;) {
    HWND hit = 0;
    for (HWND c : w->children) {
      WindowPtr cw = gui::FindWindowLocked(c);
      if (!cw || !(cw->style & WS_VISIBLE) || cw->destroying) continue;
      if (p.x >= cw->x && p.y >= cw->y && p.x < cw->x + cw->cx && p.y < cw->y + cw->cy) {
        hit = c;
        p.x -= cw->x;
        p.y -= cw->y;
        w = cw;
        break;
      }
    }
    if (!hit) return w->hwnd == gui::DesktopHandle() ? 0 : w->hwnd;
    if (!fChildren) return hit;
  }
}

HENUM WinBeginEnumWindows(HWND hwnd) {
  std::vector<HWND> list;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowOrFlagError(hwnd);
    if (!w) return 0;
    list = w->children;
  }
  std::lock_guard<std::mutex> lk(gui::g_enum_mu);
  const HENUM h = gui::g_next_enum++;
  gui::g_enums[h] = gui::EnumState{std::move(list), 0};
  return h;
}

HWND WinGetNextWindow(HENUM henum) {
  for (;;) {
    HWND h = 0;
    {
      std::lock_guard<std::mutex> lk(gui::g_enum_mu);
      auto it = gui::g_enums.find(henum);
      if (it == gui::g_enums.end()) {
        gui::SetLastError(PMERR_INVALID_HENUM);
        return 0;
      }
      if (it->second.next >= it->second.list.size()) return 0;
      h = it->second.list[it->second.next++];
    }
    // Windows destroyed since the enumeration began are skipped.
    if (WinIsWindow(0, h)) return h;
  }
}

BOOL WinEndEnumWindows(HENUM henum) {
  std::lock_guard<std::mutex> lk(gui::g_enum_mu);
  return gui::g_enums.erase(henum) ? TRUE : FALSE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
  wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CCHTEXT;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  return static_cast<LONG>(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  if (!pchBuffer || cchBufferMax <= 0) return 0;
  pchBuffer[0] = 0;
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.cchText = static_cast<ULONG>(cchBufferMax);
  wp.pszText = pchBuffer;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  pchBuffer[cchBufferMax - 1] = 0;
  return static_cast<LONG>(std::strlen(pchBuffer));
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return 0;
  switch (index) {
    case QWL_STYLE:
      return w->style;
    case QWS_ID:
      return w->id;
    case QWL_HMQ:
      return w->queue ? w->queue->hmq : 0;
    default:
      break;
  }
  if (!gui::CheckWordRange(*w, index, 4)) return 0;
  return gui::ReadWordLocked(*w, index, 4);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWL_STYLE) {
    w->style = ul;
    return TRUE;
  }
  if (index == QWS_ID) {
    w->id = ul & 0xFFFF;
    return TRUE;
  }
  if (!gui::CheckWordRange(*w, index, 4)) return FALSE;
  gui::WriteWordLocked(*w, index, 4, ul);
  return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return 0;
  if (index == QWS_ID) return static_cast<USHORT>(w->id);
  if (!gui::CheckWordRange(*w, index, 2)) return 0;
  return static_cast<USHORT>(gui::ReadWordLocked(*w, index, 2));
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWS_ID) {
    w->id = us;
    return TRUE;
  }
  if (!gui::CheckWordRange(*w, index, 2)) return FALSE;
  gui::WriteWordLocked(*w, index, 2, us);
  return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return nullptr;
  if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
  auto it = w->pointers.find(index);
  if (it != w->pointers.end()) return it->second;
  if (!gui::CheckWordRange(*w, index, 4)) return nullptr;
  return reinterpret_cast<PVOID>(static_cast<uintptr_t>(gui::ReadWordLocked(*w, index, 4)));
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWP_PFNWP) {
    w->proc = reinterpret_cast<PFNWP>(p);
    return TRUE;
  }
  if (!gui::CheckWordRange(*w, index, 4)) return FALSE;
  gui::WriteWordLocked(*w, index, 4, static_cast<ULONG>(reinterpret_cast<uintptr_t>(p)));
  w->pointers[index] = p;
  return TRUE;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWL_STYLE) {
    w->style = (w->style & ~flMask) | (flData & flMask);
    return TRUE;
  }
  if (!gui::CheckWordRange(*w, index, 4)) return FALSE;
  const ULONG v = gui::ReadWordLocked(*w, index, 4);
  gui::WriteWordLocked(*w, index, 4, (v & ~flMask) | (flData & flMask));
  return TRUE;
}
