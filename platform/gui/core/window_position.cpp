// Positions, z-order, visibility and enabling of windows.
#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_position_internal.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

void SetOwnerHiddenLocked(Window& w, bool hidden) {
  w.owner_hidden = hidden;
  if (w.cls && w.cls->name == "#1" && w.words.size() >= static_cast<size_t>(QWS_FLAGS + 2)) {
    ULONG f = ReadWordLocked(w, QWS_FLAGS, 2);
    f = hidden ? (f | FF_OWNERHIDDEN) : (f & ~FF_OWNERHIDDEN);
    w.words[QWS_FLAGS] = static_cast<uint8_t>(f);
    w.words[QWS_FLAGS + 1] = static_cast<uint8_t>(f >> 8);
  }
}

// Top-level windows owned (directly) by any window of `owner_top`'s tree.
std::vector<HWND> OwnedTopLevelsLocked(HWND owner_top) {
  std::vector<HWND> out;
  WindowPtr d = FindWindowLocked(DesktopHandle());
  if (!d) return out;
  for (HWND h : d->children) {
    WindowPtr w = FindWindowLocked(h);
    if (!w || !w->owner || h == owner_top) continue;
    if (IsDescendantLocked(w->owner, owner_top)) out.push_back(h);
  }
  return out;
}

// Moves a top-level window so that its title bar can be reached: the bar's
// top stays on the screen (a maximised frame's border still stands beyond
// the edge) and at least a grip's width of it lies across the screen. A
// window without a visible, laid-out title bar, or minimised, is left where
// it is. True when the window was moved.
bool KeepTitleBarOnScreen(HWND hwnd, SIZEL screen) {
  if (screen.cx <= 0 || screen.cy <= 0) return false;
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w || (w->style & WS_MINIMIZED) || w->cx <= 0 || w->cy <= 0) return false;
  WindowPtr bar;
  for (HWND c : w->children) {
    WindowPtr cw = FindWindowLocked(c);
    if (cw && cw->id == FID_TITLEBAR) {
      bar = cw;
      break;
    }
  }
  if (!bar || !(bar->style & WS_VISIBLE) || bar->cx <= 0 || bar->cy <= 0) return false;
  constexpr LONG kGrip = 32;
  const LONG grip = std::min(kGrip, bar->cx);
  const LONG left = w->x + bar->x, bottom = w->y + bar->y;
  LONG dx = 0, dy = 0;
  if (bottom + bar->cy > screen.cy) {
    dy = screen.cy - (bottom + bar->cy);
  } else if (bottom < 0) {
    dy = -bottom;
  }
  if (left + bar->cx < grip) {
    dx = grip - (left + bar->cx);
  } else if (left > screen.cx - grip) {
    dx = screen.cx - grip - left;
  }
  if (!dx && !dy) return false;
  w->x += dx;
  w->y += dy;
  return true;
}

// Where the windows owned by top-level window `hwnd` stand (none for a
// window that is not top-level).
std::vector<std::pair<HWND, POINTL>> OwnedPlacesOf(HWND hwnd) {
  std::vector<std::pair<HWND, POINTL>> out;
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w || w->parent != DesktopHandle()) return out;
  for (HWND o : OwnedTopLevelsLocked(w->hwnd)) {
    if (WindowPtr ow = FindWindowLocked(o)) out.push_back({o, POINTL{ow->x, ow->y}});
  }
  return out;
}

// True when `o` stands where `before` has it: nobody placed it meanwhile.
bool StillWhereItWas(const std::vector<std::pair<HWND, POINTL>>& before, HWND o, LONG x, LONG y) {
  for (const auto& [h, at] : before) {
    if (h == o) return at.x == x && at.y == y;
  }
  return false;
}

}  // namespace

