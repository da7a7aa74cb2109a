// The service's outbox toward the processes it serves: nothing waits for
// room, what finds none is kept and goes later in order, a queue's owner
// that is gone or forgotten takes what was kept for it along.
#include "service/peer_outbox.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/queue_names.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Queues of a test: how many more elements each takes (absent: any
// number), which are gone, and what each received.
struct Queues {
  std::map<int, int> room;  // by pid
  std::map<int, bool> gone;
  std::map<int, std::vector<RequestId>> received;
  std::vector<bool> waited;  // waitForRoom of every write that reached them
};
Queues* g_queues = nullptr;

int TestWriter(RequestId id, int, void*, size_t, Role, int pid, uint8_t, const ElementOptions& options) {
  Queues& q = *g_queues;
  q.waited.push_back(options.waitForRoom);
  if (q.gone[pid]) return sys::kErrorQueueNameNotExist;
  auto room = q.room.find(pid);
  if (room != q.room.end()) {
    if (room->second == 0) return sys::kErrorQueueNoMemory;
    --room->second;
  }
  q.received[pid].push_back(id);
  return 0;
}

class PeerOutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_queues = &queues_;
    SetPeerOutboxWriterForTesting(TestWriter);
  }
  void TearDown() override {
    for (int pid : {11, 12, 13}) ForgetPeerOutbox(static_cast<uint16_t>(pid));
    SetPeerOutboxWriterForTesting(nullptr);
    g_queues = nullptr;
  }
  int Write(RequestId id, int pid, bool waitForRoom = true, Role role = kRoleClient) {
    return WriteWithoutWaiting(id, kRequestQueue, nullptr, 0, role, pid, 15, {.waitForRoom = waitForRoom});
  }
  Queues queues_;
};

TEST_F(PeerOutboxTest, WhatFindsNoRoomIsKeptAndGoesLaterInOrderWithoutWaiting) {
  queues_.room[11] = 2;
  for (RequestId id = 1; id <= 5; ++id) EXPECT_EQ(Write(id, 11), 0) << id;
  EXPECT_EQ(Write(9, 12), 0);  // another queue goes on as ever
  EXPECT_EQ(queues_.received[11], (std::vector<RequestId>{1, 2}));
  EXPECT_EQ(queues_.received[12], (std::vector<RequestId>{9}));
  EXPECT_EQ(PeerOutboxKept(kRequestQueue, kRoleClient, 11), 3u);
  EXPECT_TRUE(PeerOutboxHasWaiting());
  // Room for one: it goes; a later element still waits behind the kept.
  queues_.room[11] = 1;
  PumpPeerOutbox();
  EXPECT_EQ(Write(6, 11), 0);
  EXPECT_EQ(queues_.received[11], (std::vector<RequestId>{1, 2, 3}));
  queues_.room.erase(11);
  PumpPeerOutbox();
  EXPECT_EQ(queues_.received[11], (std::vector<RequestId>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(PeerOutboxHasWaiting());
  for (bool waited : queues_.waited) EXPECT_FALSE(waited);
}

TEST_F(PeerOutboxTest, WritersThatHandleAFullQueueThemselvesAndTheServiceItselfPassStraightThrough) {
  queues_.room[11] = 0;
  queues_.room[13] = 0;
  EXPECT_EQ(Write(1, 11, false), sys::kErrorQueueNoMemory);
  EXPECT_EQ(Write(2, 13, true, kRoleService), sys::kErrorQueueNoMemory);
  EXPECT_FALSE(PeerOutboxHasWaiting());
  EXPECT_EQ(queues_.waited, (std::vector<bool>{false, true}));
}

TEST_F(PeerOutboxTest, WhatIsKeptForAnOwnerThatIsGoneOrForgottenIsDropped) {
  queues_.room[11] = 0;
  queues_.room[12] = 0;
  EXPECT_EQ(Write(1, 11), 0);
  EXPECT_EQ(Write(2, 12), 0);
  queues_.gone[11] = true;
  PumpPeerOutbox();
  EXPECT_EQ(PeerOutboxKept(kRequestQueue, kRoleClient, 11), 0u);
  ForgetPeerOutbox(12);
  EXPECT_FALSE(PeerOutboxHasWaiting());
  queues_.room.clear();
  PumpPeerOutbox();
  EXPECT_TRUE(queues_.received[12].empty());
}

TEST_F(PeerOutboxTest, ADrainWritesWhatIsKeptOnceThereIsRoomOrGivesUpAtItsDeadline) {
  queues_.room[11] = 0;
  EXPECT_EQ(Write(1, 11), 0);
  EXPECT_FALSE(DrainPeerOutbox(sys::MonotonicMilliseconds()));
  EXPECT_TRUE(PeerOutboxHasWaiting());
  queues_.room.erase(11);
  EXPECT_TRUE(DrainPeerOutbox(sys::MonotonicMilliseconds()));
  EXPECT_EQ(queues_.received[11], (std::vector<RequestId>{1}));
}

TEST_F(PeerOutboxTest, AQueueKeepsABoundedNumberOfElements) {
  queues_.room[11] = 0;
  for (size_t i = 0; i < kMostKeptPerQueue; ++i) ASSERT_EQ(Write(1, 11), 0) << i;
  EXPECT_EQ(Write(2, 11), sys::kErrorQueueNoMemory);
  EXPECT_EQ(PeerOutboxKept(kRequestQueue, kRoleClient, 11), kMostKeptPerQueue);
}

}  // namespace
}  // namespace olm
