// The reporter's box for a change the keeper could not store, and what
// must go on beside it while nobody answers it: the back end with the real
// reporter on an X server of the test's own (Xvfb), the disk "full" for the
// keeper alone (its files may grow no further: RLIMIT_FSIZE set on the
// running keeper, which fails its writes as a full disk does).
//
// The change the reporter tells of is one of the service's own: a due note
// never to be posted, which the service closes itself. A change a window
// sent is told to that window instead (store_failure_e2e_test.cpp).
//
// What must hold: a reminder due while the box waits pops up at its time,
// not once the box is answered; the box is told once; and the reporter's
// windows stay above a main window opened after them, with or without a
// window manager.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/alarm_lead.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "tests/e2e/back_end_on_x_rig.h"
#include "tests/support/x_display.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

constexpr char kPopUp[] = "Zorvel 2.2 - Alarm";
// The box has the program's title; the pop-up's goes on with " - Alarm".
constexpr char kBoxTitle[] = "^Zorvel[^-]*$";

class ReporterBoxTest : public testing::BackEndOnXRig {
 protected:
  void SetUp() override {
    BackEndOnXRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallBackEndWithReporter();
  }

  // An appointment an hour ahead whose alarm is due `alarmAhead` seconds
  // from now.
  NoteRecord AlarmIn(uint32_t alarmAhead, const char* what) {
    NoteRecord note = DueAlarm(3600, what);
    note.controlNumber += serial_++;
    note.backoff = static_cast<uint32_t>(LeadForAlarm(note.startTime, Now() + alarmAhead));
    return note;
  }

  // The keeper's files may grow no further, and no write reaches them
  // past their first byte: every change, also one in place, is refused.
  void FillTheDisk() {
    const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
    ASSERT_GT(keeper, 0);
    struct rlimit was;
    ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, nullptr, &was), 0);
    struct rlimit full = {1, was.rlim_max};
    ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &full, nullptr), 0);
  }

  // The reporter's box is up: a note never posted was due, and its close,
  // a change of the service's own, could not be stored. `andThen` is a
  // note stored before, whose alarm is due after the box shows.
  void BringUpTheBox(const NoteRecord& andThen) {
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &andThen), 0);
    NoteRecord never = AlarmIn(4, "Never posted");
    never.postType = kPostNever;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &never), 0);
    NoteRecord stored;
    ASSERT_TRUE(testing::FetchStoredNote(never.controlNumber, &stored));
    FillTheDisk();
    reporter_ = QueueOwnerRealPid("\\QUEUES\\OLMREP");
    ASSERT_GT(reporter_, 0);
    box_ = x_.WaitForWindowOf(reporter_, kBoxTitle);
    ASSERT_NE(box_, 0u) << "no box of the reporter\n" << LogText();
  }

  // The programs' windows, topmost first: a window manager's own (of no
  // process it names) are left out.
  std::vector<unsigned long> ProgramWindows() {
    std::vector<unsigned long> order = x_.StackingOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [&](unsigned long w) { return x_.WindowProcess(w) == 0; }),
                order.end());
    return order;
  }

  // The reporter's windows lie above every other program's window.
  void ExpectReporterOnTop(const std::string& when) {
    const std::vector<unsigned long> order = ProgramWindows();
    ASSERT_FALSE(order.empty());
    size_t reporters = 0;
    while (reporters < order.size() && x_.WindowProcess(order[reporters]) == reporter_) ++reporters;
    std::string seen;
    for (const unsigned long w : order) seen += " " + std::to_string(w) + "/" + std::to_string(x_.WindowProcess(w));
    EXPECT_GE(reporters, 1u) << when << ": topmost first (window/process):" << seen << ", the reporter " << reporter_;
    for (size_t i = reporters; i < order.size(); ++i) {
      EXPECT_NE(x_.WindowProcess(order[i]), reporter_) << when << ": a window of the reporter lies beneath window "
                                                       << order[0] << " of process " << x_.WindowProcess(order[0]);
    }
  }

  uint32_t serial_ = 0;
  int reporter_ = 0;
  unsigned long box_ = 0;
};

// Before, the reporter's background thread waited for the box to be
// answered: the reminder came only then (a minute, or hours, late).
TEST_F(ReporterBoxTest, AReminderDueWhileTheBoxWaitsPopsUpAtItsTime) {
  StartBackEnd();
  const uint32_t due = Now() + 20;
  const NoteRecord alarm = AlarmIn(20, "Dentist");
  BringUpTheBox(alarm);
  ASSERT_LT(Now(), due) << "the box came too late to show the fault";

  // Nobody answers the box: the reminder pops up all the same, beside it.
  ASSERT_NE(x_.WaitForWindowOf(reporter_, kPopUp, testing::kWaitSeconds + 20), 0u) << "no reminder\n" << LogText();
  EXPECT_FALSE(x_.VisibleWindows(kBoxTitle).empty()) << "the box went away";
  EXPECT_GE(Now(), due) << "popped up before its time";

  // Told once: the reminder's own answer, refused as well, brings no
  // second box.
  ASSERT_TRUE(x_.KeysTo(kPopUp, {"Return"}));
  EXPECT_TRUE(x_.WaitForNoWindow(kPopUp));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kCloseNote); }));
  EXPECT_EQ(x_.VisibleWindows(kBoxTitle).size(), 1u);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// With and without a window manager.
class ReporterAboveTest : public ReporterBoxTest, public ::testing::WithParamInterface<bool> {};

// Before, without a window manager, the main window came up over the box
// and the pop-up, which then waited out of sight.
TEST_P(ReporterAboveTest, TheBoxAndTheReminderStayAboveAMainWindowOpenedAfterThem) {
  if (GetParam() && !testing::XDisplay::WindowManagerAvailable()) GTEST_SKIP() << "no window manager to run";
  if (GetParam()) ASSERT_TRUE(x_.StartWindowManager());
  StartBackEnd();
  const NoteRecord alarm = AlarmIn(12, "Dentist");
  BringUpTheBox(alarm);
  ASSERT_NE(x_.WaitForWindowOf(reporter_, kPopUp, testing::kWaitSeconds + 12), 0u) << "no reminder\n" << LogText();
  ExpectReporterOnTop("before the main window");

  StartChild("zorvel", {});
  unsigned long main = 0;
  ASSERT_TRUE(PollUntil([&] {
    for (const unsigned long w : x_.VisibleWindows("^Zorvel")) {
      if (x_.WindowProcess(w) != reporter_) main = w;
    }
    return main != 0;
  })) << "no main window\n" << LogText();
  // The main window has shown and raised itself: the reporter's windows
  // lie above it again once the screen is still.
  EXPECT_TRUE(PollUntil([&] {
    const std::vector<unsigned long> order = ProgramWindows();
    return !order.empty() && x_.WindowProcess(order[0]) == reporter_ &&
           std::find(order.begin(), order.end(), main) != order.end();
  })) << LogText();
  ExpectReporterOnTop("after the main window");
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, ReporterAboveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openbox" : "NoWindowManager");
                         });

}  // namespace
}  // namespace olm
