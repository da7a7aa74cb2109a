// The core's record of each window and class, and the one lock that guards
// the window tree. The core's own: the libraries above it go through
// window_access.h.
//
// Invariants:
// - Every field of every record is read and written only while the tree
//   lock is held. The lock is never held while a window procedure runs: code
//   copies what it needs, unlocks, and then sends.
// - A window belongs to the thread whose queue made it; only that thread
//   calls its procedure or destroys it.
// - Records are shared_ptr so a caller that looked a window up may keep the
//   record while the window is being destroyed; `dead` then tells it so.
//   Handles are never reused.
// - children[0] is the top of the z-order of a parent's children.
#ifndef PLATFORM_GUI_CORE_WINDOW_RECORD_H_
#define PLATFORM_GUI_CORE_WINDOW_RECORD_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/window_access.h"

struct WNDPARAMS;

namespace gui {

class MessageQueue;
class PresParamList;

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cb_window_data = 0;
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<const WindowClass> cls;
  PFNWP proc = nullptr;
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;
  ULONG id = 0;
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::vector<uint8_t> words;
  std::map<LONG, void*> pointers;  // full-width values of WinSetWindowPtr
  std::shared_ptr<MessageQueue> queue;
  bool created = false;     // WM_CREATE succeeded
  bool destroying = false;  // WinDestroyWindow has begun
  bool dead = false;        // handle no longer valid
  bool update_disabled = false;
  bool owner_hidden = false;  // hidden because its owner was minimised or hidden

  // Painting: one invalid rectangle in window coordinates.
  bool invalid = false;
  RECTL invalid_rect{};
  uint64_t invalid_serial = 0;  // bumped by every invalidation

  // Top-level windows made on the backend's thread.
  std::unique_ptr<Canvas> canvas;
  bool has_surface = false;
  bool surface_showing = false;  // the backend was last told to show it

  std::shared_ptr<PresParamList> pres_params;  // made on demand by WindowPresParams
  HWND focus_save = 0;  // top-level windows: the focus window when last deactivated
  // The state of the window's class (ControlState), and the state other
  // libraries attach beside it (AttachedState), by the state's type: the
  // dialog manager's on windows made as dialogs, a frame's accelerator
  // table. Both go when the window is destroyed.
  std::shared_ptr<ClassState> state;
  std::map<std::type_index, std::shared_ptr<ClassState>> attached;

  ~Window();
};

using WindowPtr = std::shared_ptr<Window>;

// Lookups (lock held by the caller, or taken inside for the short forms).
// HWND_DESKTOP and HWND_OBJECT resolve to the desktop and the object window.
WindowPtr FindWindowLocked(HWND hwnd);
WindowPtr FindWindow(HWND hwnd);  // takes the lock itself
// FindWindowLocked that records PMERR_INVALID_HWND as the thread's last
// error when there is no such window.
WindowPtr FindWindowOrFlagError(HWND hwnd);
HWND ResolveHandle(HWND hwnd);    // 1 and 2 -> real handles; others unchanged
HWND ObjectHandle();

void RegisterWindowLocked(const WindowPtr& w);
void UnregisterWindowLocked(HWND hwnd);
// Every live window (lock held).
std::vector<WindowPtr> AllWindowsLocked();

// Classes.
std::shared_ptr<const WindowClass> FindClassLocked(const std::string& name);
void RegisterClassLocked(std::shared_ptr<const WindowClass> cls);

// Tree helpers (lock held).
bool IsVisibleLocked(const Window& w);  // w and its parents have WS_VISIBLE
// Position of the window's lower-left corner on the desktop.
POINTL DesktopOriginLocked(HWND hwnd);

// Window words of the layer's own classes.
ULONG ReadWordLocked(const Window& w, LONG index, int size);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_RECORD_H_
