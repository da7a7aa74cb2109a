// Bursts of stored notes and views of thousands of notes, with the real
// service, keeper and builder in a temporary installation; the test
// process is the client: it stores notes as fast as the service lends it
// buffers, registers views and reads their pieces from its request queue.
//
// The service's pool holds 100 buffers. A client that stores faster than
// the keeper writes, or a keeper that pushes faster than its viewer reads,
// must be slowed down by it, never refused: a refused store is a lost
// note, a refused piece a view that never completes. A viewer that reads
// nothing is lent no more than its share of the pool; once it reads again
// it is told to ask for its view again, and gets it whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "platform/system/queue.h"
#include "service/buffer_pool.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"
#include "tests/support/test_views.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

constexpr uint32_t kFirstNumber = 3000000000u;  // above any counter of the service

// What one view's push brought.
using Push = testing::TestViewPush;

// A window's background thread: reads the pieces pushed to this process
// from its request queue on a thread of its own, taking `pieceMs` over
// each (a busy window), and gives each back, while the test's own thread
// makes requests and reads their answers from the response queue. Keeps
// what the last whole delivery of the view showed.
class SlowViewReader {
 public:
  SlowViewReader(uint32_t stamp, int pieceMs) : stamp_(stamp), pieceMs_(pieceMs), thread_([this] { Run(); }) {}
  ~SlowViewReader() {
    stop_ = true;
    thread_.join();
  }

  int PiecesRead() const { return pieces_; }
  int DeliveriesCompleted() const { return completed_; }
  int AskedAgain() const { return askedAgain_; }
  // The what text of each note of the last whole delivery.
  std::map<uint32_t, std::string> LastShown() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return shown_;
  }

 private:
  void Run() {
    std::map<uint32_t, std::string> delivery;
    while (!stop_) {
      ReceivedElement e;
      if (ReadRequestQueueFor(50, &e) != 0) continue;
      if (e.id == kAskViewAgain) ++askedAgain_;
      ServiceBufferHeader h;
      if ((e.id == kMonitorNotes || e.id == kMonitorNotesMore) && e.buffer != nullptr &&
          ReadServiceBufferHeader(e.buffer, &h) == 0 && h.requestValue == stamp_) {
        if (e.id == kMonitorNotes) delivery.clear();
        const int count = CountRecordsThatFit(h, e.length);
        for (int i = 0; i < count; ++i) {
          uint8_t bytes[kNoteRecordSize];
          if (CopyFromPayload(e.buffer, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes) != 0) break;
          const NoteRecord n = DecodeNoteRecord(bytes);
          delivery[n.controlNumber] = FieldText(n.what, sizeof n.what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pieceMs_));
        ++pieces_;
        if (h.spare == 0) {
          std::lock_guard<std::mutex> hold(mutex_);
          shown_ = delivery;
          ++completed_;
        }
      }
      if (e.buffer != nullptr) ReturnServiceBuffer(e.buffer, e.length);
    }
  }

  const uint32_t stamp_;
  const int pieceMs_;
  std::atomic<bool> stop_{false};
  std::atomic<int> pieces_{0};
  std::atomic<int> completed_{0};
  std::atomic<int> askedAgain_{0};
  mutable std::mutex mutex_;
  std::map<uint32_t, std::string> shown_;
  std::thread thread_;
};

class LargeViewTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "olmtestclient"});
    Install("olmprobe", "zorvel");  // the reporter the service starts
    // Far enough ahead that nothing is due while the test runs.
    periodStart_ = Now() + 60 * 86400;
  }

  // A half-hour appointment, the i-th of `count` spread over 30 days.
  NoteRecord Appointment(int i, int count) const {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = kFirstNumber + static_cast<uint32_t>(i);
    n.type = static_cast<int16_t>(1 + i % 4);
    n.startTime = periodStart_ + static_cast<uint32_t>(static_cast<uint64_t>(30 * 86400 - 3600) * i / count);
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    n.granularity = 4;
    n.postType = kPostDetailed;
    SetFieldText(n.who, "Person " + std::to_string(i));
    return n;
  }

  // Writes `count` notes straight into a new database, before the back
  // end runs, as the keeper would have stored them.
  void FillDatabase(int count) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Db().path().c_str()), 0);
    std::ofstream("OLM.DEF") << isam::kDefaultParameterFileText;
    bool stored = isam::CreateIsamDatabase("OLM.DEF") == 0 && isam::CloseAllIsamFiles() == 0 &&
                  notedb::OpenDatabase(kRoleKeeper, notedb::kOpenRebuildNotAllowed) == 0;
    if (stored) {
      notedb::SetDeferredCommit(true);
      for (int i = 0; i < count && stored; ++i) {
        NoteRecord n = Appointment(i, count);
        n.status = kStatusStartPending;
        n.absolute = n.startTime;
        stored = notedb::AddNote(n) == 0;
      }
      notedb::SetDeferredCommit(false);
      stored = notedb::FlushDiskBuffers() == 0 && notedb::CloseDatabase() == 0 && stored;
    }
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(stored);
  }

  // Registers the 30 days as this process's view, stamped `stamp`.
  void RegisterView(uint32_t stamp) {
    ASSERT_EQ(testing::RegisterTestView(periodStart_, periodStart_ + 30 * 86400, stamp), 0);
  }

  // Reads the push stamped `stamp`; told that pieces were dropped,
  // registers the view again, as a client does.
  Push ReadPush(uint32_t stamp, int seconds = testing::kWaitSeconds) {
    return testing::ReadTestViewPush(stamp, seconds, [&] {
      ++askedAgain_;
      RegisterView(stamp);
    });
  }

  uint32_t WaitingRequests() {
    uint32_t count = 0;
    sys::QueryQueue(GetServiceConnection().request_queue.handle, &count);
    return count;
  }

  int MissingOf(const Push& push, int count) const {
    int missing = 0;
    for (int i = 0; i < count; ++i) missing += push.numbers.count(kFirstNumber + static_cast<uint32_t>(i)) == 0;
    return missing;
  }

  // A week after the 30 days, and the i-th note in it (numbered above
  // the 30 days' notes).
  uint32_t OtherWeekStart() const { return periodStart_ + 40 * 86400; }
  NoteRecord OtherWeeksNote(int i) const {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = kFirstNumber + 100000 + static_cast<uint32_t>(i);
    n.type = kNoteAppointment;
    n.startTime = OtherWeekStart() + static_cast<uint32_t>(i) * 3600;
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    SetFieldText(n.who, "Other window " + std::to_string(i));
    return n;
  }

  uint32_t periodStart_ = 0;
  int askedAgain_ = 0;  // notices that pieces of the view were dropped
};

// A window of its own process (olmtestclient) that reads its view of the
// times from `from` to `to`: the first `slowPieces` pieces take `pieceMs`
// each (0 pieces: a window that reads at once).
class SlowWindow {
 public:
  SlowWindow(const std::string& programDir, const std::string& ready, uint32_t from, uint32_t to, int slowPieces,
             int pieceMs)
      : ready_(ready) {
    started_ = sys::StartProgram(programDir + "/olmtestclient",
                                 {"--ready", ready, "--lifetime", "600", "--view", std::to_string(from),
                                  std::to_string(to), "--slow-pieces", std::to_string(slowPieces),
                                  std::to_string(pieceMs)},
                                 &process_) == 0;
  }
  ~SlowWindow() {
    if (!process_.valid()) return;
    process_.Kill();
    int code = 0;
    process_.Wait(&code, 5000);
  }

  bool Started() const { return started_; }
  // The pieces it has read so far.
  int PiecesRead() const {
    std::ifstream in(ready_ + ".pieces");
    int pieces = 0;
    in >> pieces;
    return pieces;
  }
  // The notes of its last whole view.
  std::set<uint32_t> Viewed() const {
    std::set<uint32_t> numbers;
    std::ifstream in(ready_ + ".view");
    for (uint32_t n; in >> n;) numbers.insert(n);
    return numbers;
  }

 private:
  std::string ready_;
  sys::ChildProcess process_;
  bool started_ = false;
};

TEST_F(LargeViewTest, NotesStoredFasterThanTheKeeperWritesThemAreAllStoredAndShown) {
  ASSERT_EQ(ConnectAsClient(), 0);
  // Each store is flushed to disk by the keeper; the client only waits for
  // a buffer, so the stores pile up in the keeper's queue and the pool
  // runs dry long before the last one.
  constexpr int kCount = 2000;
  int refused = 0;
  for (int i = 0; i < kCount; ++i) {
    const NoteRecord n = Appointment(i, kCount);
    refused += SendNotes(kScheduleNote, 1, &n) != 0;
  }
  EXPECT_EQ(refused, 0);
  NoteRecord last = Appointment(kCount - 1, kCount);
  int found = 0;
  ASSERT_TRUE(PollUntil([&] { return RequestNote(kFetchNote, &found, &last) == 0 && found; }, 120));

  RegisterView(1);
  const Push push = ReadPush(1);
  EXPECT_TRUE(push.complete);
  EXPECT_EQ(MissingOf(push, kCount), 0);
  EXPECT_EQ(push.numbers.size(), static_cast<size_t>(kCount));
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Buffer list full!", -1));
}

