// An X server of a test's own (Xvfb) and the user's hands on it (xdotool):
// for tests that run the organizer's windows as a person meets them. Tests
// run in parallel, each with its own server; the server ends with the
// object. Nothing here sleeps a fixed time to wait for a window: xdotool's
// --sync waits for it, bounded by a deadline.
#ifndef TESTS_SUPPORT_X_DISPLAY_H_
#define TESTS_SUPPORT_X_DISPLAY_H_

#include <string>
#include <vector>

#include "platform/system/process.h"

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
  void Stop();
  // ":N", empty before Start.
  const std::string& name() const { return name_; }

  // Runs xdotool with the arguments on this display, ended after the
  // deadline; true when it ran to its end with success. `out` (optional)
  // gets what it printed.
  bool Xdo(const std::vector<std::string>& args, int seconds = 30, std::string* out = nullptr) const;

  // The id of the first visible window whose title matches `title` (a
  // regular expression, as xdotool takes it), waiting up to `seconds` for
  // it; 0 when none came.
  unsigned long WaitForWindow(const std::string& title, int seconds = 30) const;
  // True when no visible window matches `title` within `seconds`.
  bool WaitForNoWindow(const std::string& title, int seconds = 30) const;

  // Waits for a window titled `title` and types the keys into it (xdotool
  // key names: "Return", "alt+a", "Tab"). Without a window manager the
  // keyboard follows the pointer, so the pointer is first moved over the
  // window's banner (no control there takes a click); the keys then go
  // through the X server's test extension, as typed keys do.
  bool KeysTo(const std::string& title, const std::vector<std::string>& keys) const;
  // Types `text` into the window titled `title`, as KeysTo.
  bool TypeTo(const std::string& title, const std::string& text) const;
  // Clicks button 1 at (x, y) relative to the window titled `title`.
  bool ClickIn(const std::string& title, int x, int y) const;
  // Where the window `id` lies on the screen; false when it is not there.
  bool WindowGeometry(unsigned long id, int* x, int* y, int* width, int* height) const;
  // Presses the drag button (the organizer drags with mouse button 2, the
  // right button: X's button 3) at (x0, y0) of the screen, moves the
  // pointer in steps to (x1, y1) and lets go there, as a person drags.
  bool Drag(int x0, int y0, int x1, int y1) const;
  // Clicks button 1 at (x, y) of the screen.
  bool ClickAt(int x, int y) const;

  // Saves the whole screen as a PNG at `path` (through the project's own
  // xshot program, built beside the tests). False when it could not.
  bool Screenshot(const std::string& path) const;

 private:
  std::string xvfb_ = FindOnPath("Xvfb");
  std::string xdotool_ = FindOnPath("xdotool");
  std::string name_;
  sys::ChildProcess server_;
};

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_X_DISPLAY_H_
