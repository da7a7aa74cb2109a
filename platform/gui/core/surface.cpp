// Backend surfaces and retained images of top-level windows.
#include "platform/gui/core/surface.h"

#include <thread>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {

// Acts only on a direct child of the desktop that has no surface yet, and only when called on the
// backend's thread and that thread also owns the window's queue. In any other case it returns
// quietly, so repeated calls do nothing.
void AttachSurfaceIfTopLevel(HWND hwnd) {
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || w->has_surface || w->parent != DesktopHandle()) return;
    if (!IsBackendThread() || !w->queue || w->queue->thread != std::this_thread::get_id()) return;
    // Set under the lock, before the backend is called outside it, so a second call already
    // returns early.
    w->has_surface = true;
  }
  GetBackend().CreateSurface(hwnd);
}

void DetachSurface(HWND hwnd) {
  bool had = false;
  std::unique_ptr<Canvas> canvas;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return;
    had = w->has_surface;
    w->has_surface = false;
    w->surface_showing = false;
    // Moved out under the lock: from here WithWindowCanvas passes null, while the canvas itself
    // lives on until the surface is destroyed.
    canvas = std::move(w->canvas);
  }
  if (had) GetBackend().DestroySurface(hwnd);
  // The canvas dies after the surface so the screen never shows a dead one.
  canvas.reset();
}

void SyncSurface(HWND hwnd) {
  SurfaceState st;
  bool appearing = false;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || !w->has_surface) return;
    st.rect = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
    st.visible = (w->style & WS_VISIBLE) != 0 && w->cx > 0 && w->cy > 0;
    st.minimized = (w->style & WS_MINIMIZED) != 0;
    st.maximized = (w->style & WS_MAXIMIZED) != 0;
    st.title = w->text;
    // True only on the step from not showing to showing. A WS_VISIBLE frame of size 0 x 0 counts
    // as not visible; once sized to 200 x 100 it is appearing, and later calls find
    // `surface_showing` set.
    appearing = st.visible && !w->surface_showing;
    w->surface_showing = st.visible;
  }
  GetBackend().UpdateSurface(hwnd, st);
  // A window activated before it could show (a frame made visible before
  // it had a size) gets the screen's keyboard once it is there.
  if (appearing && WinQueryActiveWindow(HWND_DESKTOP) == hwnd) GetBackend().ActivateSurface(hwnd);
}

void SyncCanvasSize(HWND hwnd) {
  LONG cx = 0, cy = 0;
  bool need_new = false;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || !w->has_surface || w->cx <= 0 || w->cy <= 0) return;
    cx = w->cx;
    cy = w->cy;
    if (w->canvas) {
      if (w->canvas->Width() != cx || w->canvas->Height() != cy) w->canvas->Resize(cx, cy);
      return;
    }
    need_new = true;
  }
  if (!need_new) return;
  // The canvas is made without the tree lock, so the window is looked up again below. If it has
  // gone or has got a canvas meanwhile, this one is dropped.
  std::unique_ptr<Canvas> c = CreateCanvas(cx, cy);
  if (!c) return;
  c->SetDamageListener([hwnd](const DeviceRect& r) { GetBackend().SurfaceDamaged(hwnd, r); });
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w || w->canvas) return;
  w->canvas = std::move(c);
  // The new canvas holds none of the window's picture yet, so the window has to paint again.
  InvalidateLocked(*w, nullptr, true);
}

void WithWindowCanvas(HWND hwnd, const std::function<void(Canvas*)>& fn) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  fn(w ? w->canvas.get() : nullptr);
}

}  // namespace gui
