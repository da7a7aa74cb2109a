// Invalid areas, WM_PAINT, paint and window presentation spaces, and the
// drawing target of a window.
#include <algorithm>
#include <thread>

#include "platform/gui/core/draw_target.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
          std::min(a.yTop, b.yTop)};
  // Right and top edges are exclusive, so 0..10 and 10..20 only touch and do not overlap. Every
  // empty result becomes the same zero rectangle.
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return RECTL{0, 0, 0, 0};
  return r;
}

bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// The bounding box, which can cover area neither input had: {0,0,10,10} and {20,20,30,30} give
// {0,0,30,30}. Neither input may be empty, or its zeros would stretch the box to the origin.
RECTL Union(const RECTL& a, const RECTL& b) {
  return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
               std::max(a.yTop, b.yTop)};
}

// Preorder over a subtree, children from the bottom of the z-order up, so
// parents paint before their children and lower siblings before higher.
void PaintOrderLocked(HWND root, std::vector<WindowPtr>* out) {
  WindowPtr w = FindWindowLocked(root);
  if (!w) return;
  out->push_back(w);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) PaintOrderLocked(*it, out);
}

}  // namespace

// Recursion spreads the damage to children, then to siblings above, and each of those calls does
// the same for its own window. It ends because every step goes deeper in the tree or higher in the
// z-order. A hidden, disabled or zero-sized window stops the spread at once.
void InvalidateLocked(Window& w, const RECTL* rect, bool) {
  if (w.dead || w.update_disabled || w.cx <= 0 || w.cy <= 0 || !IsVisibleLocked(w)) return;
  const RECTL all{0, 0, w.cx, w.cy};
  const RECTL r = rect ? Intersect(*rect, all) : all;
  if (Empty(r)) return;
  w.invalid_rect = w.invalid ? Union(w.invalid_rect, r) : r;
  w.invalid = true;
  // Counts every invalidation, even one inside the area already invalid, so that DispatchPaint can
  // tell a new request from the one it is painting.
  ++w.invalid_serial;
  if (w.queue) {
    // Set before the wake-up, so that the woken thread finds the flag when it looks for paint
    // work.
    w.queue->maybe_paint.store(true);
    w.queue->Wake();
  }
  // Children share the parent's pixels: whatever the parent repaints they
  // must repaint over it.
  for (HWND c : w.children) {
    WindowPtr cw = FindWindowLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    // Moves the area into the child's coordinates: {0,0,50,50} for a 40 by 40 child at (30,20)
    // becomes {-30,-20,20,30}, then is cut to {0,0,20,30}.
    RECTL cr{r.xLeft - cw->x, r.yBottom - cw->y, r.xRight - cw->x, r.yTop - cw->y};
    cr = Intersect(cr, RECTL{0, 0, cw->cx, cw->cy});
    if (!Empty(cr)) InvalidateLocked(*cw, &cr, true);
  }
  // So must siblings above it that overlap (top-level windows excepted: each
  // has its own image).
  if (w.parent && w.parent != DesktopHandle()) {
    WindowPtr p = FindWindowLocked(w.parent);
    if (!p) return;
    const RECTL in_parent{r.xLeft + w.x, r.yBottom + w.y, r.xRight + w.x, r.yTop + w.y};
    for (HWND s : p->children) {
      // Children are listed topmost first, so the loop meets just the siblings above this window
      // and stops at the window itself.
      if (s == w.hwnd) break;
      WindowPtr sw = FindWindowLocked(s);
      if (!sw || !(sw->style & WS_VISIBLE)) continue;
      RECTL o = Intersect(in_parent, RECTL{sw->x, sw->y, sw->x + sw->cx, sw->y + sw->cy});
      if (Empty(o)) continue;
      RECTL so{o.xLeft - sw->x, o.yBottom - sw->y, o.xRight - sw->x, o.yTop - sw->y};
      InvalidateLocked(*sw, &so, true);
    }
  }
}