TEST_F(LargeViewTest, AViewOf9999NotesReachesAViewerThatLaggedBehindWholeAndTookNoMoreThanItsShare) {
  constexpr int kCount = 9999;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  RegisterView(7);
  // The viewer reads nothing. The keeper, with 200 pieces to send, waits
  // while pieces wait for the viewer; once the viewer has read nothing for
  // a while they are dropped.
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(ServiceLog(), "View pushes dropped, PID: %u") > 0; }));
  // What reached its queue meanwhile: the part of its share that pushes
  // may take, the notice to ask again and the answer to its connect code.
  const uint32_t share = static_cast<uint32_t>(BufferPool::PushShareOf(kDefaultBufferCount));
  EXPECT_TRUE(PollUntil([&] { return WaitingRequests() >= share + 1; })) << WaitingRequests();
  EXPECT_LE(WaitingRequests(), share + 2);
  // Reading again, it asks for its view again and gets it whole.
  const Push push = ReadPush(7);
  EXPECT_GE(askedAgain_, 1);
  EXPECT_TRUE(push.complete);
  EXPECT_EQ(push.pieces, 200);
  EXPECT_EQ(MissingOf(push, kCount), 0);
  EXPECT_EQ(push.numbers.size(), static_cast<size_t>(kCount));
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Buffer list full!", -1));
}

// A series changed "for all", as the note entry changes it: every note of
// a 500-note view is fetched and stored again in turn, while the view's
// window reads the keeper's pushes (the whole view after each store) more
// slowly than they come. The pieces waiting for the window must not take
// the answers its own fetches wait for: every fetch is answered, every
// note changed, and the window is shown them all changed.
TEST_F(LargeViewTest, EveryNoteOfASeriesChangedInTurnWhileItsViewIsPushedIsChangedAndShown) {
  constexpr int kCount = 500;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  RegisterView(3);
  SlowViewReader window(3, 5);
  ASSERT_TRUE(PollUntil([&] { return window.DeliveriesCompleted() >= 1; }));
  int fetched = 0;
  for (int i = 0; i < kCount; ++i) {
    NoteRecord n = Appointment(i, kCount);
    int found = 0;
    const int rc = RequestNote(kFetchNote, &found, &n);
    // A fetch that failed waited out its whole response wait: stop there.
    ASSERT_EQ(rc, 0) << "fetch " << i << " of " << kCount;
    ASSERT_EQ(found, 1) << "fetch " << i;
    ++fetched;
    SetFieldText(n.what, "Changed for all");
    ASSERT_EQ(SendNotes(kResetNote, 1, &n), 0) << "store " << i;
  }
  EXPECT_EQ(fetched, kCount);
  const auto allChanged = [&] {
    const std::map<uint32_t, std::string> shown = window.LastShown();
    if (shown.size() != static_cast<size_t>(kCount)) return false;
    for (const auto& [number, what] : shown) {
      if (what != "Changed for all") return false;
    }
    return true;
  };
  EXPECT_TRUE(PollUntil(allChanged)) << window.LastShown().size() << " notes shown";
  for (int i = 0; i < kCount; ++i) {
    NoteRecord n;
    ASSERT_TRUE(testing::FetchStoredNote(kFirstNumber + static_cast<uint32_t>(i), &n)) << i;
    EXPECT_EQ(FieldText(n.what, sizeof n.what), "Changed for all") << i;
  }
  EXPECT_EQ(window.AskedAgain(), 0);
  EXPECT_EQ(CountLogEntries(ServiceLog(), "Can't assign buffer to returnee: %d "), 0);
}

