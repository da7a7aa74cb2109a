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

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
#include "platform/system/queue.h"
#include "service/buffer_pool.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_views.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

constexpr uint32_t kFirstNumber = 3000000000u;  // above any counter of the service

// What one view's push brought.
using Push = testing::TestViewPush;

class LargeViewTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm"});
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

  uint32_t periodStart_ = 0;
  int askedAgain_ = 0;  // notices that pieces of the view were dropped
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
  // What reached its queue meanwhile: its share of the pool, the notice
  // to ask again and the answer to its connect code.
  const uint32_t share = static_cast<uint32_t>(BufferPool::ShareOf(kDefaultBufferCount));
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

}  // namespace
}  // namespace olm
