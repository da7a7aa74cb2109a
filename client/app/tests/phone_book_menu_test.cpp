// The phone book and free time as the client's menu commands open them, on
// a client window of the test process without a back end: each command
// reaches its dialog, and a note that cannot be fetched for dialling is
// told to the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/tests/client_window_rig.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/list_chooser.h"
#include "client/dialogs/note_entry.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "foundation/value_list.h"
#include "platform/gui/core/message_queue.h"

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

// What the client window was asked for help on.
std::vector<ULONG> g_helpIds;
PFNWP g_clientProc = nullptr;
MRESULT RecordHelp(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_HELPFORID) g_helpIds.push_back(LONGFROMMP(mp1));
  return g_clientProc(hwnd, msg, mp1, mp2);
}

// The lists of the phone book lookup and of Choose Free Time: with the
// focus on the list the prompt line shows the list's hint, and Help asks
// the client for the help of the list's id; the hint goes when the list
// dialog closes.
TEST_F(PhoneBookMenuTest, TheChoosersListsShowTheirHintsAndHelp) {
  g_helpIds.clear();
  g_clientProc = WinSubclassWindow(client_, &RecordHelp);
  std::vector<uint8_t> slots(ValueListSize(1, 1));
  InitValueList(slots.data(), slots.size(), 1);
  AddValueListEntry(315561600 + 9 * 3600, "9:00 to 10:00 Mon", slots.data(), slots.size());
  const struct {
    ULONG dialog;
    ULONG list;
    const char* hint;
  } cases[] = {{2990, 10530, "  Use \x18\x19 to select phone book entry."},
               {2940, 10430, "  Use \x18\x19 to select block of free time."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    g_helpIds.clear();
    std::string prompt;
    ULONG focused = 0;
    gui::SetModalHook([&](HWND d) {
      gui::PumpUntilIdle();
      focused = WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID);
      prompt = QueryPromptText();
      WinSendMsg(d, WM_COMMAND, MPFROMSHORT(81), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      gui::PumpUntilIdle();
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    if (c.dialog == 2940) {
      state_.chooserList = &slots;
      state_.chooserFlags = 0x008D;
      state_.chosenId = 0;
      WinDlgBox(HWND_DESKTOP, client_, &ListChooserDialogProc, 0, c.dialog, &state_);
      state_.chooserList = nullptr;
    } else {
      WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(IDM_LOOKUP_PHONEINFO), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    gui::PumpUntilIdle();
    EXPECT_EQ(focused, c.list);
    EXPECT_EQ(prompt, c.hint);
    EXPECT_EQ(g_helpIds, std::vector<ULONG>{c.list});
    // The hint goes with the list: it asked for nothing once closed.
    EXPECT_EQ(QueryPromptText(), "");
  }
  WinSubclassWindow(client_, g_clientProc);
}

}  // namespace
}  // namespace olm
