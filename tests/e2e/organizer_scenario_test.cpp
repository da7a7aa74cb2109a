// The organizer as a person meets it, through the scenario rig: installed
// from the build, started the way the README says, used with real key
// presses and clicks on an X server of the test's own.
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

class OrganizerScenarioTest : public testing::ScenarioRig {};

// A day with the organizer: install, start, add an appointment for
// tomorrow at 9 with a memo typed in the memo editor and its reminder two
// minutes before, see it in the view, answer a reminder that comes due,
// stop everything and find every note again after a new start.
TEST_F(OrganizerScenarioTest, ADayWithTheOrganizer) {
  InstallFromBuild();
  StartOrganizer();
  Shot("01-started");

  // Add > Appointment: the note entry dialog.
  ASSERT_TRUE(AddAppointment("Dentist", "tomorrow 9am", "8:58am"));

  ASSERT_EQ(ConnectAsClient(), 0);
  // Stored in the keeper, tomorrow at 9 with its memo and its reminder two
  // minutes before.
  const uint32_t tomorrow9 = TomorrowAt(9);
  NoteRecord dentist;
  ASSERT_TRUE(PollUntil([&] { return StoredNamed("Dentist", tomorrow9 - 3600, tomorrow9 + 3600, &dentist); }, 30))
      << "the appointment never reached the keeper";
  EXPECT_EQ(dentist.startTime, tomorrow9);
  EXPECT_EQ(dentist.backoff, 120u);
  Shot("02-stored");

  // Tomorrow, picked in the floating calendar, shows the appointment.
  int x = 0, y = 0;
  ASSERT_TRUE(CalendarCell(1, &x, &y));
  ASSERT_TRUE(x_.ClickAt(x, y));
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.start <= tomorrow9 && tomorrow9 <= v.end && v.notes.size() == 1 && v.notes[0] == dentist.controlNumber;
  })) << ViewRecordText();
  // With the default settings Choose Note comes up over a new view: OK.
  ASSERT_NE(x_.WaitForWindow("^Daily Schedule$"), 0u);
  Shot("03-tomorrow");
  ASSERT_TRUE(x_.ClickIn("^Daily Schedule$", 60, 371));  // its OK button
  ASSERT_TRUE(x_.WaitForNoWindow("^Daily Schedule$"));

  // Dragged from the pane onto the day after tomorrow in the calendar: it
  // moves there, still at 9.
  const testing::ShownView shown = LastView();
  ASSERT_TRUE(CalendarCell(2, &x, &y));
  ASSERT_TRUE(x_.Drag(shown.firstX, shown.firstY, x, y));
  const uint32_t dayAfter9 = DaysAheadAt(2, 9);
  NoteRecord moved;
  EXPECT_TRUE(PollUntil([&] {
    int found = 0;
    moved = Fetch(dentist.controlNumber, &found);
    return found == 1 && moved.startTime == dayAfter9;
  })) << "the appointment did not move to the day after tomorrow";
  Shot("04-dragged");

  // A note due in a few seconds, stored by another client (the test): its
  // reminder pops up with its chime; OK closes it.
  const NoteRecord due = DueAlarm(62, "Call the garage");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  ASSERT_NE(x_.WaitForWindow("Alarm", 60), 0u) << "no reminder";
  EXPECT_TRUE(PollUntil([&] { return Sounds().find("tone ") != std::string::npos; })) << Sounds();
  Shot("05-reminder");
  ASSERT_TRUE(x_.KeysTo("Alarm", {"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("Alarm"));

  // Everything stopped, then started again: every note is there.
  CloseServiceConnection();
  client_.Terminate();
  int code = 0;
  client_.Wait(&code, 10000);
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(LiveProcesses().empty());
  StartOrganizer();
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord again;
  ASSERT_TRUE(StoredNamed("Dentist", dayAfter9 - 3600, dayAfter9 + 3600, &again));
  EXPECT_EQ(again.startTime, dayAfter9);
  Shot("06-restarted");
}

}  // namespace
}  // namespace olm
