// The message trace: switched on from the environment, it follows the
// windows it names; a small dialog session gives the recorded sequence.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/core/focus.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_trace.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

class MessageTraceTest : public gui_test::GuiTest {
 protected:
  // The base SetUp runs first, and the sink is in place before a test switches the trace on.
  void SetUp() override {
    GuiTest::SetUp();
    gui::SetMessageTraceSink([this](const std::string& line) { lines_.push_back(line); });
  }
  // The sink holds this fixture's address, so it must be gone before the fixture is. Clearing the
  // variable keeps the "#1" setting from reaching a later test in the same process.
  void TearDown() override {
    gui::ConfigureMessageTrace(nullptr);
    gui::SetMessageTraceSink(nullptr);
    unsetenv(gui::kMessageTraceVariable);
    GuiTest::TearDown();
  }
  // The lines without their parameters ("send #1:5005 WM_INITDLG"): handles
  // in parameters differ from run to run.
  std::vector<std::string> Heads() const {
    std::vector<std::string> out;
    for (const std::string& l : lines_) {
      // Finds the third space: in "post Test.Traced:7 WM_USER+5 0x2a 0x0" the cut falls after
      // WM_USER+5. With no third space, find gives npos and substr keeps the whole line.
      size_t cut = l.find(' ');
      cut = l.find(' ', cut + 1);
      cut = l.find(' ', cut + 1);
      out.push_back(l.substr(0, cut));
    }
    return out;
  }
  std::vector<std::string> lines_;
};

MRESULT SmallDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

TEST_F(MessageTraceTest, ASmallDialogSessionGivesTheRecordedSequence) {
  setenv(gui::kMessageTraceVariable, "#1", 1);  // dialogs are frames
  gui::ConfigureMessageTraceFromEnvironment();
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &SmallDialogProc, 0, IDD_SMALL, nullptr);
  ASSERT_NE(dlg, 0u);
  // The hook posts Escape to the dialog, which ends the modal loop with DID_CANCEL without any
  // real input.
  gui::SetModalHook([](HWND d) {
    WinPostMsg(d, WM_CHAR, MPFROMLONG(KC_VIRTUALKEY | (1u << 16)), MPFROM2SHORT(0x1B, VK_ESC));
  });
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  WinDestroyWindow(dlg);
  // The included file supplies the initializer's elements. The comparison is exact, so an added,
  // missing or reordered message fails the test.
  const std::vector<std::string> recorded = {
#include "platform/gui/tests/data/small_dialog_trace.inc"
  };
  EXPECT_EQ(Heads(), recorded);
}

TEST_F(MessageTraceTest, PointersShowAsPtrAndASentOnlyPostIsFlagged) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Traced", &WinDefWindowProc, 0, 0));
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Quiet", &WinDefWindowProc, 0, 0));
  // Here the filter is a class name, so the window of class Test.Quiet must leave no line. The ids
  // 7 and 8 given at creation tell the windows apart in the trace.
  gui::ConfigureMessageTrace("Test.Traced");
  HWND traced = WinCreateWindow(HWND_OBJECT, "Test.Traced", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 7, nullptr, nullptr);
  HWND quiet = WinCreateWindow(HWND_OBJECT, "Test.Quiet", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 8, nullptr, nullptr);
  ASSERT_NE(traced, 0u);
  ASSERT_NE(quiet, 0u);
  SWP swp{};
  // Creating the traced window may already have produced lines; they are dropped so that the
  // comparison starts with the sends below.
  lines_.clear();
  WinSendMsg(traced, WM_ADJUSTWINDOWPOS, &swp, nullptr);
  WinSendMsg(quiet, WM_ADJUSTWINDOWPOS, &swp, nullptr);
  // Posting WM_CREATE, which is normally sent, is what earns the "(sent-only)" mark. The message
  // after it is an ordinary post, shown as an offset from WM_USER.
  WinPostMsg(traced, WM_CREATE, nullptr, nullptr);
  WinPostMsg(traced, WM_USER + 5, MPFROMLONG(0x2a), nullptr);
  EXPECT_EQ(lines_, (std::vector<std::string>{"send Test.Traced:7 WM_ADJUSTWINDOWPOS ptr 0x0",
                                              "post Test.Traced:7 WM_CREATE 0x0 0x0 (sent-only)",
                                              "post Test.Traced:7 WM_USER+5 0x2a 0x0"}));
  // Off again: nothing more.
  gui::ConfigureMessageTrace("");
  lines_.clear();
  WinSendMsg(traced, WM_NULL, nullptr, nullptr);
  EXPECT_TRUE(lines_.empty());
  WinDestroyWindow(traced);
  WinDestroyWindow(quiet);
}

}  // namespace
