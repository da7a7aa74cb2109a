// An X server of a test's own (Xvfb) and the user's hands on it (xdotool):
// for tests that run the organizer's windows as a person meets them. Tests
// run in parallel, each with its own server; the server ends with the
// object. Nothing here sleeps a fixed time to wait for a window: xdotool's
// --sync waits for it, bounded by a deadline; the short pauses inside a
// gesture only pace it as a hand would.
#ifndef TESTS_SUPPORT_X_DISPLAY_H_
#define TESTS_SUPPORT_X_DISPLAY_H_

#include <string>
#include <vector>

#include "platform/system/process.h"
#include "tests/support/polling.h"

namespace olm::testing {

// The absolute path of `name` on $PATH; empty when it is not there.
std::string FindOnPath(const std::string& name);

class XDisplay {
 public:
  XDisplay() = default;
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // True when Xvfb and xdotool are installed (scripts/install-deps).
  static bool Available();

  // Starts a server of 1024x768x24 on a free display number; a number
  // counts as ours only when its lock file names our server. False when
  // no server could be started.
  bool Start(int width = 1024, int height = 768);
  // Stops the window manager (when one runs), then the server.
  void Stop();

  // True when a window manager for StartWindowManager is installed
  // (openbox, and xprop and xwininfo to see it take the screen and to
  // find the program's window in the manager's frame).
  static bool WindowManagerAvailable();
  // Runs a window manager (openbox, with its stock settings) on the
  // server, as a desktop has one, and waits until it manages the screen
  // (it names its check window on the root) and has framed and placed the
  // windows that showed before it came (it lists them as its clients).
  // From then on the top-level windows are framed, and the manager gives
  // the keyboard to a window it maps or one the user clicks. False when it
  // did not come up.
  bool StartWindowManager();
  // ":N", empty before Start.
  const std::string& name() const { return name_; }

  // Runs xdotool with the arguments on this display, ended after the
  // deadline; true when it ran to its end with success. `out` (optional)
  // gets what it printed.
  bool Xdo(const std::vector<std::string>& args, int seconds = kWaitSeconds, std::string* out = nullptr) const;

  // The id of the first visible window whose title matches `title` (a
  // regular expression, as xdotool takes it), waiting up to `seconds` for
  // it; 0 when none came.
  unsigned long WaitForWindow(const std::string& title, int seconds = kWaitSeconds) const;
  // The same for the windows of the process `pid` alone (two clients show
  // the same titles).
  unsigned long WaitForWindowOf(int pid, const std::string& title, int seconds = kWaitSeconds) const;
  // True when no visible window matches `title` within `seconds`.
  bool WaitForNoWindow(const std::string& title, int seconds = kWaitSeconds) const;

  // Every gesture below checks, before it presses a key or a button, that
  // the pointer is where the gesture needs it (over the window it is meant
  // for) and, for keys, that the window has the keyboard focus: a window
  // that has just been mapped may get the focus later on a busy machine,
  // and keys typed before would go elsewhere. A gesture whose window never
  // gets there fails (false) instead of pressing.

  // Waits for a window titled `title` and types the keys into it (xdotool
  // key names: "Return", "alt+a", "Tab"). The pointer is first moved over
  // the window's banner (no control there takes a click), where a screen
  // without a window manager gives the keyboard when no window has taken
  // the focus; the keys then go through the X server's test extension, as
  // typed keys do.
  bool KeysTo(const std::string& title, const std::vector<std::string>& keys) const;
  // The same for the window `id` (where windows share a title).
  bool KeysToWindow(unsigned long id, const std::vector<std::string>& keys) const;
  // Types `text` into the window titled `title`, as KeysTo.
  bool TypeTo(const std::string& title, const std::string& text) const;
  // Clicks button 1 at (x, y) relative to the window titled `title`.
  bool ClickIn(const std::string& title, int x, int y) const;
  // Where the window `id` lies on the screen; false when it is not there.
  bool WindowGeometry(unsigned long id, int* x, int* y, int* width, int* height) const;
  // Presses the drag button (the organizer drags with mouse button 2, the
  // right button: X's button 3) at (x0, y0) of the screen, moves the
  // pointer in steps to (x1, y1) and lets go there, as a person drags.
  // With `from` and `to` (window ids), the pointer must be over `from`
  // when the button goes down and over `to` when it comes up.
  bool Drag(int x0, int y0, int x1, int y1, unsigned long from = 0, unsigned long to = 0) const;
  // Clicks button 1 at (x, y) of the screen; with `window`, the pointer
  // must be over that window.
  bool ClickAt(int x, int y, unsigned long window = 0) const;

  // The window under the pointer (0: none of ours, the screen's root); under
  // a window manager, the program's window inside the manager's frame.
  unsigned long WindowUnderPointer() const;
  // The window that has the keyboard focus: 1 when the focus follows the
  // pointer (no window has taken it), 0 when it cannot be told.
  unsigned long FocusWindow() const;
  // The process that shows the window `id`; 0 when it cannot be told.
  int WindowProcess(unsigned long id) const;

  // Every visible window whose title matches `title`, in the order xdotool
  // found them (the order of their making); empty when none.
  std::vector<unsigned long> VisibleWindows(const std::string& title) const;
  // Every visible top-level window of the screen, topmost first, as the X
  // server stacks them (under a window manager, the program's window in
  // each frame); empty when it cannot be told.
  std::vector<unsigned long> StackingOrder() const;
  // Moves the pointer to (x, y) of the screen and says which top-level
  // window lies there, topmost (0 for none; under a window manager, the
  // program's window in the frame there).
  unsigned long WindowAt(int x, int y) const;

  // Saves the whole screen as a PNG at `path` (through the project's own
  // xshot program, built beside the tests). False when it could not.
  bool Screenshot(const std::string& path) const;

 private:
  // Xdo's exit code; -1 when xdotool did not run to its end.
  int XdoStatus(const std::vector<std::string>& args, int seconds, std::string* out) const;
  // Every visible window whose title matches `title`; false when the
  // search itself did not answer.
  bool SearchVisible(const std::string& title, std::vector<unsigned long>* ids) const;
  // The program's window framed by the window manager `id` (a frame), or
  // `id` itself when no manager runs or it frames nothing.
  unsigned long ClientOf(unsigned long id) const;

  std::string xvfb_ = FindOnPath("Xvfb");
  std::string xdotool_ = FindOnPath("xdotool");
  std::string name_;
  sys::ChildProcess server_;
  sys::ChildProcess manager_;
};

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_X_DISPLAY_H_
