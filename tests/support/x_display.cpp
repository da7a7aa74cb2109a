#include "tests/support/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/polling.h"

namespace olm::testing {

namespace {

// Runs `program` with `args` and DISPLAY=`display`, its output collected,
// killed when it outlives `seconds`. Its exit code; -1 when it did not run
// to its end.
int RunWithDisplay(const std::string& program, const std::vector<std::string>& args, const std::string& display,
                   int seconds, std::string* out) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output: the program has ended or closed it
    text.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = text;
  return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The root's children as xwininfo lists them, one a line after the count
// ("1 child:", "3 children:"; then "  0x200001 "Title": ()  300x200+10+10").
std::vector<unsigned long> ChildIds(const std::string& listing) {
  std::vector<unsigned long> ids;
  size_t children = listing.find(" children:");
  if (children == std::string::npos) children = listing.find(" child:");
  if (children == std::string::npos) return ids;
  std::istringstream lines(listing.substr(children));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line.compare(at, 2, "0x") == 0) {
      ids.push_back(std::strtoul(line.c_str() + at, nullptr, 16));
    }
  }
  return ids;
}

// The windows a manager lists among its clients, as xprop shows the root's
// list ("_NET_CLIENT_LIST(WINDOW): window id # 0x200001, 0x400007"); none
// before it lists any.
std::vector<unsigned long> ClientListIds(const std::string& text) {
  std::vector<unsigned long> ids;
  const size_t list = text.find('#');
  if (text.find("window id") == std::string::npos || list == std::string::npos) return ids;
  std::istringstream items(text.substr(list + 1));
  for (std::string item; std::getline(items, item, ',');) {
    const size_t at = item.find("0x");
    if (at != std::string::npos) ids.push_back(std::strtoul(item.c_str() + at, nullptr, 16));
  }
  return ids;
}

