// The organizer as a person meets it, through the scenario rig: installed
// from the build, started the way the README says, used with real key
// presses and clicks on an X server of the test's own.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/byte_codec.h"
#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

class OrganizerScenarioTest : public testing::ScenarioRig {
 protected:
  // A step of a gesture that did not come about: says which, with a shot
  // of the screen as it stands, and gives false.
  bool Stopped(const std::string& step) {
    Shot("stopped-" + step);
    ADD_FAILURE() << "stopped at: " << step << " (shot in " << shots_ << ")";
    return false;
  }

  // Adds a meeting with `who` starting `start` that repeats every week,
  // through Add > Meeting, Features..., Repetition...: Weekly, forever,
  // with the next two repetitions on display.
  bool AddWeeklyMeeting(const std::string& who, const std::string& start) {
    if (!MenuItem(2, 3) || x_.WaitForWindow("^Add Meeting$") == 0) return Stopped("add-meeting");
    if (!x_.TypeTo("^Add Meeting$", who)) return Stopped("who");
    if (!x_.Xdo({"key", "--delay", "100", "Tab", "Tab", "Tab"}) || !x_.Xdo({"type", "--delay", "50", start})) {
      return Stopped("start");
    }
    if (!x_.Xdo({"key", "alt+f"}) || x_.WaitForWindow("^Other Features of the Note$") == 0) {
      return Stopped("features");
    }
    if (!x_.KeysTo("^Other Features of the Note$", {"p"}) || x_.WaitForWindow("^Repeat Note$") == 0) {
      return Stopped("repeat");
    }
    // A note that does not repeat opens on "Do not repeat": Forever first,
    // which enables how often.
    if (!x_.KeysTo("^Repeat Note$", {"alt+v", "alt+w", "alt+x", "2"})) return Stopped("repeat-rule");
    Shot("01-repeat");
    if (!x_.KeysTo("^Repeat Note$", {"Return"}) || !x_.WaitForNoWindow("^Repeat Note$")) {
      return Stopped("repeat-ok");
    }
    // Back on Features...; OK is the tab stop before it.
    Shot("01-meeting");
    if (x_.KeysTo("^Add Meeting$", {"shift+Tab", "Return"}) && x_.WaitForNoWindow("^Add Meeting$")) return true;
    return Stopped("meeting-ok");
  }

  // Opens View > Week... (`downs` 3) or Month... (4) for the period that
  // holds `day` as typed ("tomorrow").
  bool ViewPeriod(int downs, const char* title, const std::string& day) {
    if (!MenuItem(3, downs) || x_.WaitForWindow(title) == 0) return false;
    return x_.KeysTo(title, {"ctrl+a"}) && x_.TypeTo(title, day) && x_.KeysTo(title, {"Return"}) &&
           x_.WaitForNoWindow(title);
  }

  // `t` as the extended machine form the date fields take
  // ("2026-12-16T20:15:30").
  static std::string MachineTime(uint32_t t) {
    BrokenDownTime bt;
    BreakDownTime(t, &bt);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", bt.year + 1900, bt.month + 1, bt.day, bt.hour,
                  bt.minute, bt.second);
    return text;
  }

  // With the default settings Choose Note comes up over each new view:
  // its OK button.
  bool CloseChooseNote(const std::string& title) {
    return x_.WaitForWindow(title) != 0 && x_.ClickIn(title, 60, 371) && x_.WaitForNoWindow(title);
  }

  static bool Holds(const testing::ShownView& v, uint32_t note) {
    return std::find(v.notes.begin(), v.notes.end(), note) != v.notes.end();
  }

  // How many times the chime of a reminder has sounded.
  size_t Chimes() const {
    size_t count = 0;
    const std::string sounds = Sounds();
    for (size_t at = sounds.find("tone 261 28\ntone 440 28\ntone 493 28\n"); at != std::string::npos;
         at = sounds.find("tone 261 28\ntone 440 28\ntone 493 28\n", at + 1)) {
      ++count;
    }
    return count;
  }
};

