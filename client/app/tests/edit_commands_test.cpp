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

  // The note items of the Edit menu and Print > Entry that their menus
  // enable, as each is pulled down.
  std::vector<ULONG> EnabledNoteItems() {
    const HWND bar = WinWindowFromID(frame_, FID_MENU);
    std::vector<ULONG> enabled;
    for (ULONG menuId : {IDM_EDIT_MENU, IDM_PRINT_MENU}) {
      MENUITEM item{};
      if (!WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(static_cast<USHORT>(menuId), TRUE), MPFROMP(&item))) return {0};
      WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(static_cast<USHORT>(menuId)), MPFROMHWND(item.hwndSubMenu));
      for (ULONG id : kNoteItems) {
        MENUITEM held{};
        const USHORT item16 = static_cast<USHORT>(id);
        if (!WinSendMsg(item.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(item16, TRUE), MPFROMP(&held))) continue;
        if (WinIsMenuItemEnabled(item.hwndSubMenu, item16)) enabled.push_back(id);
      }
    }
    return enabled;
  }

  // Runs each note command of the Edit menu, as its keys do whether the
  // menu shows it enabled or not, and checks that none reached a note:
  // every note stays as stored, no dialog opened, nothing went to the
  // clipboard, and only Dial said that no note is selected.
  void NoCommandReachesANote(const std::vector<uint32_t>& ids) {
    std::vector<NoteRecord> before(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(Fetch(ids[i], &before[i]));
    for (ULONG command : {IDM_MARKDONE, IDM_REVISE, IDM_DELETE, IDM_CUT, IDM_COPY, IDM_MEMO, IDM_PRINT_ENTRY, IDM_DIAL}) {
      SCOPED_TRACE(command);
      boxes_.clear();
      shown_.clear();
      Command(command);
      EXPECT_TRUE(shown_.empty()) << "a dialog opened: " << shown_[0];
      if (command == IDM_DIAL) {
        EXPECT_EQ(boxes_, std::vector<std::string>{"No note is selected: select the note to dial first."});
      } else {
        EXPECT_TRUE(boxes_.empty()) << boxes_[0];
      }
      EXPECT_FALSE(ClipboardHasNote(hab_));
      for (size_t i = 0; i < ids.size(); ++i) {
        NoteRecord now;
        ASSERT_TRUE(Fetch(ids[i], &now)) << "note " << ids[i] << " is gone";
        EXPECT_EQ(now.status, before[i].status) << "note " << ids[i];
        EXPECT_EQ(now.memoNumber, before[i].memoNumber) << "note " << ids[i];
        EXPECT_EQ(now.startTime, before[i].startTime) << "note " << ids[i];
      }
    }
    EXPECT_EQ(GetUndoKind(), kUndoNothing);
  }

  // In the order of the menus: Edit's, then Print's.
  static constexpr ULONG kNoteItems[] = {IDM_CUT,  IDM_COPY, IDM_DELETE, IDM_CREATEANOTHER, IDM_REVISE,
                                         IDM_MARKDONE, IDM_MEMO, IDM_DIAL, IDM_PRINT_ENTRY};
};

// A note cursored in one view is not cursored once a view that does not
// show it (an empty day) takes its place: the Edit menu offers no note
// command, and none of them, given by its keys, reaches the note.
TEST_F(EditCommandsTest, ANoteOfAViewThatWasLeftIsNoLongerTheCommandsNote) {
  const uint32_t id = StoreAppointment(Tuesday(), "Dentist");
  ASSERT_TRUE(CursorNoteInWeek(Tuesday(), "Dentist"));
  EXPECT_EQ(EnabledNoteItems(), std::vector<ULONG>(std::begin(kNoteItems), std::end(kNoteItems)));

  ShowSchedule(kUnitDay, Tuesday() + 86400);  // Wednesday: nothing on it
  ASSERT_TRUE(PumpUntil([&] { return PaneRow("Dentist") == nullptr; }));
  EXPECT_FALSE(IsSummaryNoteCursored());
  EXPECT_TRUE(EnabledNoteItems().empty());
  NoCommandReachesANote({id});

  // Back in the week that shows it, it is not cursored until the user
  // picks its line.
  ShowSchedule(kUnitWeek, Tuesday());
  ASSERT_TRUE(PumpUntil([&] { return PaneRow("Dentist") != nullptr; }));
  EXPECT_FALSE(IsSummaryNoteCursored());
  EXPECT_TRUE(EnabledNoteItems().empty());
}

// In a view whose lines are shown but none is cursored, the note commands
// act on no note at all (not on every note of the view).
TEST_F(EditCommandsTest, WithNoLineCursoredTheNoteCommandsActOnNoNote) {
  const uint32_t dentist = StoreAppointment(Tuesday(), "Dentist");
  const uint32_t lunch = StoreAppointment(Tuesday() + 3 * 3600, "Lunch");
  ShowSchedule(kUnitWeek, Tuesday());
  ASSERT_TRUE(PumpUntil([&] { return PaneRow("Dentist") != nullptr && PaneRow("Lunch") != nullptr; }));
  ASSERT_FALSE(IsSummaryNoteCursored());
  EXPECT_TRUE(EnabledNoteItems().empty());
  NoCommandReachesANote({dentist, lunch});
}

// Print > Entry prints the cursored note. With none cursored it prints
// nothing: not the note of the last print, which belongs to a view that
// was left (a private note could go to the printer unseen), nor the kind
// and day of the last print (Print > Month before a day view).
TEST_F(EditCommandsTest, PrintEntryPrintsTheCursoredNoteAndWithoutOneNothing) {
  StoreAppointment(Tuesday(), "Dentist");
  ASSERT_TRUE(CursorNoteInWeek(Tuesday(), "Dentist"));
  shown_.clear();
  titles_.clear();
  Command(IDM_PRINT_ENTRY);
  EXPECT_EQ(titles_, std::vector<std::string>{"Print Note"});

  ShowSchedule(kUnitDay, Tuesday() + 86400);  // Wednesday: nothing on it
  ASSERT_TRUE(PumpUntil([&] { return PaneRow("Dentist") == nullptr; }));
  ASSERT_FALSE(IsSummaryNoteCursored());
  shown_.clear();
  titles_.clear();
  Command(IDM_PRINT_ENTRY);
  EXPECT_TRUE(titles_.empty()) << "opened " << titles_[0];

  Command(IDM_PRINT_MONTH);
  EXPECT_EQ(titles_, std::vector<std::string>{"Print Monthly Schedule"});
  titles_.clear();
  Command(IDM_PRINT_ENTRY);
  EXPECT_TRUE(titles_.empty()) << "opened " << titles_[0];
  EXPECT_TRUE(boxes_.empty());
}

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