void InvalidateParentAreaLocked(const Window& w) {
  if (!w.parent || w.parent == DesktopHandle()) return;
  WindowPtr p = FindWindowLocked(w.parent);
  if (!p) return;
  RECTL r{w.x, w.y, w.x + w.cx, w.y + w.cy};
  // Going through the parent also reaches the other children lying in that area.
  InvalidateLocked(*p, &r, true);
}

// Only reports the window and leaves it invalid, so the same window is found again until something
// validates it. The flag is a hint that avoids walking the tree when no paint is pending.
bool TakePaintMessage(const std::shared_ptr<MessageQueue>& q, HWND hwndFilter, QMSG* out) {
  if (!q->maybe_paint.load()) return false;
  TreeGuard g;
  std::vector<WindowPtr> order;
  PaintOrderLocked(DesktopHandle(), &order);
  PaintOrderLocked(ObjectHandle(), &order);
  for (const WindowPtr& w : order) {
    if (w->queue != q || !w->invalid || w->dead || !w->created) continue;
    if (!IsVisibleLocked(*w) || w->update_disabled) continue;
    if (hwndFilter && !IsDescendantLocked(w->hwnd, hwndFilter)) continue;
    *out = QMSG{w->hwnd, WM_PAINT, nullptr, nullptr, static_cast<ULONG>(0), {0, 0}, 0};
    return true;
  }
  // A filtered search may have passed over invalid windows, so only an unfiltered one that found
  // nothing may clear the hint.
  if (!hwndFilter) q->maybe_paint.store(false);
  return false;
}

MRESULT DispatchPaint(HWND hwnd) {
  uint64_t serial = 0;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    // A window belonging to another thread's queue is left alone and stays invalid.
    if (w->queue && w->queue->thread != std::this_thread::get_id()) return nullptr;
    serial = w->invalid_serial;
  }
  // Runs with the tree lock released. The procedure may destroy the window meanwhile, hence the
  // second lookup afterwards.
  MRESULT r = CallWindowProcNow(hwnd, WM_PAINT, nullptr, nullptr);
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  // A procedure that ignored WM_PAINT must not be asked again for the same
  // area; a new invalidation during the paint asks again.
  if (w && w->invalid && w->invalid_serial == serial) w->invalid = false;
  return r;
}

bool QueryDrawTarget(HWND hwnd, DrawTarget* out) {
  if (!out) return false;
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return false;
  const HWND top = TopLevelOfLocked(w->hwnd);
  WindowPtr tw = FindWindowLocked(top);
  // Drawing goes to the canvas of the top-level window, so without one there is no target. A
  // hidden window still succeeds, but with an empty clip.
  if (!tw || !tw->canvas) return false;
  const POINTL o = DesktopOriginLocked(w->hwnd);
  const POINTL t = DesktopOriginLocked(tw->hwnd);
  const LONG h = tw->cy;
  out->canvas = tw->canvas.get();
  out->originX = o.x - t.x;
  // Window coordinates grow upwards and canvas rows downwards. In a top-level window 400 high, a
  // window whose bottom is 50 up gets originY 350; if it is 100 high, its clip covers rows 250 to
  // 350.
  out->originY = h - (o.y - t.y);
  out->width = w->cx;
  out->height = w->cy;
  // Clip: the window cut by every ancestor up to the top-level window, in
  // the top-level window's platform coordinates, then flipped.
  RECTL c{o.x - t.x, o.y - t.y, o.x - t.x + w->cx, o.y - t.y + w->cy};
  bool showing = IsVisibleLocked(*w) && !w->update_disabled;
  WindowPtr cur = w;
  while (cur && cur->hwnd != tw->hwnd) {
    cur = FindWindowLocked(cur->parent);
    if (!cur) break;
    // Disabled updates in any ancestor up to the top-level window suppress drawing here too.
    if (cur->update_disabled) showing = false;
    const POINTL co = DesktopOriginLocked(cur->hwnd);
    c = Intersect(c, RECTL{co.x - t.x, co.y - t.y, co.x - t.x + cur->cx, co.y - t.y + cur->cy});
  }
  if (!showing || Empty(c)) {
    out->clip = DeviceRect{0, 0, 0, 0};
  } else {
    out->clip = DeviceRect{static_cast<int>(c.xLeft), static_cast<int>(h - c.yTop), static_cast<int>(c.xRight),
                           static_cast<int>(h - c.yBottom)};
  }
  return true;
}

