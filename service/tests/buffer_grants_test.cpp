/*
 * Tests the queue of waiting buffer requests: who is served next, and when a request is dropped.
 * Free count, capacity, times and the lending rule are passed in as plain values, so no pool or
 * clock is needed. Requests are added first, then taken, expired or forgotten, and the count still
 * waiting shows what is left.
 */
#include "service/buffer_grants.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

constexpr int kCapacity = 100;  // a fifth of it, 20, is kept for the keeper

// Every asker may be lent one.
bool Anyone(uint16_t) { return true; }

WaitingGrant Asked(uint16_t pid, int64_t since, bool keeper = false) {
  return WaitingGrant{kGetBuffer, pid, 1, since, keeper};
}

TEST(BufferGrantsTest, OthersWaitInOrderWhileTheKeepersShareIsAllThatIsFree) {
  BufferGrants grants;
  grants.Add(Asked(7, 0));
  grants.Add(Asked(8, 1));
  EXPECT_FALSE(grants.TakeNext(20, kCapacity, Anyone));
  EXPECT_FALSE(grants.TakeNext(0, kCapacity, Anyone));
  // One above the reserve of 20 is enough. The free count is the caller's figure, so passing 21
  // again below grants a second time.
  std::optional<WaitingGrant> next = grants.TakeNext(21, kCapacity, Anyone);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pid, 7);
  next = grants.TakeNext(21, kCapacity, Anyone);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pid, 8);
  EXPECT_EQ(grants.WaitingCount(), 0u);
  // A small pool keeps a fifth of itself too.
  grants.Add(Asked(7, 0));
  // A fifth of 11 in whole numbers is 2, so 2 free are refused and 3 are not.
  EXPECT_FALSE(grants.TakeNext(2, 11, Anyone));
  EXPECT_TRUE(grants.TakeNext(3, 11, Anyone));
}

TEST(BufferGrantsTest, TheKeeperGoesFirstAndMayTakeTheLastBuffer) {
  BufferGrants grants;
  grants.Add(Asked(7, 0));
  grants.Add(Asked(2, 5, true));
  std::optional<WaitingGrant> next = grants.TakeNext(1, kCapacity, Anyone);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pid, 2);
  EXPECT_FALSE(grants.TakeNext(1, kCapacity, Anyone));
  EXPECT_EQ(grants.WaitingCount(), 1u);
}

TEST(BufferGrantsTest, RequestsThatWaitedTooLongAndThoseOfAnEndedProcessAreDropped) {
  BufferGrants grants;
  grants.Add(Asked(7, 1000));
  grants.Add(Asked(8, 1000 + kGrantWaitMs / 2));
  grants.Add(Asked(9, 1000 + kGrantWaitMs / 2));
  // The limit is inclusive: nothing expires one millisecond before it, and pid 7 does exactly on
  // it.
  EXPECT_TRUE(grants.Expire(1000 + kGrantWaitMs - 1).empty());
  const std::vector<WaitingGrant> late = grants.Expire(1000 + kGrantWaitMs);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].pid, 7);
  grants.Forget(8);
  std::optional<WaitingGrant> next = grants.TakeNext(kCapacity, kCapacity, Anyone);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pid, 9);
  EXPECT_EQ(grants.WaitingCount(), 0u);
}

TEST(BufferGrantsTest, AnAskerThatHoldsItsShareWaitsWithoutHoldingUpThoseBehindIt) {
  BufferGrants grants;
  grants.Add(Asked(7, 0));
  grants.Add(Asked(8, 1));
  grants.Add(Asked(7, 2));
  bool sevenMay = false;
  // Captures by reference, so setting sevenMay later changes the answer.
  auto mayLend = [&](uint16_t pid) { return pid != 7 || sevenMay; };
  std::optional<WaitingGrant> next = grants.TakeNext(kCapacity, kCapacity, mayLend);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pid, 8);
  EXPECT_FALSE(grants.TakeNext(kCapacity, kCapacity, mayLend));
  EXPECT_EQ(grants.WaitingCount(), 2u);
  // Once it gave one back, its requests go in the order they came.
  sevenMay = true;
  next = grants.TakeNext(kCapacity, kCapacity, mayLend);
  ASSERT_TRUE(next);
  // Both remaining requests have pid 7; only the time tells them apart.
  EXPECT_EQ(next->since, 0);
}

}  // namespace
}  // namespace olm
