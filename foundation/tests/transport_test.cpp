#include "foundation/transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

int64_t MillisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A process with its own queues and no partner: reads and writes to itself.
class TransportTest : public testing::ProbeRig {
 protected:
  void SetUp() override {
    ProbeRig::SetUp();
    ASSERT_EQ(OpenStandInConnection(kRoleClient), 0);
    own_ = GetServiceConnection().own_pid;
  }

  void* NewBuffer() {
    void* buffer = nullptr;
    EXPECT_EQ(sys::AllocateSharedBuffer(kOneNoteBufferSize, &buffer), 0);
    WriteServiceBufferHeader(buffer, MakeFreshServiceBufferHeader(3, kBufferTypeRecord, kOneNoteBufferSize, 1));
    return buffer;
  }

  int own_ = 0;
};

TEST_F(TransportTest, TimedReadsFollowTheWaitSettings) {
  ReceivedElement e;
  // Any wait below 0 is 1 ms: one longer than the deadline shows that its
  // size was not taken for seconds, at any load.
  SetRequestWait(-2 * testing::kWaitSeconds);
  EXPECT_LT(MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), sys::kErrorTimeout); }),
            testing::kWaitMilliseconds);
  SetRequestWait(1);
  EXPECT_GE(MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), sys::kErrorTimeout); }), 1000);
  EXPECT_EQ(e.buffer, nullptr);
  SetResponseWait(1);
  EXPECT_GE(MillisecondsOf([&] { EXPECT_EQ(ReadResponseQueue(&e), sys::kErrorTimeout); }), 1000);
  EXPECT_NE(GetServiceConnection().request_semaphore, sys::kNoSemaphore);
  EXPECT_TRUE(GetUseQueueSemaphores());
}

TEST_F(TransportTest, AnElementArrivingDuringTheWaitEndsIt) {
  // A wait longer than the deadline: only the element can end it in time.
  SetRequestWait(2 * testing::kWaitSeconds);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendCodeToRole(kRefreshReminders, kRoleClient, own_);
  });
  ReceivedElement e;
  int64_t ms = MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), 0); });
  writer.join();
  EXPECT_LT(ms, testing::kWaitMilliseconds);
  EXPECT_EQ(e.id, kRefreshReminders);
  EXPECT_EQ(e.sender_pid, own_);
  EXPECT_EQ(e.length, 0u);

  // With requestWait 0 the read blocks until an element comes.
  SetRequestWait(0);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendCodeToRole(kNotifyListed, kRoleClient, own_);
  });
  EXPECT_EQ(ReadRequestQueue(&e), 0);
  late.join();
  EXPECT_EQ(e.id, kNotifyListed);
}

TEST_F(TransportTest, ABufferWrittenToItselfIsStampedAndKept) {
  const size_t views = sys::SharedBufferViewCount();
  void* buffer = NewBuffer();
  ASSERT_EQ(SendBufferToRole(kReporterState, buffer, kOneNoteBufferSize, kRoleClient, own_), 0);
  EXPECT_EQ(sys::SharedBufferViewCount(), views + 1);  // the own view stays

  ReceivedElement e;
  ASSERT_EQ(ReadRequestQueue(&e), 0);
  EXPECT_EQ(e.id, kReporterState);
  EXPECT_EQ(e.buffer, buffer);  // one view per process
  EXPECT_EQ(e.length, kOneNoteBufferSize);
  ServiceBufferHeader h;
  ASSERT_EQ(ReadServiceBufferHeader(e.buffer, &h), 0);
  EXPECT_EQ(h.senderPid, own_);
  EXPECT_EQ(h.senderRole, kRoleClient);
  EXPECT_EQ(h.bufferNumber, 3);
  sys::FreeSharedBuffer(buffer);
}

TEST_F(TransportTest, ABufferWrittenToAnotherProcessLeavesThisOne) {
  // The writer lets go of its view even when nobody reads the queue.
  const size_t views = sys::SharedBufferViewCount();
  void* buffer = NewBuffer();
  EXPECT_EQ(SendBufferToRole(kReporterState, buffer, kOneNoteBufferSize, kRoleClient, own_ + 1),
            sys::kErrorQueueNameNotExist);
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
  EXPECT_NE(LogText().find("Datagram error forwarding buffer: %d"), std::string::npos);

  // A response goes to the process's response queue, not to its requests.
  buffer = NewBuffer();
  ASSERT_EQ(SendReplyToRole(kNoteReply, buffer, kOneNoteBufferSize, kRoleClient, own_), 0);
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
  ReceivedElement e;
  SetResponseWait(5);
  ASSERT_EQ(ReadResponseQueue(&e), 0);
  EXPECT_EQ(e.id, kNoteReply);
  ASSERT_NE(e.buffer, nullptr);
  sys::FreeSharedBuffer(e.buffer);
}

