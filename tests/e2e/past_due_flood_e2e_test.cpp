// A database of thousands of notes whose time has long passed, none meant
// to be posted (as keeper_bench builds its own), under the real back end
// with the real reporter (Qt's offscreen platform). The service's first
// activation lists them all as due at once: they must drain at the
// keeper's pace without ever reaching the reporter, the week views a
// client asks for meanwhile must be answered, the logs must stay small,
// and stopolm -w must end everything at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/time_arithmetic.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "notedb/bench/bench_notes.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"
#include "tests/support/test_views.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

constexpr int kPastNotes = 20000;
// The logs of every program together, at most, over the whole test.
constexpr uintmax_t kLogsMostBytes = 10 * 1024 * 1024;

class PastDueFloodTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    SetEnv("ZORVEL_SOUND_RECORD", Records().path() + "/sounds.txt");
  }

  // The benchmark's notes (spread over five years, unless a period is
  // given), written straight into a new database before the back end runs.
  void FillDatabase(int count, uint32_t first = notedb::bench::FiveYearsFirst(),
                    uint32_t last = notedb::bench::FiveYearsLast()) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Db().path().c_str()), 0);
    notedb::bench::NoteMaker maker(first, last);
    const bool filled = notedb::bench::FillThroughNotesLayer(static_cast<size_t>(count), &maker, &notes_);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(filled);
  }

  // Whether the keeper holds every note of the database closed; asks from
  // the last made, which the service closes last, and stops at the first
  // still open.
  bool AllClosed() const {
    for (auto it = notes_.rbegin(); it != notes_.rend(); ++it) {
      NoteRecord n;
      if (!testing::FetchStoredNote(it->number, &n) || n.status != kStatusClosed) return false;
    }
    return true;
  }

  std::vector<notedb::bench::Generated> notes_;

  // The notes of the database still open at the keeper.
  int OpenCount() const {
    int open = 0;
    for (const auto& g : notes_) {
      NoteRecord n;
      open += !testing::FetchStoredNote(g.number, &n) || n.status != kStatusClosed;
    }
    return open;
  }

  // A weekly note "changed for all" (the note entry's rewrite of every
  // instance), due at `start`: the keeper rewrites its instances and
  // activates it anew, as it does when a repeating reminder is answered.
  static NoteRecord ChangedSeries(uint32_t start) {
    NoteRecord series = testing::ScheduledTestNote(kNoteMeeting, start, 600, "Weekly", "changed for all");
    series.periodMask = kUnitWeek;
    series.instance = 2;
    series.specialFlags |= kSpecialRewriteInstances;
    return series;
  }

  // Closes the keeper has been sent (its log's line for each request).
  int ClosesAtKeeper() const {
    int closes = 0;
    for (const auto& e : Log("OLMKeep.LOG")) closes += e.text == "Request received, code: %d\n" && e.value == kCloseNote;
    return closes;
  }
};