// True when the window `id` shows on `display` as a window manager takes
// it: mapped, and not one that bypasses the manager (a menu, a tip).
bool ShownToManager(const std::string& display, unsigned long id) {
  std::string out;
  return RunWithDisplay(FindOnPath("xwininfo"), {"-id", std::to_string(id)}, display, 10, &out) == 0 &&
         out.find("Map State: IsViewable") != std::string::npos &&
         out.find("Override Redirect State: no") != std::string::npos;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(path, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

XDisplay::~XDisplay() { Stop(); }

bool XDisplay::Available() { return !FindOnPath("Xvfb").empty() && !FindOnPath("xdotool").empty(); }

bool XDisplay::Start(int width, int height) {
  if (!name_.empty()) return true;
  if (xvfb_.empty() || xdotool_.empty()) return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  for (int i = 0; i < 50 && name_.empty(); ++i) {
    const int n = 200 + (getpid() + 37 * i) % 800;
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
    sys::ChildProcess server;
    if (sys::StartProgram(xvfb_, {":" + std::to_string(n), "-screen", "0", screen, "-nolisten", "tcp"}, &server) !=
        0) {
      continue;
    }
    PollUntil([&] { return std::filesystem::exists(socket) || server.HasEnded(); });
    std::ifstream lockFile(lock);
    int holder = 0;
    lockFile >> holder;
    if (!server.HasEnded() && holder == server.pid() && std::filesystem::exists(socket)) {
      name_ = ":" + std::to_string(n);
      server_ = server;
    } else if (!server.HasEnded()) {
      server.Kill();
    }
  }
  return !name_.empty();
}

void XDisplay::Stop() {
  if (manager_.valid()) {
    manager_.Terminate();
    int code = 0;
    if (manager_.Wait(&code, 5000) != 0) manager_.Kill();
    manager_ = sys::ChildProcess();
  }
  if (!server_.valid()) return;
  server_.Terminate();
  int code = 0;
  if (server_.Wait(&code, 5000) != 0) server_.Kill();
  server_ = sys::ChildProcess();
  name_.clear();
}

bool XDisplay::WindowManagerAvailable() {
  return !FindOnPath("openbox").empty() && !FindOnPath("xprop").empty() && !FindOnPath("xwininfo").empty();
}

bool XDisplay::StartWindowManager() {
  if (name_.empty() || !WindowManagerAvailable()) return false;
  if (manager_.valid()) return true;
  const std::string xprop = FindOnPath("xprop");
  // The windows on show before the manager comes, which it takes as it
  // starts.
  std::vector<unsigned long> shown;
  {
    std::string out;
    if (RunWithDisplay(FindOnPath("xwininfo"), {"-root", "-children"}, name_, kWaitSeconds, &out) != 0) return false;
    for (unsigned long id : ChildIds(out)) {
      if (ShownToManager(name_, id)) shown.push_back(id);
    }
  }
  // The manager has taken the screen once the root names its check window.
  auto managed = [&] {
    std::string out;
    return RunWithDisplay(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"}, name_, 10, &out) == 0 &&
           out.find("window id") != std::string::npos;
  };
  // It names that window early in its start, and reads its settings and
  // menus before it frames the windows it found on the screen (slowly on a
  // busy machine): until then such a window still stands where it stood,
  // and moves into its frame later. The manager lists a window among its
  // clients last, once it is framed and placed.
  auto framed = [&] {
    std::string out;
    if (RunWithDisplay(xprop, {"-root", "_NET_CLIENT_LIST"}, name_, 10, &out) != 0) return false;
    const std::vector<unsigned long> clients = ClientListIds(out);
    return std::all_of(shown.begin(), shown.end(), [&](unsigned long id) {
      // One that went away meanwhile is not waited for.
      return std::find(clients.begin(), clients.end(), id) != clients.end() || !ShownToManager(name_, id);
    });
  };
  // A manager that could not open the display (the server resets itself
  // whenever its last client leaves, and refuses connections meanwhile)
  // ends at once; it is started again.
  const bool up = PollUntil([&] {
    if (!manager_.valid()) {
      const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
      setenv("DISPLAY", name_.c_str(), 1);
      const int started = sys::StartProgram(FindOnPath("openbox"), {"--sm-disable"}, &manager_);
      if (previous.empty()) {
        unsetenv("DISPLAY");
      } else {
        setenv("DISPLAY", previous.c_str(), 1);
      }
      if (started != 0) manager_ = sys::ChildProcess();
      return false;
    }
    if (manager_.HasEnded()) {
      int code = 0;
      manager_.Wait(&code, 1000);
      manager_ = sys::ChildProcess();
      return false;
    }
    return managed();
  });
  return up && PollUntil(framed);
}

bool XDisplay::Xdo(const std::vector<std::string>& args, int seconds, std::string* out) const {
  return XdoStatus(args, seconds, out) == 0;
}

int XDisplay::XdoStatus(const std::vector<std::string>& args, int seconds, std::string* out) const {
  if (name_.empty()) return -1;
  return RunWithDisplay(xdotool_, args, name_, seconds, out);
}

bool XDisplay::SearchVisible(const std::string& title, std::vector<unsigned long>* ids) const {
  ids->clear();
  std::string out;
  // xdotool's search ends with 1 when nothing matched.
  const int status = XdoStatus({"search", "--onlyvisible", "--name", title}, kWaitSeconds, &out);
  if (status != 0 && status != 1) return false;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids->push_back(std::strtoul(line.c_str(), nullptr, 10));
  }
  return true;
}

unsigned long XDisplay::WaitForWindow(const std::string& title, int seconds) const {
  std::string out;
  if (!Xdo({"search", "--sync", "--onlyvisible", "--name", title}, seconds, &out)) return 0;
  return std::strtoul(out.c_str(), nullptr, 10);
}

unsigned long XDisplay::WaitForWindowOf(int pid, const std::string& title, int seconds) const {
  std::string out;
  if (!Xdo({"search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title}, seconds,
           &out)) {
    return 0;
  }
  return std::strtoul(out.c_str(), nullptr, 10);
}

bool XDisplay::WaitForNoWindow(const std::string& title, int seconds) const {
  // A search that did not answer (a busy machine) tells nothing.
  std::vector<unsigned long> ids;
  return PollUntil([&] { return SearchVisible(title, &ids) && ids.empty(); }, seconds);
}

unsigned long XDisplay::WindowUnderPointer() const {
  std::string out;
  if (!Xdo({"getmouselocation", "--shell"}, kWaitSeconds, &out)) return 0;
  const size_t at = out.find("WINDOW=");
  return at == std::string::npos ? 0 : ClientOf(std::strtoul(out.c_str() + at + 7, nullptr, 10));
}

unsigned long XDisplay::ClientOf(unsigned long id) const {
  if (!manager_.valid() || id == 0) return id;
  // The manager's frame holds the program's window as a child, the one
  // child with a name.
  std::string out;
  if (RunWithDisplay(FindOnPath("xwininfo"), {"-children", "-id", std::to_string(id)}, name_, 10, &out) != 0) {
    return id;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t hex = line.find("0x");
    if (hex == std::string::npos || line.find("children:") != std::string::npos) continue;
    const size_t end = line.find(' ', hex);
    if (end != std::string::npos && line.compare(end, 2, " \"") == 0) return std::strtoul(line.c_str() + hex, nullptr, 16);
  }
  return id;
}

unsigned long XDisplay::FocusWindow() const {
  // -f: the window itself when the focus is on a child of it; 1 is
  // PointerRoot (the keyboard follows the pointer).
  std::string out;
  if (!Xdo({"getwindowfocus", "-f"}, kWaitSeconds, &out)) return 0;
  return std::strtoul(out.c_str(), nullptr, 10);
}

int XDisplay::WindowProcess(unsigned long id) const {
  std::string out;
  if (!Xdo({"getwindowpid", std::to_string(id)}, kWaitSeconds, &out)) return 0;
  return std::atoi(out.c_str());
}

namespace {

// Waits until `window` lies under the pointer: the pointer has got there
// and nothing covers the window at that place.
bool PointerOver(const XDisplay& x, unsigned long window) {
  return PollUntil([&] { return x.WindowUnderPointer() == window; });
}

// Waits until the keys typed go to the process of `window`: a window of
// that process has the focus (the process hands its keys on to the window
// it gave the focus to), or the focus follows the pointer and the pointer
// lies over `window`.
bool KeyboardTo(const XDisplay& x, unsigned long window) {
  const int owner = x.WindowProcess(window);
  return PollUntil([&] {
    const unsigned long focus = x.FocusWindow();
    if (focus == 1) return x.WindowUnderPointer() == window;
    return focus == window || (focus > 1 && owner != 0 && x.WindowProcess(focus) == owner);
  });
}

// Says on the test's output why no keys were typed into `target` (a
// title, or a window id), with where the pointer and the focus were then,
// so that a failure under load tells which wait ran out.
void TellNoKeys(const XDisplay& x, const std::string& target, const std::string& why) {
  const unsigned long focus = x.FocusWindow();
  std::fprintf(stderr, "x_display: no keys to %s: %s (pointer over window %lu; focus on %lu of process %d)\n",
               target.c_str(), why.c_str(), x.WindowUnderPointer(), focus, focus > 1 ? x.WindowProcess(focus) : 0);
}

// Moves the pointer over the banner of the window `id` and waits until
// that window takes the keys; says why on the test's output when it never
// did.
bool ReadyForKeys(const XDisplay& x, unsigned long id) {
  const std::string target = "window " + std::to_string(id);
  // Away first: a move to where the pointer already is never ends with
  // --sync (a dialog can open just where the last one stood).
  if (!x.Xdo({"mousemove", "0", "0", "mousemove", "--window", std::to_string(id), "--sync", "60", "30"})) {
    TellNoKeys(x, target, "the pointer could not be moved there");
    return false;
  }
  if (!PointerOver(x, id)) {
    TellNoKeys(x, target, "it never came under the pointer");
    return false;
  }
  if (!KeyboardTo(x, id)) {
    TellNoKeys(x, target, "the keyboard never went to it");
    return false;
  }
  return true;
}

// The window titled `title`, waited for; 0 (and why on the test's output)
// when none came.
unsigned long WindowForKeys(const XDisplay& x, const std::string& title) {
  const unsigned long id = x.WaitForWindow(title);
  if (id == 0) TellNoKeys(x, "\"" + title + "\"", "no such window came");
  return id;
}

}  // namespace

bool XDisplay::KeysTo(const std::string& title, const std::vector<std::string>& keys) const {
  const unsigned long id = WindowForKeys(*this, title);
  return id != 0 && KeysToWindow(id, keys);
}

bool XDisplay::KeysToWindow(unsigned long id, const std::vector<std::string>& keys) const {
  if (id == 0 || !ReadyForKeys(*this, id)) return false;
  std::vector<std::string> args = {"key", "--delay", "150"};
  args.insert(args.end(), keys.begin(), keys.end());
  return Xdo(args);
}

bool XDisplay::TypeTo(const std::string& title, const std::string& text) const {
  const unsigned long id = WindowForKeys(*this, title);
  if (id == 0 || !ReadyForKeys(*this, id)) return false;
  return Xdo({"type", "--delay", "60", text});
}

bool XDisplay::ClickIn(const std::string& title, int x, int y) const {
  const unsigned long id = WaitForWindow(title);
  if (id == 0) return false;
  if (!Xdo({"mousemove", "0", "0", "mousemove", "--window", std::to_string(id), "--sync", std::to_string(x),
            std::to_string(y)})) {
    return false;
  }
  return PointerOver(*this, id) && Xdo({"click", "1"});
}

bool XDisplay::WindowGeometry(unsigned long id, int* x, int* y, int* width, int* height) const {
  std::string geometry;
  if (!Xdo({"getwindowgeometry", "--shell", std::to_string(id)}, kWaitSeconds, &geometry)) return false;
  std::istringstream lines(geometry);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") *x = value;
    if (key == "Y") *y = value;
    if (key == "WIDTH") *width = value;
    if (key == "HEIGHT") *height = value;
  }
  return true;
}

bool XDisplay::Drag(int x0, int y0, int x1, int y1, unsigned long from, unsigned long to) const {
  if (!Xdo({"mousemove", "--sync", std::to_string(x0), std::to_string(y0)})) return false;
  if (from != 0 && !PointerOver(*this, from)) return false;
  if (!Xdo({"sleep", "0.3", "mousedown", "3", "sleep", "0.3"})) return false;
  // A few steps on the way, so that the drag engine sees the pointer move
  // over the target rather than jump onto it.
  for (int step = 1; step <= 5; ++step) {
    const int x = x0 + (x1 - x0) * step / 5, y = y0 + (y1 - y0) * step / 5;
    if (!Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.15"})) return false;
  }
  // The button comes up in any case (a drag left hanging would hold the
  // pointer for every gesture after it); away from `to` the drag is
  // given up first (Esc), so that nothing is dropped where it was not meant.
  const bool there = to == 0 || PointerOver(*this, to);
  if (!there) Xdo({"key", "Escape"});
  return Xdo({"sleep", "0.3", "mouseup", "3", "sleep", "0.3"}) && there;
}

bool XDisplay::ClickAt(int x, int y, unsigned long window) const {
  if (!Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)})) return false;
  if (window != 0 && !PointerOver(*this, window)) return false;
  return Xdo({"click", "1"});
}

