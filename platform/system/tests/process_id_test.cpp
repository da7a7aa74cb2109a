#include "platform/system/process_id.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/system/datagram_clock.h"
#include "platform/system/tests/ipc_fixture.h"
#include "platform/system/tests/peer/ipc_test_peer.h"
#include "platform/system/tests/test_child.h"

namespace sys::testing {
namespace {

class ProcessIdTest : public IpcTest {
 protected:
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(RuntimePath() + "/" + name) << text;
  }
};

TEST_F(ProcessIdTest, OwnIdIsStableAndMapsToThisProcess) {
  const ProcessId id = OwnProcessId();
  ASSERT_NE(id, 0);
  EXPECT_EQ(OwnProcessId(), id);
  // The file names this process and when it took the id.
  const std::string text = FileText(RuntimePath() + "/PID." + std::to_string(id));
  const std::string pid = std::to_string(getpid()) + " ";
  ASSERT_EQ(text.compare(0, pid.size(), pid), 0) << text;
  ASSERT_EQ(text.back(), '\n');
  // The moment is on the clock of the kernel's stamps on queue elements.
  const long long taken = std::stoll(text.substr(pid.size()));
  EXPECT_GT(taken, 0);
  EXPECT_LE(taken, DatagramClockNanoseconds());
  int64_t takenAt = 0;
  int32_t holder = 0;
  ASSERT_EQ(HolderOfProcessId(id, &holder, &takenAt), kOk);
  EXPECT_EQ(holder, getpid());
  EXPECT_EQ(takenAt, taken);
  int32_t real = 0;
  ASSERT_EQ(RealPidOfProcessId(id, &real), kOk);
  EXPECT_EQ(real, getpid());
  ProcessId back = 0;
  ASSERT_EQ(ProcessIdOfRealPid(getpid(), &back), kOk);
  EXPECT_EQ(back, id);
}

TEST_F(ProcessIdTest, LowestFreeIdIsTakenAndFilesOfDeadProcessesAreReused) {
  // A file left by a dead process: nobody holds it, so it is free, and
  // what it says means nothing.
  WriteFile("PID.1", std::to_string(getpid()) + "\n");
  int32_t real = 0;
  EXPECT_EQ(RealPidOfProcessId(1, &real), kErrorInvalidProcessId);

  QueueHandle tell = Listen("\\QUEUES\\TELL");  // takes this process's id
  EXPECT_EQ(OwnProcessId(), 1);
  Peer a({"report-id", "\\QUEUES\\TELL"});
  const QueueElement fromA = Next(tell);
  Peer b({"report-id", "\\QUEUES\\TELL"});
  const QueueElement fromB = Next(tell);
  EXPECT_EQ(fromA.writerPid, 2);
  EXPECT_EQ(fromB.writerPid, 3);
  ASSERT_EQ(RealPidOfProcessId(2, &real), kOk);
  EXPECT_EQ(real, a.pid());
  ProcessId id = 0;
  ASSERT_EQ(ProcessIdOfRealPid(b.pid(), &id), kOk);
  EXPECT_EQ(id, 3);

  a.Kill();
  EXPECT_EQ(RealPidOfProcessId(2, &real), kErrorInvalidProcessId);
  Peer c({"report-id", "\\QUEUES\\TELL"});
  EXPECT_EQ(Next(tell).writerPid, 2);
  CloseQueue(tell);
}

TEST_F(ProcessIdTest, UnknownIdsAndPidsAreNoProcess) {
  int32_t real = 5;
  EXPECT_EQ(RealPidOfProcessId(0, &real), kErrorInvalidProcessId);
  EXPECT_EQ(real, 0);
  EXPECT_EQ(RealPidOfProcessId(4000, &real), kErrorInvalidProcessId);
  WriteFile("PID.9", "not a pid\n");
  EXPECT_EQ(RealPidOfProcessId(9, &real), kErrorInvalidProcessId);
  ProcessId id = 5;
  EXPECT_EQ(ProcessIdOfRealPid(getppid(), &id), kErrorInvalidProcessId);
  EXPECT_EQ(id, 0);
}

TEST_F(ProcessIdTest, WatchSeesTheEndOfAProcess) {
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer peer({"report-id", "\\QUEUES\\TELL"});
  const ProcessId id = Next(tell).writerPid;
  ProcessWatch watch;
  ASSERT_EQ(watch.Watch(id), kOk);
  EXPECT_EQ(watch.WatchedId(), id);
  EXPECT_EQ(watch.WatchedRealPid(), peer.pid());
  EXPECT_GE(watch.PollHandle(), 0);
  EXPECT_FALSE(watch.HasEnded());
  EXPECT_EQ(watch.WaitForEnd(20), kErrorTimeout);

  // Only this watch's own process counts: a second watch moved from it
  // keeps watching the same one.
  ProcessWatch moved = std::move(watch);
  EXPECT_FALSE(watch.IsWatching());
  EXPECT_TRUE(watch.HasEnded());
  peer.Kill();
  EXPECT_EQ(moved.WaitForEnd(10000), kOk);
  EXPECT_TRUE(moved.HasEnded());
  ProcessWatch late;
  EXPECT_EQ(late.Watch(id), kErrorInvalidProcessId);
  CloseQueue(tell);
}

// A process the kernel holds stopped reads nothing until it is continued;
// one that runs, has ended or is not known is not stopped.
TEST_F(ProcessIdTest, AProcessStoppedByASignalIsSeenStoppedUntilItIsContinued) {
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer peer({"report-id", "\\QUEUES\\TELL"});
  Next(tell);
  EXPECT_FALSE(IsProcessStopped(peer.pid()));
  ASSERT_EQ(kill(peer.pid(), SIGSTOP), 0);
  EXPECT_TRUE(PollUntil([&] { return IsProcessStopped(peer.pid()); }));
  ASSERT_EQ(kill(peer.pid(), SIGCONT), 0);
  EXPECT_TRUE(PollUntil([&] { return !IsProcessStopped(peer.pid()); }));
  EXPECT_FALSE(IsProcessStopped(OwnRealPid()));
  EXPECT_FALSE(IsProcessStopped(0));
  peer.Kill();
  EXPECT_FALSE(IsProcessStopped(peer.pid()));
  CloseQueue(tell);
}

}  // namespace
}  // namespace sys::testing