// A day with the organizer: install, start, add an appointment for
// tomorrow at 9 with a memo typed in the memo editor and its reminder two
// minutes before, see it in the view, answer a reminder that comes due,
// stop everything and find every note again after a new start.
TEST_F(OrganizerScenarioTest, ADayWithTheOrganizer) {
  InstallFromBuild();
  StartOrganizer();
  Shot("01-started");

  // Add > Appointment: the note entry dialog.
  ASSERT_TRUE(AddAppointment("Dentist", "tomorrow 9am", "8:58am", "Bring the X-rays"));

  ASSERT_EQ(ConnectAsClient(), 0);
  // Stored in the keeper, tomorrow at 9 with its memo and its reminder two
  // minutes before.
  const uint32_t tomorrow9 = TomorrowAt(9);
  NoteRecord dentist;
  ASSERT_TRUE(PollUntil([&] { return StoredNamed("Dentist", tomorrow9 - 3600, tomorrow9 + 3600, &dentist); }))
      << "the appointment never reached the keeper";
  EXPECT_EQ(dentist.startTime, tomorrow9);
  EXPECT_EQ(dentist.backoff, 120u);
  ASSERT_NE(dentist.memoNumber, 0u) << "no memo";
  EXPECT_EQ(MemoText(dentist.memoNumber).rfind("Bring the X-rays", 0), 0u) << MemoText(dentist.memoNumber);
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
  EXPECT_TRUE(LiveProcessesBut("scriban").empty());
  StartOrganizer();
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord again;
  ASSERT_TRUE(StoredNamed("Dentist", dayAfter9 - 3600, dayAfter9 + 3600, &again));
  EXPECT_EQ(again.startTime, dayAfter9);
  Shot("06-restarted");
}

