// stopolm -w while the reporter shows something a person has to answer:
// a reminder with its Defer, Snooze or Revise dialog open, or a message
// box of its own (a change the disk had no room for). The back end runs
// with the real reporter on an X server of the test's own (Xvfb); xdotool
// opens the dialogs with keys, as a person would.
//
// What must hold: stopolm -w says the organizer stopped and exits 0 only
// when no program of it runs any more; the windows the reporter showed
// are gone; and the reminder nobody could answer comes again at the next
// start, where an answer reaches the keeper. Before, the reporter lived on
// with its dialog until someone answered it (stopolm -w exited 1, and a
// Defer answered afterwards went to a service that had gone), and with a
// message box up stopolm -w said "stopped" and exited 0 after 30 s while
// the reporter ran on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/alarm_lead.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/process_id.h"
#include "tests/e2e/back_end_on_x_rig.h"
#include "tests/support/x_display.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

constexpr char kPopUp[] = "Zorvel 2.2 - Alarm";

class StopWithReporterWindowsTest : public testing::BackEndOnXRig {
 protected:
  void SetUp() override {
    BackEndOnXRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallBackEndWithReporter();
  }

  // stopolm -w with the reporter showing `title`: it says the stop, exits
  // 0, and no program of the organizer runs afterwards; `title` is gone.
  void StopAndSeeEverythingEnd(const std::string& title) {
    const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
    ASSERT_GT(reporter, 0);
    sys::ProcessWatch watch;
    ASSERT_EQ(watch.WatchRealPid(reporter), 0);
    const Ran stop = RunCapturing("stopolm", {"-w"});
    EXPECT_EQ(stop.exitCode, 0) << stop.out << LogText();
    EXPECT_NE(stop.out.find("OLM Service Process stopped."), std::string::npos) << stop.out;
    EXPECT_EQ(stop.out.find("still"), std::string::npos) << stop.out;
    // What stopolm said is true: the reporter and everything else ended
    // (a program that closed its queues may take a moment to exit).
    EXPECT_EQ(watch.WaitForEnd(10000), 0) << "the reporter outlived stopolm -w\n" << LogText();
    EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }, 10)) << LogText();
    EXPECT_TRUE(x_.WaitForNoWindow(title, 5)) << title;
  }
};

// A sub-dialog of the pop-up, and the keys that open it from the pop-up's
// OK button.
struct SubDialog {
  const char* name;
  std::vector<std::string> keys;
  const char* title;
};

// Named by its dialog in the test's name and in failures.
void PrintTo(const SubDialog& sub, std::ostream* out) { *out << sub.name; }

class StopWithSubDialogTest : public StopWithReporterWindowsTest, public ::testing::WithParamInterface<SubDialog> {};

TEST_P(StopWithSubDialogTest, StopolmEndsTheReporterAndTheReminderComesAgainAtTheNextStart) {
  const SubDialog& sub = GetParam();
  StartBackEnd();
  const NoteRecord note = DueAlarm(3600, "Dentist", "T1800C");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  ASSERT_TRUE(x_.KeysTo(kPopUp, sub.keys)) << "no pop-up";
  ASSERT_NE(x_.WaitForWindow(sub.title), 0u) << sub.title;

  StopAndSeeEverythingEnd(sub.title);
  // Nothing was answered for the note while it was on screen.
  EXPECT_FALSE(KeeperReceived(kDeferNote));
  EXPECT_FALSE(KeeperReceived(kResetNote));

  // The next start shows it again (the service posts the stored notes that
  // are due when it activates them, 30 s after its start), and the answer
  // given there reaches the keeper.
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_NE(x_.WaitForWindow(kPopUp, testing::kWaitSeconds + 30), 0u) << "the reminder did not come again\n"
                                                                       << LogText();
  ASSERT_TRUE(x_.KeysTo(kPopUp, {"Tab", "Return"}));
  ASSERT_TRUE(x_.KeysTo("Defer Reminder", {"Return"}));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kDeferNote); })) << LogText();
  EXPECT_GT(StoredNote(note.controlNumber).deferTime, note.postingTime);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

INSTANTIATE_TEST_SUITE_P(EachSubDialog, StopWithSubDialogTest,
                         ::testing::Values(SubDialog{"Defer", {"Tab", "Return"}, "Defer Reminder"},
                                           SubDialog{"Snooze", {"Tab", "Tab", "Tab", "Tab", "Return"}, "Snooze"},
                                           SubDialog{"Revise", {"Tab", "Tab", "Tab", "Return"}, "Revise Appointment"}),
                         [](const ::testing::TestParamInfo<SubDialog>& info) { return std::string(info.param.name); });

// The service killed (with its keeper, as a crash takes both) while the
// Defer dialog is open: nobody can take the answer, so the pop-up and its
// dialog end, and the reporter, which outlives a killed service, shows the
// reminder again once startolm has started the next service.
TEST_F(StopWithReporterWindowsTest, AKilledServiceEndsTheDialogsAndTheNextServiceShowsTheReminderAgain) {
  StartBackEnd();
  const NoteRecord note = DueAlarm(3600, "Dentist", "T1800C");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  ASSERT_TRUE(x_.KeysTo(kPopUp, {"Tab", "Return"})) << "no pop-up";
  ASSERT_NE(x_.WaitForWindow("Defer Reminder"), 0u);
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  ASSERT_GT(reporter, 0);

  for (const char* queue : {"\\QUEUES\\OLMKEEP", "\\QUEUES\\OLMSERVE"}) {
    const int pid = QueueOwnerRealPid(queue);
    ASSERT_GT(pid, 0) << queue;
    sys::ProcessWatch watch;
    ASSERT_EQ(watch.WatchRealPid(pid), 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(watch.WaitForEnd(testing::kWaitMilliseconds), 0) << queue;
  }
  EXPECT_TRUE(x_.WaitForNoWindow("Defer Reminder"));
  EXPECT_TRUE(x_.WaitForNoWindow(kPopUp));
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter);

  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_NE(x_.WaitForWindowOf(reporter, kPopUp, testing::kWaitSeconds + 30), 0u)
      << "the reminder did not come again\n" << LogText();
  ASSERT_TRUE(x_.KeysTo(kPopUp, {"Tab", "Return"}));
  ASSERT_TRUE(x_.KeysTo("Defer Reminder", {"Return"}));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kDeferNote); })) << LogText();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A message box of the reporter: a change the keeper had no room for (its
// files may take no write, as on a full disk) is told to the reporter,
// which shows it until someone presses OK. The change is the service's own
// (it closes a due note never to be posted), which no window sent.
TEST_F(StopWithReporterWindowsTest, StopolmEndsTheReporterShowingAMessageBox) {
  StartBackEnd();
  NoteRecord never = DueAlarm(3600, "No room");
  never.backoff = static_cast<uint32_t>(LeadForAlarm(never.startTime, Now() + 4));
  never.postType = kPostNever;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &never), 0);
  NoteRecord stored;
  ASSERT_TRUE(testing::FetchStoredNote(never.controlNumber, &stored));
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  struct rlimit was;
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, nullptr, &was), 0);
  struct rlimit full = {1, was.rlim_max};
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &full, nullptr), 0);
  // The reporter's box: the only window of its process.
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  ASSERT_NE(x_.WaitForWindowOf(reporter, "Zorvel"), 0u) << LogText();

  StopAndSeeEverythingEnd("Zorvel");
}

}  // namespace
}  // namespace olm
