// System values, task-list entries and the task title.
#include "platform/gui/services/shell.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// The shell's places for new main windows: a cascade down and to the right.
constexpr int kShellPlaces = 8;
constexpr LONG kShellStep = 24;

// Shared by the whole process; mu guards the other fields. Handles start at 1 because 0 is what
// WinAddSwitchEntry and WinQuerySwitchHandle return for "none".
struct ShellState {
  std::mutex mu;
  std::map<HSWITCH, SWCNTRL> entries;
  HSWITCH next = 1;
  int positions_given = 0;
};

// Allocated on first use and never deleted, so it can still be used while other static objects are
// destroyed at exit.
ShellState& State() {
  static ShellState* s = new ShellState;
  return *s;
}

// readlink writes no terminating zero, so the string is built from the returned length. When the
// link can't be read the name is plain "PROGRAM".
std::string ProgramFileName() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "PROGRAM";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

LONG TextRow() { return WindowTextMetrics(HWND_DESKTOP).height; }

}  // namespace

int SwitchEntryCount() {
  ShellState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  return static_cast<int>(s.entries.size());
}

}  // namespace gui

LONG WinQuerySysValue(HWND, LONG iSysValue) {
  LONG set = 0;
  // An override is returned before the backend is asked, so it also replaces values that otherwise
  // follow the screen size or the text height.
  if (gui::QuerySysValueOverride(iSysValue, &set)) return set;
  const SIZEL screen = gui::GetBackend().ScreenSize();
  switch (iSysValue) {
    case SV_SWAPBUTTON:
      return 0;
    case SV_DBLCLKTIME:
      return static_cast<LONG>(gui::GetBackend().DoubleClickTime());
    case SV_CXDBLCLK:
    case SV_CYDBLCLK:
      return 4;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
      return 4;
    case SV_ALARM:
      return 1;
    case SV_CURSORRATE:
      return 500;
    case SV_FIRSTSCROLLRATE:
      return 200;
    case SV_SCROLLRATE:
      return 50;
    case SV_WARNINGFREQ:
      return 1000;
    case SV_NOTEFREQ:
      return 2000;
    case SV_ERRORFREQ:
      return 500;
    case SV_WARNINGDURATION:
    case SV_NOTEDURATION:
    case SV_ERRORDURATION:
      return 100;
    case SV_CXSCREEN:
      return screen.cx;
    case SV_CYSCREEN:
      return screen.cy;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
    case SV_CYVSCROLLARROW:
    case SV_CXHSCROLLARROW:
    case SV_CYVSLIDER:
    case SV_CXHSLIDER:
      return 16;
    case SV_CXBORDER:
    case SV_CYBORDER:
      return 1;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
      return 3;
    case SV_CYTITLEBAR:
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON:
      // Title bar and buttons follow the height of the desktop's text: a row of 16 gives 22.
      // SV_CYFULLSCREEN subtracts the same sum, so the two must change together.
      return gui::TextRow() + 6;
    case SV_CYMENU:
      return gui::TextRow() + 6;
    case SV_CXFULLSCREEN:
      return screen.cx;
    case SV_CYFULLSCREEN:
      return screen.cy - (gui::TextRow() + 6);
    case SV_CXICON:
    case SV_CYICON:
    case SV_CXPOINTER:
    case SV_CYPOINTER:
      return 32;
    case SV_CMOUSEBUTTONS:
      return 3;
    case SV_MOUSEPRESENT:
      return 1;
    case SV_CTIMERS:
      return 0x7FFF;
    case SV_CXBYTEALIGN:
    case SV_CYBYTEALIGN:
      return 1;
    default:
      return 0;
  }
}

BOOL WinSetSysValue(HWND, LONG iSysValue, LONG lValue) {
  gui::SetSysValueOverride(iSysValue, lValue);
  return TRUE;
}

HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl) {
  if (!pswctl) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  gui::ShellState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  // The copy is cut, not the caller's struct. szSwtitle has MAXNAMEL + 4 = 64 characters, so index
  // 60 lies inside the array and a title keeps at most 60.
  SWCNTRL e = *pswctl;
  e.szSwtitle[MAXNAMEL] = 0;
  // The counter only moves forward: removing an entry doesn't free its number for the next one.
  const HSWITCH h = s.next++;
  s.entries[h] = e;
  return h;
}

ULONG WinChangeSwitchEntry(HSWITCH hswitch, const SWCNTRL* pswctl) {
  gui::ShellState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.entries.find(hswitch);
  // A null entry is reported with the same error as an unknown handle, and the stored entry stays
  // as it was.
  if (it == s.entries.end() || !pswctl) {
    gui::SetLastError(PMERR_INVALID_HSWITCH);
    return PMERR_INVALID_HSWITCH;
  }
  it->second = *pswctl;
  it->second.szSwtitle[MAXNAMEL] = 0;
  return 0;
}

