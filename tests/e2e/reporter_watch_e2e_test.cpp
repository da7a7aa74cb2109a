// The reporter killed outright while the organizer runs, with the real
// service, keeper and reporter (on Qt's offscreen platform): the service
// starts another, which shows what the killed one was showing and what
// came due meanwhile; startolm starts one when none runs, and one started
// while another runs ends alone. And the reporter stopped with the back end
// while it shows a reminder.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/alarm_lead.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/alarm_times.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

class ReporterWatchTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    sounds_ = Records().path() + "/sounds.txt";
    SetEnv("ZORVEL_SOUND_RECORD", sounds_);
  }

  void StartBackEnd() {
    ASSERT_EQ(Run("startolm", {}), 0);
    ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
    ASSERT_EQ(ConnectAsClient(), 0);
  }

  // A reminder with its own tone (`tone`, one note of the tune language)
  // whose alarm was due `ago` seconds before now. A detailed one's box
  // stays until someone answers it (and the reporter shows one reminder at
  // a time); a chime-only one closes itself.
  NoteRecord Reminder(uint32_t number, uint32_t ago, const char* tone, int16_t style = kPostDetailed) {
    const uint32_t now = Now();
    NoteRecord due;
    InitNoteRecord(&due);
    due.controlNumber = number;
    due.type = kNoteAppointment;
    due.startTime = testing::TimeThatReadsBack(now + 3600);
    due.endTime = due.startTime + 1800;
    due.duration = 1800;
    due.backoff = static_cast<uint32_t>(LeadForAlarm(due.startTime, now - ago));
    due.granularity = 4;
    due.postType = style;
    due.chimeKind = 2;
    SetFieldText(due.chimeTone, (std::string("T1800") + tone).c_str());
    SetFieldText(due.what, "Shown again");
    return due;
  }

  // How many times a reporter popped up a reminder with the tone of
  // `frequency` Hz (every reporter appends to the sound record; the log is
  // begun afresh by each).
  int Chimed(int frequency) {
    std::ifstream in(sounds_);
    const std::string prefix = "tone " + std::to_string(frequency) + " ";
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // Kills the reporter and waits until it has ended; its real pid.
  int KillReporter() {
    const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
    EXPECT_GT(reporter, 0);
    sys::ProcessWatch watch;
    EXPECT_EQ(watch.WatchRealPid(reporter), 0);
    EXPECT_EQ(::kill(reporter, SIGKILL), 0);
    EXPECT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);
    return reporter;
  }

  bool NewReporter(int old, int seconds = testing::kWaitSeconds) {
    return PollUntil(
        [&] {
          const int now = QueueOwnerRealPid("\\QUEUES\\OLMREP");
          return now > 0 && now != old;
        },
        seconds);
  }

  // The live processes of the organizer that run the client program.
  int ReporterProcesses() {
    int count = 0;
    for (const int pid : LiveProcesses()) {
      char path[4096];
      const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
      if (n <= 0) continue;
      path[n] = '\0';
      const std::string file = path;
      count += file.substr(file.find_last_of('/') + 1).rfind("zorvel", 0) == 0 ? 1 : 0;
    }
    return count;
  }

  // A note stored and fetched back through the back end.
  bool StoresAndFetches(uint32_t number) {
    NoteRecord quiet = Reminder(number, 0, "D");
    quiet.postType = kPostNever;
    quiet.startTime += 30 * 86400;
    quiet.endTime += 30 * 86400;
    if (SendNotes(kScheduleNote, 1, &quiet) != 0) return false;
    NoteRecord got;
    InitNoteRecord(&got);
    got.controlNumber = number;
    int found = 0;
    return RequestNote(kFetchNote, &found, &got) == 0 && found == 1;
  }

  std::string sounds_;
};

// Before, a killed reporter was never started again: no reminder reached
// anyone for as long as the organizer ran, and startolm said "already
// running".
TEST_F(ReporterWatchTest, AKilledReporterIsReplacedAndShowsWhatWasDue) {
  StartBackEnd();
  // One reminder shown (C, 523 Hz) and left unanswered when the reporter
  // dies.
  const NoteRecord shown = Reminder(Now() + 4000000, 0, "C");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &shown), 0);
  ASSERT_TRUE(PollUntil([&] { return Chimed(523) == 1; })) << LogText();

  const int old = KillReporter();
  // One (D, 587 Hz) that comes due while no reporter may run yet, due
  // before the first, so that it is shown first: it closes itself.
  const NoteRecord meanwhile = Reminder(Now() + 4000001, 60, "D", kPostChimeOnly);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &meanwhile), 0);

  ASSERT_TRUE(NewReporter(old)) << LogText();
  EXPECT_TRUE(PollUntil([&] { return Chimed(587) == 1; })) << LogText();
  EXPECT_TRUE(PollUntil([&] { return Chimed(523) == 2; })) << LogText();
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Reporter ended without disconnecting, PID: %u"), 1);
}

