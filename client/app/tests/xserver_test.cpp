// The client under a real X server: the test starts its own Xvfb (CI runs as
// root with no display), opens the main window on it through Qt's xcb
// platform, and drives it with real input events from xdotool: a click on
// the action bar and a key for the Week item, then a click into a date field
// of a dialog and typing, which the analysis window reads. The results are
// checked in the client's own state.
//
// It needs a process of its own (the window system's platform is chosen
// once per process): ctest gives every test one, and when an earlier test
// of the same process has already chosen the platform, the test runs
// itself again in a new process of the test program and takes its result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/analysis_window.h"
#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/app/menu_commands.h"
#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "foundation/context_file.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/frames/dialog.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

std::string FindOnPath(const std::string& name) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(path, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

// Tells the client window of its fields as the common dialog frame does:
// control notifications, and the focus arriving in a field.
MRESULT FieldsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) {
    WinPostMsg(GetClientWindow(), UM_DIALOGCONTROL, mp1, mp2);
    if (SHORT2FROMMP(mp1) == EN_SETFOCUS) {
      WinPostMsg(GetClientWindow(), UM_FOCUSMOVED, MPFROMHWND(WinWindowFromID(dialog, SHORT1FROMMP(mp1))),
                 MPFROMSHORT(1));
    }
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

class XServerTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    // An earlier test of this process made the window system's backend
    // (offscreen): the test runs in a process of its own instead.
    if (gui::IsBackendThread()) {
      inChild_ = true;
      return;
    }
    xvfb_ = FindOnPath("Xvfb");
    xdotool_ = FindOnPath("xdotool");
    if (xvfb_.empty() || xdotool_.empty()) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    // A display number nobody holds.
    for (int n = 91; n < 140 && display_.empty(); ++n) {
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        display_ = ":" + std::to_string(n);
      }
    }
    ASSERT_FALSE(display_.empty());
    ASSERT_EQ(sys::StartProgram(xvfb_, {display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, &server_), 0);
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    testing::PollUntil([&] { return std::filesystem::exists(socket) || server_.HasEnded(); });
    ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not come up on " << display_;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ClientWindowRig::SetUp();
  }

  void TearDown() override {
    if (inChild_ || !server_.valid()) return;
    ClientWindowRig::TearDown();
    server_.Terminate();
    int code = 0;
    if (server_.Wait(&code, 5000) != 0) server_.Kill();
  }

  // Runs xdotool with the arguments and pumps the client's messages until
  // it has ended and `done` holds (a deadline fails it).
  bool XdoUntil(const std::vector<std::string>& args, const std::function<bool()>& done) {
    sys::ChildProcess xdo;
    if (sys::StartProgram(xdotool_, args, &xdo) != 0) return false;
    if (testing::PollUntil([&] {
          gui::PumpUntilIdle();
          return xdo.HasEnded() && done();
        })) {
      return true;
    }
    xdo.Kill();
    return false;
  }

  // The X screen position (top-left origin) of the centre of a rectangle
  // of `window` given in its own coordinates.
  std::pair<int, int> ScreenCentre(HWND window, RECTL rc) {
    POINTL pts[1] = {{(rc.xLeft + rc.xRight) / 2, (rc.yBottom + rc.yTop) / 2}};
    WinMapWindowPoints(window, HWND_DESKTOP, pts, 1);
    const LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return {pts[0].x, screenHeight - 1 - pts[0].y};
  }

  std::vector<std::string> ClickAt(std::pair<int, int> at) {
    return {"mousemove", "--sync", std::to_string(at.first), std::to_string(at.second), "click", "1"};
  }

  // Runs the current test in a new process of this test program; true
  // when the test ran there (its result is this test's result).
  bool RanInAProcessOfItsOwn() {
    if (!inChild_) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int code = -1;
    EXPECT_EQ(sys::RunProgram(self, {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                              &code),
              0);
    EXPECT_EQ(code, 0) << "the test failed in a process of its own (its output is above)";
    return true;
  }

  std::string xvfb_, xdotool_, display_;
  sys::ChildProcess server_;
  bool inChild_ = false;
};

