// The setup dialogs as the client's menu commands open them, on a client
// window of the test process (no back end: the context is stored through
// a counting stand-in): a value out of range gets the frame's message when
// its field is left, and OK then sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_services.h"
#include "foundation/context_file.h"

namespace olm {
namespace {

// The tests send menu commands to the client window and steer the dialog that opens from inside a
// modal hook, which must be set before the command is sent. Message boxes are answered by a second
// hook that keeps their texts, and each store of the context adds to this count. The expectations
// then read the texts, the count and the client's context.
int g_stores = 0;

class SetupMenuTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    DefaultContextRecord();
    MakeMainWindow(5);
    // Only the store member is replaced, so the other services stay as the rig left them.
    DialogServices services = GetDialogServices();
    services.storeContextRecord = [] {
      ++g_stores;
      return 0;
    };
    SetDialogServices(services);
    g_stores = 0;
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_CANCEL);
    });
  }
  // The message box hook holds this fixture's pointer and the modal hooks hold references to a
  // test's locals, so both go before the fixture does.
  void TearDown() override {
    gui::SetMessageBoxHook(nullptr);
    gui::SetModalHook(nullptr);
    DefaultContextRecord();
    ClientWindowRig::TearDown();
  }
  std::vector<std::string> boxes_;
};

TEST_F(SetupMenuTest, AnAgeOutOfRangeIsReportedWhenLeftAndOkSendsNothing) {
  bool opened = false;
  gui::SetModalHook([&](HWND d) {
    opened = true;
    gui::PumpUntilIdle();
    const HWND age = WinWindowFromID(d, 481);
    WinSetFocus(HWND_DESKTOP, age);
    WinSetWindowText(age, "0");
    gui::PumpUntilIdle();
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, 1));
    gui::PumpUntilIdle();
    WinSendMsg(d, WM_COMMAND, MPFROMSHORT(1), nullptr);
    gui::PumpUntilIdle();
    EXPECT_TRUE(WinIsWindowVisible(d));
    // Posted, not sent, so the dialog handles it only after the hook has returned.
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(2), nullptr);
  });
  WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(IDM_NOTEOPTIONS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  gui::PumpUntilIdle();
  EXPECT_TRUE(opened);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], "Value must be between 1 and 3650.");
  EXPECT_EQ(g_stores, 0);
  // Still 60 days in seconds, 5184000: the typed 0 never reached the context.
  EXPECT_EQ(ClientContext().purgeAge, 60u * 86400);
}

TEST_F(SetupMenuTest, EveryMenuCommandOpensItsDialog) {
  const ULONG commands[] = {IDM_NOTEOPTIONS,   IDM_SETUP_CHIMES,  IDM_SETUP_ANALYSIS, IDM_SETUP_FORMAT,
                            IDM_SETUP_DESKTOP, IDM_SETUP_DIALER,  IDM_SETUP_PRINTER,  IDM_SETUP_SCRIBAN,
                            IDM_SETUP_TIMEDATE, IDM_PRODUCTINFO, IDM_IMPORT};
  for (ULONG command : commands) {
    SCOPED_TRACE(command);
    // Set back to 0 each turn, so a command that opens nothing can't pass on the previous dialog's
    // handle.
    HWND shown = 0;
    gui::SetModalHook([&](HWND d) {
      shown = d;
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(2), nullptr);
    });
    WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    EXPECT_NE(shown, 0u);
  }
  EXPECT_EQ(g_stores, 0);
}

}  // namespace
}  // namespace olm
