// A windowed client that stops reading (stopped with SIGSTOP, as a hung,
// swapped-out or debugged program is) while another client stores notes of
// the week it shows: the real back end brought up by startolm with the
// real reporter, zorvel -w on Qt's offscreen platform as the stopped
// window, and the test process as the other client.
//
// Every store makes the keeper push the week to the stopped window. What
// waits for it must not take the service's shared buffers from everyone
// else: every store and every fetch of the other client is answered while
// the window is stopped, and once it runs again its pane shows every note
// stored meanwhile.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/context_file.h"
#include "foundation/log_repeats.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"
#include "tests/e2e/scenario_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::FetchStoredNote;
using testing::ParseShownView;
using testing::PollUntil;
using testing::ShownView;

class StoppedWindowTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    viewRecord_ = Records().path() + "/view.txt";
    SetEnv("ZORVEL_VIEW_RECORD", viewRecord_);
  }

  void TearDown() override {
    if (window_.valid()) {
      kill(window_.pid(), SIGCONT);
      window_.Kill();
      int code = 0;
      window_.Wait(&code, 5000);
    }
    BackEndRig::TearDown();
  }

  // The last view the window's pane showed (kind 0 before the first).
  ShownView LastShown() const {
    ShownView last;
    std::ifstream in(viewRecord_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("view ", 0) == 0) last = ParseShownView(line);
    }
    return last;
  }

  sys::ChildProcess window_;
  std::string viewRecord_;
};

TEST_F(StoppedWindowTest, AStoppedWindowHoldsUpNoOtherClientAndIsRefilledWhenItRunsAgain) {
  // With the settings' "views ask nothing" the week option opens this
  // week's schedule at once.
  ProcessContext() = MakeDefaultContextRecord();
  ProcessContext().displayFlags |= 0x4000;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(Db().path());
  ASSERT_EQ(WriteContextFile(), 0);
  std::filesystem::current_path(here);
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", {"-w"}, &window_), 0);
  // The week the window shows, empty.
  ShownView week;
  ASSERT_TRUE(PollUntil([&] {
    week = LastShown();
    return week.unit == kUnitWeek;
  }));
  ASSERT_TRUE(week.notes.empty());
  ASSERT_GT(week.end, week.start + 86400);

  ASSERT_EQ(kill(window_.pid(), SIGSTOP), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  // Many more pushes than the pool has buffers; each store is followed by
  // a fetch of the note, and every one of them is answered.
  constexpr uint32_t kNotes = 120;
  const uint32_t base = Now() + 3000000;
  std::set<uint32_t> stored;
  double longest = 0;
  for (uint32_t i = 1; i <= kNotes; ++i) {
    const auto began = std::chrono::steady_clock::now();
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, week.start + 3600 + i * 60, 600, "Stopped", "window");
    n.controlNumber = base + i;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0) << "store " << i;
    NoteRecord got;
    ASSERT_TRUE(FetchStoredNote(n.controlNumber, &got)) << "fetch " << i;
    stored.insert(n.controlNumber);
    longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  std::printf("longest store and fetch while the window was stopped: %.3f s\n", longest);
  // Nobody waited for a buffer: above all not the keeper, whose pushes
  // are held back while pieces wait for a window that reads (the store
  // and the fetch after the window's share had filled waited for that
  // until the stopped window counted as reading no more, up to 2 s).
  EXPECT_EQ(CountLogEntries(ServiceLog(), "Buffer request waits for the pool, PID: %u"), 0);

  // Running again, the window shows the whole week as it is now.
  ASSERT_EQ(kill(window_.pid(), SIGCONT), 0);
  EXPECT_TRUE(PollUntil([&] {
    const std::vector<uint32_t> shown = LastShown().notes;
    return std::set<uint32_t>(shown.begin(), shown.end()) == stored;
  })) << LastShown().notes.size() << " of " << kNotes << " shown";
  // No failure of the stop was logged over and over.
  EXPECT_LT(LogBytes(), testing::kMostLogBytesOfAStop);
  // The writes the stopped window's full queue refused, a few each time it
  // was tried, are folded after the first 20 of each run (1,682 of each
  // were written, the timer's own lines breaking every run).
  EXPECT_LE(CountLogEntries(ServiceLog(), "Queue write error: %d"), 3 * kLogRepeatBurst);
}

}  // namespace
}  // namespace olm
