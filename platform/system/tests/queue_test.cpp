#include "platform/system/queue.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/directory_watch.h"
#include "platform/system/process_id.h"
#include "platform/system/runtime_dir.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/tests/ipc_fixture.h"
#include "platform/system/tests/peer/ipc_test_peer.h"
#include "platform/system/tests/test_child.h"
#include "tests/support/polling.h"

namespace sys::testing {
namespace {

class QueueTest : public IpcTest {};

TEST_F(QueueTest, ElementsComeOutInWriteOrderWithTheirPriorities) {
  QueueHandle owner = Listen("\\QUEUES\\ORDER");
  QueueHandle writer = kNoQueue;
  ProcessId ownerPid = 0;
  ASSERT_EQ(OpenQueue("\\QUEUES\\ORDER", &writer, &ownerPid), kOk);
  EXPECT_EQ(ownerPid, OwnProcessId());
  // Bare codes go at 15 and buffers at 0: the higher priority must not
  // overtake, the queues are first-in first-out.
  const struct {
    uint32_t id;
    uint8_t priority;
  } writes[] = {{5, 0}, {6, 15}, {7, 7}, {8, 15}, {9, 0}};
  for (const auto& w : writes) ASSERT_EQ(WriteQueue(writer, w.id, 0, nullptr, w.priority), kOk);
  uint32_t count = 0;
  ASSERT_EQ(QueryQueue(owner, &count), kOk);
  EXPECT_EQ(count, 5u);
  for (const auto& w : writes) {
    QueueElement e = Next(owner);
    EXPECT_EQ(e.requestId, w.id);
    EXPECT_EQ(e.priority, w.priority);
    EXPECT_EQ(e.length, 0u);
    EXPECT_EQ(e.buffer, nullptr);
    EXPECT_EQ(e.writerPid, OwnProcessId());
    EXPECT_EQ(e.writerRealPid, OwnRealPid());
  }
  ASSERT_EQ(QueryQueue(owner, &count), kOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CloseQueue(writer), kOk);
  EXPECT_EQ(CloseQueue(owner), kOk);
}

TEST_F(QueueTest, NoWaitReadOfEmptyQueueGives342) {
  QueueHandle owner = Listen("\\QUEUES\\EMPTY");
  QueueElement e;
  EXPECT_EQ(ReadQueue(owner, &e, 0), kErrorQueueEmpty);
  EXPECT_EQ(e.buffer, nullptr);
  CloseQueue(owner);
}

TEST_F(QueueTest, TimedReadGives121AfterItsWait) {
  QueueHandle owner = Listen("\\QUEUES\\TIMED");
  QueueElement e;
  const int64_t start = MonotonicMilliseconds();
  EXPECT_EQ(ReadQueue(owner, &e, 300), kErrorTimeout);
  const int64_t waited = MonotonicMilliseconds() - start;
  EXPECT_GE(waited, 300);
  EXPECT_LT(waited, olm::testing::kWaitMilliseconds);
  CloseQueue(owner);
}

TEST_F(QueueTest, TimedReadReturnsAnElementThatArrivesDuringTheWait) {
  QueueHandle owner = Listen("\\QUEUES\\LATE");
  std::thread writer([] {
    SleepMilliseconds(50);
    QueueHandle q = kNoQueue;
    ASSERT_EQ(OpenQueue("\\QUEUES\\LATE", &q, nullptr), kOk);
    ASSERT_EQ(WriteQueue(q, 44, 0, nullptr, 15), kOk);
    CloseQueue(q);
  });
  QueueElement e;
  EXPECT_EQ(ReadQueue(owner, &e, olm::testing::kWaitMilliseconds), kOk);
  EXPECT_EQ(e.requestId, 44u);
  writer.join();
  CloseQueue(owner);
}

TEST_F(QueueTest, OnlyTheOwnerReadsAndCounts) {
  QueueHandle owner = Listen("\\QUEUES\\MINE");
  QueueHandle writer = kNoQueue;
  ASSERT_EQ(OpenQueue("\\QUEUES\\MINE", &writer, nullptr), kOk);
  QueueElement e;
  uint32_t count = 0;
  EXPECT_EQ(ReadQueue(writer, &e, 0), kErrorQueueNotOwned);
  EXPECT_EQ(QueryQueue(writer, &count), kErrorQueueNotOwned);
  ProcessId pid = 0;
  EXPECT_EQ(QueueOwner(writer, &pid), kOk);
  EXPECT_EQ(pid, OwnProcessId());
  CloseQueue(writer);
  CloseQueue(owner);
}

TEST_F(QueueTest, ClosedHandlesAreRefused) {
  QueueHandle owner = Listen("\\QUEUES\\CLOSED");
  QueueHandle writer = kNoQueue;
  ASSERT_EQ(OpenQueue("\\QUEUES\\CLOSED", &writer, nullptr), kOk);
  ASSERT_EQ(CloseQueue(owner), kOk);
  // The owner has gone: the writer's handle now writes into nothing.
  EXPECT_EQ(WriteQueue(writer, 1, 0, nullptr, 15), kErrorQueueNameNotExist);
  QueueElement e;
  EXPECT_EQ(ReadQueue(owner, &e, 0), kErrorQueueInvalidHandle);
  EXPECT_EQ(CloseQueue(owner), kErrorQueueInvalidHandle);
  EXPECT_EQ(WriteQueue(kNoQueue, 1, 0, nullptr, 15), kErrorQueueInvalidHandle);
  QueueHandle again = kNoQueue;
  EXPECT_EQ(OpenQueue("\\QUEUES\\CLOSED", &again, nullptr), kErrorQueueNameNotExist);
  // A new queue never gets the number of a closed handle.
  QueueHandle fresh = Listen("\\QUEUES\\CLOSED");
  EXPECT_NE(fresh, owner);
  CloseQueue(writer);
  CloseQueue(fresh);
}

TEST_F(QueueTest, SecondCreatorFailsUntilTheOwnerCloses) {
  QueueHandle owner = Listen("\\QUEUES\\TWICE");
  QueueHandle second = kNoQueue;
  EXPECT_EQ(CreateQueue("\\QUEUES\\TWICE", &second), kErrorQueueDuplicate);
  EXPECT_EQ(second, kNoQueue);
  {
    Peer peer({"try-create", "\\QUEUES\\TWICE", std::to_string(kErrorQueueDuplicate)});
    EXPECT_EQ(peer.Wait(), 0);
  }
  ASSERT_EQ(CloseQueue(owner), kOk);
  Peer peer({"try-create", "\\QUEUES\\TWICE", "0"});
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(CreateQueue("\\QUEUES\\TWICE", &second), kOk);
  CloseQueue(second);
}

TEST_F(QueueTest, BadNamesAreRefused) {
  const char* names[] = {"", "QUEUES\\X", "\\", "\\QUEUES\\", "\\QUEUES\\\\X", "\\QUEUES\\A.B", "\\QUEUES\\A/B",
                         "\\QUEUES\\A\nB"};
  for (const char* name : names) {
    QueueHandle q = kNoQueue;
    EXPECT_EQ(CreateQueue(name, &q), kErrorInvalidName) << name;
    EXPECT_EQ(OpenQueue(name, &q, nullptr), kErrorInvalidName) << name;
  }
  QueueHandle q = kNoQueue;
  EXPECT_EQ(CreateQueue("\\QUEUES\\" + std::string(120, 'L'), &q), kErrorFilenameExceedRange);
}

TEST_F(QueueTest, NestedNamesAreSeparateQueues) {
  QueueHandle plain = Listen("\\QUEUES\\OLMSERVE");
  QueueHandle net = Listen("\\QUEUES\\OLMSERVE\\NET");
  QueueHandle w = kNoQueue;
  ASSERT_EQ(OpenQueue("\\QUEUES\\OLMSERVE\\NET", &w, nullptr), kOk);
  ASSERT_EQ(WriteQueue(w, 27, 0, nullptr, 15), kOk);
  CloseQueue(w);
  QueueElement e;
  EXPECT_EQ(ReadQueue(plain, &e, 0), kErrorQueueEmpty);
  EXPECT_EQ(Next(net).requestId, 27u);
  CloseQueue(plain);
  CloseQueue(net);
}

TEST_F(QueueTest, WritesWithBadArgumentsAreRefused) {
  QueueHandle owner = Listen("\\QUEUES\\ARGS");
  void* buffer = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(520, &buffer), kOk);
  char notShared[16];
  EXPECT_EQ(WriteQueue(owner, 1, 0, nullptr, 16), kErrorInvalidParameter);    // priority above 15
  EXPECT_EQ(WriteQueue(owner, 1, 40, nullptr, 0), kErrorInvalidParameter);    // length without buffer
  EXPECT_EQ(WriteQueue(owner, 1, 521, buffer, 0), kErrorInvalidParameter);    // longer than the buffer
  EXPECT_EQ(WriteQueue(owner, 1, 16, notShared, 0), kErrorInvalidAddress);    // not a shared buffer
  EXPECT_EQ(WriteQueue(owner, 1, 8, static_cast<char*>(buffer) + 8, 0), kErrorInvalidAddress);
  uint32_t count = 9;
  ASSERT_EQ(QueryQueue(owner, &count), kOk);
  EXPECT_EQ(count, 0u);
  FreeSharedBuffer(buffer);
  CloseQueue(owner);
}

TEST_F(QueueTest, BufferWrittenToOwnQueueComesBackAsTheSameView) {
  QueueHandle owner = Listen("\\QUEUES\\SELF");
  void* buffer = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(520, &buffer), kOk);
  FillPattern(static_cast<uint8_t*>(buffer), 520, 3);
  ASSERT_EQ(WriteQueue(owner, 3, 520, buffer, 0), kOk);
  QueueElement e = Next(owner);
  EXPECT_EQ(e.buffer, buffer);
  EXPECT_EQ(e.bufferSize, 520u);
  EXPECT_EQ(e.length, 520u);
  EXPECT_EQ(SharedBufferViewCount(), 1u);
  EXPECT_EQ(FreeSharedBuffer(buffer), kOk);
  CloseQueue(owner);
}