bool TakePaintRect(HWND hwnd, RECTL* paint) {
  TreeGuard g;
  WindowPtr w = FindWindowOrFlagError(hwnd);
  if (!w) return false;
  *paint = w->invalid ? w->invalid_rect : RECTL{0, 0, w->cx, w->cy};
  w->invalid = false;
  return true;
}

}  // namespace gui

using gui::TreeGuard;
using gui::WindowPtr;

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd ? hwnd : HWND_DESKTOP);
  if (!w) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // For the desktop, each top-level window is invalidated whole and the rectangle plays no part;
  // the desktop itself is not marked.
  if (w->hwnd == gui::DesktopHandle()) {
    for (HWND c : w->children) {
      if (WindowPtr cw = gui::FindWindowLocked(c)) gui::InvalidateLocked(*cw, nullptr, true);
    }
    return TRUE;
  }
  gui::InvalidateLocked(*w, prcl, fIncludeChildren);
  return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowOrFlagError(hwnd);
  if (!w) return FALSE;
  std::vector<WindowPtr> targets{w};
  if (fIncludeChildren) {
    targets.clear();
    gui::PaintOrderLocked(w->hwnd, &targets);
  }
  const POINTL base = gui::DesktopOriginLocked(w->hwnd);
  for (const WindowPtr& t : targets) {
    if (!t->invalid) continue;
    if (!prcl) {
      t->invalid = false;
      continue;
    }
    const POINTL o = gui::DesktopOriginLocked(t->hwnd);
    // Carries the rectangle over to each target by way of desktop positions: with the window at
    // (100,100) and a child at (130,120), {0,0,80,80} becomes {-30,-20,50,60} for the child.
    const RECTL r{prcl->xLeft + base.x - o.x, prcl->yBottom + base.y - o.y, prcl->xRight + base.x - o.x,
                  prcl->yTop + base.y - o.y};
    // One rectangle is kept, so only a validation that covers it clears it.
    if (r.xLeft <= t->invalid_rect.xLeft && r.yBottom <= t->invalid_rect.yBottom &&
        r.xRight >= t->invalid_rect.xRight && r.yTop >= t->invalid_rect.yTop) {
      t->invalid = false;
    }
  }
  return TRUE;
}

// Only reads the area: the window stays invalid, unlike after TakePaintRect. A bad handle looks
// the same as a window with nothing to paint.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
  TreeGuard g;
  WindowPtr w = gui::FindWindowLocked(hwnd);
  if (!w || !w->invalid) {
    if (prcl) *prcl = RECTL{0, 0, 0, 0};
    return FALSE;
  }
  if (prcl) *prcl = w->invalid_rect;
  return TRUE;
}

// Paints at once, parents first, instead of waiting for the message loop. Only windows of the
// calling thread are collected; those of other threads stay invalid. Handles are gathered under
// the lock and painted after its release, because window procedures run in between.
BOOL WinUpdateWindow(HWND hwnd) {
  std::vector<HWND> todo;
  {
    TreeGuard g;
    WindowPtr w = gui::FindWindowOrFlagError(hwnd);
    if (!w) return FALSE;
    std::vector<WindowPtr> order;
    gui::PaintOrderLocked(w->hwnd, &order);
    for (const WindowPtr& o : order) {
      if (o->invalid && o->created && gui::IsVisibleLocked(*o) && !o->update_disabled && o->queue &&
          o->queue->thread == std::this_thread::get_id()) {
        todo.push_back(o->hwnd);
      }
    }
  }
  for (HWND h : todo) {
    bool still = false;
    {
      TreeGuard g;
      WindowPtr w = gui::FindWindowLocked(h);
      // Painting an earlier window may have validated or destroyed this one, so its state is
      // checked again just before its turn.
      still = w && w->invalid;
    }
    if (still) gui::DispatchPaint(h);
  }
  return TRUE;
}