BOOL SetWindowPosNow(SWP swp) {
  const ULONG fl = swp.fl;
  // The places of the owned windows before the owner changes: the handlers
  // of its messages (a layout on WM_SIZE) may place one of them anew, and
  // that place is kept rather than carried along with the owner.
  const std::vector<std::pair<HWND, POINTL>> owned_before =
      (fl & (SWP_MOVE | SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) ? OwnedPlacesOf(swp.hwnd)
                                                                                : std::vector<std::pair<HWND, POINTL>>{};
  bool adjust = !(fl & SWP_NOADJUST) && (fl & (SWP_MOVE | SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE));
  if (adjust) WinSendMsg(swp.hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);

  LONG old_x, old_y, old_cx, old_cy;
  bool was_visible, is_visible, was_min, is_min, moved, sized, top_level;
  bool to_top = false;  // put on top of its siblings
  HWND hwnd = swp.hwnd;
  ULONG class_style = 0;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    old_x = w->x;
    old_y = w->y;
    old_cx = w->cx;
    old_cy = w->cy;
    was_visible = w->style & WS_VISIBLE;
    was_min = w->style & WS_MINIMIZED;
    top_level = w->parent == DesktopHandle();
    class_style = w->cls ? w->cls->style : 0;
    const bool showing_before = IsVisibleLocked(*w);
    LONG nx = w->x, ny = w->y, ncx = w->cx, ncy = w->cy;
    if (swp.fl & SWP_MOVE) {
      nx = swp.x;
      ny = swp.y;
    }
    if (swp.fl & SWP_SIZE) {
      ncx = std::max<LONG>(0, swp.cx);
      ncy = std::max<LONG>(0, swp.cy);
    }
    moved = nx != w->x || ny != w->y;
    sized = ncx != w->cx || ncy != w->cy;
    if (showing_before && !top_level && (moved || sized || (swp.fl & (SWP_HIDE | SWP_ZORDER)))) {
      InvalidateParentAreaLocked(*w);
    }
    w->x = nx;
    w->y = ny;
    w->cx = ncx;
    w->cy = ncy;
    if (swp.fl & SWP_MINIMIZE) w->style = (w->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
    if (swp.fl & SWP_MAXIMIZE) w->style = (w->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
    if (swp.fl & SWP_RESTORE) w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    if (swp.fl & SWP_ZORDER) {
      if (WindowPtr p = FindWindowLocked(w->parent)) {
        auto& c = p->children;
        HWND behind = ResolveHandle(swp.hwndInsertBehind);
        to_top = behind == HWND_TOP;
        if (behind != w->hwnd) {
          c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
          if (behind == HWND_BOTTOM) {
            c.push_back(w->hwnd);
          } else {
            auto it = behind == HWND_TOP ? c.end() : std::find(c.begin(), c.end(), behind);
            if (it == c.end()) {
              c.insert(c.begin(), w->hwnd);
            } else {
              c.insert(it + 1, w->hwnd);
            }
          }
        }
      }
    }
    if (swp.fl & SWP_SHOW) w->style |= WS_VISIBLE;
    if (swp.fl & SWP_HIDE) w->style &= ~WS_VISIBLE;
    is_visible = w->style & WS_VISIBLE;
    is_min = w->style & WS_MINIMIZED;
    if (IsVisibleLocked(*w) && (moved || sized || !was_visible || (swp.fl & SWP_ZORDER)) &&
        !(swp.fl & SWP_NOREDRAW)) {
      InvalidateLocked(*w, nullptr, true);
    }
  }
  if (top_level) SyncCanvasSize(hwnd);
  if (sized) {
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(old_cx), static_cast<USHORT>(old_cy)),
               MPFROM2SHORT(static_cast<USHORT>(swp.fl & SWP_SIZE ? std::max<LONG>(0, swp.cx) : old_cx),
                            static_cast<USHORT>(swp.fl & SWP_SIZE ? std::max<LONG>(0, swp.cy) : old_cy)));
  }
  if (top_level && KeepTitleBarOnScreen(hwnd, GetBackend().ScreenSize())) {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    moved = w && (w->x != old_x || w->y != old_y);
  }
  if (moved) {
    // A window asking to hear of moves hears of its own and of those of any
    // window it sits in: its place on the screen changed either way.
    std::vector<HWND> notify;
    {
      TreeGuard g;
      std::vector<HWND> stack{hwnd};
      while (!stack.empty()) {
        WindowPtr w = FindWindowLocked(stack.back());
        stack.pop_back();
        if (!w) continue;
        if (w->cls && (w->cls->style & CS_MOVENOTIFY)) notify.push_back(w->hwnd);
        for (HWND c : w->children) stack.push_back(c);
      }
    }
    (void)class_style;
    for (HWND h : notify) WinSendMsg(h, WM_MOVE, nullptr, nullptr);
  }
  if (was_visible != is_visible) WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(is_visible ? TRUE : FALSE), nullptr);
  if (top_level) {
    SyncSurface(hwnd);
    // A new place in the z-order, or a surface shown (on top of all
    // others) or taken away: the stacking rules hold again.
    if ((swp.fl & SWP_ZORDER) || was_visible != is_visible) RestackTopLevels(to_top ? hwnd : 0);
  }

  if (top_level) {
    // Owned windows follow their owner: they move with it (unless they
    // refuse with FS_NOMOVEWITHOWNER, or were placed anew while the owner
    // changed) and hide while it is minimised or hidden. An owner that had
    // no size had no place on the screen yet: its first placement is no
    // move, and windows it already owns (made while it was being created)
    // keep the places they were given.
    const bool placed_before = old_cx > 0 && old_cy > 0;
    SWP now{};
    WinQueryWindowPos(hwnd, &now);
    std::vector<HWND> owned;
    {
      TreeGuard g;
      owned = OwnedTopLevelsLocked(hwnd);
    }
    const bool hide_owned = (was_visible && !is_visible) || (!was_min && is_min);
    const bool show_owned = (!was_visible && is_visible && !is_min) || (was_min && !is_min && is_visible);
    for (HWND o : owned) {
      bool move_it = false, hide_it = false, show_it = false;
      {
        TreeGuard g;
        WindowPtr ow = FindWindowLocked(o);
        if (!ow) continue;
        const bool no_move = ow->cls && ow->cls->name == "#1" && (ow->style & FS_NOMOVEWITHOWNER);
        move_it = moved && placed_before && !no_move && !(ow->style & WS_MINIMIZED) &&
                  StillWhereItWas(owned_before, o, ow->x, ow->y);
        if (hide_owned && (ow->style & WS_VISIBLE)) {
          hide_it = true;
          SetOwnerHiddenLocked(*ow, true);
        } else if (show_owned && ow->owner_hidden) {
          show_it = true;
          SetOwnerHiddenLocked(*ow, false);
        }
      }
      if (move_it) {
        SWP pos;
        WinQueryWindowPos(o, &pos);
        WinSetWindowPos(o, 0, pos.x + (now.x - old_x), pos.y + (now.y - old_y), 0, 0, SWP_MOVE | SWP_NOADJUST);
      }
      if (hide_it) WinSetWindowPos(o, 0, 0, 0, 0, 0, SWP_HIDE);
      if (show_it) WinSetWindowPos(o, 0, 0, 0, 0, 0, SWP_SHOW);
    }
  }

  if (fl & SWP_ACTIVATE) {
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
  } else if (fl & SWP_DEACTIVATE) {
    ActivateAnotherIfActive(hwnd);
  }
  if (top_level && ((was_visible && !is_visible) || (!was_min && is_min))) ActivateAnotherIfActive(hwnd);
  if (!top_level && was_visible && !is_visible) {
    // A hidden window cannot keep the focus: it goes to the hidden window's
    // parent.
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    bool inside;
    HWND parent;
    {
      TreeGuard g;
      inside = focus && IsDescendantLocked(focus, hwnd);
      WindowPtr w = FindWindowLocked(hwnd);
      parent = w ? w->parent : 0;
    }
    if (inside && parent) WinSetFocus(HWND_DESKTOP, parent);
  }
  return TRUE;
}

}  // namespace gui

