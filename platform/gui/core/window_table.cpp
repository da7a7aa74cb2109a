// The window table: handles, records, classes and the tree lock.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

// Number of TreeGuards alive on this thread. It is a count rather than a flag because the lock may
// be taken again by its holder: with two nested guards it is 2, and the end of the inner one
// leaves 1, so TreeLockHeld stays true.
thread_local int t_lock_depth = 0;

struct Table {
  std::unordered_map<HWND, WindowPtr> windows;
  std::unordered_map<std::string, std::shared_ptr<const WindowClass>> classes;
  HWND next_handle = 0x00010000;
  HWND desktop = 0;
  HWND object = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // lives for the process; never destroyed at exit
  return *table;
}

}  // namespace

Window::~Window() = default;

// Recursive because helpers such as FindWindow and ClassStateOf take the guard themselves and may
// be called by code that already holds it; a plain mutex would deadlock there.
std::recursive_mutex& TreeMutex() {
  static std::recursive_mutex* mu = new std::recursive_mutex;
  return *mu;
}

TreeGuard::TreeGuard() {
  TreeMutex().lock();
  ++t_lock_depth;
}

TreeGuard::~TreeGuard() {
  --t_lock_depth;
  TreeMutex().unlock();
}

// Answers for the calling thread only: while another thread holds the lock this is still false.
bool TreeLockHeld() { return t_lock_depth > 0; }

// Takes no lock, so the caller must hold the tree lock. The number is only picked here; the window
// can be found once RegisterWindowLocked has stored its record.
HWND NewWindowHandle() {
  Table& t = TheTable();
  // Handles grow without reuse; after 2^32 - 2^16 windows they would wrap,
  // and then in-use values are skipped.
  for (;;) {
    HWND h = t.next_handle++;
    // After 0xFFFFFFFF the counter wraps to 0. Starting again at 0x00010000 keeps the low values
    // free, among them HWND_DESKTOP and HWND_OBJECT, which ResolveHandle would turn into other
    // windows.
    if (t.next_handle == 0) t.next_handle = 0x00010000;
    if (h >= 0x00010000 && t.windows.find(h) == t.windows.end()) return h;
  }
}

HWND DesktopHandle() { return TheTable().desktop; }
HWND ObjectHandle() { return TheTable().object; }

HWND ResolveHandle(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return TheTable().desktop;
  if (hwnd == HWND_OBJECT) return TheTable().object;
  return hwnd;
}

WindowPtr FindWindowLocked(HWND hwnd) {
  Table& t = TheTable();
  auto it = t.windows.find(ResolveHandle(hwnd));
  // A dead record can still be in the table, kept until it is unregistered; it counts as missing,
  // so lookups do not bring a destroyed window back into use.
  if (it == t.windows.end() || it->second->dead) return nullptr;
  return it->second;
}

WindowPtr FindWindowOrFlagError(HWND hwnd) {
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) SetLastError(PMERR_INVALID_HWND);
  return w;
}

WindowPtr FindWindow(HWND hwnd) {
  TreeGuard g;
  return FindWindowLocked(hwnd);
}

void RegisterWindowLocked(const WindowPtr& w) {
  Table& t = TheTable();
  t.windows[w->hwnd] = w;
}

void UnregisterWindowLocked(HWND hwnd) { TheTable().windows.erase(hwnd); }

// The order is that of the hash map and says nothing about z-order. The shared pointers keep the
// records alive after the lock is released, so a caller must then look at `dead` again.
std::vector<WindowPtr> AllWindowsLocked() {
  std::vector<WindowPtr> out;
  for (auto& [h, w] : TheTable().windows) {
    if (!w->dead) out.push_back(w);
  }
  return out;
}

void SetRootHandlesLocked(HWND desktop, HWND object) {
  TheTable().desktop = desktop;
  TheTable().object = object;
}

std::shared_ptr<const WindowClass> FindClassLocked(const std::string& name) {
  auto& c = TheTable().classes;
  auto it = c.find(name);
  return it == c.end() ? nullptr : it->second;
}

// The move happens inside the assignment, after cls->name has been read as the key. Registering a
// name again replaces the entry, while windows made earlier keep the old class through their own
// pointer.
void RegisterClassLocked(std::shared_ptr<const WindowClass> cls) { TheTable().classes[cls->name] = std::move(cls); }

