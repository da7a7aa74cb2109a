// Window classes, relations, window words and enumeration: what reads and
// changes the window records without sending messages. Creation and
// destruction are window_lifecycle.cpp's, texts window_text.cpp's.
#include "platform/gui/core/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window_record.h"

namespace gui {

namespace {

// A snapshot of child handles and the index of the next one to hand out. It holds handles, not
// window records, so entries may outlive their windows.
struct EnumState {
  std::vector<HWND> list;
  size_t next = 0;
};

// Guards the enumeration table and the handle counter. It is never held together with the tree
// lock: WinBeginEnumWindows releases the tree before taking it, and WinGetNextWindow releases it
// before calling WinIsWindow.
std::mutex g_enum_mu;
std::map<HENUM, EnumState> g_enums;
// Starts at 1 because WinBeginEnumWindows returns 0 for failure.
HENUM g_next_enum = 1;

// All `size` bytes from `index` on must lie inside the window words. With 8 bytes of words and
// size 4, index 4 passes (4 + 4 = 8) and index 5 fails. Callers handle special indexes such as
// QWL_STYLE before they come here.
bool CheckWordRange(const Window& w, LONG index, int size) {
  if (index < 0 || static_cast<size_t>(index) + size > w.words.size()) {
    SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  return true;
}

// Stores the low byte first: 0x12345678 becomes 78 56 34 12. The range must have been checked
// already.
void WriteWordLocked(Window& w, LONG index, int size, ULONG v) {
  for (int i = 0; i < size; ++i) w.words[index + i] = static_cast<uint8_t>(v >> (8 * i));
  // A smaller write over a stored pointer makes the pointer stale.
  for (auto it = w.pointers.begin(); it != w.pointers.end();) {
    // A stored pointer covers four bytes from its index. With a pointer at 4, a two-byte write at
    // 6 overlaps it (4 < 8 and 8 > 6) and drops it; a write at 8 does not (8 > 8 is false).
    if (it->first < index + size && it->first + 4 > index) {
      it = w.pointers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

}  // namespace gui

using gui::TreeGuard;
using gui::WindowPtr;

// An unknown window, or one without a queue, gives the calling thread's anchor block instead.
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
  // A class registered without a procedure gets the default one, so `proc` is not null.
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
  // `cchMax` counts the terminating zero: a name of 10 characters with cchMax 5 is cut to 4
  // characters, and 4 is returned.
  const LONG len = std::min<LONG>(static_cast<LONG>(n.size()), cchMax - 1);
  std::memcpy(pch, n.data(), len);
  pch[len] = 0;
  return len;
}

// Returns the procedure it replaces, so that the new one can pass messages on to it.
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
  // Finds the neighbour in the parent's child list, which runs from top (front) to bottom (back).
  // There is no wrapping: past either end the answer is 0.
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
      // Unlike QW_NEXT and QW_PREV, these first climb to the top-level window and then wrap around
      // the desktop's children. A lone top-level window has no neighbour and gives 0.
      const HWND top = gui::TopLevelOfLocked(w->hwnd);
      WindowPtr d = gui::FindWindowLocked(gui::DesktopHandle());
      if (!top || !d) return 0;
      auto& c = d->children;
      auto it = std::find(c.begin(), c.end(), top);
      if (it == c.end() || c.size() < 2) return 0;
      long i = it - c.begin();
      // The size is added before subtracting 1 so the remainder cannot go negative: of three
      // windows, the one before index 0 is (0 + 3 - 1) % 3 = 2.
      i = cmd == QW_NEXTTOP ? (i + 1) % static_cast<long>(c.size())
                            : (i + static_cast<long>(c.size()) - 1) % static_cast<long>(c.size());
      return c[i];
    }
    case QW_FRAMEOWNER: {
      HWND o = w->owner;
      // Climbs from the owner through its parents until it meets a window with the same parent as
      // `w`. If the owner is a child of a frame that is a sibling of `w`, the answer is that
      // frame.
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
  // Starts at the parent, so a window does not count as its own child.
  return gui::IsDescendantLocked(w->parent, hwndParent) ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  TreeGuard g;
  WindowPtr p = gui::FindWindowOrFlagError(hwndParent);
  if (!p) return 0;
  // Looks at direct children only, topmost first, so when ids repeat the topmost match wins.
  for (HWND c : p->children) {
    WindowPtr w = gui::FindWindowLocked(c);
    if (w && !w->destroying && w->id == id) return c;
  }
  return 0;
}

// Walks down the tree, keeping `p` relative to the window reached so far. Children are tried from
// the top, so the uppermost visible one wins. A point (50, 40) over a child at (10, 20) becomes
// (40, 20) before that child's own children are tried.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren) {
  if (!pptl) return 0;
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w) return 0;
  POINTL p = *pptl;
  const bool desktop = w->hwnd == gui::DesktopHandle();
  // The desktop skips this test, so its children may be hit even where they reach beyond the
  // screen.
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
        // The loop walks the children of the old `w`, so it must end as soon as `w` changes.
        w = cw;
        break;
      }
    }
    // No child lies under the point, so the window reached is the answer; bare desktop gives 0.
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
    // A copy, so later restacking does not disturb the enumeration and windows created later do
    // not appear in it. The entry stays in the table until WinEndEnumWindows erases it.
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
      // The normal end sets no error, which tells it apart from an unknown handle.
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
  // Other indexes are byte offsets into the window words.
  if (!gui::CheckWordRange(*w, index, 4)) return 0;
  return gui::ReadWordLocked(*w, index, 4);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWL_STYLE) {
    // Only the record changes: nothing is repainted here and SyncSurface is not called.
    w->style = ul;
    return TRUE;
  }
  if (index == QWS_ID) {
    // Ids keep 16 bits: 0x12345 is stored as 0x2345.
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
  // The pointer map is asked first because the window words hold only the low 32 bits of a
  // pointer. The words serve when a plain number was written at this index.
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
  // Must follow WriteWordLocked, which erases any pointer entry overlapping these bytes, including
  // the one at this index.
  w->pointers[index] = p;
  return TRUE;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  if (index == QWL_STYLE) {
    // Only bits set in the mask change: style 0xF0 with data 0x35 and mask 0x0F becomes 0xF5.
    w->style = (w->style & ~flMask) | (flData & flMask);
    return TRUE;
  }
  if (!gui::CheckWordRange(*w, index, 4)) return FALSE;
  const ULONG v = gui::ReadWordLocked(*w, index, 4);
  gui::WriteWordLocked(*w, index, 4, (v & ~flMask) | (flData & flMask));
  return TRUE;
}