// A window that reads a view of 9,999 notes slowly (80 ms a piece: the
// push takes 16 s) and asks for a note while the push goes on: the push
// goes on around the request, which is answered long before the push ends
// (it waited for the push's end, or failed after its response wait).
TEST_F(LargeViewTest, AWindowThatAsksForANoteDuringItsOwnSlowPushIsAnsweredBeforeThePushEnds) {
  constexpr int kCount = 9999;
  constexpr int kPieces = 200;
  constexpr int kTwoBatches = 16;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  RegisterView(9);
  SlowViewReader window(9, 80);
  for (int ask = 1; ask <= 3; ++ask) {
    ASSERT_TRUE(PollUntil([&] { return window.PiecesRead() >= 10 * ask; }));
    NoteRecord n = Appointment(1000 * ask, kCount);
    int found = 0;
    const int readBefore = window.PiecesRead();
    const auto asked = std::chrono::steady_clock::now();
    const int rc = RequestNote(kFetchNote, &found, &n);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const int read = window.PiecesRead();
    EXPECT_EQ(rc, 0) << "fetch " << ask << " after " << seconds << " s";
    EXPECT_EQ(found, 1) << "fetch " << ask;
    // Answered while the push still went on, before the window had read
    // more than two of the keeper's batches of eight pieces (1.3 s at its
    // pace; the keeper waits for the window to take one batch before it
    // sends the next): counted in pieces, so a busy machine moves nothing.
    EXPECT_LT(read, kPieces) << "fetch " << ask << " answered after " << seconds << " s";
    EXPECT_LE(read - readBefore, kTwoBatches) << "fetch " << ask << " answered after " << seconds << " s";
    std::printf("fetch %d during the push: answered after %.3f s, %d of %d pieces read (%d meanwhile)\n", ask,
                seconds, read, kPieces, read - readBefore);
  }
  EXPECT_TRUE(PollUntil([&] { return window.DeliveriesCompleted() >= 1; }));
  const std::map<uint32_t, std::string> shown = window.LastShown();
  EXPECT_EQ(shown.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(window.AskedAgain(), 0);
}

// A window of its own process reads a view of 2,000 notes (40 pieces)
// slowly, 1.5 s a piece, giving every buffer back; the pieces the keeper
// pushes wait at the service for it. Another client fetching a note every
// half second meanwhile is answered at once every time: the keeper never
// waits for what the service holds back for the slow window (it waited for
// the buffers of its next batch inside its request loop, and every fetch
// failed after the response wait). The window's view comes whole, later.
TEST_F(LargeViewTest, AWindowThatReadsItsViewSlowlyHoldsUpNoOtherClient) {
  constexpr int kCount = 2000;
  constexpr int kSlowPieces = 14;
  constexpr int kFetches = 10;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  SlowWindow window(ProgramDir(), Records() / "window.ready", periodStart_, periodStart_ + 30 * 86400, kSlowPieces,
                    1500);
  ASSERT_TRUE(window.Started());
  // The push is under way and the window lags behind it.
  ASSERT_TRUE(PollUntil([&] { return window.PiecesRead() >= 1; }));
  double slowest = 0;
  for (int ask = 1; ask <= kFetches; ++ask) {
    NoteRecord n = Appointment(150 * ask, kCount);
    int found = 0;
    const int readBefore = window.PiecesRead();
    const auto asked = std::chrono::steady_clock::now();
    const int rc = RequestNote(kFetchNote, &found, &n);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const int read = window.PiecesRead();
    slowest = std::max(slowest, seconds);
    ASSERT_EQ(rc, 0) << "fetch " << ask << " failed after " << seconds << " s";
    EXPECT_EQ(found, 1) << "fetch " << ask;
    // Answered before the window had read more than one piece meanwhile
    // (counted in pieces, which the window takes 1.5 s over, so that a busy
    // machine moves nothing): the keeper did not wait for the window.
    EXPECT_LE(read - readBefore, 1) << "fetch " << ask << " answered after " << seconds << " s";
    // The fetches all fall while the window is slow.
    EXPECT_LT(read, kSlowPieces) << "fetch " << ask;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::printf("slowest of %d fetches beside a window reading 1.5 s a piece: %.3f s\n", kFetches, slowest);
  // The window's own view arrives whole, later.
  std::set<uint32_t> all;
  for (int i = 0; i < kCount; ++i) all.insert(kFirstNumber + static_cast<uint32_t>(i));
  EXPECT_TRUE(PollUntil([&] { return window.Viewed() == all; }, 3 * testing::kWaitSeconds))
      << window.Viewed().size() << " of " << kCount << " shown";
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Buffer list full!", -1));
}

// While one window reads its view slowly (1.5 s a piece, giving every
// buffer back) and pieces of its push wait at the service for it, another
// window's view is pushed at once when a note of it changes: the keeper
// holds back only the pushes to the slow window's process (it held back
// every push, and the other window's view waited as long as the slow
// window dawdled). The slow window's own view comes whole, later.
TEST_F(LargeViewTest, AWindowThatReadsItsViewSlowlyHoldsUpNoOtherWindowsView) {
  constexpr int kCount = 2000;
  constexpr int kSlowPieces = 24;
  constexpr int kChanges = 3;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  // The other window views a week after the slow window's 30 days.
  const uint32_t weekStart = OtherWeekStart();
  SlowWindow other(ProgramDir(), Records() / "other.ready", weekStart, weekStart + 7 * 86400, 0, 0);
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(PollUntil([&] { return other.PiecesRead() >= 1; }));
  SlowWindow slow(ProgramDir(), Records() / "slow.ready", periodStart_, periodStart_ + 30 * 86400, kSlowPieces, 1500);
  ASSERT_TRUE(slow.Started());
  // Its push is under way, and pieces of it wait for it at the service.
  ASSERT_TRUE(PollUntil([&] { return slow.PiecesRead() >= 2; }));
  std::set<uint32_t> added;
  for (int change = 1; change <= kChanges; ++change) {
    NoteRecord n = OtherWeeksNote(change);
    const int readBefore = slow.PiecesRead();
    const auto stored = std::chrono::steady_clock::now();
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0) << "change " << change;
    added.insert(n.controlNumber);
    ASSERT_TRUE(PollUntil([&] { return other.Viewed() == added; })) << "change " << change;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stored).count();
    const int read = slow.PiecesRead();
    // Shown before the slow window had read more than one piece meanwhile
    // (counted in pieces, which it takes 1.5 s over, so that a busy machine
    // moves nothing), and while it was still slow.
    EXPECT_LE(read - readBefore, 1) << "change " << change << " shown after " << seconds << " s";
    EXPECT_LT(read, kSlowPieces) << "change " << change;
    std::printf("change %d shown in the other window after %.3f s, %d slow pieces read meanwhile\n", change,
                seconds, read - readBefore);
  }
  // The slow window's own view arrives whole, later.
  std::set<uint32_t> all;
  for (int i = 0; i < kCount; ++i) all.insert(kFirstNumber + static_cast<uint32_t>(i));
  EXPECT_TRUE(PollUntil([&] { return slow.Viewed() == all; }, 3 * testing::kWaitSeconds))
      << slow.Viewed().size() << " of " << kCount << " shown";
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Buffer list full!", -1));
}

