#include "foundation/log_repeats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olm {
namespace {

using Counts = std::vector<std::pair<std::string, uint64_t>>;

Counts Of(const std::vector<LogRepeatCount>& due) {
  Counts got;
  for (const auto& c : due) got.emplace_back(c.key, c.count);
  return got;
}

// The first entries of a run, all written.
void Burst(LogRepeats* repeats, const std::string& key, int64_t at) {
  std::vector<LogRepeatCount> due;
  for (uint64_t i = 0; i < kLogRepeatBurst; ++i) EXPECT_TRUE(repeats->Admit(key, at, &due)) << key << " " << i;
  EXPECT_TRUE(due.empty());
}

TEST(LogRepeats, RepeatsWithinTheQuietIntervalAreCountedAfterTheFirstFew) {
  const int64_t q = kLogRepeatQuietSeconds;
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  Burst(&repeats, "1 a", 0);
  EXPECT_FALSE(repeats.Admit("1 a", 0, &due));
  EXPECT_TRUE(repeats.Admit("2 a", 1, &due));  // another value: another entry
  EXPECT_FALSE(repeats.Admit("1 a", q - 1, &due));
  EXPECT_FALSE(repeats.Admit("1 a", 2 * q - 2, &due));  // the interval runs from the last repeat
  EXPECT_TRUE(due.empty());
  // Quiet for the interval: the count first, then written again.
  EXPECT_TRUE(repeats.Admit("1 a", 3 * q - 2, &due));
  EXPECT_EQ(Of(due), (Counts{{"1 a", 3}}));
}

TEST(LogRepeats, CountsOfQuietKeysComeOutWithTheNextEntry) {
  const int64_t q = kLogRepeatQuietSeconds;
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  Burst(&repeats, "x", 0);
  EXPECT_FALSE(repeats.Admit("x", 5, &due));
  EXPECT_FALSE(repeats.Admit("x", 6, &due));
  EXPECT_TRUE(repeats.Admit("y", 6 + q, &due));
  EXPECT_EQ(Of(due), (Counts{{"x", 2}}));
  due.clear();
  EXPECT_TRUE(repeats.Admit("x", 6 + q, &due));  // its count is out already: not given twice
  EXPECT_TRUE(due.empty());
}

TEST(LogRepeats, AFloodThatGoesOnIsCountedAtIntervals) {
  const int64_t r = kLogRepeatReportSeconds;
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  uint64_t counted = 0;
  uint64_t lines = 0;
  for (int64_t t = 0; t <= 3 * r; ++t) {  // 50 a second for half an hour
    for (int i = 0; i < 50; ++i) lines += repeats.Admit("121 Queue write error: %d", t, &due);
  }
  repeats.TakeAll(&due);
  for (const auto& c : due) counted += c.count;
  EXPECT_EQ(lines, kLogRepeatBurst);
  EXPECT_EQ(due.size(), 4u);  // at r, 2r, 3r and the end
  EXPECT_EQ(counted + lines, 50u * (3 * r + 1));
}

TEST(LogRepeats, ManyKeysPushOutTheOldestWithItsCount) {
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  Burst(&repeats, "first", 0);
  EXPECT_FALSE(repeats.Admit("first", 0, &due));
  for (size_t i = 0; i < kLogRepeatKeysMost - 1; ++i) EXPECT_TRUE(repeats.Admit("k" + std::to_string(i), 1, &due));
  EXPECT_TRUE(due.empty());
  EXPECT_TRUE(repeats.Admit("one more", 2, &due));
  EXPECT_EQ(Of(due), (Counts{{"first", 1}}));
  EXPECT_TRUE(repeats.Admit("first", 2, &due));  // forgotten: written again
}

// A loop of a few entries is folded; a report of more entries than the
// window, asked for again and again, is written whole every time.
TEST(LogRepeats, OnlyTheFewEntriesOfALoopAreRepeats) {
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  uint64_t written = 0;
  for (int i = 0; i < 100; ++i) {
    written += repeats.Admit("334 Queue write error: %d", 0, &due);
    written += repeats.Admit("334 Datagram error forwarding buffer: %d", 0, &due);
  }
  EXPECT_EQ(written, 2 * kLogRepeatBurst);
  const std::vector<std::string> status = {"1 Role: %d", "7 Current PID: %d", "8 Keeper PID: %d",
                                           "0 Agent PID: %d", "9 Reporter PID: %d"};
  written = 0;
  for (int i = 0; i < 50; ++i) {
    for (const std::string& key : status) written += repeats.Admit(key, 1, &due);
  }
  EXPECT_EQ(written, 50 * status.size());
  repeats.TakeAll(&due);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].count + due[1].count, 200u - 2 * kLogRepeatBurst);
}

TEST(LogRepeats, AClockThatWentBackEndsTheFolding) {
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  Burst(&repeats, "a", 100);
  EXPECT_FALSE(repeats.Admit("a", 100, &due));
  EXPECT_TRUE(repeats.Admit("a", 50, &due));
  EXPECT_EQ(Of(due), (Counts{{"a", 1}}));
}

}  // namespace
}  // namespace olm
