// The Edit menu's commands on a note of the current view, as the client
// window carries them out against the real service and keeper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/tests/client_back_end_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/note_undo.h"
#include "client/views/client_views.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

class EditCommandsTest : public testing::ClientBackEndRig {
 protected:
  // Nine in the morning of a Tuesday two weeks ahead.
  uint32_t Tuesday() const {
    return TruncateToUnit(kUnitWeek, static_cast<uint32_t>(sys::Now()) + 14 * 86400) + 2 * 86400 + 9 * 3600;
  }
};

// Cut leaves the note's copy on the clipboard. Undo Cut brings the note
// back and takes the copy off the clipboard: a Paste afterwards finds
// nothing, so the note never stands twice.
TEST_F(EditCommandsTest, UndoCutBringsTheNoteBackAndLeavesNothingToPaste) {
  const uint32_t id = StoreAppointment(Tuesday(), "Dentist");
  ASSERT_TRUE(CursorNoteInWeek(Tuesday(), "Dentist"));

  Command(IDM_CUT);
  ASSERT_TRUE(PumpUntil([&] { return PaneRow("Dentist") == nullptr; }));
  EXPECT_FALSE(Fetch(id, nullptr));
  EXPECT_TRUE(ClipboardHasNote(hab_));
  EXPECT_EQ(GetUndoKind(), kUndoCut);

  Command(IDM_UNDO);
  ASSERT_TRUE(PumpUntil([&] { return Fetch(id, nullptr); }));
  EXPECT_TRUE(PumpUntil([&] { return PaneRow("Dentist") != nullptr; }));
  EXPECT_FALSE(ClipboardHasNote(hab_));

  Command(IDM_PASTE);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, no note on clipboard."});
  EXPECT_EQ(GetUndoKind(), kUndoNothing);
}

// Delete leaves the clipboard alone: a note copied before is still there
// to paste after Undo Delete.
TEST_F(EditCommandsTest, UndoDeleteKeepsWhatTheClipboardHolds) {
  const uint32_t id = StoreAppointment(Tuesday(), "Dentist");
  ASSERT_TRUE(CursorNoteInWeek(Tuesday(), "Dentist"));
  Command(IDM_COPY);
  ASSERT_TRUE(ClipboardHasNote(hab_));

  boxAnswer_ = MBID_YES;  // "delete the note?"
  Command(IDM_DELETE);
  ASSERT_TRUE(PumpUntil([&] { return !Fetch(id, nullptr); }));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(GetUndoKind(), kUndoDelete);

  Command(IDM_UNDO);
  ASSERT_TRUE(PumpUntil([&] { return Fetch(id, nullptr); }));
  EXPECT_TRUE(PumpUntil([&] { return PaneRow("Dentist") != nullptr; }));
  EXPECT_TRUE(ClipboardHasNote(hab_));
}

}  // namespace
}  // namespace olm
