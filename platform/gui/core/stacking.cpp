// Stacking of top-level windows and the windows a modal window blocks.
#include "platform/gui/core/stacking.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

// Guarded by the tree lock.
// The windows whose modal loops run, in the order the loops began.
std::vector<HWND> g_modal;
// Windows put on top of the desktop that the screen has not raised yet (a
// hidden one waits until it shows).
std::vector<HWND> g_lifted;
// Where the backend cannot tell the screen's order: the showing surfaces
// in the order last raised, top first.
std::vector<HWND> g_followed;
// A task that brings the screen into order is on its way to the backend's
// thread.
bool g_follow_posted = false;
// Rounds in a row in which the screen had been restacked out of the core's
// order by another program and was put back.
int g_screen_rounds = 0;
// Set once, before the first window (KeepAboveOtherPrograms).
std::atomic<bool> g_keep_above{false};
constexpr int kScreenRoundsAnswered = 4;

bool LiveLocked(HWND hwnd) {
  WindowPtr w = FindWindowLocked(hwnd);
  return w && !w->destroying && !w->dead;
}

// The top-level window of `top`'s owner; 0 when it has none (or owns
// itself).
HWND OwnerTopLocked(HWND top) {
  WindowPtr w = FindWindowLocked(top);
  if (!w || !w->owner) return 0;
  const HWND o = TopLevelOfLocked(w->owner);
  return o == top ? 0 : o;
}

// The index of the modal window `hwnd` in g_modal, -1 when it is none.
int ModalIndexLocked(HWND hwnd) {
  auto it = std::find(g_modal.begin(), g_modal.end(), hwnd);
  return it == g_modal.end() ? -1 : static_cast<int>(it - g_modal.begin());
}

// A modal window that can block: alive and showing.
bool ModalCountsLocked(HWND modal) {
  WindowPtr w = FindWindowLocked(modal);
  return w && !w->destroying && !w->dead && IsVisibleLocked(*w);
}

// True when the modal window g_modal[k] blocks the top-level window `top`.
bool BlocksLocked(size_t k, HWND top) {
  const HWND modal = g_modal[k];
  const HWND owner_top = OwnerTopLocked(modal);
  if (!owner_top) return false;
  // Up `top`'s chain of owners: it is blocked when the chain reaches the
  // modal window's owner before the modal window itself or a later one.
  HWND cur = top;
  for (int guard = 0; cur && guard < 64; ++guard) {
    if (cur == modal) return false;
    const int index = ModalIndexLocked(cur);
    if (index > static_cast<int>(k) && ModalCountsLocked(cur)) return false;
    if (cur == owner_top) return true;
    cur = OwnerTopLocked(cur);
  }
  return false;
}

bool ShowingSurfaceLocked(const Window& w) {
  return w.has_surface && (w.style & WS_VISIBLE) && w.cx > 0 && w.cy > 0;
}

// Moves `above` to just above `below` in the z-order `order` (top first)
// when it lies beneath it. True when it moved.
bool PutAbove(std::vector<HWND>& order, HWND above, HWND below) {
  auto a = std::find(order.begin(), order.end(), above);
  auto b = std::find(order.begin(), order.end(), below);
  if (a == order.end() || b == order.end() || a < b) return false;
  const size_t at = static_cast<size_t>(b - order.begin());
  order.erase(a);
  order.insert(order.begin() + static_cast<long>(at), above);
  return true;
}

// Brings the screen into the core's order; on the backend's thread.
void FollowScreen(bool screen_moved) {
  std::vector<HWND> wanted;  // the showing surfaces, top first
  std::vector<HWND> lifted;
  {
    TreeGuard g;
    if (!screen_moved) g_follow_posted = false;
    if (WindowPtr desktop = FindWindowLocked(DesktopHandle())) {
      for (HWND h : desktop->children) {
        WindowPtr w = FindWindowLocked(h);
        if (w && ShowingSurfaceLocked(*w)) wanted.push_back(h);
      }
    }
    // A lifted window that does not show yet keeps waiting.
    for (HWND h : g_lifted) {
      if (std::find(wanted.begin(), wanted.end(), h) != wanted.end()) lifted.push_back(h);
    }
    g_lifted.erase(std::remove_if(g_lifted.begin(), g_lifted.end(),
                                  [&](HWND h) {
                                    return std::find(lifted.begin(), lifted.end(), h) != lifted.end() ||
                                           !LiveLocked(h);
                                  }),
                   g_lifted.end());
  }
  std::vector<HWND> stacked;
  const bool known = GetBackend().SurfaceStacking(&stacked);
  // The wanted[0..count) are raised, the lowest first.
  size_t count = 0;
  {
    TreeGuard g;
    if (known) {
      // The showing surfaces as the screen has them; one the screen does
      // not know lies at the bottom, out of place.
      std::vector<HWND> screen;
      for (HWND h : stacked) {
        if (std::find(wanted.begin(), wanted.end(), h) != wanted.end()) screen.push_back(h);
      }
      for (HWND h : wanted) {
        if (std::find(screen.begin(), screen.end(), h) == screen.end()) screen.push_back(h);
      }
      // From the lowest surface out of place up to the top.
      for (size_t i = wanted.size(); i-- > 0;) {
        if (wanted[i] != screen[i]) {
          count = i + 1;
          break;
        }
      }
    } else if (wanted != g_followed) {
      count = wanted.size();
    }
    g_followed = wanted;
    for (HWND h : lifted) {
      const size_t at = static_cast<size_t>(std::find(wanted.begin(), wanted.end(), h) - wanted.begin());
      count = std::max(count, at + 1);
    }
    if (!screen_moved || count == 0) {
      g_screen_rounds = 0;
    } else if (++g_screen_rounds > kScreenRoundsAnswered) {
      count = 0;
    }
  }
  for (size_t i = count; i-- > 0;) GetBackend().RaiseSurface(wanted[i]);
}

}  // namespace

