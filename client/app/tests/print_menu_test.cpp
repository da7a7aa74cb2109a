// The Print menu as the client window runs it (no back end; every dialog is
// cancelled, so nothing is sent): each command opens the print dialog of
// its kind, titled for it, and Print Calendar the calendar dialog.
#include <gtest/gtest.h>

#include <string>

#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "foundation/context_file.h"

namespace olm {
namespace {

class PrintMenuTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    DefaultContextRecord();
    MakeMainWindow(5);
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    DefaultContextRecord();
    ClientWindowRig::TearDown();
  }
};

TEST_F(PrintMenuTest, EveryPrintCommandOpensTheDialogOfItsKind) {
  struct Case {
    ULONG command;
    ULONG dialogId;
    const char* title;
  } cases[] = {
      {IDM_PRINT_TODAY, 2500, "Print Daily Schedule"},
      {IDM_PRINT_DAY, 2500, "Print Daily Schedule"},
      {IDM_PRINT_WEEK, 2500, "Print Weekly Schedule"},
      {IDM_PRINT_MONTH, 2500, "Print Monthly Schedule"},
      {IDM_PRINT_PERIOD, 2501, "Print Schedule for Period of Time"},
      {IDM_PRINT_TODO, 2501, "Print To Do List"},
      {IDM_PRINT_CALENDAR, 2504, "Print Calendar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ULONG shown = 0;
    std::string title;
    gui::SetModalHook([&](HWND d) {
      shown = WinQueryWindowUShort(d, QWS_ID);
      char text[100] = {};
      WinQueryWindowText(d, sizeof text, text);
      title = text;
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(c.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    EXPECT_EQ(shown, c.dialogId);
    EXPECT_EQ(title, c.title);
  }
  // Print Notes in View prints whatever the view shows, by its kind.
  ULONG shown = 0;
  gui::SetModalHook([&](HWND d) {
    shown = WinQueryWindowUShort(d, QWS_ID);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  });
  WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(IDM_PRINT_VIEW), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  gui::PumpUntilIdle();
  EXPECT_TRUE(shown == 2500 || shown == 2501) << shown;
}

}  // namespace
}  // namespace olm
