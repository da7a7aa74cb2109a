// The desktop clock ("Zorvel.DesktopTime", frame 1041): a frame that is
// nothing but a title bar whose title is the current time. It sits in the
// lower-left corner of the screen, borders just off the screen, until the
// user moves it; a moved clock keeps its place in the profile (key
// DesktopTime). Closing it hides it and sets window option bit 0x1000.
// Maximising it shows the day's schedule in the main window instead.
#include <cstring>
#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/system_menu.h"
#include "client/views/client_views.h"
#include "client/views/time_display.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

// There is no FCF_SIZEBORDER, so the width is changed only by TakeText, and no FCF_TASKLIST, so
// the clock gets no entry in the task list.
constexpr ULONG kClockFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_BORDER | FCF_NOBYTEALIGN | FCF_NOMOVEWITHOWNER;
constexpr uint16_t kClockClosedOption = 0x1000;

struct ClockState {
  HWND frame = 0, client = 0;
  PFNWP framePrevious = nullptr;
  char title[kTimeDisplayTextSize] = {};
  // extraWidth is twice the width of a minimise/maximise button. TakeText uses it both as room
  // beside the text and as the measure of how far the width may drift before the frame is resized.
  LONG width = 0, height = 0, extraWidth = 0;
  LONG borderX = 1, borderY = 1;
  POINTL position{0, 0};  // in use
  SWP saved{};            // as read from or written to the profile
  bool savedValid = false;
  bool shown = false;
  // While this is false the frame has no owner window, but the owner field still names the client,
  // so messages meant for it keep arriving.
  bool owned = true;
  HWND owner = 0;  // the owner given at creation, or remembered while unowned
  bool firstText = true;
};

ClockState g_clock;  // window thread only (the title under the process's critical section)

HWND MainFrameOf(HWND owner) { return owner ? WinQueryWindow(owner, QW_PARENT) : 0; }

// Puts the clock at its saved place, or at the default just outside the lower-left corner. With
// borders of 1 the default is (-1, -2), one of the two heights that TakeMove recognises as
// unmoved. Only SWP_MOVE is given, so the zero sizes are ignored.
void ResetPosition() {
  g_clock.position =
      g_clock.savedValid ? POINTL{g_clock.saved.x, g_clock.saved.y} : POINTL{-g_clock.borderX, -g_clock.borderY - 1};
  WinSetWindowPos(g_clock.frame, 0, g_clock.position.x, g_clock.position.y, 0, 0, SWP_MOVE);
}

// Shows a new time text, taken from mp1 or, when that is null, from mp2. With neither, the old
// title stays.
void TakeText(MPARAM mp1, MPARAM mp2) {
  if (g_clock.firstText) {
    g_clock.firstText = false;
    if (IsHelpEnabled()) AssociateHelpInstance(g_clock.frame);
  }
  const MPARAM text = mp1 ? mp1 : mp2;
  if (!text) return;
  std::string title;
  {
    sys::CriticalSection section;
    // The copy stops one byte short of the array. That last byte is zero from initialisation and
    // is not written here, so a text that is too long is cut but still ends properly.
    std::strncpy(g_clock.title, static_cast<const char*>(PVOIDFROMMP(text)), sizeof g_clock.title - 1);
    title = g_clock.title;
  }
  WinSetWindowText(g_clock.frame, title.c_str());
  const HWND titleBar = WinWindowFromID(g_clock.frame, FID_TITLEBAR);
  if (!titleBar) return;  // without a title bar the clock keeps its width
  HPS hps = WinGetPS(titleBar);
  if (!hps) return;
  POINTL box[TXTBOX_COUNT]{};
  GpiQueryTextBox(hps, static_cast<LONG>(title.size()), title.c_str(), TXTBOX_COUNT, box);
  WinReleasePS(hps);
  const LONG width = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x + g_clock.extraWidth;
  const LONG difference = width > g_clock.width ? width - g_clock.width : g_clock.width - width;
  // Small changes of text width are ignored so that the frame does not twitch with each new time.
  // With extraWidth 40, a text 60 wide asks for 100; from a width of 0 that differs by more than
  // 38 and is applied. A later text 65 wide asks for 105, differs by 5, and leaves the frame
  // alone.
  if (difference > g_clock.extraWidth - 2) {
    g_clock.width = width;
    WinSetWindowPos(g_clock.frame, 0, g_clock.position.x, g_clock.position.y, g_clock.width, g_clock.height,
                    SWP_MOVE | SWP_SIZE);
  }
}