// stopolm -w while a reminder is on screen: the reporter ends with the
// service and the keeper, and the reminder nobody answered is shown again
// at the next start. Before, the reporter stayed running for good, its
// reminder shown to a back end that was gone.
TEST_F(ReporterWatchTest, StopolmEndsAReporterShowingAReminderThatComesBackAtTheNextStart) {
  StartBackEnd();
  const NoteRecord shown = Reminder(Now() + 4000003, 0, "C");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &shown), 0);
  ASSERT_TRUE(PollUntil([&] { return Chimed(523) == 1; })) << LogText();

  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  ASSERT_GT(reporter, 0);
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(reporter), 0);
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0) << "the reporter outlived stopolm -w\n" << LogText();
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); })) << LogText();

  // The next service posts the stored notes that are due when it activates
  // them, 30 s after its start.
  ASSERT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(PollUntil([&] { return Chimed(523) == 2; }, testing::kWaitSeconds + 30)) << LogText();
}

// A reporter that cannot be started again at once (its program is gone for
// a moment): the next startolm starts one, and the service takes it up.
TEST_F(ReporterWatchTest, StartolmStartsAReporterWhenNoneRuns) {
  StartBackEnd();
  ASSERT_EQ(sys::DeleteFile(ProgramDir() + "/zorvel"), 0);
  const int old = KillReporter();
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Can't start reporter again: %d") == 1; }))
      << LogText();
  ASSERT_FALSE(QueueExists("\\QUEUES\\OLMREP"));

  Install("zorvel", "zorvel");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(NewReporter(old)) << LogText();
  EXPECT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Reporter taken up, PID: %u") == 1; }))
      << LogText();
  const NoteRecord due = Reminder(Now() + 4000002, 0, "E");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  EXPECT_TRUE(PollUntil([&] { return Chimed(659) == 1; })) << LogText();
}

// A reporter started while one runs finds the reporter's queue taken and
// ends alone, saying so. Before, closing its window it told the service to
// shut down (by the service's queue name, having no connection), and the
// whole back end ended; it said "OLM Service Process will not start!".
TEST_F(ReporterWatchTest, ASecondReporterEndsAloneAndStopsNothing) {
  StartBackEnd();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  ASSERT_GT(reporter, 0);

  const Ran second = RunCapturing("zorvel", {"-r"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("a reporter runs already (process " + std::to_string(reporter) + ")"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.err.find("will not start"), std::string::npos) << second.err;

  EXPECT_FALSE(HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kShutServer)) << LogText();
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), service);
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter);
  EXPECT_TRUE(StoresAndFetches(Now() + 4000005));
  const NoteRecord due = Reminder(Now() + 4000004, 0, "E", kPostChimeOnly);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  EXPECT_TRUE(PollUntil([&] { return Chimed(659) == 1; })) << LogText();
}

// The reporter killed and startolm run at once, round after round: the
// service starts a reporter, and startolm, finding none, starts one too;
// one takes the reporter's queue, the other ends alone. Every round leaves
// one reporter and a back end that works. Before, the one that lost told
// the service to shut down: seen once in 115 kills, after which no program
// of the back end ran.
TEST_F(ReporterWatchTest, AKilledReporterAndStartolmAtOnceLeaveOneReporterAndAWorkingBackEnd) {
  StartBackEnd();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  for (uint32_t round = 0; round < 8; ++round) {
    const int old = KillReporter();
    ASSERT_EQ(Run("startolm", {}), 0) << "round " << round;
    ASSERT_TRUE(NewReporter(old)) << "round " << round << "\n" << LogText();
    EXPECT_TRUE(PollUntil([&] { return ReporterProcesses() == 1; })) << "round " << round;
    ASSERT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), service) << "round " << round << "\n" << LogText();
    ASSERT_TRUE(StoresAndFetches(Now() + 4100000 + round)) << "round " << round;
  }
  EXPECT_FALSE(HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kShutServer));
  const NoteRecord due = Reminder(Now() + 4000006, 0, "F", kPostChimeOnly);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  EXPECT_TRUE(PollUntil([&] { return Chimed(698) == 1; })) << LogText();
}

// Many notes stored with their time already past: each is posted to the
// reporter, which shows one reminder at a time and holds the rest, each
// in a buffer of the service. Before, the posts took the pool down to its
// last ten buffers, below the share the keeper keeps, so every store
// behind them waited for a buffer and failed ("Buffer list full!"): a
// 2,000-note store stalled for minutes.
TEST_F(ReporterWatchTest, ABurstOfDuePostsLeavesBuffersForTheStoresBehindIt) {
  StartBackEnd();
  for (uint32_t i = 0; i < 100; ++i) {
    const NoteRecord due = Reminder(Now() + 6000000 + i, 60, "C");
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0) << i;
  }
  // The reporter shows the first; the rest wait for it.
  ASSERT_TRUE(PollUntil([&] { return Chimed(523) >= 1; }));
  std::vector<uint32_t> stored;
  for (uint32_t i = 0; i < 30; ++i) {
    NoteRecord quiet = Reminder(Now() + 7000000 + i, 0, "D");
    quiet.postType = kPostNever;
    quiet.startTime += 30 * 86400;
    quiet.endTime += 30 * 86400;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &quiet), 0) << "store " << i << " behind the posts failed";
    stored.push_back(quiet.controlNumber);
  }
  for (uint32_t number : stored) {
    NoteRecord got;
    InitNoteRecord(&got);
    got.controlNumber = number;
    int found = 0;
    ASSERT_EQ(RequestNote(kFetchNote, &found, &got), 0);
    EXPECT_EQ(found, 1) << number;
  }
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Buffer list full!"), 0);
}

}  // namespace
}  // namespace olm
