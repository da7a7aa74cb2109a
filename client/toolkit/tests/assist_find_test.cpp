// Find (Shift+F4) and the phone number Default (F4) over the notes and
// groups of a running back end: the real service and keeper on a fresh
// database, the test process as their client, and a dialog holding a phone
// call's who, what and number fields and a group name field (template
// 2990).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/toolkit/assist_keys.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "client/toolkit/typed_items.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr int16_t kPhoneCall = 4;

class AssistFindTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    ResetLookUpTemplate();
    dialog_ = WinLoadDlg(HWND_DESKTOP, 0, &WinDefDlgProc, 0, 2990, nullptr);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dialog_);
    ResetClientState(&state_, 5);
    InitNoteRecord(&state_.note);
    state_.note.type = kPhoneCall;
  }
  void TearDown() override {
    if (dialog_) WinDestroyWindow(dialog_);
    ToolkitBackEndTest::TearDown();
  }

  void Schedule(int16_t type, const char* who, const char* where) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.type = type;
    n.granularity = 4;
    n.startTime = static_cast<uint32_t>(sys::Now()) + 86400;
    SetFieldText(n.who, who);
    SetFieldText(n.where, where);
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
  }
  // Waits until the keeper finds a phone call whose who text holds `who`.
  bool Stored(const char* who) {
    return PollUntil([&] {
      NoteRecord t;
      InitNoteRecord(&t);
      t.generalFlags = 0x2840;
      t.specialFlags = 1;
      t.endTime = 0xFFFFFFFFu;
      t.type = kPhoneCall;
      SetFieldText(t.who, who);
      int found = 0;
      return RequestNote(kRetrieveNotes, &found, &t) == 0 && found == 1;
    });
  }
  HWND Field(ULONG id) { return WinWindowFromID(dialog_, id); }
  std::string Text(ULONG id) { return FieldWindowText(Field(id)); }
  std::string Press(ULONG id, ULONG command) {
    WinSetFocus(HWND_DESKTOP, Field(id));
    DateParseStatus status{};
    HandleAssistButton(dialog_, command, &state_, &status);
    return Text(id);
  }

  HWND dialog_ = 0;
  ClientState state_;
};

TEST_F(AssistFindTest, TheNumberOfAMatchingPhoneCallAndTheNextOnesInTurn) {
  Schedule(kPhoneCall, "Ann Baker", "555-0101");
  Schedule(1, "Ann Zed", "an appointment's place");
  Schedule(kPhoneCall, "Bob Ames", "555-0303");
  Schedule(kPhoneCall, "Ann Carter", "555-0202");
  ASSERT_TRUE(Stored("Ann Carter"));

  // Default reads the who field into the note and looks the number up.
  WinSetWindowText(Field(311), "Ann");
  const std::string first = Press(314, IDM_KEY_DEFAULT);
  EXPECT_EQ(std::string(FieldText(state_.note.who)), "Ann");
  // Find goes on with the next matching phone call, and after the last
  // starts again from the first; Bob and the appointment never match.
  const std::string second = Press(314, IDM_KEY_FIND);
  const std::string third = Press(314, IDM_KEY_FIND);
  EXPECT_EQ((std::set<std::string>{first, second}), (std::set<std::string>{"555-0101", "555-0202"}));
  EXPECT_EQ(third, first);

  // Nothing matches: the field is emptied.
  WinSetWindowText(Field(311), "Zoe");
  SetFieldText(state_.note.who, "Zoe");
  EXPECT_EQ(Press(314, IDM_KEY_FIND), "");
}

TEST_F(AssistFindTest, AFailedFindLeavesTheFieldAsItWas) {
  SetFieldText(state_.note.who, "Ann");
  SetFieldText(state_.note.where, "555-9999");
  CloseServiceConnection();
  EXPECT_NE(LookUpFieldMatch(&state_.note, 314), 0);
  // No search marker (character 7) is left behind.
  EXPECT_EQ(std::string(FieldText(state_.note.where)), "555-9999");
}

TEST_F(AssistFindTest, FindInAGroupNameFieldShowsTheGroupsInTurn) {
  uint32_t work = 0, home = 0;
  ASSERT_EQ(AddTypedItem(kTypedItemGroup, 3, 0, "Work", &work), 0);
  ASSERT_EQ(AddTypedItem(kTypedItemGroup, 3, 0, "Home", &home), 0);
  EXPECT_EQ(Press(203, IDM_KEY_FIND), "Work");
  EXPECT_EQ(Press(203, IDM_KEY_FIND), "Home");
  EXPECT_EQ(Press(203, IDM_KEY_FIND), "");
  EXPECT_EQ(Press(203, IDM_KEY_FIND), "Work");
  // Default names a new group and keeps the place in the walk.
  EXPECT_EQ(Press(203, IDM_KEY_DEFAULT), "New Group");
  EXPECT_EQ(Press(203, IDM_KEY_FIND), "Home");
}

}  // namespace
}  // namespace olm