TEST_F(QueueTest, WritersNeverWaitForAnOwnerThatDoesNotRead) {
  // Far more than the kernel holds for a socket: the drain thread must
  // take them into the list while nobody reads.
  constexpr uint32_t kCount = 2000;
  QueueHandle owner = Listen("\\QUEUES\\IDLE");
  QueueHandle writer = kNoQueue;
  ASSERT_EQ(OpenQueue("\\QUEUES\\IDLE", &writer, nullptr), kOk);
  const int64_t start = MonotonicMilliseconds();
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(WriteQueue(writer, i, 0, nullptr, 15), kOk) << i;
  // A writer kept waiting for room fails its write (kErrorQueueNoMemory)
  // above; the deadline catches writes that wait without failing.
  EXPECT_LT(MonotonicMilliseconds() - start, olm::testing::kWaitMilliseconds) << "writers waited for the reader";
  uint32_t count = 0;
  ASSERT_EQ(QueryQueue(owner, &count), kOk);
  EXPECT_EQ(count, kCount);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(Next(owner).requestId, i);
  CloseQueue(writer);
  CloseQueue(owner);
}

TEST_F(QueueTest, ClosingTheOwnerWakesItsWaitingReader) {
  QueueHandle owner = Listen("\\QUEUES\\WAKE");
  std::atomic<int> result{-1};
  std::thread reader([&] {
    QueueElement e;
    result = ReadQueue(owner, &e, kWaitForever);
  });
  SleepMilliseconds(50);  // lets the reader block; the result is the same if it has not
  ASSERT_EQ(CloseQueue(owner), kOk);
  reader.join();
  EXPECT_EQ(result.load(), kErrorQueueInvalidHandle);
}