void BeginModalWindow(HWND hwnd) {
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return;
    g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), w->hwnd), g_modal.end());
    g_modal.push_back(w->hwnd);
  }
  RestackTopLevels();
}

void EndModalWindow(HWND hwnd) {
  {
    TreeGuard g;
    const HWND real = ResolveHandle(hwnd);
    g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), real), g_modal.end());
  }
  RestackTopLevels();
}

HWND BlockingModalLocked(HWND top) {
  if (!top) return 0;
  for (size_t k = g_modal.size(); k-- > 0;) {
    const HWND modal = g_modal[k];
    if (modal == top) return 0;  // no later modal window blocks it
    if (!ModalCountsLocked(modal)) continue;
    if (BlocksLocked(k, top)) return modal;
  }
  return 0;
}

void ForgetStackedWindowLocked(HWND hwnd) {
  g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), hwnd), g_modal.end());
  g_lifted.erase(std::remove(g_lifted.begin(), g_lifted.end(), hwnd), g_lifted.end());
  g_followed.erase(std::remove(g_followed.begin(), g_followed.end(), hwnd), g_followed.end());
}

void RestackTopLevels(HWND lifted) {
  {
    TreeGuard g;
    if (lifted) {
      const HWND real = ResolveHandle(lifted);
      if (std::find(g_lifted.begin(), g_lifted.end(), real) == g_lifted.end()) g_lifted.push_back(real);
    }
    WindowPtr desktop = FindWindowLocked(DesktopHandle());
    if (!desktop) return;
    std::vector<HWND>& order = desktop->children;
    // Every "first above second" the two rules ask for, of windows shown
    // (a hidden window keeps its place until it shows).
    std::vector<std::pair<HWND, HWND>> above;
    for (HWND h : order) {
      WindowPtr w = FindWindowLocked(h);
      if (!w || w->destroying || !IsVisibleLocked(*w)) continue;
      if (const HWND owner_top = OwnerTopLocked(h)) above.emplace_back(h, owner_top);
    }
    for (size_t k = 0; k < g_modal.size(); ++k) {
      if (!ModalCountsLocked(g_modal[k])) continue;
      for (HWND h : order) {
        if (h != g_modal[k] && LiveLocked(h) && BlocksLocked(k, h)) above.emplace_back(g_modal[k], h);
      }
    }
    // Each move lifts a window just above the one it must cover, keeping
    // every other pair in its order; ownership has no cycles, so this ends
    // (the bound only guards against a program that made one).
    const size_t bound = order.size() * order.size() + 1;
    for (size_t round = 0; round < bound; ++round) {
      bool moved = false;
      for (const auto& [a, b] : above) moved = PutAbove(order, a, b) || moved;
      if (!moved) break;
    }
  }
  if (IsBackendThread()) {
    FollowScreen(false);
  } else {
    FollowScreenLater(false);
  }
}

void KeepAboveOtherPrograms() { g_keep_above.store(true); }

bool KeepsAboveOtherPrograms() { return g_keep_above.load(); }

void LiftAboveOtherPrograms() {
  if (!g_keep_above.load()) return;
  {
    TreeGuard g;
    WindowPtr desktop = FindWindowLocked(DesktopHandle());
    if (!desktop) return;
    for (HWND h : desktop->children) {
      WindowPtr w = FindWindowLocked(h);
      if (!w || !ShowingSurfaceLocked(*w)) continue;
      if (std::find(g_lifted.begin(), g_lifted.end(), h) == g_lifted.end()) g_lifted.push_back(h);
    }
  }
  if (IsBackendThread()) {
    FollowScreen(false);
  } else {
    FollowScreenLater(false);
  }
}

void FollowScreenLater(bool screen_moved) {
  HWND post_to = 0;
  {
    TreeGuard g;
    if (!screen_moved && g_follow_posted) return;
    // Every surface lives on the backend's thread: its queue runs the task.
    if (WindowPtr desktop = FindWindowLocked(DesktopHandle())) {
      for (HWND h : desktop->children) {
        WindowPtr w = FindWindowLocked(h);
        if (w && w->has_surface && !w->destroying) {
          post_to = h;
          break;
        }
      }
    }
    if (!post_to) return;  // no surface: nothing on the screen to order
    if (!screen_moved) g_follow_posted = true;
  }
  if (!PostTask(post_to, [screen_moved] { FollowScreen(screen_moved); }) && !screen_moved) {
    TreeGuard g;
    g_follow_posted = false;
  }
}

}  // namespace gui