// Runs after each move, by the user or by this code, because the class has CS_MOVENOTIFY. A clock
// found in the default corner is marked as having no saved place, so ResetPosition keeps using the
// default; elsewhere the new place becomes the one TakeText resizes at.
void TakeMove() {
  SWP swp{};
  if (!WinQueryWindowPos(g_clock.frame, &swp)) return;
  g_clock.saved.x = swp.x;
  g_clock.saved.y = swp.y;
  g_clock.saved.cx = swp.cx;
  g_clock.saved.cy = swp.cy;
  const bool atDefault = swp.x == -g_clock.borderX && (swp.y == -g_clock.borderY || swp.y == -g_clock.borderY - 1);
  g_clock.savedValid = !atDefault;
  g_clock.position = atDefault ? POINTL{-g_clock.borderX, -g_clock.borderY} : POINTL{swp.x, swp.y};
}

MRESULT DesktopTimeWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      g_clock.borderX = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
      g_clock.borderY = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
      g_clock.width = 0;
      g_clock.height = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) + 2 * g_clock.borderY;
      g_clock.extraWidth = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON);
      // Posted rather than called, because WM_CREATE arrives inside WinCreateStdWindow, before
      // g_clock.frame is set. By the time the message is dispatched the frame is known.
      WinPostMsg(hwnd, UM_CLOCK_RESETPOSITION, nullptr, nullptr);
      break;
    case WM_MOVE:
      if (g_clock.frame) TakeMove();
      break;
    case UM_TIMETEXT:
      if (g_clock.frame) TakeText(mp1, mp2);
      return nullptr;
    case UM_CLOCK_RESETPOSITION:
      if (g_clock.frame) ResetPosition();
      return nullptr;
    case UM_CLOCK_SHOWN: {
      SWP main{};
      const HWND mainFrame = MainFrameOf(g_clock.owner);
      // The clock is raised to the top unless the main window is maximised, where it would lie
      // over the client's own work. Without a main frame it is raised as well.
      if (!(mainFrame && WinQueryWindowPos(mainFrame, &main) && (main.fl & SWP_MAXIMIZE))) {
        WinSetWindowPos(g_clock.frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
      }
      return nullptr;
    }
    case WM_CLOSE:
      WinSetWindowPos(g_clock.frame, 0, 0, 0, 0, 0, SWP_DEACTIVATE);
      ShowDesktopTimeWindow(false);
      SetWindowOptions(GetWindowOptions() | kClockClosedOption);
      // Returns without the default handling, which would answer WM_CLOSE by posting WM_QUIT and
      // so end the program.
      return nullptr;
    case WM_FOCUSCHANGE:
      if (SHORT1FROMMP(mp2) && g_clock.owner) WinSendMsg(g_clock.owner, UM_FOCUSMOVED, mp1, mp2);
      break;
    case WM_DESTROY:
      // Clears the state only when the dying window belongs to the current clock frame, so that
      // the exported calls below find no frame and do nothing.
      if (WinQueryWindow(hwnd, QW_PARENT) == g_clock.frame) g_clock = ClockState{};
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT DesktopTimeFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The client's WM_DESTROY clears framePrevious while the frame can still receive messages; those
  // late ones go to the default procedure instead of through a null pointer.
  const PFNWP previous = g_clock.framePrevious ? g_clock.framePrevious : &WinDefWindowProc;
  const HWND client = g_clock.owner;
  if (msg == WM_MENUSELECT && client) {
    WinPostMsg(client, msg, mp1, mp2);
  } else if (msg == WM_SYSCOMMAND && SHORT1FROMMP(mp1) == SC_APPMENU) {
    if (const HWND mainFrame = MainFrameOf(client)) WinPostMsg(mainFrame, msg, mp1, mp2);
    return nullptr;
  } else if (msg == WM_SYSCOMMAND && SHORT1FROMMP(mp1) == SC_MAXIMIZE) {
    if (client) WinPostMsg(client, UM_SHOWSCHEDULE, nullptr, nullptr);
    return nullptr;
  }
  return previous(hwnd, msg, mp1, mp2);
}

bool HasMovedPlacement(const SWP& swp) { return swp.x != 0 && swp.y != 0; }

}  // namespace