TEST_F(TransportTest, PurgeGivesEveryWaitingReplyBack) {
  // A stand-in service to give the buffers back to.
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(SendReplyToRole(kNoteReply, NewBuffer(), kOneNoteBufferSize, kRoleClient, own_), 0);
  }
  ASSERT_EQ(SendCodeToRole(kItemReply, kRoleClient, own_), 0);  // lands on the request queue
  EXPECT_EQ(PurgeResponseQueue(), 0);
  uint32_t waiting = 9;
  EXPECT_EQ(sys::QueryQueue(GetServiceConnection().response_queue.handle, &waiting), 0);
  EXPECT_EQ(waiting, 0u);
  EXPECT_TRUE(testing::PollUntil(
      [&] { return RecordLines("olmprobe.1.", {"element id=10 ", "len=520 "}).size() == 3; }));
  EXPECT_NE(LogText().find("24 Response queue message purged: ID: %d"), std::string::npos);
  EXPECT_EQ(PurgeResponseQueue(), 0);  // nothing left
}

TEST_F(TransportTest, BufferRequestsWithoutAServiceFailCleanly) {
  void* buffer = reinterpret_cast<void*>(1);
  size_t length = 7;
  EXPECT_EQ(RequestServiceBuffer(kGetBuffer, &buffer, &length), sys::kErrorQueueNameNotExist);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_NE(LogText().find("343 Can't request buffer: %d"), std::string::npos);
  EXPECT_EQ(RequestServiceBufferOfSize(kGetNoteBuffer, 4, &buffer, &length), sys::kErrorQueueNameNotExist);
  EXPECT_NE(LogText().find("343 Buffer request error: %d"), std::string::npos);
  const uint32_t wanted[2] = {4, 50};
  void* buffers[2] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
  size_t lengths[2] = {7, 7};
  EXPECT_EQ(RequestServiceBuffersOfSize(kGetNoteBuffer, wanted, 2, buffers, lengths), sys::kErrorQueueNameNotExist);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(buffers[i], nullptr);
    EXPECT_EQ(lengths[i], 0u);
  }
}

// The real pid of a probe recorded in `files` other than `except`, or 0.
int ProbePid(const std::vector<std::string>& files, int except) {
  for (const std::string& file : files) {
    const size_t end = file.rfind(".rec");
    const size_t start = file.rfind('.', end - 1) + 1;
    const int pid = std::atoi(file.substr(start, end - start).c_str());
    if (pid != except) return pid;
  }
  return 0;
}