std::vector<unsigned long> XDisplay::VisibleWindows(const std::string& title) const {
  std::vector<unsigned long> ids;
  SearchVisible(title, &ids);
  return ids;
}

std::vector<unsigned long> XDisplay::StackingOrder() const {
  std::vector<unsigned long> order;
  std::string out;
  // The whole tree at once: the root's children topmost first, each
  // followed by its own children, three columns further in.
  if (RunWithDisplay(FindOnPath("xwininfo"), {"-root", "-tree"}, name_, kWaitSeconds, &out) != 0) return order;
  std::vector<unsigned long> visible;
  if (!SearchVisible(".*", &visible)) return order;
  std::vector<unsigned long> tops;  // the program's window of each child of the root
  size_t topIndent = std::string::npos;
  bool resolved = true;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, 2, "0x") != 0) continue;
    const unsigned long id = std::strtoul(line.c_str() + at, nullptr, 16);
    if (topIndent == std::string::npos) topIndent = at;
    if (at == topIndent) {
      tops.push_back(id);
      // Under a window manager the child is its frame, which holds the
      // program's window as its one named child (as ClientOf finds it).
      resolved = !manager_.valid();
    } else if (!resolved && at == topIndent + 3 && line.find(" \"", at) == line.find(' ', at)) {
      tops.back() = id;
      resolved = true;
    }
  }
  for (unsigned long id : tops) {
    if (std::find(visible.begin(), visible.end(), id) != visible.end()) order.push_back(id);
  }
  return order;
}

unsigned long XDisplay::WindowAt(int x, int y) const {
  std::string out;
  // Away first: a move to where the pointer already is never ends with
  // --sync.
  if (!Xdo({"mousemove", "0", "0", "mousemove", "--sync", std::to_string(x), std::to_string(y), "getmouselocation",
            "--shell"},
           kWaitSeconds, &out)) {
    return 0;
  }
  const size_t at = out.find("WINDOW=");
  return at == std::string::npos ? 0 : ClientOf(std::strtoul(out.c_str() + at + 7, nullptr, 10));
}

bool XDisplay::Screenshot(const std::string& path) const {
  if (name_.empty()) return false;
  std::string out;
  return RunWithDisplay(OLM_XSHOT_PROGRAM, {path}, name_, kWaitSeconds, &out) == 0 && std::filesystem::exists(path);
}

}  // namespace olm::testing