// The keeper killed while pieces of a slow window's push wait at the
// service: the keeper started again is told which process's pushes to
// hold (and that no hold of its predecessor stands), so the other window's
// views go on at once, and the slow window's view still comes whole.
TEST_F(LargeViewTest, AKeeperKilledWhileASlowWindowLagsHoldsUpNoOtherWindowsViewAfterItsRestart) {
  constexpr int kCount = 2000;
  constexpr int kSlowPieces = 30;
  FillDatabase(kCount);
  ASSERT_EQ(ConnectAsClient(), 0);
  const uint32_t weekStart = OtherWeekStart();
  SlowWindow other(ProgramDir(), Records() / "other.ready", weekStart, weekStart + 7 * 86400, 0, 0);
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(PollUntil([&] { return other.PiecesRead() >= 1; }));
  SlowWindow slow(ProgramDir(), Records() / "slow.ready", periodStart_, periodStart_ + 30 * 86400, kSlowPieces, 1500);
  ASSERT_TRUE(slow.Started());
  ASSERT_TRUE(PollUntil([&] { return slow.PiecesRead() >= 2; }));
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(keeper), 0);
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  ASSERT_EQ(watch.WaitForEnd(testing::kWaitMilliseconds), 0);
  // A fetch asked while no keeper runs is answered by the next one.
  NoteRecord fetched = Appointment(700, kCount);
  int found = 0;
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(RequestNote(kFetchNote, &found, &fetched), 0);
  EXPECT_EQ(found, 1);
  std::printf("fetch asked as the keeper was killed answered after %.3f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(ServiceLog(), "Keeper started again, PID: %u") >= 1; }));
  std::set<uint32_t> added;
  for (int change = 1; change <= 2; ++change) {
    NoteRecord n = OtherWeeksNote(change);
    const int readBefore = slow.PiecesRead();
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0) << "change " << change;
    added.insert(n.controlNumber);
    ASSERT_TRUE(PollUntil([&] { return other.Viewed() == added; })) << "change " << change;
    const int read = slow.PiecesRead();
    EXPECT_LE(read - readBefore, 1) << "change " << change;
    EXPECT_LT(read, kSlowPieces) << "change " << change;
    std::printf("after the keeper's restart, change %d shown with %d slow pieces read meanwhile\n", change,
                read - readBefore);
  }
  std::set<uint32_t> all;
  for (int i = 0; i < kCount; ++i) all.insert(kFirstNumber + static_cast<uint32_t>(i));
  EXPECT_TRUE(PollUntil([&] { return slow.Viewed() == all; }, 3 * testing::kWaitSeconds))
      << slow.Viewed().size() << " of " << kCount << " shown";
}

}  // namespace
}  // namespace olm