// Writes by name keep the queue open between writes; a partner killed and
// started again under the same name still gets the next element, and so
// does a partner's queue closed and made again within its process.
TEST_F(TransportTest, APartnerStartedAgainUnderItsNameGetsTheNextElement) {
  const std::string printer = std::to_string(kRolePrinter);
  const std::string probe = InstallProbe("olmprobe");
  sys::ChildProcess first;
  ASSERT_EQ(sys::StartProgram(probe, {"--role", printer, "--stand-in"}, &first), 0);
  ASSERT_TRUE(WaitForRecord("olmprobe." + printer + "." + std::to_string(first.pid()), {"connect rc=0"}));
  ASSERT_EQ(SendCodeToRole(kRefreshReminders, kRolePrinter, 0), 0);
  const std::string refresh = "element id=" + std::to_string(kRefreshReminders) + " ";
  ASSERT_TRUE(WaitForRecord("olmprobe." + printer + "." + std::to_string(first.pid()), {refresh}));

  // Killed: the kernel closes its queue, which another then makes.
  int code = 0;
  ASSERT_EQ(first.Kill(), 0);
  ASSERT_EQ(first.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  StartProbe("olmprobe", {"--role", printer, "--stand-in"});
  ASSERT_TRUE(testing::PollUntil([&] { return RecordFiles("olmprobe." + printer + ".").size() == 2; }));
  const int second = ProbePid(RecordFiles("olmprobe." + printer + "."), first.pid());
  const std::string secondRecord = "olmprobe." + printer + "." + std::to_string(second);
  ASSERT_TRUE(WaitForRecord(secondRecord, {"connect rc=0"}));
  EXPECT_EQ(SendCodeToRole(kNotifyListed, kRolePrinter, 0), 0);
  EXPECT_TRUE(WaitForRecord(secondRecord, {"element id=" + std::to_string(kNotifyListed) + " "}));
  EXPECT_EQ(LogText().find("Datagram error forwarding buffer"), std::string::npos);

  // With its partner gone for good the write fails as the open would.
  EXPECT_EQ(SendCodeToRole(kShutServer, kRolePrinter, 0), 0);
  sys::ProcessWatch watch;
  ASSERT_TRUE(watch.WatchRealPid(second) != 0 || watch.WaitForEnd(olm::testing::kWaitMilliseconds) == 0);
  EXPECT_EQ(SendCodeToRole(kNotifyListed, kRolePrinter, 0), sys::kErrorQueueNameNotExist);
  EXPECT_NE(LogText().find("343 Queue open error: %d"), std::string::npos);

  // A queue of this process closed and made again under its name.
  sys::QueueHandle own = sys::kNoQueue;
  ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMPRINT", &own), 0);
  ASSERT_EQ(SendCodeToRole(kRefreshReminders, kRolePrinter, 0), 0);
  ASSERT_EQ(sys::CloseQueue(own), 0);
  ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMPRINT", &own), 0);
  ASSERT_EQ(SendCodeToRole(kNotifyListed, kRolePrinter, 0), 0);
  sys::QueueElement e;
  ASSERT_EQ(sys::ReadQueue(own, &e, 0), 0);
  EXPECT_EQ(e.requestId, static_cast<uint32_t>(kNotifyListed));
  EXPECT_EQ(sys::ReadQueue(own, &e, 0), sys::kErrorQueueEmpty);
  sys::CloseQueue(own);
}

// More partners than are kept open: each still gets every element.
TEST_F(TransportTest, ManyPartnersWrittenToByNameEachGetEveryElement) {
  constexpr int kPartners = 40;
  std::vector<sys::QueueHandle> queues;
  for (int i = 0; i < kPartners; ++i) {
    std::string name;
    MakeQueueName(&name, kRequestQueue, kRoleClient, 30000 + i);
    sys::QueueHandle q = sys::kNoQueue;
    ASSERT_EQ(sys::CreateQueue(name, &q), 0) << name;
    queues.push_back(q);
  }
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kPartners; ++i) ASSERT_EQ(SendCodeToRole(kNotifyListed, kRoleClient, 30000 + i), 0) << i;
  for (sys::QueueHandle q : queues) {
    uint32_t count = 0;
    EXPECT_EQ(sys::QueryQueue(q, &count), 0);
    EXPECT_EQ(count, 2u);
    sys::CloseQueue(q);
  }
}

// The own response queue written to by name holds its semaphore open; a
// connection opened again makes queue and semaphore afresh, and replies
// reach it as before.
TEST_F(TransportTest, AConnectionOpenedAgainMakesItsSemaphoresAfresh) {
  for (int round = 0; round < 2; ++round) {
    SetResponseWait(5);
    ASSERT_EQ(SendReplyToRole(kNoteReply, NewBuffer(), kOneNoteBufferSize, kRoleClient, own_), 0);
    ReceivedElement e;
    ASSERT_EQ(ReadResponseQueue(&e), 0);
    EXPECT_EQ(e.id, kNoteReply);
    sys::FreeSharedBuffer(e.buffer);
    ASSERT_EQ(SendReplyToRole(kNoteReply, NewBuffer(), kOneNoteBufferSize, kRoleClient, own_), 0);
    ASSERT_EQ(ReadResponseQueue(&e), 0);
    sys::FreeSharedBuffer(e.buffer);
    EXPECT_TRUE(GetUseQueueSemaphores());
    EXPECT_EQ(LogText().find("Can't create response queue semaphore"), std::string::npos);
    ResetServiceConnectionForTesting();
    ASSERT_EQ(OpenStandInConnection(kRoleClient), 0);
    ASSERT_EQ(GetServiceConnection().own_pid, own_);
  }
}

TEST(TransportIds, BufferRequestsAreAnsweredWithTheirOwnIdExcept65And66) {
  EXPECT_EQ(ExpectedReplyId(kGetBuffer), kGetBuffer);
  EXPECT_EQ(ExpectedReplyId(kGetBufferToo), kGetBufferToo);
  EXPECT_EQ(ExpectedReplyId(kLargeBuffer), kLargeBuffer);
  EXPECT_EQ(ExpectedReplyId(kGetTwoNoteBuffer), kGetNoteBuffer);
  EXPECT_EQ(ExpectedReplyId(kGetThreeNoteBuffer), kGetNoteBuffer);
  EXPECT_EQ(ExpectedReplyId(kServerInfo), kServerInfo);
}

}  // namespace
}  // namespace olm