TEST_F(PastDueFloodTest, NotesNeverPostedDrainWithoutTheReporterWhileWeekViewsAreAnswered) {
  FillDatabase(kPastNotes);
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background startup!", 0); }));
  ASSERT_EQ(ConnectAsClient(), 0);

  // The first activation, 30 s after the service's start, lists every note.
  ASSERT_TRUE(PollUntil([&] { return ClosesAtKeeper() > 0; }, 2 * testing::kWaitSeconds));

  // A week near the end of the five years, asked for every second while
  // the closes go on: each is answered whole within a second (the fault
  // made views wait for the whole flood; views that waited 2.3 s behind it
  // once would have passed a deadline of 20 s).
  const uint32_t from = static_cast<uint32_t>(sys::FixedZoneTime(2002, 12, 1));
  const uint32_t to = from + 7 * 86400;
  constexpr int kViews = 10;
  constexpr auto kViewDeadline = std::chrono::seconds(1);
  std::chrono::steady_clock::duration slowest{};
  for (uint32_t stamp = 1; stamp <= kViews; ++stamp) {
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(testing::RegisterTestView(from, to, stamp), 0);
    const testing::TestViewPush push = testing::ReadTestViewPush(stamp, testing::kWaitSeconds);
    const auto answered = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(push.complete) << "view " << stamp;
    EXPECT_FALSE(push.numbers.empty()) << "view " << stamp;
    EXPECT_LE(answered, kViewDeadline)
        << "view " << stamp << " answered after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms";
    slowest = std::max(slowest, answered);
    std::this_thread::sleep_until(asked + std::chrono::seconds(1));
  }
  std::printf("slowest week view during the flood: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
  const int closed = ClosesAtKeeper();
  EXPECT_GT(closed, 0);

  // Nothing went to the reporter: it would only have closed each note.
  EXPECT_EQ(CountLogEntries(Log("OLMPost.LOG"), "About to post note: %ld"), 0);
  EXPECT_EQ(CountLogEntries(Log("OLMPost.LOG"), "Attempt to post NonPost note; CN: %ld"), 0);
  // stopolm -w ends everything while the flood still drains (or after).
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  EXPECT_LT(LogBytes(), kLogsMostBytes);
  EXPECT_FALSE(HasLogEntry(Log("OLMKeep.LOG"), "Can't activate note: %d\n", 121)) << "the keeper went on alone";
}

// The keeper lists due notes a page at a time; many more notes due at one
// moment than a page holds (1,200 at four moments) all drain, none to the
// reporter, each page going on from the moment the one
// before ended.
TEST_F(PastDueFloodTest, NotesDueAtOneMomentByTheHundredDrainAPageAtATime) {
  const uint32_t first = notedb::bench::FiveYearsFirst();
  FillDatabase(1200, first, first + 86400 + 4);
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  EXPECT_TRUE(PollUntil([&] { return AllClosed(); }, 4 * testing::kWaitSeconds))
      << ClosesAtKeeper() << " closes reached the keeper";
  EXPECT_EQ(CountLogEntries(Log("OLMPost.LOG"), "About to post note: %ld"), 0);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// A reminder that falls due while a flood of notes never posted drains is
// posted when it is due, not behind the flood (the timer's walk stopped at
// the first of them that waited for the keeper: 34 s late behind 50,000).
// The flood takes the keeper far longer to close than the few seconds to
// the reminder's time.
TEST_F(PastDueFloodTest, AReminderDueWhileTheFloodDrainsIsPostedBeforeItHasDrained) {
  FillDatabase(30000);
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_TRUE(PollUntil([&] { return ClosesAtKeeper() > 0; }, 2 * testing::kWaitSeconds));
  NoteRecord reminder = testing::ScheduledTestNote(kNoteAppointment, static_cast<uint32_t>(sys::Now()) + 3, 60,
                                                   "Reminder", "due in the flood");
  reminder.postType = kPostDetailed;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &reminder), 0);
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMPost.LOG"), "About to post note: %ld") > 0; },
                        2 * testing::kWaitSeconds));
  EXPECT_FALSE(AllClosed()) << "posted only once every note before it was closed";
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// An activation the keeper sends of its own accord (a repeating note
// changed or answered) for a note due later than the page being drained
// moves nothing: the walk goes on from the last note of its own page, and
// every past-due note is closed (245 of 2,000 were left open until the
// next day's activation).
TEST_F(PastDueFloodTest, AnActivationOfALaterNoteWhileAPageDrainsSkipsNoPastDueNote) {
  FillDatabase(2000);
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_TRUE(PollUntil([&] { return ClosesAtKeeper() > 0; }, 2 * testing::kWaitSeconds));
  const NoteRecord series = ChangedSeries(Now() - 3600);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &series), 0);
  EXPECT_TRUE(PollUntil([&] { return AllClosed(); }, 90)) << OpenCount() << " of " << notes_.size() << " left open";
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// 2,000 notes due at one moment of the coming day, none to be posted, and
// a reminder due a second after them: the keeper lists them a page at a
// time. A repeating note changed meanwhile, due an hour later, must not
// make the walk go on from its time: the reminder is posted within a
// minute of its time (it came a day late), and every note is closed.
TEST_F(PastDueFloodTest, AReminderBehindMoreNotesDueAtOnceThanAPageHoldsIsPostedOnTime) {
  // Well after the service's first activation (30 s after its start).
  const uint32_t due = Now() + 120;
  FillDatabase(2000, due, due + 86400 + 1);
  NoteRecord reminder;
  {
    // Written into the database as the keeper stores a note, after the
    // flood in the order of times.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Db().path().c_str()), 0);
    reminder = testing::ScheduledTestNote(kNoteAppointment, due + 1, 600, "Reminder", "behind the flood");
    reminder.controlNumber = notedb::bench::kBenchFirstNumber + 100000;
    reminder.postType = kPostDetailed;
    reminder.status = kStatusStartPending;
    reminder.absolute = reminder.startTime;
    const bool stored = notedb::OpenDatabase(kRoleKeeper, notedb::kOpenRebuildNotAllowed) == 0 &&
                        notedb::AddNote(reminder) == 0 && notedb::FlushDiskBuffers() == 0 &&
                        notedb::CloseDatabase() == 0;
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(stored);
  }
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  // The first page is listed: the notes wait for their moment.
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(ServiceLog(), "Requesting active notes before: %lu") > 0; },
                        2 * testing::kWaitSeconds));
  ASSERT_LT(Now(), due) << "the back end took too long to start for this test";
  const NoteRecord series = ChangedSeries(due + 3600);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &series), 0);
  const auto posted = [&] {
    for (const auto& e : Log("OLMPost.LOG")) {
      if (e.text == "About to post note: %ld" && static_cast<uint32_t>(e.value) == reminder.controlNumber) return true;
    }
    return false;
  };
  // Posted within a minute of its time.
  const int secondsToDue = static_cast<int>(due + 1 - Now());
  EXPECT_TRUE(PollUntil(posted, secondsToDue + 60)) << "not posted by a minute after its time";
  EXPECT_TRUE(PollUntil([&] { return AllClosed(); }, std::max(0, static_cast<int>(due + 90 - Now()))))
      << OpenCount() << " of " << notes_.size() << " left open 90 s after their time";
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

}  // namespace
}  // namespace olm