using gui::TreeGuard;
using gui::WindowPtr;

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  HWND real;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowLocked(hwnd);
    if (!w || w->hwnd == gui::DesktopHandle()) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    real = w->hwnd;
  }
  SWP swp{fl, cy, cx, y, x, hwndInsertBehind, real, 0, 0};
  BOOL ok = FALSE;
  gui::CallOnWindowThread(real, [&] { ok = gui::SetWindowPosNow(swp); });
  return ok;
}

BOOL WinSetMultWindowPos(HAB, PSWP pswp, ULONG cswp) {
  if (!pswp) return FALSE;
  BOOL ok = TRUE;
  for (ULONG i = 0; i < cswp; ++i) {
    const SWP& s = pswp[i];
    if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) ok = FALSE;
  }
  return ok;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  if (!pswp) return FALSE;
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  *pswp = SWP{};
  pswp->fl = (w->style & WS_MINIMIZED ? SWP_MINIMIZE : 0) | (w->style & WS_MAXIMIZED ? SWP_MAXIMIZE : 0);
  pswp->x = w->x;
  pswp->y = w->y;
  pswp->cx = w->cx;
  pswp->cy = w->cy;
  pswp->hwnd = w->hwnd;
  HWND prev = 0;
  if (WindowPtr p = gui::FindWindowLocked(w->parent)) {
    auto it = std::find(p->children.begin(), p->children.end(), w->hwnd);
    prev = it == p->children.begin() || it == p->children.end() ? HWND_TOP : *(it - 1);
  }
  pswp->hwndInsertBehind = prev;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  if (!prcl) return FALSE;
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  *prcl = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
  if (!prgptl || cwpt < 0) return FALSE;
  TreeGuard g;
  WindowPtr from = gui::FindWindowLocked(hwndFrom ? hwndFrom : HWND_DESKTOP);
  WindowPtr to = gui::FindWindowLocked(hwndTo ? hwndTo : HWND_DESKTOP);
  if (!from || !to) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  const POINTL a = gui::DesktopOriginLocked(from->hwnd);
  const POINTL b = gui::DesktopOriginLocked(to->hwnd);
  for (LONG i = 0; i < cwpt; ++i) {
    prgptl[i].x += a.x - b.x;
    prgptl[i].y += a.y - b.y;
  }
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  return w && gui::IsVisibleLocked(*w) ? TRUE : FALSE;
}

BOOL WinIsWindowShowing(HWND hwnd) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  return w && gui::IsVisibleLocked(*w) && !w->update_disabled ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  bool changed = false;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowOrFlagError(hwnd);
    if (!w) return FALSE;
    const bool enabled = !(w->style & WS_DISABLED);
    changed = enabled != static_cast<bool>(fEnable);
    if (changed) {
      if (fEnable) {
        w->style &= ~WS_DISABLED;
      } else {
        w->style |= WS_DISABLED;
      }
      gui::InvalidateLocked(*w, nullptr, true);
    }
  }
  if (changed) WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  // As on the platform, a window whose updates are off counts as invisible
  // but keeps its place and is not repainted until updates come back.
  if (!fEnable) {
    if (w->style & WS_VISIBLE) {
      w->update_disabled = true;
      w->style &= ~WS_VISIBLE;
    }
  } else if (w->update_disabled) {
    w->update_disabled = false;
    w->style |= WS_VISIBLE;
    gui::InvalidateLocked(*w, nullptr, true);
  }
  return TRUE;
}