std::string ClassNameFromArgument(PCSZ psz) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(psz);
  // A number passed in place of a name has 0xFFFF in its high word: 0xFFFF0003 becomes "#3". The
  // second test keeps out real 64-bit pointers whose bits 16 to 31 happen to be set, such as
  // 0x7FFFFFFF1234.
  if ((v & 0xFFFF0000u) == 0xFFFF0000u && v <= 0xFFFFFFFFu) {
    return "#" + std::to_string(v & 0xFFFF);
  }
  return psz ? std::string(psz) : std::string();
}

// Follows parents, not owners, and counts a window as its own descendant.
bool IsDescendantLocked(HWND hwnd, HWND ancestor) {
  hwnd = ResolveHandle(hwnd);
  ancestor = ResolveHandle(ancestor);
  while (hwnd) {
    if (hwnd == ancestor) return true;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return false;
    hwnd = w->parent;
  }
  return false;
}

// A chain that ends without reaching the desktop, as below the object window, gives 0.
HWND TopLevelOfLocked(HWND hwnd) {
  const HWND desktop = DesktopHandle();
  WindowPtr w = FindWindowLocked(hwnd);
  while (w) {
    if (w->parent == desktop) return w->hwnd;
    if (!w->parent) return 0;
    w = FindWindowLocked(w->parent);
  }
  return 0;
}

bool IsVisibleLocked(const Window& w) {
  const Window* cur = &w;
  // Keeps the parent's record alive while the raw pointer cur looks into it.
  WindowPtr hold;
  for (;;) {
    if (cur->hwnd == DesktopHandle()) return true;
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent || cur->parent == DesktopHandle()) return cur->parent == DesktopHandle();
    hold = FindWindowLocked(cur->parent);
    if (!hold) return false;
    cur = hold.get();
  }
}

// Adds up the offsets from each parent and stops before the desktop's own. A child at (10, 20) in
// a frame at (100, 50) gives (110, 70); an unknown window gives (0, 0).
POINTL DesktopOriginLocked(HWND hwnd) {
  POINTL p{0, 0};
  const HWND desktop = DesktopHandle();
  WindowPtr w = FindWindowLocked(hwnd);
  while (w && w->hwnd != desktop) {
    p.x += w->x;
    p.y += w->y;
    if (!w->parent) break;
    w = FindWindowLocked(w->parent);
  }
  return p;
}

ULONG ReadWordLocked(const Window& w, LONG index, int size) {
  if (index < 0 || static_cast<size_t>(index) + size > w.words.size()) return 0;
  ULONG v = 0;
  // The lowest byte is stored first, so the loop runs from the highest down: bytes 34 12 (hex)
  // with size 2 give 0x1234.
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | w.words[index + i];
  return v;
}

// The narrow accessor (window_access.h).
std::shared_ptr<ClassState> ClassStateOf(HWND hwnd, const char* className, const ClassStateMaker& make) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w || (className != nullptr && (!w->cls || w->cls->name != className))) return nullptr;
  // make runs under the lock, so two threads cannot both create the state; for the same reason it
  // must not send messages.
  if (!w->state && make) w->state = make();
  return w->state;
}

bool SetClassState(HWND hwnd, std::shared_ptr<ClassState> state) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return false;
  w->state = std::move(state);
  return true;
}

std::shared_ptr<ClassState> AttachedStateOfLocked(HWND hwnd, std::type_index key, const ClassStateMaker& make) {
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  auto it = w->attached.find(key);
  if (it != w->attached.end()) return it->second;
  if (!make) return nullptr;
  auto made = make();
  // A null result is stored as well, so make is not tried again for this type.
  w->attached.emplace(key, made);
  return made;
}

HWND FocusSaveLocked(HWND hwnd) {
  WindowPtr w = FindWindowLocked(hwnd);
  return w ? w->focus_save : 0;
}

void SetFocusSaveLocked(HWND hwnd, HWND focus) {
  if (WindowPtr w = FindWindowLocked(hwnd)) w->focus_save = focus;
}

PFNWP ClassWindowProc(HWND hwnd) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  return w && w->cls ? w->cls->proc : nullptr;
}

}  // namespace gui
