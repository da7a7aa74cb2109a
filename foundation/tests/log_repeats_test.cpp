#include "foundation/log_repeats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olm {
namespace {

// What the log writes for one entry: the counts due, then the entry or not.
struct Step {
  std::string key;
  int64_t at;
  bool written;
  std::vector<std::pair<std::string, uint64_t>> counts;
};

void Expect(const std::vector<Step>& steps) {
  LogRepeats repeats;
  int n = 0;
  for (const Step& s : steps) {
    std::vector<LogRepeatCount> due;
    EXPECT_EQ(repeats.Admit(s.key, s.at, &due), s.written) << "step " << n;
    std::vector<std::pair<std::string, uint64_t>> got;
    for (const auto& c : due) got.emplace_back(c.key, c.count);
    EXPECT_EQ(got, s.counts) << "step " << n;
    ++n;
  }
}

TEST(LogRepeats, RepeatsWithinTheQuietIntervalAreCounted) {
  const int64_t q = kLogRepeatQuietSeconds;
  Expect({
      {"1 a", 0, true, {}},
      {"1 a", 0, false, {}},
      {"2 a", 1, true, {}},  // another value: another entry
      {"1 a", q - 1, false, {}},
      {"1 a", 2 * q - 2, false, {}},  // the interval runs from the last repeat
      // Quiet for the interval: the count first, then written again.
      {"1 a", 3 * q - 2, true, {{"1 a", 3}}},
  });
}

TEST(LogRepeats, CountsOfQuietKeysComeOutWithTheNextEntry) {
  const int64_t q = kLogRepeatQuietSeconds;
  Expect({
      {"x", 0, true, {}},
      {"x", 5, false, {}},
      {"x", 6, false, {}},
      {"y", 6 + q, true, {{"x", 2}}},
      {"x", 6 + q, true, {}},  // its count is out already: not given twice
  });
}

TEST(LogRepeats, AFloodThatGoesOnIsCountedAtIntervals) {
  const int64_t r = kLogRepeatReportSeconds;
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  uint64_t counted = 0;
  int lines = 0;
  for (int64_t t = 0; t <= 3 * r; ++t) {  // one a second for half an hour
    for (int i = 0; i < 50; ++i) {
      if (repeats.Admit("121 Queue write error: %d", t, &due)) ++lines;
    }
  }
  repeats.TakeAll(&due);
  for (const auto& c : due) counted += c.count;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(due.size(), 4u);  // at r, 2r, 3r and the end
  EXPECT_EQ(counted + lines, 50u * (3 * r + 1));
}

TEST(LogRepeats, ManyKeysPushOutTheOldestWithItsCount) {
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  EXPECT_TRUE(repeats.Admit("first", 0, &due));
  EXPECT_FALSE(repeats.Admit("first", 0, &due));
  for (size_t i = 0; i < kLogRepeatKeysMost - 1; ++i) EXPECT_TRUE(repeats.Admit("k" + std::to_string(i), 1, &due));
  EXPECT_TRUE(due.empty());
  EXPECT_TRUE(repeats.Admit("one more", 2, &due));
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].key, "first");
  EXPECT_EQ(due[0].count, 1u);
  EXPECT_TRUE(repeats.Admit("first", 2, &due));  // forgotten: written again
}

// A loop of a few entries is folded; a report of more entries than the
// window, asked for again and again, is written whole every time.
TEST(LogRepeats, OnlyTheFewEntriesOfALoopAreRepeats) {
  LogRepeats repeats;
  std::vector<LogRepeatCount> due;
  int written = 0;
  for (int i = 0; i < 100; ++i) {
    written += repeats.Admit("334 Queue write error: %d", 0, &due);
    written += repeats.Admit("334 Datagram error forwarding buffer: %d", 0, &due);
  }
  EXPECT_EQ(written, 2);
  const std::vector<std::string> status = {"1 Role: %d", "7 Current PID: %d", "8 Keeper PID: %d",
                                           "0 Agent PID: %d", "9 Reporter PID: %d"};
  written = 0;
  for (int i = 0; i < 20; ++i) {
    for (const std::string& key : status) written += repeats.Admit(key, 1, &due);
  }
  EXPECT_EQ(written, 20 * static_cast<int>(status.size()));
  repeats.TakeAll(&due);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].count + due[1].count, 198u);
}

TEST(LogRepeats, AClockThatWentBackEndsTheFolding) {
  Expect({
      {"a", 100, true, {}},
      {"a", 100, false, {}},
      {"a", 50, true, {{"a", 1}}},
  });
}

}  // namespace
}  // namespace olm
