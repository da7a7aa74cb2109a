// The narrow way into the core's window records for the libraries built on
// the core (drawing, services, controls, frames): the tree lock, the state
// a library keeps for a window (its class's, and state attached beside
// it), and the few fields of a record they have a part in. The records
// themselves (window_record.h) are the core's own: no library above it
// includes them (scripts/check-layers keeps this).
//
// Invariants are the records' (window_record.h): everything here reads or
// writes a record under the tree lock, taking it itself unless the name
// ends in Locked (the caller holds it then); no window procedure runs
// while it is held.
#ifndef PLATFORM_GUI_CORE_WINDOW_ACCESS_H_
#define PLATFORM_GUI_CORE_WINDOW_ACCESS_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "platform/gui/core/pm_types.h"

struct WNDPARAMS;

namespace gui {

// The tree lock (recursive). Use TreeGuard in the layer's code: it also
// lets SendMsg check that nobody sends while holding it.
std::recursive_mutex& TreeMutex();
class TreeGuard {
 public:
  TreeGuard();
  ~TreeGuard();
  TreeGuard(const TreeGuard&) = delete;
  TreeGuard& operator=(const TreeGuard&) = delete;
};
// True when the calling thread holds the tree lock.
bool TreeLockHeld();

// State the layer's own classes (frames, controls, menus) keep per window.
class ClassState {
 public:
  virtual ~ClassState() = default;
};
using ClassStateMaker = std::function<std::shared_ptr<ClassState>()>;

// The state of the window's class; made with `make` when it has none and
// `make` is given. Null for a handle that is not a window, or, when
// `className` is given, not a window of that class.
std::shared_ptr<ClassState> ClassStateOf(HWND hwnd, const char* className, const ClassStateMaker& make);
// Puts `state` in place of the window's class state (a class's creation
// hook). False for a handle that is not a window.
bool SetClassState(HWND hwnd, std::shared_ptr<ClassState> state);

// The state a control class keeps for one of its windows, made on first
// use. Null for a handle that is not a window, or, when `className` is
// given, not a window of that class.
template <typename State>
std::shared_ptr<State> ControlState(HWND hwnd, const char* className = nullptr) {
  return std::dynamic_pointer_cast<State>(
      ClassStateOf(hwnd, className, [] { return std::make_shared<State>(); }));
}
// The class state of type `State` already made for the window, or null.
template <typename State>
std::shared_ptr<State> ExistingClassState(HWND hwnd) {
  return std::dynamic_pointer_cast<State>(ClassStateOf(hwnd, nullptr, nullptr));
}

// State a library keeps for a window whatever its class, by the state's
// type (lock held by the caller): made with `make` on first use when it is
// given, else null until then. Null for a handle that is not a window. It
// goes when the window is destroyed.
std::shared_ptr<ClassState> AttachedStateOfLocked(HWND hwnd, std::type_index key, const ClassStateMaker& make);
template <typename State>
std::shared_ptr<State> AttachedStateLocked(HWND hwnd, bool create) {
  ClassStateMaker make;
  if (create) make = [] { return std::make_shared<State>(); };
  return std::static_pointer_cast<State>(AttachedStateOfLocked(hwnd, std::type_index(typeid(State)), make));
}

// The window a top-level window gives the focus back to when it is
// activated again (0 when none, or not a window). Lock held.
HWND FocusSaveLocked(HWND hwnd);
void SetFocusSaveLocked(HWND hwnd, HWND focus);

// Answers the text part of WM_QUERYWINDOWPARAMS from `text`: the text cut
// to the caller's buffer (WPM_TEXT), else its length (WPM_CCHTEXT).
void AnswerTextWindowParams(WNDPARAMS* wp, const std::string& text);

// "#3" for WC_BUTTON given as the platform's 0xffff0003 pointer form.
std::string ClassNameFromArgument(PCSZ psz);

// The window procedure of the window's class (whatever subclasses it);
// null for a handle that is not a window.
PFNWP ClassWindowProc(HWND hwnd);

// Tree helpers (lock held).
bool IsDescendantLocked(HWND hwnd, HWND ancestor);  // true also when equal
HWND TopLevelOfLocked(HWND hwnd);  // the ancestor whose parent is the desktop (0 if none)

// A handle no window has or will have (lock held).
HWND NewWindowHandle();
// The desktop window's own handle (what HWND_DESKTOP stands for).
HWND DesktopHandle();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_ACCESS_H_
