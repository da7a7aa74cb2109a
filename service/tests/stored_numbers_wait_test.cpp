#include "service/stored_numbers_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace olm {
namespace {

constexpr int64_t kSpanMs = 60000;
constexpr uint16_t kClient = 7;
constexpr uint16_t kOther = 8;

StoredNumbersWait::Held Element(RequestId id, uint16_t sender, int number = -1, int32_t realPid = 0) {
  StoredNumbersWait::Held held;
  held.received.id = id;
  held.received.sender_pid = sender;
  held.received.sender_real_pid = realPid;
  held.number = number;
  return held;
}

class StoredNumbersWaitTest : public ::testing::Test {
 protected:
  // Begins the wait at time 0; every question gets the next number.
  void Begin() {
    wait_.Begin([this] { return ++asked_; }, 0, kSpanMs);
  }

  StoredNumbersWait wait_;
  uint32_t asked_ = 0;
};

TEST_F(StoredNumbersWaitTest, NothingWaitsBeforeTheQuestionOrWhenItCannotBeAsked) {
  EXPECT_FALSE(wait_.Waits(kScheduleNote, kClient));
  StoredNumbersWait unasked;
  unasked.Begin([] { return 0u; }, 0, kSpanMs);
  EXPECT_FALSE(unasked.IsWaiting());
  EXPECT_FALSE(unasked.Waits(kScheduleNote, kClient));
  EXPECT_EQ(unasked.MsUntilTick(0), -1);
}

// What would number or reach the keeper waits, and so does everything its
// sender sends after it; answers, buffers and notices never do.
TEST_F(StoredNumbersWaitTest, WhatWaitsAndWhatNeverDoes) {
  Begin();
  struct Case {
    RequestId id;
    bool waits;
  };
  const Case alone[] = {
      {kServerInfo, true},       {kScheduleNote, true},  {kFetchNote, true},        {kAddItem, true},
      {kRefreshReminders, true}, {kDumpNoteBase, true},  {kGetBuffer, false},       {kGetNoteBuffer, false},
      {kLargeBuffer, false},     {kReturnBuffer, false}, {kHolderEndedNotice, false}, {kKeeperConnect, false},
      {kKeeperFailed, false},    {kChangeNotStored, false}, {kShutServer, false},   {kGetContext, false},
      {kClientConnect, false},   {kLogStatus, false},
  };
  for (const Case& c : alone) EXPECT_EQ(wait_.Waits(c.id, kClient), c.waits) << c.id;

  wait_.Hold(Element(kScheduleNote, kClient, 3), 0);
  // Behind it: its sender's other requests, and a stop from anyone.
  for (const RequestId id : {kGetContext, kClientConnect, kClientDisconnect, kLogStatus}) {
    EXPECT_TRUE(wait_.Waits(id, kClient)) << id;
    EXPECT_FALSE(wait_.Waits(id, kOther)) << id;
  }
  EXPECT_TRUE(wait_.Waits(kShutServer, kOther));
  for (const RequestId id : {kGetBuffer, kReturnBuffer, kHolderEndedNotice, kKeeperFailed}) {
    EXPECT_FALSE(wait_.Waits(id, kClient)) << id;
  }
}

TEST_F(StoredNumbersWaitTest, TheAnswerReleasesWhatWaitedOnceInTheOrderItCame) {
  Begin();
  ASSERT_TRUE(wait_.IsQuestion(1));
  wait_.Hold(Element(kServerInfo, kClient), 0);
  wait_.Hold(Element(kScheduleNote, kOther, 4), 0);
  wait_.Hold(Element(kFetchNote, kClient, 5), 0);
  EXPECT_FALSE(wait_.HasReleased());
  EXPECT_TRUE(wait_.TakeReleased().elements.empty()) << "nothing goes while the wait lasts";

  wait_.Answered();
  EXPECT_FALSE(wait_.IsQuestion(1));
  EXPECT_FALSE(wait_.Waits(kScheduleNote, kClient));
  ASSERT_TRUE(wait_.HasReleased());
  const StoredNumbersWait::Released released = wait_.TakeReleased();
  ASSERT_EQ(released.elements.size(), 3u);
  EXPECT_EQ(released.elements[0].received.id, kServerInfo);
  EXPECT_EQ(released.elements[1].number, 4);
  EXPECT_EQ(released.elements[2].received.id, kFetchNote);
  EXPECT_FALSE(wait_.HasReleased());
  EXPECT_TRUE(wait_.TakeReleased().elements.empty());
}

// A keeper busy with a repair, or one that lost the question, is asked
// again, less often each time. The span ends the wait for everything that
// numbers nothing; what numbers (and what its sender sent after it) waits
// on for the answer, and is asked for still: numbers from the clock may be
// numbers the database holds.
TEST_F(StoredNumbersWaitTest, TheQuestionIsAskedAgainAndPastTheSpanOnlyNumberingWaits) {
  Begin();
  wait_.Hold(Element(kFetchNote, kClient, 1), 0);
  wait_.Hold(Element(kScheduleNote, kClient, 2), 0);
  wait_.Hold(Element(kGetContext, kClient), 0);
  wait_.Hold(Element(kFetchNote, kOther, 3), 0);
  EXPECT_EQ(wait_.MsUntilTick(0), kStoredNumbersAskAgainMs);
  EXPECT_FALSE(wait_.Tick(kStoredNumbersAskAgainMs - 1));
  EXPECT_EQ(asked_, 1u);
  EXPECT_FALSE(wait_.Tick(kStoredNumbersAskAgainMs));
  EXPECT_EQ(asked_, 2u);
  EXPECT_TRUE(wait_.IsQuestion(2));
  EXPECT_EQ(wait_.MsUntilTick(kStoredNumbersAskAgainMs), 2 * kStoredNumbersAskAgainMs);
  EXPECT_FALSE(wait_.Tick(3 * kStoredNumbersAskAgainMs));
  EXPECT_EQ(asked_, 3u);

  EXPECT_TRUE(wait_.Tick(kSpanMs));
  ASSERT_TRUE(wait_.HasReleased());
  StoredNumbersWait::Released released = wait_.TakeReleased();
  ASSERT_EQ(released.elements.size(), 2u);
  EXPECT_EQ(released.elements[0].number, 1);
  EXPECT_EQ(released.elements[1].number, 3);
  EXPECT_FALSE(wait_.HasReleased());
  struct Case {
    RequestId id;
    uint16_t sender;
    bool waits;
  };
  const Case past[] = {
      {kServerInfo, kOther, true}, {kScheduleNote, kOther, true}, {kCloseNote, kOther, true},
      {kResetNote, kOther, true},  {kDeferNote, kOther, true},    {kAddItem, kOther, true},
      {kUpdateItem, kOther, true}, {kFetchNote, kOther, false},   {kRefreshReminders, kOther, false},
      {kFetchNote, kClient, true}, {kReturnBuffer, kClient, false}, {kShutServer, kOther, true},
  };
  for (const Case& c : past) EXPECT_EQ(wait_.Waits(c.id, c.sender), c.waits) << c.id << " from " << c.sender;

  // Asked for still, and no more often than before.
  const int64_t next = wait_.MsUntilTick(kSpanMs);
  ASSERT_GE(next, 0);
  EXPECT_FALSE(wait_.Tick(kSpanMs + next));
  EXPECT_EQ(asked_, 4u);
  EXPECT_LE(wait_.MsUntilTick(kSpanMs + next), 8 * kStoredNumbersAskAgainMs);
  // A keeper that never answers holds a bounded number of questions (each
  // with a buffer of the pool), however long numbering waits.
  for (int64_t hour = 1; hour <= 24; ++hour) wait_.Tick(hour * 3600 * 1000);
  EXPECT_LE(asked_, 8u);
  // With every question out the service still sleeps between its looks
  // (it woke every millisecond once the eighth question had gone out).
  const int64_t day = 24 * 3600 * 1000;
  EXPECT_GT(wait_.MsUntilTick(day), 0);
  EXPECT_FALSE(wait_.Tick(day + wait_.MsUntilTick(day)));
  EXPECT_GE(wait_.MsUntilTick(day + 1), kStoredNumbersAskAgainMs);
  EXPECT_TRUE(wait_.IsWaiting());
  EXPECT_TRUE(wait_.IsQuestion(1));
  EXPECT_TRUE(wait_.IsQuestion(4));
  EXPECT_TRUE(wait_.TakeReleased().elements.empty());
  wait_.Answered();
  EXPECT_FALSE(wait_.IsQuestion(4));
  released = wait_.TakeReleased();
  ASSERT_EQ(released.elements.size(), 2u);
  EXPECT_EQ(released.elements[0].number, 2);
  EXPECT_EQ(released.elements[1].received.id, kGetContext);
  EXPECT_EQ(wait_.MsUntilTick(kSpanMs + next), -1);
  EXPECT_FALSE(wait_.Waits(kScheduleNote, kOther));
}

// A stop while numbering waits past the span: within the stop's time
// everything goes on, the stop last.
TEST_F(StoredNumbersWaitTest, AStopPastTheSpanEndsTheWaitSoon) {
  Begin();
  wait_.Hold(Element(kServerInfo, kClient), 0);
  EXPECT_TRUE(wait_.Tick(kSpanMs));
  EXPECT_TRUE(wait_.TakeReleased().elements.empty());
  ASSERT_TRUE(wait_.Waits(kShutServer, kOther));
  wait_.Hold(Element(kShutServer, kOther), kSpanMs);
  EXPECT_EQ(wait_.MsUntilTick(kSpanMs), kStoredNumbersShutdownMs);
  EXPECT_FALSE(wait_.Tick(kSpanMs + kStoredNumbersShutdownMs - 1));
  EXPECT_FALSE(wait_.HasReleased());
  wait_.Tick(kSpanMs + kStoredNumbersShutdownMs);
  const StoredNumbersWait::Released released = wait_.TakeReleased();
  ASSERT_EQ(released.elements.size(), 2u);
  EXPECT_EQ(released.elements.back().received.id, kShutServer);
  EXPECT_EQ(wait_.MsUntilTick(kSpanMs + kStoredNumbersShutdownMs), -1);
}

TEST_F(StoredNumbersWaitTest, AStopBehindWhatWaitsEndsTheWaitSoon) {
  Begin();
  wait_.Hold(Element(kScheduleNote, kClient, 2), 1000);
  ASSERT_TRUE(wait_.Waits(kShutServer, kOther));
  wait_.Hold(Element(kShutServer, kOther), 1000);
  EXPECT_EQ(wait_.MsUntilTick(1000), kStoredNumbersShutdownMs);
  EXPECT_FALSE(wait_.Tick(1000 + kStoredNumbersShutdownMs - 1));
  EXPECT_EQ(asked_, 1u) << "asked again while stopping";
  EXPECT_TRUE(wait_.Tick(1000 + kStoredNumbersShutdownMs));
  const StoredNumbersWait::Released released = wait_.TakeReleased();
  ASSERT_EQ(released.elements.size(), 2u);
  EXPECT_EQ(released.elements.back().received.id, kShutServer);
}

// A sender that ends while its elements wait: their entries are named for
// the caller to keep, the end is handed out after them, and another
// instance under the same id keeps what is its own.
TEST_F(StoredNumbersWaitTest, ASenderThatEndsLeavesItsElementsToGoOn) {
  Begin();
  wait_.Hold(Element(kScheduleNote, kClient, 11, 500), 0);
  wait_.Hold(Element(kClientDisconnect, kClient, -1, 500), 0);
  wait_.Hold(Element(kScheduleNote, kOther, 12, 600), 0);
  wait_.Hold(Element(kScheduleNote, kClient, 13, 700), 0);
  EXPECT_TRUE(wait_.HoldsFrom(kClient));
  EXPECT_EQ(wait_.SenderEnded({kClient, 500}), std::vector<int>({11}));
  wait_.Answered();
  const StoredNumbersWait::Released released = wait_.TakeReleased();
  EXPECT_EQ(released.elements.size(), 4u);
  ASSERT_EQ(released.ended.size(), 1u);
  EXPECT_EQ(released.ended[0].realPid, 500);
  EXPECT_FALSE(wait_.HoldsFrom(kClient));
}

TEST_F(StoredNumbersWaitTest, ClearGivesBackWhatWaitedAndEndsTheWait) {
  Begin();
  wait_.Hold(Element(kScheduleNote, kClient, 9), 0);
  const auto held = wait_.Clear();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].number, 9);
  EXPECT_FALSE(wait_.IsWaiting());
  EXPECT_FALSE(wait_.HasReleased());
  EXPECT_FALSE(wait_.HoldsFrom(kClient));
}

}  // namespace
}  // namespace olm