TEST_F(QueueTest, ClosingTheOwnerReleasesWaitingBuffers) {
  QueueHandle owner = Listen("\\QUEUES\\LEFT");
  for (int i = 0; i < 3; ++i) {
    void* buffer = nullptr;
    ASSERT_EQ(AllocateSharedBuffer(4096, &buffer), kOk);
    ASSERT_EQ(WriteQueue(owner, 1, 4096, buffer, 0), kOk);
    ASSERT_EQ(FreeSharedBuffer(buffer), kOk);
  }
  EXPECT_EQ(CloseQueue(owner), kOk);
  EXPECT_EQ(SharedBufferViewCount(), 0u);
}

// ---- Elements the layer must not accept --------------------------------

struct DropLog {
  std::mutex mutex;
  std::vector<QueueDropReason> reasons;
  std::vector<uint32_t> uids;
};
DropLog g_drops;

void ClearDrops() {
  std::lock_guard<std::mutex> hold(g_drops.mutex);
  g_drops.reasons.clear();
  g_drops.uids.clear();
}

void RecordDrop(const std::string&, QueueDropReason reason, int32_t, uint32_t uid) {
  std::lock_guard<std::mutex> hold(g_drops.mutex);
  g_drops.reasons.push_back(reason);
  g_drops.uids.push_back(uid);
}

// The datagram a writer of this layer sends, spelled out byte by byte.
// It names this process's id unless told another.
std::vector<uint8_t> Wire(uint32_t requestId, uint32_t length, uint8_t priority, uint32_t magic = 0x31455A51,
                          ProcessId writer = OwnProcessId()) {
  std::vector<uint8_t> d(16, 0);
  for (int i = 0; i < 4; ++i) {
    d[0 + i] = static_cast<uint8_t>(magic >> (8 * i));
    d[4 + i] = static_cast<uint8_t>(requestId >> (8 * i));
    d[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  d[12] = static_cast<uint8_t>(writer);
  d[13] = static_cast<uint8_t>(writer >> 8);
  d[14] = priority;
  return d;
}

constexpr uint32_t kWireMagic = 0x31455A51;

// A memfd of `size` bytes sealed with `seals`.
int SealedMemory(off_t size, unsigned seals) {
  const int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0) << strerror(errno);
  EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0) << strerror(errno);
  return fd;
}

int ConnectTo(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << strerror(errno);
  return s;
}

