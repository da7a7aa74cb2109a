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
  ASSERT_EQ(ConnectAsClient(), 0);

  // Add > Appointment: the note entry dialog.
  ASSERT_TRUE(AddAppointment("Dentist", "tomorrow 9am", "8:58am"));

  // Stored in the keeper, tomorrow at 9 with its memo and its reminder two
  // minutes before.
  const uint32_t tomorrow9 = TomorrowAt(9);
  NoteRecord dentist;
  ASSERT_TRUE(PollUntil([&] { return StoredNamed("Dentist", tomorrow9 - 3600, tomorrow9 + 3600, &dentist); }, 30))
      << "the appointment never reached the keeper";
  EXPECT_EQ(dentist.startTime, tomorrow9);
  EXPECT_EQ(dentist.backoff, 120u);
  Shot("02-stored");

  // A note due in a few seconds, stored by another client (the test): its
  // reminder pops up with its chime; OK closes it.
  const NoteRecord due = DueAlarm(62, "Call the garage");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  ASSERT_NE(x_.WaitForWindow("Alarm", 60), 0u) << "no reminder";
  EXPECT_TRUE(PollUntil([&] { return Sounds().find("tone ") != std::string::npos; })) << Sounds();
  Shot("03-reminder");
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
  ASSERT_TRUE(StoredNamed("Dentist", tomorrow9 - 3600, tomorrow9 + 3600, &again));
  EXPECT_EQ(again.startTime, tomorrow9);
  Shot("04-restarted");
}

}  // namespace
}  // namespace olm