ULONG WinRemoveSwitchEntry(HSWITCH hswitch) {
  gui::ShellState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  if (!s.entries.erase(hswitch)) {
    gui::SetLastError(PMERR_INVALID_HSWITCH);
    return PMERR_INVALID_HSWITCH;
  }
  return 0;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID) {
  gui::ShellState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  // The process id is ignored. The map is ordered by handle, so if several entries name the same
  // window the lowest handle wins; a window of 0 matches the first entry there is.
  for (auto& [h, e] : s.entries) {
    if (hwnd == 0 || e.hwnd == hwnd) return h;
  }
  return 0;
}

ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl) {
  gui::ShellState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.entries.find(hswitch);
  if (it == s.entries.end() || !pswctl) return PMERR_INVALID_HSWITCH;
  *pswctl = it->second;
  return 0;
}

ULONG WinQueryTaskTitle(ULONG, PSZ pszTitle, ULONG cbTitle) {
  if (!pszTitle || cbTitle == 0) return PMERR_PARAMETER_OUT_OF_RANGE;
  std::string title;
  // A variable that is set but empty counts as unset. Its text is used as it is, without upper
  // case or ".EXE".
  if (const char* env = std::getenv("ZORVEL_TASK_TITLE"); env && *env) {
    title = env;
  } else {
    title = gui::ProgramFileName();
    // Only the ASCII letters a to z change, whatever the locale; other bytes of the file name pass
    // through. A program file "zorvel" becomes "ZORVEL.EXE".
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    title += ".EXE";
  }
  // Leaves room for the zero; cbTitle - 1 can't wrap because 0 was refused above. "ZORVEL.EXE"
  // with a buffer of 8 gives min(10, min(7, 60)) = 7, so the caller gets "ZORVEL.".
  const size_t n = std::min<size_t>(title.size(), std::min<ULONG>(cbTitle - 1, MAXNAMEL));
  std::memcpy(pszTitle, title.data(), n);
  pszTitle[n] = 0;
  return 0;
}

BOOL WinQueryTaskSizePos(HAB, ULONG, PSWP pswp) {
  if (!pswp) return FALSE;
  const SIZEL screen = gui::GetBackend().ScreenSize();
  int n;
  {
    gui::ShellState& s = gui::State();
    std::lock_guard<std::mutex> lk(s.mu);
    // Counted under the lock so that calls at the same time start from different places. The block
    // ends here to release the lock before the backend and window calls.
    n = s.positions_given++ % gui::kShellPlaces;
  }
  // Where windows stand already: this process's, and those of the other
  // programs of the layer on the screen. A place whose top-left corner one
  // of them holds is passed over, so that a new window (the memo editor
  // started by the client, a second client) never covers another exactly.
  std::vector<RECTL> taken = gui::GetBackend().LayerSurfaceRects();
  // Walks the desktop's windows from the top down. Hidden windows and those without an area hold
  // no place.
  for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
    SWP at;
    if (WinIsWindowVisible(h) && WinQueryWindowPos(h, &at) && at.cx > 0 && at.cy > 0) {
      taken.push_back(RECTL{at.x, at.y, at.x + at.cx, at.y + at.cy});
    }
  }
  *pswp = SWP{};
  // On a 1024 by 768 screen this gives a window of 640 by 480.
  pswp->cx = screen.cx * 5 / 8;
  pswp->cy = screen.cy * 5 / 8;
  pswp->fl = SWP_MOVE | SWP_SIZE;
  // Tries each place once, beginning with the one in turn. y is the bottom edge and grows upwards,
  // so a smaller y steps down. On a 1024 by 768 screen place 0 is at x 96, y 240 and place 7 at x
  // 264, y 72; on low screens y stops at 0.
  for (int tries = 0; tries < gui::kShellPlaces; ++tries) {
    const int k = (n + tries) % gui::kShellPlaces;
    pswp->x = (screen.cx - pswp->cx) / 4 + gui::kShellStep * k;
    pswp->y = std::max<LONG>(0, screen.cy - pswp->cy - 48 - gui::kShellStep * k);
    const LONG top = pswp->y + pswp->cy;
    // Compares top edges, because windows of other heights have other bottoms. A corner counts as
    // held when it is less than 12 away in both directions, so a window standing on one place
    // doesn't block its neighbours 24 away.
    const bool held = std::any_of(taken.begin(), taken.end(), [&](const RECTL& r) {
      return std::abs(r.xLeft - pswp->x) < gui::kShellStep / 2 && std::abs(r.yTop - top) < gui::kShellStep / 2;
    });
    if (!held) break;
    // Only reached when the last try was held too. Going back to place n keeps later calls
    // stepping instead of piling up on the last place tried.
    if (tries + 1 == gui::kShellPlaces) {
      // Every place is held: the one in turn.
      pswp->x = (screen.cx - pswp->cx) / 4 + gui::kShellStep * n;
      pswp->y = std::max<LONG>(0, screen.cy - pswp->cy - 48 - gui::kShellStep * n);
    }
  }
  return TRUE;
}