TEST_F(XServerTest, AMenuClickAndTypingReachTheClientAsRealInput) {
  if (RanInAProcessOfItsOwn()) return;
  MakeMainWindow(5);
  SizeClient(640, 400);
  WinSetActiveWindow(HWND_DESKTOP, frame_);
  gui::PumpUntilIdle();

  // The action bar's View pull-down, clicked; then "w", Week's mnemonic.
  const HWND menu = WinWindowFromID(frame_, FID_MENU);
  ASSERT_NE(menu, 0u);
  RECTL item{};
  ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDM_VIEW_MENU, FALSE), MPFROMP(&item)));
  // The key goes once the pull-down is shown: on a busy machine the click
  // can take longer than any pause to be handled.
  MENUITEM view{};
  ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_VIEW_MENU, FALSE), MPFROMP(&view)));
  ASSERT_NE(view.hwndSubMenu, 0u);
  ASSERT_TRUE(XdoUntil(ClickAt(ScreenCentre(menu, item)), [&] { return WinIsWindowVisible(view.hwndSubMenu); }));
  // View Week asks for the week first: the View dialog is cancelled.
  ULONG asked = 0;
  gui::SetModalHook([&asked](HWND dialog) {
    asked = WinQueryWindowUShort(dialog, QWS_ID);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  });
  EXPECT_TRUE(XdoUntil({"key", "w"}, [] { return LastClientCommand() == IDM_VIEW_WEEK; }))
      << "last command " << LastClientCommand();
  gui::SetModalHook({});
  EXPECT_EQ(state_.viewUnit, 7);
  EXPECT_EQ(asked, 2300u);

  // A dialog with a date field, live analysis on: a click into the field,
  // then typing; the analysis window reads what was typed.
  ProcessContext().flags |= kContextAnalysisWindow;
  const HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, &FieldsDialogProc, 0, 100, nullptr);
  ASSERT_NE(dialog, 0u);
  WinSetWindowPos(dialog, HWND_TOP, 200, 200, 0, 0, SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  ClientState dialogState;
  ResetClientState(&dialogState, 5);
  dialogState.activeDialog = dialog;
  WinSendMsg(client_, UM_DIALOGOPENED, MPFROMP(&dialogState), nullptr);
  gui::PumpUntilIdle();
  const HWND field = WinWindowFromID(dialog, 533);
  RECTL fieldRect;
  WinQueryWindowRect(field, &fieldRect);
  // The typing starts once the click has put the focus in the field.
  ASSERT_TRUE(XdoUntil(ClickAt(ScreenCentre(field, fieldRect)), [&] { return WinQueryFocus(HWND_DESKTOP) == field; }));
  const std::vector<std::string> typing = {"type", "--delay", "30", "next friday"};
  EXPECT_TRUE(XdoUntil(typing, [&] {
    char text[64] = {};
    WinQueryWindowText(field, sizeof text, text);
    return std::string(text) == "next friday";
  }));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
  const DateAnalysis shown = ShownDateAnalysis();
  EXPECT_STREQ(shown.lines[2], "No errors.");
  EXPECT_NE(shown.lines[0][0], '\0');
  ASSERT_NE(AnalysisFrame(), 0u);
  EXPECT_TRUE(WinIsWindowVisible(AnalysisFrame()));
  const char* dir = std::getenv("OLM_SCREENSHOT_DIR");
  if (dir) {
    RenderPng(frame_, std::string(dir) + "/zorvel-xvfb-main.png");
    RenderPng(dialog, std::string(dir) + "/zorvel-xvfb-dialog.png");
    RenderPng(AnalysisFrame(), std::string(dir) + "/zorvel-xvfb-analysis.png");
  }
  WinDestroyWindow(dialog);
}

}  // namespace
}  // namespace olm
