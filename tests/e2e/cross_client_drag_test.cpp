// Two clients of one organizer on one screen, as a person may run them: a
// note dragged from the summary pane of one client process onto a day of
// the other client process's floating calendar moves there, as it does
// within one client. Checked through the keeper's data.
#include <string>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

class CrossClientDragTest : public testing::ScenarioRig {
 protected:
  void TearDown() override {
    if (second_.valid() && !second_.HasEnded()) second_.Kill();
    ScenarioRig::TearDown();
  }

  sys::ChildProcess second_;
};

TEST_F(CrossClientDragTest, ANoteDraggedOntoTheOtherClientsCalendarMovesThere) {
  InstallFromBuild();
  StartOrganizer();
  ASSERT_EQ(ConnectAsClient(), 0);

  // A note of tomorrow, without a reminder: still to come at any hour
  // (a note of today may already be over, and a note that is over is shown
  // as done). The first client's pane shows tomorrow, picked in its
  // floating calendar.
  const uint32_t tomorrow9 = TomorrowAt(9);
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = Now() + 2000000;
  note.type = kNoteAppointment;
  note.startTime = tomorrow9;
  note.endTime = tomorrow9 + 1800;
  note.duration = 1800;
  note.granularity = 4;
  note.postType = kPostNever;
  SetFieldText(note.who, "Plumber");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  int x = 0, y = 0;
  ASSERT_TRUE(CalendarCell(1, &x, &y));
  ASSERT_TRUE(x_.ClickAt(x, y));
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.start <= tomorrow9 && tomorrow9 <= v.end && v.notes.size() == 1 && v.notes[0] == note.controlNumber &&
           v.firstX > 0;
  })) << ViewRecordText();
  // With the default settings Choose Note comes up over a new view: OK.
  ASSERT_NE(x_.WaitForWindow("^Daily Schedule$"), 0u);
  ASSERT_TRUE(x_.ClickIn("^Daily Schedule$", 60, 371));  // its OK button
  ASSERT_TRUE(x_.WaitForNoWindow("^Daily Schedule$"));
  const testing::ShownView shown = LastView();

  // A second client process: its windows come up where the first one's
  // stand. Its main window goes below, its calendar to the right, beside
  // the first client's main window.
  SetEnv("ZORVEL_VIEW_RECORD", Records().path() + "/views-second.txt");
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", {}, &second_), 0);
  const unsigned long firstMain = x_.WaitForWindowOf(client_.pid(), testing::kMainTitle);
  const unsigned long secondMain = x_.WaitForWindowOf(second_.pid(), testing::kMainTitle);
  const unsigned long secondCalendar = x_.WaitForWindowOf(second_.pid(), testing::kCalendarTitle);
  ASSERT_NE(firstMain, 0u);
  ASSERT_NE(secondMain, 0u);
  ASSERT_NE(secondCalendar, 0u);
  ASSERT_TRUE(x_.Xdo({"windowmove", "--sync", std::to_string(secondMain), "380", "560"}));
  ASSERT_TRUE(x_.Xdo({"windowmove", "--sync", std::to_string(secondCalendar), "760", "300"}));

  // Dragged from the first client's pane onto the day after tomorrow in
  // the second client's calendar: it moves there, still at 9.
  ASSERT_TRUE(CalendarCell(2, &x, &y, secondCalendar));
  ASSERT_TRUE(x_.Drag(shown.firstX, shown.firstY, x, y, firstMain, secondCalendar));
  const uint32_t dayAfter9 = DaysAheadAt(2, 9);
  NoteRecord moved;
  EXPECT_TRUE(PollUntil([&] {
    int found = 0;
    moved = Fetch(note.controlNumber, &found);
    return found == 1 && moved.startTime == dayAfter9;
  })) << "the note did not move to the day after tomorrow";
  EXPECT_EQ(moved.endTime, dayAfter9 + 1800);
  // The first client's pane follows: tomorrow is empty now.
  EXPECT_TRUE(PaneShows([&](const testing::ShownView& v) { return v.notes.empty(); })) << ViewRecordText();
  Shot("dropped");
}

}  // namespace
}  // namespace olm