void SendRaw(int s, const std::vector<uint8_t>& data, int fd = -1) {
  iovec iov = {const_cast<uint8_t*>(data.data()), data.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ASSERT_EQ(sendmsg(s, &msg, 0), static_cast<ssize_t>(data.size())) << strerror(errno);
}

TEST_F(QueueTest, MalformedElementsAreDroppedAndCounted) {
  ClearDrops();
  SetQueueDropHook(RecordDrop);
  QueueHandle owner = Listen("\\QUEUES\\DROPS");
  const int s = ConnectTo(RuntimePath() + "/QUEUES.DROPS.queue");

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
  ASSERT_EQ(ftruncate(unsealed, 4096), 0);
  const int small = memfd_create("small", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(ftruncate(small, 100), 0);
  ASSERT_EQ(fcntl(small, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);

  SendRaw(s, {1, 2, 3});                             // too short
  SendRaw(s, Wire(1, 0, 0, 0xdeadbeef));             // not our magic
  SendRaw(s, Wire(1, 0, 16));                        // priority out of range
  SendRaw(s, Wire(1, 40, 0));                        // a length but no buffer
  SendRaw(s, Wire(1, 16, 0), pipeFds[0]);            // a pipe is no buffer
  SendRaw(s, Wire(1, 16, 0), unsealed);              // could shrink under its reader
  SendRaw(s, Wire(1, 520, 0), small);                // longer than its buffer
  SendRaw(s, Wire(99, 100, 0), small);               // and finally a good one
  close(pipeFds[0]);
  close(pipeFds[1]);
  close(unsealed);
  close(small);

  QueueElement e = Next(owner);
  EXPECT_EQ(e.requestId, 99u);
  EXPECT_EQ(e.bufferSize, 100u);
  FreeSharedBuffer(e.buffer);
  uint64_t dropped = 0;
  ASSERT_EQ(QueryDroppedElements(owner, &dropped), kOk);
  EXPECT_EQ(dropped, 7u);
  {
    std::lock_guard<std::mutex> hold(g_drops.mutex);
    const std::vector<QueueDropReason> expected = {
        QueueDropReason::kMalformed, QueueDropReason::kMalformed, QueueDropReason::kMalformed,
        QueueDropReason::kMalformed, QueueDropReason::kBadBuffer, QueueDropReason::kBadBuffer,
        QueueDropReason::kBadBuffer};
    EXPECT_EQ(g_drops.reasons, expected);
  }
  SetQueueDropHook(nullptr);
  close(s);
  CloseQueue(owner);
}

TEST_F(QueueTest, ElementsOfAnotherUserAreDropped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
  ClearDrops();
  SetQueueDropHook(RecordDrop);
  QueueHandle owner = Listen("\\QUEUES\\FOREIGN");
  // The socket is connected while still this user; the child then becomes
  // another user and writes through it, as a descriptor passed across
  // users would.
  const int s = ConnectTo(RuntimePath() + "/QUEUES.FOREIGN.queue");
  // Made before the fork: the queue's drain thread runs, so the child may
  // call nothing that takes a lock (allocating, taking a process id), as
  // another thread may have held it at the fork and never lets go there.
  const std::vector<uint8_t> foreign = Wire(66, 0, 15);
  const pid_t child = fork();
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    _exit(send(s, foreign.data(), foreign.size(), 0) == 16 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  SendRaw(s, Wire(67, 0, 15));  // this user's element comes through
  EXPECT_EQ(Next(owner).requestId, 67u);
  uint64_t dropped = 0;
  ASSERT_EQ(QueryDroppedElements(owner, &dropped), kOk);
  EXPECT_EQ(dropped, 1u);
  {
    std::lock_guard<std::mutex> hold(g_drops.mutex);
    ASSERT_EQ(g_drops.reasons.size(), 1u);
    EXPECT_EQ(g_drops.reasons[0], QueueDropReason::kForeignUser);
    EXPECT_EQ(g_drops.uids[0], 65534u);
  }
  SetQueueDropHook(nullptr);
  close(s);
  CloseQueue(owner);
}

TEST_F(QueueTest, BuffersThatCouldNotBeMappedAreDroppedOnArrivalAndReadsGoOn) {
  ClearDrops();
  SetQueueDropHook(RecordDrop);
  QueueHandle owner = kNoQueue;
  ASSERT_EQ(CreateQueue("\\QUEUES\\UNMAPPABLE", &owner, 1 << 20), kOk);
  const int s = ConnectTo(RuntimePath() + "/QUEUES.UNMAPPABLE.queue");
  constexpr unsigned kShrinkGrow = F_SEAL_SHRINK | F_SEAL_GROW;
  const int writeSealed = SealedMemory(4096, kShrinkGrow | F_SEAL_WRITE);
  const int futureWriteSealed = SealedMemory(4096, kShrinkGrow | 0x0010 /* F_SEAL_FUTURE_WRITE */);
  const int huge = SealedMemory(off_t{8} << 40, kShrinkGrow);  // 8 TB, sparse
  const int aboveLimit = SealedMemory((1 << 20) + 1, kShrinkGrow);
  const int atLimit = SealedMemory(1 << 20, kShrinkGrow);
  // (The socket holds about ten datagrams, and nobody takes them off
  // before the read below.)
  for (int i = 0; i < 4; ++i) SendRaw(s, Wire(1, 16, 0), huge);
  SendRaw(s, Wire(2, 16, 0), writeSealed);
  SendRaw(s, Wire(3, 16, 0), futureWriteSealed);
  SendRaw(s, Wire(4, 16, 0), aboveLimit);
  SendRaw(s, Wire(99, 16, 0), atLimit);
  for (int fd : {writeSealed, futureWriteSealed, huge, aboveLimit, atLimit}) close(fd);

  // Not one failed read: the first element a read gives is the good one.
  QueueElement e;
  ASSERT_EQ(ReadQueue(owner, &e, olm::testing::kWaitMilliseconds), kOk);
  EXPECT_EQ(e.requestId, 99u);
  EXPECT_EQ(e.bufferSize, size_t{1} << 20);
  static_cast<uint8_t*>(e.buffer)[0] = 1;  // mapped for writing
  FreeSharedBuffer(e.buffer);
  uint64_t dropped = 0;
  ASSERT_EQ(QueryDroppedElements(owner, &dropped), kOk);
  EXPECT_EQ(dropped, 7u);
  {
    std::lock_guard<std::mutex> hold(g_drops.mutex);
    EXPECT_EQ(g_drops.reasons, std::vector<QueueDropReason>(7, QueueDropReason::kBadBuffer));
  }
  EXPECT_EQ(SharedBufferViewCount(), 0u);
  SetQueueDropHook(nullptr);
  close(s);
  CloseQueue(owner);
}

TEST_F(QueueTest, TheWritersIdIsTheOneTheKernelVouchesFor) {
  ClearDrops();
  SetQueueDropHook(RecordDrop);
  QueueHandle owner = Listen("\\QUEUES\\WHO");
  Peer peer({"report-id", "\\QUEUES\\WHO"});
  const ProcessId peerId = Next(owner).writerPid;
  ASSERT_NE(peerId, 0);
  ASSERT_NE(peerId, OwnProcessId());
  const int s = ConnectTo(RuntimePath() + "/QUEUES.WHO.queue");

  SendRaw(s, Wire(1, 0, 15, kWireMagic, peerId));  // another live process's id: refused
  SendRaw(s, Wire(2, 0, 15, kWireMagic, 0));       // no id: this process's own
  SendRaw(s, Wire(3, 0, 15, kWireMagic, 4321));    // an id nobody holds: the own again
  SendRaw(s, Wire(4, 0, 15));                      // the truth
  for (uint32_t id = 2; id <= 4; ++id) {
    const QueueElement e = Next(owner);
    EXPECT_EQ(e.requestId, id);
    EXPECT_EQ(e.writerPid, OwnProcessId()) << id;
  }
  uint64_t dropped = 0;
  ASSERT_EQ(QueryDroppedElements(owner, &dropped), kOk);
  EXPECT_EQ(dropped, 1u);
  {
    std::lock_guard<std::mutex> hold(g_drops.mutex);
    EXPECT_EQ(g_drops.reasons, std::vector<QueueDropReason>{QueueDropReason::kFalseWriter});
  }
  SetQueueDropHook(nullptr);
  close(s);
  CloseQueue(owner);
}

TEST_F(QueueTest, AnOpenerNeverTakesAKilledOwnersIdsForTheNewOwners) {
  // An owner that was killed leaves its lock file, with its ids, behind. A
  // new owner takes that file over; an opener that connects while the new
  // owner starts must see "does not exist" or the new owner, never the
  // dead one (the service would be taken for a process no one holds).
  std::string lockPath;
  ASSERT_EQ(RuntimeObjectPath("\\QUEUES\\HEIR", ".qlock", &lockPath), kOk);
  const ProcessId self = OwnProcessId();
  for (int round = 0; round < 300; ++round) {
    std::ofstream(lockPath, std::ios::trunc) << "4242 1\n";
    std::atomic<bool> created{false};
    ProcessId seen = 0;
    std::thread opener([&] {
      for (;;) {
        const bool last = created.load();
        QueueHandle queue = kNoQueue;
        ProcessId owner = 0;
        if (OpenQueue("\\QUEUES\\HEIR", &queue, &owner) == kOk) {
          CloseQueue(queue);
          seen = owner;
          return;
        }
        if (last) return;
      }
    });
    QueueHandle owner = kNoQueue;
    ASSERT_EQ(CreateQueue("\\QUEUES\\HEIR", &owner), kOk);
    created = true;
    opener.join();
    ASSERT_EQ(seen, self) << "round " << round;
    CloseQueue(owner);
  }
}

TEST_F(QueueTest, AWriterThatEndedKeepsTheIdItHeldWhenItWrote) {
  QueueHandle owner = Listen("\\QUEUES\\LATE");
  // A child writes and is gone (and waited for) before the element is
  // taken off the socket, as a client that disconnects and exits at once.
  const pid_t child = fork();
  if (child == 0) {
    QueueHandle queue = kNoQueue;
    if (OpenQueue("\\QUEUES\\LATE", &queue, nullptr) != kOk) _exit(2);
    _exit(WriteQueue(queue, 77, 0, nullptr, 15) == kOk && OwnProcessId() == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int32_t holder = 0;
  ASSERT_EQ(RealPidOfProcessId(2, &holder), kErrorInvalidProcessId);
  const QueueElement e = Next(owner);
  EXPECT_EQ(e.requestId, 77u);
  EXPECT_EQ(e.writerPid, 2);
  EXPECT_EQ(e.writerRealPid, child);
  CloseQueue(owner);
}

TEST_F(QueueTest, AnIdTakenAfterAnElementWasSentIsNotCountedAgainstItsWriter) {
  // A client writes and exits; another process takes the id it freed
  // before the element is read (as the keeper does at start-up while the
  // service is busy). The element keeps its writer's id, and the kernel's
  // pid tells the two processes apart.
  QueueHandle owner = Listen("\\QUEUES\\LATE");
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  const pid_t child = fork();
  if (child == 0) {
    QueueHandle queue = kNoQueue;
    if (OpenQueue("\\QUEUES\\LATE", &queue, nullptr) != kOk) _exit(2);
    _exit(WriteQueue(queue, 77, 0, nullptr, 15) == kOk && OwnProcessId() == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Peer peer({"report-id", "\\QUEUES\\TELL"});
  ASSERT_EQ(Next(tell).writerPid, 2);  // the peer holds the freed id now
  int32_t holder = 0;
  ASSERT_EQ(RealPidOfProcessId(2, &holder), kOk);
  ASSERT_EQ(holder, peer.pid());

  const QueueElement late = Next(owner);
  EXPECT_EQ(late.requestId, 77u);
  EXPECT_EQ(late.writerPid, 2);
  EXPECT_EQ(late.writerRealPid, child);

  // Written now, the same claim is false: the peer held the id first.
  ClearDrops();
  SetQueueDropHook(RecordDrop);
  const int s = ConnectTo(RuntimePath() + "/QUEUES.LATE.queue");
  SendRaw(s, Wire(78, 0, 15, kWireMagic, 2));
  SendRaw(s, Wire(79, 0, 15));
  const QueueElement next = Next(owner);
  EXPECT_EQ(next.requestId, 79u);
  EXPECT_EQ(next.writerPid, OwnProcessId());
  {
    std::lock_guard<std::mutex> hold(g_drops.mutex);
    EXPECT_EQ(g_drops.reasons, std::vector<QueueDropReason>{QueueDropReason::kFalseWriter});
  }
  SetQueueDropHook(nullptr);
  close(s);
  CloseQueue(tell);
  CloseQueue(owner);
}

TEST_F(QueueTest, AVerifiedWriterIsRememberedWithoutItsIdFile) {
  // Once a writer's id was checked against its file, later elements of the
  // same live process are taken on the kernel's word alone: spoiling the
  // file (which only its holder would write) changes nothing.
  QueueHandle replies = Listen("\\QUEUES\\REPLIES");
  Peer peer({"serve-echo", "\\QUEUES\\ECHO", "\\QUEUES\\REPLIES", "2"});
  QueueHandle echo = kNoQueue;
  ASSERT_TRUE(PollUntil([&] { return OpenQueue("\\QUEUES\\ECHO", &echo, nullptr) == kOk; }));
  void* buffer = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(kEchoSize, &buffer), kOk);
  ProcessId peerId = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    FillPattern(static_cast<uint8_t*>(buffer), kEchoSize, i);
    ASSERT_EQ(WriteQueue(echo, i, kEchoSize, buffer, 0), kOk);
    const QueueElement answer = Next(replies);
    ASSERT_EQ(answer.requestId, i);
    if (i == 0) {
      peerId = answer.writerPid;
      ASSERT_NE(peerId, 0);
      std::ofstream(RuntimePath() + "/PID." + std::to_string(peerId)) << "garbage\n";
    } else {
      EXPECT_EQ(answer.writerPid, peerId);
      EXPECT_EQ(answer.writerRealPid, peer.pid());
    }
    if (answer.buffer != nullptr) FreeSharedBuffer(answer.buffer);
  }
  EXPECT_EQ(Next(replies).requestId, kEchoDone | 0u);
  EXPECT_EQ(peer.Wait(), 0);
  FreeSharedBuffer(buffer);
  CloseQueue(echo);
  CloseQueue(replies);
}

// ---- A remembered writer whose pid is taken again ------------------------

// What ReusedPidScenario found (its exit code).
enum ReusedPidOutcome {
  kReusedPidRefused = 0,       // the element of the new process was refused
  kReusedPidTakenForOld = 1,   // it was taken as written by the old holder
  kReusedPidNoNamespace = 77,  // no pid namespace could be made here
  kReusedPidSetupFailed = 78,
};

bool WriteAll(int fd, const char* text) { return write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text)); }

bool WaitByte(int fd) {
  char c;
  return read(fd, &c, 1) == 1;
}

// Runs in the first process of a fresh pid namespace, where the next pid
// can be chosen (ns_last_pid). A writer W1 writes twice and is remembered,
// then ends; a process X takes its 16-bit id; a process W2 is given W1's
// pid and writes, claiming that id, with a socket of its own. The element
// must be refused: X held the id when it was sent. `timed` picks the
// reads (a time-out polls the socket, else the read waits in recv).
int ReusedPidScenario(const std::string& socketPath, bool timed) {
  QueueHandle queue = kNoQueue;
  if (CreateQueue("\\QUEUES\\REUSE", &queue) != kOk) return kReusedPidSetupFailed;
  auto next = [&](QueueElement* e) { return ReadQueue(queue, e, timed ? 10000 : kWaitForever, kNoSemaphore) == kOk; };

  int go1[2], end1[2];
  if (pipe(go1) != 0 || pipe(end1) != 0) return kReusedPidSetupFailed;
  const pid_t w1 = fork();
  if (w1 == 0) {
    close(go1[1]);
    close(end1[1]);
    QueueHandle q = kNoQueue;
    if (OpenQueue("\\QUEUES\\REUSE", &q, nullptr) != kOk || WriteQueue(q, 1, 0, nullptr, 15) != kOk) _exit(2);
    if (!WaitByte(go1[0]) || WriteQueue(q, 2, 0, nullptr, 15) != kOk) _exit(2);
    WaitByte(end1[0]);
    _exit(0);
  }
  close(go1[0]);
  close(end1[0]);
  QueueElement e;
  // The first element is checked against the files and W1 remembered; the
  // second is taken on the table's word (and makes it look at W1).
  if (!next(&e) || e.requestId != 1 || e.writerRealPid != w1) return kReusedPidSetupFailed;
  const ProcessId w1Id = e.writerPid;
  if (!WriteAll(go1[1], "g") || !next(&e) || e.requestId != 2 || e.writerPid != w1Id) return kReusedPidSetupFailed;
  close(end1[1]);
  if (waitpid(w1, nullptr, 0) != w1) return kReusedPidSetupFailed;

  // X takes the id W1 freed, and writes when told.
  int ready[2], goX[2];
  if (pipe(ready) != 0 || pipe(goX) != 0) return kReusedPidSetupFailed;
  const pid_t x = fork();
  if (x == 0) {
    close(ready[0]);
    close(goX[1]);
    QueueHandle q = kNoQueue;
    if (OpenQueue("\\QUEUES\\REUSE", &q, nullptr) != kOk || OwnProcessId() != w1Id) _exit(2);
    WriteAll(ready[1], "r");
    if (!WaitByte(goX[0]) || WriteQueue(q, 4, 0, nullptr, 15) != kOk) _exit(2);
    WaitByte(goX[0]);
    _exit(0);
  }
  close(ready[1]);
  close(goX[0]);
  if (!WaitByte(ready[0])) return kReusedPidSetupFailed;

  // W2 gets W1's pid and claims W1's id.
  {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << (w1 - 1);
  }
  int sent[2], end2[2];
  if (pipe(sent) != 0 || pipe(end2) != 0) return kReusedPidSetupFailed;
  const pid_t w2 = fork();
  if (w2 == 0) {
    close(sent[0]);
    close(end2[1]);
    close(goX[1]);
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
    const std::vector<uint8_t> d = Wire(3, 0, 15, kWireMagic, w1Id);
    if (send(s, d.data(), d.size(), 0) != static_cast<ssize_t>(d.size())) _exit(2);
    WriteAll(sent[1], "s");
    WaitByte(end2[0]);
    _exit(0);
  }
  close(sent[1]);
  close(end2[0]);
  int outcome = kReusedPidSetupFailed;
  if (w2 == w1 && WaitByte(sent[0]) && WriteAll(goX[1], "w") && next(&e)) {
    uint64_t dropped = 0;
    if (e.requestId == 3) {
      outcome = kReusedPidTakenForOld;
    } else if (e.requestId == 4 && e.writerPid == w1Id && e.writerRealPid == x &&
               QueryDroppedElements(queue, &dropped) == kOk && dropped == 1) {
      outcome = kReusedPidRefused;
    }
  }
  close(goX[1]);
  close(end2[1]);
  if (w2 > 0) waitpid(w2, nullptr, 0);
  waitpid(x, nullptr, 0);
  CloseQueue(queue);
  return outcome;
}

TEST_F(QueueTest, AWriterWhosePidIsTakenAgainIsNotTakenForTheNewProcess) {
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "timed reads" : "reads without a time-out");
    const pid_t child = fork();
    if (child == 0) {
      // A pid namespace of our own, whose first process runs the scenario.
      if (unshare(CLONE_NEWPID) != 0) _exit(kReusedPidNoNamespace);
      const pid_t first = fork();
      if (first == 0) {
        // Whatever goes wrong, the namespace ends (with its first process)
        // within a minute.
        signal(SIGALRM, [](int) { _exit(kReusedPidSetupFailed); });
        alarm(60);
        _exit(ReusedPidScenario(RuntimePath() + "/QUEUES.REUSE.queue", timed));
      }
      int status = 0;
      if (first < 0 || waitpid(first, &status, 0) != first || !WIFEXITED(status)) _exit(kReusedPidSetupFailed);
      _exit(WEXITSTATUS(status));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kReusedPidNoNamespace) GTEST_SKIP() << "no pid namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), kReusedPidRefused);
  }
}

TEST_F(QueueTest, AWatchForAQueueEndsWhenItsOwnerHasMadeIt) {
  // What the start-up polls wait on. The kernel keeps what changed for the
  // watch, so the order of making and waiting does not matter.
  DirectoryWatch watch;
  ASSERT_EQ(WatchForQueue("\\QUEUES\\AWAITED", &watch), kOk);
  ASSERT_TRUE(watch.IsWatching());
  QueueHandle opened = kNoQueue;
  EXPECT_EQ(OpenQueue("\\QUEUES\\AWAITED", &opened, nullptr), kErrorQueueNameNotExist);

  // Another queue made meanwhile does not end a nap (it runs its course).
  QueueHandle other = Listen("\\QUEUES\\OTHER");
  EXPECT_EQ(watch.WaitForChange(50), 50);

  QueueHandle awaited = Listen("\\QUEUES\\AWAITED");
  constexpr int64_t kLongNap = 60000;
  EXPECT_LT(watch.WaitForChange(kLongNap), kLongNap);
  EXPECT_EQ(OpenQueue("\\QUEUES\\AWAITED", &opened, nullptr), kOk);
  CloseQueue(opened);
  CloseQueue(awaited);
  CloseQueue(other);
}

// ---- Between processes ---------------------------------------------------

TEST_F(QueueTest, TwoProcessesExchangeTenThousandElementsWithBuffersAndLoseNone) {
  constexpr uint32_t kCount = 10000;
  QueueHandle replies = Listen("\\QUEUES\\REPLIES");
  Peer peer({"serve-echo", "\\QUEUES\\ECHO", "\\QUEUES\\REPLIES", std::to_string(kCount)});
  QueueHandle echo = kNoQueue;
  ASSERT_TRUE(PollUntil([&] { return OpenQueue("\\QUEUES\\ECHO", &echo, nullptr) == kOk; }));

  // Everything is written before anything is read: neither side's
  // writes may block on the other's reader, and nothing may be lost.
  for (uint32_t i = 0; i < kCount; ++i) {
    void* buffer = nullptr;
    ASSERT_EQ(AllocateSharedBuffer(kEchoSize, &buffer), kOk);
    FillPattern(static_cast<uint8_t*>(buffer), kEchoSize, i);
    ASSERT_EQ(WriteQueue(echo, i, kEchoSize, buffer, 0), kOk) << i;
    ASSERT_EQ(FreeSharedBuffer(buffer), kOk);
  }
  uint32_t bad = 0;
  for (uint32_t i = 0; i < kCount; ++i) {
    QueueElement e;
    ASSERT_EQ(ReadQueue(replies, &e, olm::testing::kWaitMilliseconds), kOk) << i;
    EXPECT_EQ(e.requestId, i);
    EXPECT_EQ(e.writerRealPid, peer.pid());
    if (e.buffer == nullptr || e.length != kEchoSize ||
        !HasPattern(static_cast<uint8_t*>(e.buffer), kEchoSize, ~i))
      ++bad;
    if (e.buffer != nullptr) FreeSharedBuffer(e.buffer);
  }
  EXPECT_EQ(bad, 0u);
  QueueElement done = Next(replies);
  EXPECT_EQ(done.requestId, kEchoDone | 0u) << "the peer found bad elements";
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(SharedBufferViewCount(), 0u);
  uint64_t dropped = 0;
  ASSERT_EQ(QueryDroppedElements(replies, &dropped), kOk);
  EXPECT_EQ(dropped, 0u);
  CloseQueue(echo);
  CloseQueue(replies);
}

TEST_F(QueueTest, BuffersLentAgainAndAgainArriveIntactAtAReceiverThatFreedThem) {
  // The lender keeps its views, as the service keeps its pool; the
  // receiver frees each buffer after answering, and gets the same few
  // buffers back again and again with new contents, which it checks.
  constexpr uint32_t kBuffers = 3;
  constexpr uint32_t kCount = 60;
  QueueHandle replies = Listen("\\QUEUES\\REPLIES");
  Peer peer({"serve-echo", "\\QUEUES\\ECHO", "\\QUEUES\\REPLIES", std::to_string(kCount)});
  QueueHandle echo = kNoQueue;
  ASSERT_TRUE(PollUntil([&] { return OpenQueue("\\QUEUES\\ECHO", &echo, nullptr) == kOk; }));
  void* pool[kBuffers];
  for (void*& buffer : pool) ASSERT_EQ(AllocateSharedBuffer(kEchoSize, &buffer), kOk);
  for (uint32_t i = 0; i < kCount; ++i) {
    void* buffer = pool[i % kBuffers];
    FillPattern(static_cast<uint8_t*>(buffer), kEchoSize, i);
    ASSERT_EQ(WriteQueue(echo, i, kEchoSize, buffer, 0), kOk) << i;
    QueueElement e;
    ASSERT_EQ(ReadQueue(replies, &e, olm::testing::kWaitMilliseconds), kOk) << i;
    ASSERT_TRUE(e.buffer != nullptr && HasPattern(static_cast<uint8_t*>(e.buffer), kEchoSize, ~i)) << i;
    FreeSharedBuffer(e.buffer);
  }
  QueueElement done = Next(replies);
  EXPECT_EQ(done.requestId, kEchoDone | 0u) << "the peer found bad elements";
  EXPECT_EQ(peer.Wait(), 0);
  for (void* buffer : pool) EXPECT_EQ(FreeSharedBuffer(buffer), kOk);
  CloseQueue(echo);
  CloseQueue(replies);
}

// The number of shared buffers the process `pid` maps.
int MappedBuffers(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) count += line.find("memfd:zorvel-buffer") != std::string::npos;
  return count;
}

TEST_F(QueueTest, AReceiverKeepsEveryBufferOfAPoolMapped) {
  // As the service lends its hundred buffers again and again: a receiver
  // that frees each buffer keeps its view, so a buffer that comes back is
  // not mapped again (nor unmapped in between).
  constexpr uint32_t kBuffers = 40;
  constexpr uint32_t kCount = 2 * kBuffers + 1;
  QueueHandle replies = Listen("\\QUEUES\\REPLIES");
  Peer peer({"serve-echo", "\\QUEUES\\ECHO", "\\QUEUES\\REPLIES", std::to_string(kCount)});
  QueueHandle echo = kNoQueue;
  ASSERT_TRUE(PollUntil([&] { return OpenQueue("\\QUEUES\\ECHO", &echo, nullptr) == kOk; }));
  void* pool[kBuffers];
  for (void*& buffer : pool) ASSERT_EQ(AllocateSharedBuffer(kEchoSize, &buffer), kOk);
  for (uint32_t i = 0; i < kCount; ++i) {
    if (i == kCount - 1) {
      EXPECT_GE(MappedBuffers(peer.pid()), static_cast<int>(kBuffers));
    }
    void* buffer = pool[i % kBuffers];
    FillPattern(static_cast<uint8_t*>(buffer), kEchoSize, i);
    ASSERT_EQ(WriteQueue(echo, i, kEchoSize, buffer, 0), kOk) << i;
    QueueElement e;
    ASSERT_EQ(ReadQueue(replies, &e, olm::testing::kWaitMilliseconds), kOk) << i;
    ASSERT_TRUE(e.buffer != nullptr && HasPattern(static_cast<uint8_t*>(e.buffer), kEchoSize, ~i)) << i;
    FreeSharedBuffer(e.buffer);
  }
  EXPECT_EQ(Next(replies).requestId, kEchoDone | 0u);
  EXPECT_EQ(peer.Wait(), 0);
  for (void* buffer : pool) EXPECT_EQ(FreeSharedBuffer(buffer), kOk);
  CloseQueue(echo);
  CloseQueue(replies);
}

// The holder is the process the kernel knows, whatever the queue's lock
// file claims and whoever holds the id it names.
TEST_F(QueueTest, TheHoldersRealPidIsTheKernelsWordNotTheLockFiles) {
  int32_t holder = -1;
  EXPECT_EQ(QueueHolderRealPid("\\QUEUES\\HELD", &holder), kErrorQueueNameNotExist);
  EXPECT_EQ(holder, 0);
  QueueHandle mine = kNoQueue;
  ASSERT_EQ(CreateQueue("\\QUEUES\\MINE", &mine), kOk);
  EXPECT_EQ(QueueHolderRealPid("\\QUEUES\\MINE", &holder), kOk);
  EXPECT_EQ(holder, OwnRealPid());
  CloseQueue(mine);

  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer peer({"hold-queue", "\\QUEUES\\HELD", "\\QUEUES\\TELL"});
  ASSERT_EQ(Next(tell).requestId, kReady);
  // The lock file names this process's id and a pid of no one.
  std::ofstream(RuntimePath() + "/QUEUES.HELD.qlock", std::ios::trunc)
      << OwnProcessId() << " 1\n";
  EXPECT_EQ(QueueHolderRealPid("\\QUEUES\\HELD", &holder), kOk);
  EXPECT_EQ(holder, peer.pid());
  peer.Kill();
  EXPECT_EQ(QueueHolderRealPid("\\QUEUES\\HELD", &holder), kErrorQueueNameNotExist);
  CloseQueue(tell);
}

TEST_F(QueueTest, QueueOfAKilledOwnerReadsAsMissingAndCanBeCreatedAtOnce) {
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer peer({"hold-queue", "\\QUEUES\\HELD", "\\QUEUES\\TELL"});
  QueueElement ready = Next(tell);
  ASSERT_EQ(ready.requestId, kReady);
  QueueHandle held = kNoQueue;
  ProcessId ownerPid = 0;
  ASSERT_EQ(OpenQueue("\\QUEUES\\HELD", &held, &ownerPid), kOk);
  EXPECT_EQ(ownerPid, ready.writerPid);
  EXPECT_NE(ownerPid, OwnProcessId());

  peer.Kill();
  // The socket file is still there, but nobody is behind it.
  struct stat st;
  ASSERT_EQ(stat((RuntimePath() + "/QUEUES.HELD.queue").c_str(), &st), 0);
  EXPECT_EQ(WriteQueue(held, 1, 0, nullptr, 15), kErrorQueueNameNotExist);
  QueueHandle again = kNoQueue;
  EXPECT_EQ(OpenQueue("\\QUEUES\\HELD", &again, nullptr), kErrorQueueNameNotExist);
  QueueHandle mine = kNoQueue;
  ASSERT_EQ(CreateQueue("\\QUEUES\\HELD", &mine), kOk);
  // The old writer handle still leads nowhere; a new one reaches the new owner.
  EXPECT_EQ(WriteQueue(held, 1, 0, nullptr, 15), kErrorQueueNameNotExist);
  ASSERT_EQ(OpenQueue("\\QUEUES\\HELD", &again, &ownerPid), kOk);
  EXPECT_EQ(ownerPid, OwnProcessId());
  CloseQueue(again);
  CloseQueue(held);
  CloseQueue(mine);
  CloseQueue(tell);
}

TEST_F(QueueTest, BufferWrittenByOneProcessIsReadIntactByAThirdAfterPassingASecond) {
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer checker({"check-pattern", "\\QUEUES\\LAST", "\\QUEUES\\TELL"});
  Peer relay({"relay", "\\QUEUES\\FIRST", "\\QUEUES\\LAST", "\\QUEUES\\TELL"});
  ASSERT_EQ(Next(tell).requestId, kReady);
  ASSERT_EQ(Next(tell).requestId, kReady);

  constexpr size_t kSize = 33160;  // a large buffer, not a whole number of pages
  void* buffer = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(kSize, &buffer), kOk);
  FillPattern(static_cast<uint8_t*>(buffer), kSize, 77);
  QueueHandle first = kNoQueue;
  ASSERT_EQ(OpenQueue("\\QUEUES\\FIRST", &first, nullptr), kOk);
  ASSERT_EQ(WriteQueue(first, 77, kSize, buffer, 0), kOk);
  // The writer lets go at once: the memory must live on in flight.
  ASSERT_EQ(FreeSharedBuffer(buffer), kOk);

  QueueElement verdict = Next(tell);
  EXPECT_EQ(verdict.requestId, kPatternGood);
  EXPECT_EQ(verdict.writerRealPid, checker.pid());
  EXPECT_EQ(relay.Wait(), 0);
  EXPECT_EQ(checker.Wait(), 0);
  CloseQueue(first);
  CloseQueue(tell);
}

TEST_F(QueueTest, RuntimeDirectoriesKeepSameNamedQueuesApart) {
  QueueHandle here = Listen("\\QUEUES\\OLMSERVE");
  ScratchDirectory other;
  setenv("ZORVEL_RUNTIME", other.path().c_str(), 1);
  QueueHandle there = kNoQueue;
  EXPECT_EQ(CreateQueue("\\QUEUES\\OLMSERVE", &there), kOk);
  CloseQueue(there);
  CloseQueue(here);
}

}  // namespace
}  // namespace sys::testing
