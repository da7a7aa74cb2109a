// Undo of an added note against the real service and keeper: the client
// numbers the new note itself (from the server information), asks for
// its memo's number while the note is entered, stores both, and Undo
// removes the note it stored.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/core/view_filters.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr int kServiceLevel = 222;  // what the service's context carries

class UndoBackEndTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    // The client does this when the context it fetched names this level.
    SetServerPresent(true);
    SetUndoKind(kUndoNothing);
    SetUndoItem(kUndoNothing, std::nullopt);
  }
  void TearDown() override {
    SetServerPresent(false);
    ToolkitBackEndTest::TearDown();
  }

  static bool IsStored(uint32_t controlNumber) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    int found = 0;
    return RequestNote(kFetchNote, &found, &n) == 0 && found == 1;
  }
};

TEST_F(UndoBackEndTest, UndoingAnAddedNoteWithAMemoRemovesTheNoteStored) {
  NoteRecord note;
  ASSERT_EQ(InitNewNote(&note), 0);
  const uint32_t number = note.controlNumber;
  note.type = kNoteAppointment;
  note.startTime = static_cast<uint32_t>(sys::Now()) + 30 * 86400;
  note.endTime = note.startTime + 3600;
  note.duration = 3600;
  SetFieldText(note.what, "Contract review");

  // The memo is numbered when its text comes back from the editor, after
  // the note was numbered: the service's counters move on meanwhile.
  std::vector<uint8_t> memo(480, 0);
  InitItemRecord(memo.data(), memo.size());
  ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = NextItemControlNumber(true, false);
  EncodeItemFixedPart(fixed, memo.data());
  const char text[] = "Bring the signed copy";
  std::memcpy(memo.data() + kItemFixedPartSize, text, sizeof text);
  ASSERT_EQ(SendItemSized(kUpdateItem, memo.data(), memo.size()), 0);
  note.memoNumber = fixed.controlNumber;

  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  KeepUndoNote(hab_, kUndoAdd, note);
  ASSERT_TRUE(PollUntil([&] { return IsStored(number); })) << "the note was stored under another number";

  EXPECT_EQ(UndoLastChange(hab_, kServiceLevel), 0);
  EXPECT_TRUE(PollUntil([&] { return !IsStored(number); }));
  EXPECT_EQ(GetUndoKind(), kUndoNothing);
}

}  // namespace
}  // namespace olm
