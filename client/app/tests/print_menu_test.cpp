// The Print menu as the client window runs it (no back end; every dialog is
// cancelled, so nothing is sent): each command opens the print dialog of
// its kind, titled for it, and Print Calendar the calendar dialog; a drop
// on a printer object opens it for that printer only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "client/app/tests/client_window_rig.h"
#include "client/dialogs/print_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/views/dropped_printer.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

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

TEST_F(PrintMenuTest, ADropOnAPrinterObjectPrintsOnThatPrinter) {
  const uint32_t day = TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now()));
  struct Shown {
    ULONG dialog = 0;
    std::string printer;
    bool fileOffered = false;
  };
  auto run = [&](MPARAM printer) {
    Shown shown;
    gui::SetModalHook([&](HWND d) {
      shown.dialog = WinQueryWindowUShort(d, QWS_ID);
      char text[100] = {};
      WinQueryWindowText(WinWindowFromID(d, kPrintPrinterLine), sizeof text, text);
      shown.printer = text;
      shown.fileOffered = WinIsWindowEnabled(WinWindowFromID(d, kPrintFileRadio));
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    WinPostMsg(client_, UM_PRINTDAY, MPFROMLONG(day), printer);
    gui::PumpUntilIdle();
    return shown;
  };
  // The drag layer's copy of the printer object's destination: the
  // original is gone before the client window reads the message.
  std::unique_ptr<DroppedPrinter> copy;
  {
    std::string name = "Laser 1";
    PRINTDEST dest{};
    dest.cb = sizeof dest;
    dest.pszPrinter = name.data();
    copy = CopyDroppedPrinter(&dest);
    name.assign(name.size(), 'x');
  }
  ASSERT_NE(copy, nullptr);
  const Shown dropped = run(ReleaseDroppedPrinter(std::move(copy)));
  EXPECT_EQ(dropped.dialog, 2500u);
  EXPECT_EQ(dropped.printer, "Laser 1");  // no queue of that name here: its name
  EXPECT_FALSE(dropped.fileOffered);      // only that printer
  // Print Day itself names no printer: the file is offered again.
  const Shown command = run(nullptr);
  EXPECT_EQ(command.dialog, 2500u);
  EXPECT_TRUE(command.fileOffered);
}

}  // namespace
}  // namespace olm
