// The phone book and free time as the client's menu commands open them, on
// a client window of the test process without a back end: each command
// reaches its dialog, and a note that cannot be fetched for dialling is
// told to the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/tests/client_window_rig.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/note_entry.h"
#include "client/toolkit/client_vocabulary.h"

namespace olm {
namespace {

class PhoneBookMenuTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    MakeMainWindow(5);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_CANCEL);
    });
  }
  void TearDown() override {
    gui::SetMessageBoxHook(nullptr);
    gui::SetModalHook(nullptr);
    SetNoteDialogOpen(false);
    ClientWindowRig::TearDown();
  }
  std::vector<std::string> boxes_;
};

TEST_F(PhoneBookMenuTest, EveryMenuCommandOpensItsDialog) {
  const struct {
    ULONG command;
    ULONG dialog;
  } cases[] = {{IDM_VIEW_PHONEBOOK, 2981}, {IDM_PREFS_PHONEBOOK, 2981}, {IDM_ADD_PHONEBOOK, 2970},
               {IDM_LOOKUP_PHONEINFO, 2990}, {IDM_FREETIME, 2930}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<ULONG> shown;
    gui::SetModalHook([&](HWND d) {
      shown.push_back(WinQueryWindowUShort(d, QWS_ID));
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(c.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    EXPECT_EQ(shown, std::vector<ULONG>{c.dialog});
  }
}

TEST_F(PhoneBookMenuTest, DialWithoutTheServiceSaysItIsNotResponding) {
  std::vector<ULONG> shown;
  gui::SetModalHook([&](HWND d) { shown.push_back(WinQueryWindowUShort(d, QWS_ID)); });
  DialNoteById(client_, 1234, &state_);
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "OLM Service Process is not responding!");
}

}  // namespace
}  // namespace olm
