#include "platform/system/fixed_zone.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/system/clock.h"

namespace sys {
namespace {

TEST(FixedZone, KnownInstants) {
  struct Case {
    int y, mo, d, h, mi, s;
    int64_t expected;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 315561600},     // first valid time
      {2037, 12, 31, 23, 59, 59, 2145945599},  // last valid time
      {2024, 3, 20, 12, 0, 0, 1710964800},  // still standard time under this rule
      {1998, 4, 5, 0, 0, 0, 891763200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedZoneTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
  }
  EXPECT_FALSE(FixedZoneIsDst(1710964800));
}

TEST(FixedZone, SpringChangeIsOneSecond) {
  const int64_t before = FixedZoneTime(1998, 4, 5, 0, 59, 59);
  const int64_t after = FixedZoneTime(1998, 4, 5, 2, 0, 0);
  EXPECT_EQ(after - before, 1);
  EXPECT_FALSE(FixedZoneIsDst(before));
  EXPECT_TRUE(FixedZoneIsDst(after));
}

TEST(FixedZone, SpringGapReadsAsDaylightOneHourLater) {
  EXPECT_EQ(FixedZoneTime(1998, 4, 5, 1, 30, 0), FixedZoneTime(1998, 4, 5, 2, 30, 0));
  const LocalTime lt = FixedZoneBreakDown(FixedZoneTime(1998, 4, 5, 1, 30, 0));
  EXPECT_EQ(lt.hour, 2);
  EXPECT_EQ(lt.isDst, 1);
}

TEST(FixedZone, RepeatedAutumnHourReadsAsDaylight) {
  const int64_t t = FixedZoneTime(1998, 10, 25, 1, 30, 0);
  EXPECT_TRUE(FixedZoneIsDst(t));
  // One hour later the wall clock shows 01:30 again, in standard time.
  const LocalTime again = FixedZoneBreakDown(t + 3600);
  EXPECT_EQ(again.hour, 1);
  EXPECT_EQ(again.minute, 30);
  EXPECT_EQ(again.isDst, 0);
}

TEST(FixedZone, BreakDownAndMakeTimeAreInverse) {
  for (int64_t t = 315561600; t < 2145945599; t += 7919 * 13) {
    const LocalTime lt = FixedZoneBreakDown(t);
    const bool repeatedStandardHour = !lt.isDst && FixedZoneIsDst(t - 3600) && lt.month == 9;
    ASSERT_EQ(FixedZoneMakeTime(lt), repeatedStandardHour ? t - 3600 : t) << t;
  }
}

TEST(FixedZone, MakeTimeNormalisesLikeMktime) {
  LocalTime lt;
  lt.year = 98;
  lt.month = 12;  // January of the next year
  lt.day = 32;    // one day past its end
  lt.hour = 25;
  lt.isDst = 1;  // ignored: re-derived from the date
  const int64_t t = FixedZoneMakeTime(&lt);
  EXPECT_EQ(t, FixedZoneTime(1999, 2, 2, 1, 0, 0));
  EXPECT_EQ(lt.month, 1);
  EXPECT_EQ(lt.day, 2);
  EXPECT_EQ(lt.hour, 1);
  EXPECT_EQ(lt.isDst, 0);
  EXPECT_EQ(lt.weekday, 2);  // a Tuesday
}

TEST(FixedZone, WeekdayAndYearday) {
  const LocalTime lt = FixedZoneBreakDown(FixedZoneTime(1998, 3, 4, 15, 20, 0));
  EXPECT_EQ(lt.weekday, 3);  // Wednesday
  EXPECT_EQ(lt.yearday, 31 + 28 + 3);
}

TEST(Clock, FixedNowCanBeReplacedAndRestored) {
  SetFixedNow(891763200);
  EXPECT_EQ(Now(), 891763200);
  SetNowSource(nullptr);
  EXPECT_GT(Now(), 1700000000);
}

// A wait that lasts until the monotonic reading reaches DeadlineAfter(1)
// lasts at least a millisecond, wherever within a millisecond it began.
// Rounds in which the thread was held up between its two readings of the
// clock around the call are left out: only they may come short of it.
TEST(Clock, AWaitToADeadlineNeverEndsEarly) {
  using std::chrono::steady_clock;
  using std::chrono::microseconds;
  for (int round = 0; round < 300; ++round) {
    const auto before = steady_clock::now();
    const int64_t deadline = DeadlineAfter(1);
    const auto after = steady_clock::now();
    while (MonotonicMilliseconds() < deadline) {
    }
    const auto waited = steady_clock::now() - after;
    if (after - before > microseconds(50)) continue;
    ASSERT_GE(waited, microseconds(950)) << "round " << round;
  }
}

}  // namespace
}  // namespace sys
