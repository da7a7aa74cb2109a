// A phone book entry copied onto a day by a drop becomes a new note only
// after the user has reviewed it in the real note entry dialog: cancelling
// stores nothing.
#include <gtest/gtest.h>

#include "client/core/phone_book_entry.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/drag_kind.h"
#include "client/views/drop_actions.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm::testing {
namespace {

ClientState* g_active = nullptr;
PFNWP g_clientProc = nullptr;

// The client window answers which ClientState a dialog is to use.
MRESULT ActiveStateProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_QUERYACTIVEDIALOG) return MRFROMP(g_active);
  return g_clientProc(hwnd, msg, mp1, mp2);
}

class DropReviewTest : public ViewsBackEndTest {
 protected:
  void SetUp() override {
    ViewsBackEndTest::SetUp();
    g_active = &state_;
    g_clientProc = WinSubclassWindow(client_, &ActiveStateProc);
    // The entry, stored under a number of the test's own.
    NoteRecord entry;
    InitNoteRecord(&entry);
    entry.controlNumber = entryId_ = static_cast<uint32_t>(sys::Now()) + 5000000;
    MakePhoneBookEntry(&entry);
    SetFieldText(entry.who, "Lovelace, Ada");
    SetFieldText(entry.where, "555-0101");
    SetFieldText(entry.what, "Analyst");
    ASSERT_EQ(SendNotes(kResetNote, 1, &entry), 0);
    NoteRecord stored;
    ASSERT_TRUE(PollUntil([&] { return Fetch(entryId_, &stored); }));
    day_ = StepTimeForward(kUnitDay, week_ + 86400, week_);
  }
  void TearDown() override {
    g_active = nullptr;
    ViewsBackEndTest::TearDown();
  }
  uint32_t entryId_ = 0;
  uint32_t day_ = 0;
};

TEST_F(DropReviewTest, APhoneBookEntryCopiedOntoADayIsReviewedAndCancellingStoresNothing) {
  Request(kUnitDay, day_);
  int dialogs = 0;
  script_[2100] = [&](HWND entry) {
    ++dialogs;
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  EXPECT_EQ(DropNoteOnTarget(hab_, kDragNote | kDragBookEntry, kDragDate | kDragCopy, entryId_, day_), -1);
  EXPECT_EQ(dialogs, 1);

  // Confirmed: a phone call on that day, with the person and number but
  // not the entry's own texts; the entry itself stays.
  script_[2100] = [&](HWND entry) {
    ++dialogs;
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  EXPECT_EQ(DropNoteOnTarget(hab_, kDragNote | kDragBookEntry, kDragDate | kDragCopy, entryId_, day_), 0);
  EXPECT_EQ(dialogs, 2);
  ASSERT_TRUE(PumpUntil([&] { return RowIds(paneList_).size() == 1; })) << RowTexts(paneList_).size();
  NoteRecord copy;
  ASSERT_TRUE(Fetch(RowIds(paneList_)[0], &copy));
  EXPECT_NE(copy.controlNumber, entryId_);
  EXPECT_EQ(TruncateToUnit(kUnitDay, copy.startTime), day_);
  EXPECT_FALSE(IsPhoneBookEntry(copy));
  EXPECT_EQ(FieldText(copy.who), "Lovelace, Ada");
  EXPECT_EQ(FieldText(copy.where), "555-0101");
  EXPECT_EQ(FieldText(copy.what), "");
  NoteRecord entry;
  ASSERT_TRUE(Fetch(entryId_, &entry));
  EXPECT_TRUE(IsPhoneBookEntry(entry));
  EXPECT_EQ(FieldText(entry.what), "Analyst");
}

}  // namespace
}  // namespace olm::testing
