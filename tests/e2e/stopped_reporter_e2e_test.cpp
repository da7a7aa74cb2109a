// A reporter that stops reading (stopped with SIGSTOP, as a hung or
// debugged program is) while a client keeps sending it notices: the real
// back end brought up by startolm with the real reporter, and the test
// process as the client.
//
// What is forwarded to the reporter keeps a buffer lent to it until it
// reads again. It is lent no more than its share of the pool: every store
// and fetch of the client is answered meanwhile, and the reporter, running
// again, goes on serving.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "service/buffer_pool.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::FetchStoredNote;
using testing::PollUntil;

class StoppedReporterTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
  }

  void TearDown() override {
    if (reporter_ > 0) kill(reporter_, SIGCONT);
    BackEndRig::TearDown();
  }

  int reporter_ = 0;
};

TEST_F(StoppedReporterTest, AStoppedReporterHoldsUpNoClientAndServesOnWhenItRunsAgain) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(PollUntil([&] { return (reporter_ = QueueOwnerRealPid("\\QUEUES\\OLMREP")) > 0; }));
  ASSERT_EQ(ConnectAsClient(), 0);
  auto received = [&] { return CountLogEntries(Log("OLMPost.LOG"), "Request received... Request ID: %d"); };
  const int before = received();
  ASSERT_EQ(kill(reporter_, SIGSTOP), 0);

  // Many more notices for the reporter than the pool has buffers, each
  // followed by a store and a fetch, every one of them answered.
  constexpr uint32_t kRounds = 120;
  const uint32_t base = Now() + 5000000;
  const uint32_t from = Now() + 60 * 86400;  // nothing falls due meanwhile
  for (uint32_t i = 1; i <= kRounds; ++i) {
    NoteRecord state;
    InitNoteRecord(&state);
    ASSERT_EQ(SendNotes(kReporterState, 1, &state), 0) << "notice " << i;
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, from + i * 3600, 600, "Stopped", "reporter");
    n.controlNumber = base + i;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0) << "store " << i;
    NoteRecord got;
    ASSERT_TRUE(FetchStoredNote(n.controlNumber, &got)) << "fetch " << i;
  }
  EXPECT_EQ(CountLogEntries(ServiceLog(), "Buffer share used, PID: %u"), 1);

  // Running again, it takes what reached it and stays the reporter.
  ASSERT_EQ(kill(reporter_, SIGCONT), 0);
  EXPECT_TRUE(PollUntil([&] { return received() >= before + BufferPool::ShareOf(kDefaultBufferCount); }))
      << received() - before;
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter_);
  // No failure of the stop was logged over and over.
  EXPECT_LT(LogBytes(), testing::kMostLogBytesOfAStop);
}

}  // namespace
}  // namespace olm
