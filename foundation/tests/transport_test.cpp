#include "foundation/transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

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
  SetRequestWait(-5);  // 1 ms
  EXPECT_LT(MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), sys::kErrorTimeout); }), 500);
  SetRequestWait(1);
  EXPECT_GE(MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), sys::kErrorTimeout); }), 1000);
  EXPECT_EQ(e.buffer, nullptr);
  SetResponseWait(1);
  EXPECT_GE(MillisecondsOf([&] { EXPECT_EQ(ReadResponseQueue(&e), sys::kErrorTimeout); }), 1000);
  EXPECT_NE(GetServiceConnection().request_semaphore, sys::kNoSemaphore);
  EXPECT_TRUE(GetUseQueueSemaphores());
}

TEST_F(TransportTest, AnElementArrivingDuringTheWaitEndsIt) {
  SetRequestWait(20);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendCodeToRole(kRefreshReminders, kRoleClient, own_);
  });
  ReceivedElement e;
  int64_t ms = MillisecondsOf([&] { EXPECT_EQ(ReadRequestQueue(&e), 0); });
  writer.join();
  EXPECT_LT(ms, 10000);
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