// A week with the organizer: a weekly meeting beside the appointment, both
// seen in the week, the month and the floating calendar; the appointment
// copied and pasted, then found by its text; a reminder snoozed, back
// again and answered; the week printed; everything there after a restart.
TEST_F(OrganizerScenarioTest, AWeekWithTheOrganizer) {
  InstallFromBuild();
  Install("olmprobe", "olmprint");  // the printing program, recording what it gets
  StartOrganizer();

  ASSERT_TRUE(AddAppointment("Dentist", "tomorrow 9am"));
  ASSERT_TRUE(AddWeeklyMeeting("Team", "tomorrow 2pm"));
  ASSERT_EQ(ConnectAsClient(), 0);
  const uint32_t tomorrow = TomorrowAt(0), dayAfter = DaysAheadAt(2, 0);
  NoteRecord dentist, meeting;
  ASSERT_TRUE(PollUntil([&] { return StoredNamed("Dentist", tomorrow, dayAfter - 1, &dentist); }));
  ASSERT_TRUE(PollUntil([&] { return StoredNamed("Team", tomorrow, dayAfter - 1, &meeting); }))
      << "the meeting never reached the keeper";
  EXPECT_EQ(meeting.type, kNoteMeeting);
  EXPECT_EQ(meeting.startTime, TomorrowAt(14));
  EXPECT_EQ(meeting.periodMask & 0xFF, kUnitWeek) << meeting.periodMask;
  EXPECT_EQ(meeting.periodFlags, 0);
  // Its next two repetitions stand at the keeper, a week apart.
  for (int week = 1; week <= 2; ++week) {
    NoteRecord repetition;
    const uint32_t day = DaysAheadAt(1 + 7 * week, 0);
    EXPECT_TRUE(StoredNamed("Team", day, day + 86399, &repetition)) << "no repetition in week " << week;
    EXPECT_EQ(repetition.startTime, DaysAheadAt(1 + 7 * week, 14));
    EXPECT_EQ(repetition.spareB, meeting.controlNumber);
  }
  Shot("02-added");

  // The week and the month that hold tomorrow show both.
  ASSERT_TRUE(ViewPeriod(3, "^View Weekly Schedule$", "tomorrow"));
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.unit == kUnitWeek && v.start <= tomorrow && tomorrow < v.end && Holds(v, dentist.controlNumber) &&
           Holds(v, meeting.controlNumber);
  })) << ViewRecordText();
  ASSERT_TRUE(CloseChooseNote("^Weekly Schedule$"));
  Shot("03-week");
  ASSERT_TRUE(ViewPeriod(4, "^View Monthly Schedule$", "tomorrow"));
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.unit == kUnitMonth && v.start <= tomorrow && tomorrow < v.end && Holds(v, dentist.controlNumber) &&
           Holds(v, meeting.controlNumber);
  })) << ViewRecordText();
  ASSERT_TRUE(CloseChooseNote("^Monthly Schedule$"));
  // Its grid counts both on tomorrow's day.
  BrokenDownTime tomorrowDate;
  BreakDownTime(tomorrow, &tomorrowDate);
  const std::string tomorrowCell = std::to_string(tomorrowDate.day) + "(2)";
  EXPECT_TRUE(PollUntil([&] {
    const std::string days = "," + LastGridDays() + ",";
    return days.find("," + tomorrowCell + ",") != std::string::npos;
  })) << ViewRecordText();
  Shot("04-month");

  // Tomorrow picked in the floating calendar: the day with both, the
  // appointment first.
  int x = 0, y = 0;
  ASSERT_TRUE(CalendarCell(1, &x, &y));
  ASSERT_TRUE(x_.ClickAt(x, y));
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.unit == kUnitDay && v.start <= tomorrow && tomorrow < v.end && v.notes.size() == 2 &&
           v.notes[0] == dentist.controlNumber && v.notes[1] == meeting.controlNumber;
  })) << ViewRecordText();
  ASSERT_TRUE(CloseChooseNote("^Daily Schedule$"));
  Shot("05-day");

  // The appointment's line picked, Edit > Copy, Edit > Paste: a second
  // appointment with its own number, on the same day at the same time.
  const testing::ShownView day = LastView();
  ASSERT_TRUE(x_.ClickAt(day.firstX, day.firstY));
  ASSERT_TRUE(MenuKeys(1, 3));
  ASSERT_TRUE(MenuKeys(1, 4));
  std::vector<NoteRecord> dentists;
  ASSERT_TRUE(PollUntil([&] {
    dentists.clear();
    for (const NoteRecord& n : StoredBetween(tomorrow, dayAfter - 1)) {
      if (FieldText(n.who) == "Dentist") dentists.push_back(n);
    }
    return dentists.size() == 2;
  })) << "no pasted copy at the keeper";
  const NoteRecord copy = dentists[0].controlNumber == dentist.controlNumber ? dentists[1] : dentists[0];
  EXPECT_NE(copy.controlNumber, dentist.controlNumber);
  EXPECT_EQ(copy.startTime, dentist.startTime);
  EXPECT_EQ(copy.type, kNoteAppointment);
  ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) {
    return v.notes.size() == 3 && Holds(v, copy.controlNumber);
  })) << ViewRecordText();
  Shot("06-pasted");

  // Edit > Find... for "Dentist" puts the cursor on an appointment's line.
  ASSERT_TRUE(MenuKeys(1, 11));
  ASSERT_NE(x_.WaitForWindow("^Find Text$"), 0u);
  ASSERT_TRUE(x_.TypeTo("^Find Text$", "Dentist"));
  Shot("07-find");
  ASSERT_TRUE(x_.KeysTo("^Find Text$", {"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("^Find Text$"));
  ASSERT_TRUE(PollUntil([&] { return !FoundNotes().empty(); })) << ViewRecordText();
  const uint32_t found = FoundNotes().back();
  EXPECT_TRUE(found == dentist.controlNumber || found == copy.controlNumber) << ViewRecordText();
  Shot("08-found");

  // A note due in a few seconds pops up with its chime; Snooze holds the
  // reminders for a few seconds; it pops up again, chimes again, and OK
  // closes it.
  const NoteRecord due = DueAlarm(62, "Call the garage");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  ASSERT_NE(x_.WaitForWindow("Alarm", 60), 0u) << "no reminder";
  EXPECT_TRUE(PollUntil([&] { return Chimes() == 1; })) << Sounds();
  Shot("09-reminder");
  ASSERT_TRUE(x_.KeysTo("Alarm", {"Tab", "Tab", "Tab", "Tab", "Return"}));  // Snooze...
  ASSERT_NE(x_.WaitForWindow("^Snooze$"), 0u);
  const uint32_t until = Now() + 8;
  ASSERT_TRUE(x_.TypeTo("^Snooze$", MachineTime(until)));
  Shot("10-snooze");
  ASSERT_TRUE(x_.KeysTo("^Snooze$", {"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("Alarm"));
  // Handed back to the service, which keeps it until the snooze ends.
  EXPECT_TRUE(PollUntil([&] { return testing::HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kCancelPostNote); }));
  ASSERT_NE(x_.WaitForWindow("Alarm", 60), 0u) << "the snoozed reminder never came back";
  EXPECT_GE(Now(), until);
  EXPECT_TRUE(PollUntil([&] { return Chimes() == 2; })) << Sounds();
  Shot("11-reminder-again");
  ASSERT_TRUE(x_.KeysTo("Alarm", {"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("Alarm"));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kCloseNote) || KeeperReceived(kResetNote); }));

  // Print > Week...: the week's job reaches the printing program.
  ASSERT_TRUE(MenuItem(5, 3));
  ASSERT_NE(x_.WaitForWindow("^Print Weekly Schedule$"), 0u);
  Shot("12-print");
  ASSERT_TRUE(x_.KeysTo("^Print Weekly Schedule$", {"Return"}));
  std::vector<testing::ProbeElement> jobs;
  ASSERT_TRUE(PollUntil([&] {
    jobs = ProbeElements("olmprint", kPrintJob);
    return !jobs.empty();
  })) << "no print job reached the printing program";
  const std::vector<uint8_t> job = [&] {
    std::vector<uint8_t> bytes;
    const std::string& hex = jobs.back().payloadHex;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }();
  ASSERT_GE(job.size(), 2 * kNoteRecordSize);
  // The print options: a week, and otherwise as a fresh client starts
  // them: detailed, to the printer, one period, blocks of 15 minutes, the
  // file "NOTES.LST".
  EXPECT_EQ(sys::LoadU16(job.data() + 14), 2) << "not a week's print kind";
  EXPECT_EQ(sys::LoadU16(job.data() + 12), 2) << "not the detailed style";
  EXPECT_EQ(sys::LoadU16(job.data() + 16), 1) << "not to the printer";
  EXPECT_EQ(sys::LoadU32(job.data() + 28), 15u);
  EXPECT_EQ(sys::LoadU16(job.data() + 366), 1);
  EXPECT_EQ(FieldText(reinterpret_cast<const char*>(job.data() + 40), 80), "NOTES.LST");
  const NoteRecord printed = DecodeNoteRecord(job.data() + kNoteRecordSize);
  EXPECT_EQ(printed.granularity, kUnitWeek);
  EXPECT_LE(printed.startTime, tomorrow);

  // Stopped with stopolm -w and started again: every note as it was.
  CloseServiceConnection();
  client_.Terminate();
  int code = 0;
  client_.Wait(&code, 10000);
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(LiveProcesses().empty());
  StartOrganizer();
  ASSERT_EQ(ConnectAsClient(), 0);
  for (const NoteRecord& before : {dentist, copy, meeting}) {
    int stored = 0;
    const NoteRecord after = Fetch(before.controlNumber, &stored);
    ASSERT_EQ(stored, 1) << FieldText(before.who);
    EXPECT_EQ(after.startTime, before.startTime);
    EXPECT_EQ(after.periodMask, before.periodMask);
    EXPECT_EQ(FieldText(after.who), FieldText(before.who));
  }
  Shot("13-restarted");
}

}  // namespace
}  // namespace olm