int CreateDesktopTimeWindow(HAB hab, HWND client) {
  WinRegisterClass(hab, kDesktopTimeClass, &DesktopTimeWindowProc, CS_SYNCPAINT | CS_MOVENOTIFY, 0);
  ULONG flags = kClockFrameFlags;
  HWND clockClient = 0;
  // Set before the window exists, since the window procedure can already need the owner for
  // messages sent during creation.
  g_clock.owner = client;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kDesktopTimeClass, "", 0, 0,
                                        ID_DESKTOPTIMEFRAME, &clockClient);
  if (!frame) return -1;
  g_clock.frame = frame;
  g_clock.client = clockClient;
  g_clock.owned = true;
  g_clock.owner = client;
  WinSetOwner(frame, client);
  TrimSystemMenu(frame);
  g_clock.framePrevious = WinSubclassWindow(frame, &DesktopTimeFrameSubclassProc);
  return 0;
}

// The closed option overrides the request: while it is set, show becomes false whatever the caller
// asks. UM_CLOCK_SHOWN is posted only on the change from hidden to shown, so repeated calls do not
// raise the clock again.
void ShowDesktopTimeWindow(bool show) {
  if (GetWindowOptions() & kClockClosedOption) show = false;
  if (!g_clock.frame) return;
  WinShowWindow(g_clock.frame, show);
  if (show && !g_clock.shown) WinPostMsg(g_clock.client, UM_CLOCK_SHOWN, nullptr, nullptr);
  g_clock.shown = show;
}

void SetDesktopTimeOwned(HWND, bool owned) {
  if (!g_clock.frame || owned == g_clock.owned) return;
  if (owned) {
    WinSetOwner(g_clock.frame, g_clock.owner);
  } else {
    // The real owner is read back before it is removed, so that the later call with owned true can
    // restore it.
    g_clock.owner = WinQueryWindow(g_clock.frame, QW_OWNER);
    WinSetOwner(g_clock.frame, 0);
  }
  g_clock.owned = owned;
}

// Only the pointers travel in the message, so both texts must stay valid until TakeText has copied
// the one it uses.
void PostDesktopTimeText(MPARAM text1, MPARAM text2) {
  if (g_clock.client) WinPostMsg(g_clock.client, UM_TIMETEXT, text1, text2);
}

int SaveDesktopTimePlacement(HAB hab, HWND, const char* app) {
  SWP swp{};
  if (!g_clock.frame || !WinQueryWindowPos(g_clock.frame, &swp)) return 0;
  // A place counts as worth keeping when either coordinate is above 1: (300, -1) is written, while
  // the default (-1, -2) removes the key, so the next start finds no entry and uses the corner.
  if (swp.x > 1 || swp.y > 1) return WriteWindowPlacement(hab, app, kKeyDesktopTime, &swp);
  return DeleteProfileKey(hab, app, kKeyDesktopTime);
}

// Only loads the saved place into the state and does not move the window. A failed read leaves the
// earlier state as it was.
int ReadDesktopTimePlacement(HAB hab, HWND, const char* app) {
  SWP swp{};
  const int rc = ReadWindowPlacement(hab, app, kKeyDesktopTime, &swp);
  if (rc == 0 && HasMovedPlacement(swp)) {
    g_clock.saved = swp;
    g_clock.savedValid = true;
  }
  return rc;
}

int RestoreDesktopTimePlacement(HAB hab, HWND frame, const char* app) {
  const int rc = ReadDesktopTimePlacement(hab, frame, app);
  if (rc == 0 && g_clock.savedValid && g_clock.frame) {
    // This move comes back as WM_MOVE, and TakeMove then brings g_clock.position into line, so the
    // next resize does not throw the clock back to its old place.
    WinSetWindowPos(g_clock.frame, HWND_TOP, g_clock.saved.x, g_clock.saved.y, 0, 0, SWP_MOVE);
  }
  return rc;
}

int ResetDesktopTimePlacement(HAB, HWND, const char*) {
  // The profile is not touched here; the key goes at the next save, once the clock is back in its
  // corner.
  g_clock.savedValid = false;
  if (g_clock.client) WinPostMsg(g_clock.client, UM_CLOCK_RESETPOSITION, nullptr, nullptr);
  return 0;
}

HWND DesktopTimeFrame() { return g_clock.frame; }

}  // namespace olm
