#include "service/keeper_exchange.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/process_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "platform/system/result_codes.h"
#include "service/lent_buffer.h"
#include "service/tests/service_test_support.h"

namespace olm {
namespace {

// What reached the keeper's queue, as the stand-in writer saw it.
struct Written {
  RequestId id = 0;
  uint32_t number = 0;
  int slot = -1;
  uint8_t first = 0;  // the payload's first byte: which request it is
};
std::vector<Written> g_written;
bool g_room = true;  // whether the keeper's queue takes an element now

int WriteStandIn(RequestId id, uint32_t number, void* buffer, size_t) {
  if (!g_room) return sys::kErrorQueueNoMemory;
  Written w;
  w.id = id;
  w.number = number;
  if (buffer != nullptr) {
    ServiceBufferHeader h;
    ReadServiceBufferHeader(buffer, &h);
    w.slot = h.bufferNumber;
    CopyFromPayload(buffer, 0, &w.first, 1);
  }
  g_written.push_back(w);
  return 0;
}

class KeeperExchangeTest : public testing::ServiceLogTest {
 protected:
  void SetUp() override {
    ServiceLogTest::SetUp();
    g_written.clear();
    g_room = true;
    ASSERT_EQ(pool_.InitBufferList(kDefaultBufferCount), 0);
    own_ = GetOwnPid();
    ASSERT_NE(own_, 0);
    // The test process is the keeper.
    ResetServiceConnectionForTesting();
    GetServiceConnection().keeper.pid = own_;
    exchange_.SetWriter(WriteStandIn);
  }

  void TearDown() override {
    ResetServiceConnectionForTesting();
    ServiceLogTest::TearDown();
  }

  // A request buffer as a client sends it: lent to the client (here the
  // test), its payload's first byte `mark`.
  int Request(uint8_t mark) {
    LentBuffer b;
    EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeNote, 1, own_, &b), 0);
    FillPayload(b, 0, &mark, 1);
    return b.number;
  }

  // The keeper gives the request's buffer back: its answer.
  void Answer(const Written& w) {
    exchange_.TakeAnswer(w.number, w.slot);
    pool_.ReleaseBuffer(w.slot);
  }

  BufferPool pool_;
  KeeperExchange exchange_{pool_};
  uint16_t own_ = 0;
};

TEST_F(KeeperExchangeTest, WhatFindsNoRoomWaitsAndGoesLaterInOrder) {
  exchange_.ForwardBuffer(kScheduleNote, Request(1), 0);
  g_room = false;
  exchange_.ForwardBuffer(kScheduleNote, Request(2), 0);
  exchange_.ForwardCode(kHoldEnded);
  exchange_.ForwardBuffer(kKillNote, Request(3), 0);
  ASSERT_EQ(g_written.size(), 1u);
  EXPECT_TRUE(exchange_.HasWaiting());
  // A waiting buffer stays lent to the service: its asker may end meanwhile.
  EXPECT_EQ(pool_.FreeCount(), pool_.Capacity() - 3);

  g_room = true;
  exchange_.Pump();
  ASSERT_EQ(g_written.size(), 4u);
  EXPECT_EQ(g_written[1].first, 2);
  EXPECT_EQ(g_written[2].id, kHoldEnded);
  EXPECT_EQ(g_written[2].number, 0u);
  EXPECT_EQ(g_written[3].first, 3);
  EXPECT_FALSE(exchange_.HasWaiting());
  // Numbers go up in order; the bare code has none and is not kept.
  EXPECT_LT(g_written[0].number, g_written[1].number);
  EXPECT_LT(g_written[1].number, g_written[3].number);
  EXPECT_EQ(exchange_.Kept(), 3u);
}

TEST_F(KeeperExchangeTest, AnEntryIsForgottenOnlyWhenItsOwnBufferComesBack) {
  exchange_.ForwardBuffer(kFetchNote, Request(1), 77);
  ASSERT_EQ(g_written.size(), 1u);
  const Written w = g_written[0];
  // A reply in another buffer (a long item) finds the asker's tag and
  // leaves the entry.
  EXPECT_EQ(exchange_.TakeAnswer(w.number, w.slot + 1), 77u);
  EXPECT_EQ(exchange_.Kept(), 1u);
  // A number nobody was given finds nothing.
  EXPECT_EQ(exchange_.TakeAnswer(w.number + 5, w.slot), 0u);
  EXPECT_EQ(exchange_.TakeAnswer(w.number, w.slot), 77u);
  EXPECT_EQ(exchange_.Kept(), 0u);
}

// A request the service makes for itself sees the keeper's answer (its
// own buffer given back), also from the keeper that took it up after the
// first one ended; a reply in another buffer is not the answer.
TEST_F(KeeperExchangeTest, AnAnswerHookSeesTheAnswerOfWhicheverKeeperHandledTheRequest) {
  std::vector<uint8_t> seen;
  exchange_.ForwardBuffer(kGetActiveNotes, Request(9), 0, 0, [&](const void* buffer) {
    uint8_t first = 0;
    CopyFromPayload(buffer, 0, &first, 1);
    seen.push_back(first);
  });
  ASSERT_EQ(g_written.size(), 1u);
  Written w = g_written[0];
  exchange_.TakeAnswer(w.number, w.slot + 1);
  EXPECT_TRUE(seen.empty());
  // The keeper ends before it answers; the next one gets the request in a
  // fresh buffer and answers in it, saying so in the payload.
  pool_.ReleaseBuffer(w.slot);
  exchange_.KeeperEnded();
  exchange_.KeeperStarted();
  exchange_.Pump();
  ASSERT_EQ(g_written.size(), 2u);
  w = g_written[1];
  EXPECT_EQ(w.first, 9);
  const uint8_t told = 42;
  CopyToPayload(pool_.Entry(w.slot).address, 0, &told, 1);
  Answer(w);
  EXPECT_EQ(seen, std::vector<uint8_t>{42});
  EXPECT_EQ(exchange_.Kept(), 0u);
}

TEST_F(KeeperExchangeTest, WhatAnEndedKeeperDidNotAnswerGoesAgainFirstAndInOrder) {
  for (uint8_t mark = 1; mark <= 4; ++mark) exchange_.ForwardBuffer(kScheduleNote, Request(mark), 0);
  ASSERT_EQ(g_written.size(), 4u);
  Answer(g_written[1]);  // the second was handled
  g_room = false;
  exchange_.ForwardBuffer(kScheduleNote, Request(5), 0);

  // The keeper ends: the pool frees what it held.
  for (size_t i : {0, 2, 3}) pool_.ReleaseBuffer(g_written[i].slot);
  EXPECT_FALSE(exchange_.KeeperEnded());  // it had answered one
  exchange_.KeeperStarted();
  const std::vector<Written> before = g_written;
  g_written.clear();
  g_room = true;
  exchange_.Pump();
  ASSERT_EQ(g_written.size(), 4u);
  const uint8_t order[] = {1, 3, 4, 5};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g_written[i].first, order[i]) << i;
  // The same numbers as before: the keeper knows what it applied.
  EXPECT_EQ(g_written[0].number, before[0].number);
  EXPECT_EQ(g_written[1].number, before[2].number);

  // This keeper ends too, with work in hand and nothing answered: failing.
  for (const Written& w : g_written) pool_.ReleaseBuffer(w.slot);
  EXPECT_TRUE(exchange_.KeeperEnded());
  // One killed while idle is not.
  exchange_.KeeperStarted();
  exchange_.Pump();
  for (const Written& w : std::vector<Written>(g_written.end() - 4, g_written.end())) Answer(w);
  EXPECT_EQ(exchange_.Kept(), 0u);
  EXPECT_FALSE(exchange_.KeeperEnded());
}

TEST_F(KeeperExchangeTest, ClearGivesWaitingBuffersBack) {
  g_room = false;
  exchange_.ForwardBuffer(kScheduleNote, Request(1), 0);
  exchange_.ForwardBuffer(kScheduleNote, Request(2), 0);
  EXPECT_EQ(pool_.FreeCount(), pool_.Capacity() - 2);
  exchange_.Clear();
  EXPECT_EQ(pool_.FreeCount(), pool_.Capacity());
  EXPECT_EQ(exchange_.Kept(), 0u);
}

}  // namespace
}  // namespace olm
