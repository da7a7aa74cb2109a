#include "foundation/time_arithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system/clock.h"

namespace olm {
namespace {

// A local wall-clock time of the fixed zone.
uint32_t T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, s));
}

TEST(TimeArithmetic, ValidRangeBounds) {
  EXPECT_EQ(T(1980, 1, 1), kFirstValidTime);
  EXPECT_EQ(T(2037, 12, 31, 23, 59, 59), kLastValidTime);
  EXPECT_TRUE(IsValidTime(kFirstValidTime));
  EXPECT_TRUE(IsValidTime(kLastValidTime));
  EXPECT_FALSE(IsValidTime(kFirstValidTime - 1));
  EXPECT_FALSE(IsValidTime(kLastValidTime + 1));
  EXPECT_EQ(SetFixedTimeZone(), 0);
}

TEST(TimeArithmetic, BreakDownTime) {
  BrokenDownTime bt;
  EXPECT_EQ(BreakDownTime(T(1998, 4, 5, 12, 0), &bt), 0);
  EXPECT_EQ(bt.year, 98);
  EXPECT_EQ(bt.month, 3);
  EXPECT_EQ(bt.day, 5);
  EXPECT_EQ(bt.hour, 12);
  EXPECT_EQ(bt.isDst, 1);
  // The phone book's -10000 cannot be held by a 32-bit runtime clock.
  EXPECT_EQ(BreakDownTime(static_cast<uint32_t>(-10000), &bt), 0);
  EXPECT_EQ(bt.year, 80);
  EXPECT_EQ(bt.month, 0);
  EXPECT_EQ(bt.day, 1);
  EXPECT_EQ(bt.hour, 0);
}

TEST(TimeArithmetic, MakeTimeRederivesDaylight) {
  BrokenDownTime bt;
  BreakDownTime(T(1998, 4, 5, 12, 0), &bt);  // daylight time
  bt.hour = 0;                                // midnight before the change
  EXPECT_EQ(MakeTime(&bt), 891763200u);
  EXPECT_EQ(bt.isDst, 0);
}

TEST(TimeArithmetic, IsDstTime) {
  EXPECT_FALSE(IsDstTime(T(1998, 4, 5, 0, 59, 59)));
  EXPECT_TRUE(IsDstTime(T(1998, 4, 5, 2, 0, 0)));
  EXPECT_TRUE(IsDstTime(T(1998, 10, 25, 1, 59, 59)));
  EXPECT_FALSE(IsDstTime(T(1998, 10, 25, 1, 59, 59) + 1));
  EXPECT_FALSE(IsDstTime(0));
  EXPECT_FALSE(IsDstTime(kLastValidTime + 86400u * 200));
}

TEST(TimeArithmetic, IsLeapYear) {
  EXPECT_TRUE(IsLeapYear(T(1996, 7, 1)));
  EXPECT_TRUE(IsLeapYear(T(2000, 12, 31, 23)));
  EXPECT_FALSE(IsLeapYear(T(1999, 2, 28)));
  EXPECT_FALSE(IsLeapYear(T(2037, 6, 1)));
}

TEST(TimeArithmetic, GetTimeGranularity) {
  const struct {
    uint32_t t;
    int expected;
  } cases[] = {
      {T(1998, 3, 1), 8},          {T(1998, 1, 1), 9},     {T(1998, 3, 2), 6},
      {T(1998, 3, 2, 0, 0, 5), 3}, {0, 3},                 {T(1998, 3, 2, 7), 5},
      {T(1998, 3, 2, 7, 30), 4},   {kLastValidTime + 1, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTimeGranularity(c.t), c.expected) << c.t;
}

TEST(TimeArithmetic, GetTimeGranularityUpTo) {
  const struct {
    int limit;
    uint32_t t;
    int expected;
  } cases[] = {
      {7, T(1998, 3, 1), 7},      // a Sunday that is the first of its month
      {7, T(1998, 3, 8), 6},      // a Sunday that is not
      {7, T(1998, 4, 1), 6},      // a first that is not a Sunday
      {5, T(1998, 3, 1), 5},      // limit 5 on any midnight
      {5, T(1998, 3, 8), 5},
      {8, T(1998, 1, 1), 8},      // January with limit 8
      {9, T(1998, 1, 1), 9},
      {10, T(1998, 1, 1), 9},
      {9, T(1998, 3, 1), 8},
      {9, T(1998, 3, 1, 0, 0, 1), 3},
      {2, T(1998, 3, 1), 3},      // limits below 3 give seconds
      {6, 12345, 6},              // outside the range: the limit
      {8, T(1998, 3, 1, 0, 10), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTimeGranularityUpTo(c.limit, c.t), c.expected) << c.limit << " " << c.t;
}

TEST(TimeArithmetic, NeighbouringUnits) {
  const struct {
    int unit, larger, smaller;
  } cases[] = {
      {1, 1, 1}, {2, 4, 3}, {3, 4, 3},  {4, 5, 3},  {5, 6, 4},   {6, 7, 5},
      {7, 8, 6}, {8, 9, 7}, {9, 9, 8}, {10, 9, 8}, {11, 11, 11}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextLargerUnit(c.unit), c.larger) << c.unit;
    EXPECT_EQ(NextSmallerUnit(c.unit), c.smaller) << c.unit;
  }
}

TEST(TimeArithmetic, GetUnitSeconds) {
  const struct {
    int unit;
    uint32_t t;
    uint32_t expected;
  } cases[] = {
      {1, T(1998, 3, 1), 60},
      {2, T(1998, 3, 1), 1},
      {3, T(1998, 3, 1), 1},
      {4, T(1998, 3, 1), 60},
      {5, T(1998, 3, 1), 3600},
      {6, T(1998, 4, 5), 86400},  // fixed, even on the day of the change
      {7, T(1998, 3, 1), 604800},
      {11, T(1998, 3, 1), 1},
      {0, T(1998, 3, 1), 1},
      // A month from mid-March lands on the same wall-clock time in April.
      {8, T(1998, 3, 15, 12), 31 * 86400 - 3600},
      // A month start: midnight to midnight.
      {8, T(1998, 4, 1), 30 * 86400 - 3600},
      {8, T(1998, 2, 1), 28 * 86400},
      {8, T(2000, 2, 10), 29 * 86400},
      // Autumn: mid-October in daylight time to mid-November in standard.
      {8, T(1998, 10, 15, 12), 31 * 86400 + 3600},
      // The last month of the range still has its 31 days.
      {8, T(2037, 12, 15), 31 * 86400},
      {9, T(1999, 3, 1), 31622400},  // the year from March 1999 holds 29 February 2000
      {9, T(1999, 2, 1), 31536000},
      {9, T(2000, 1, 1), 31622400},
      {9, T(2000, 3, 1), 31536000},
      {10, T(1999, 3, 1), 31622400},
  };
  for (const auto& c : cases) EXPECT_EQ(GetUnitSeconds(c.unit, c.t), c.expected) << c.unit << " " << c.t;
  EXPECT_EQ(T(1998, 3, 15, 12) + GetUnitSeconds(8, T(1998, 3, 15, 12)), T(1998, 4, 15, 12));
}

TEST(TimeArithmetic, TruncateToUnit) {
  const uint32_t t = T(1998, 3, 4, 15, 20, 45);  // a Wednesday
  const struct {
    int unit;
    uint32_t t;
    uint32_t expected;
  } cases[] = {
      {7, t, T(1998, 3, 1)},  // back to Sunday 00:00
      {6, t, T(1998, 3, 4)},
      {5, t, T(1998, 3, 4, 15)},
      {4, t, T(1998, 3, 4, 15, 20)},
      {1, t, T(1998, 3, 4, 15, 20)},
      {3, t, t},
      {2, t, t},
      {8, t, T(1998, 3, 1)},
      {9, t, T(1998, 1, 1)},
      {10, t, T(1998, 1, 1)},
      {11, t, t},
      // Daylight time is re-derived from the date: midnight before the change.
      {6, T(1998, 4, 5, 12), 891763200},
      // A week across the spring change starts at Sunday midnight standard time.
      {7, T(1998, 4, 8, 9), T(1998, 4, 5)},
      {7, T(1998, 10, 28, 9), T(1998, 10, 25)},
      {8, T(1998, 4, 20, 9), T(1998, 4, 1)},
      // Below the range unchanged; above lowered to the top first.
      {6, 1000, 1000},
      {6, kLastValidTime + 100, T(2037, 12, 31)},
      // The first week of the range cannot go back past 1980-01-01 (a Tuesday).
      {7, T(1980, 1, 3, 10), kFirstValidTime},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateToUnit(c.unit, c.t), c.expected) << c.unit << " " << c.t;
}

// In the repeated autumn hour the same wall-clock reading names two times; a
// unit that clears no hours must keep the second (standard-time) copy where
// it is, not fold it back onto its daylight twin an hour earlier.
TEST(TimeArithmetic, TruncateToUnitKeepsTheRepeatedAutumnHour) {
  const uint32_t first = T(1998, 10, 25, 1, 30, 15);  // 01:30:15 daylight time
  const uint32_t second = first + 3600;               // 01:30:15 standard time
  ASSERT_TRUE(IsDstTime(first));
  ASSERT_FALSE(IsDstTime(second));
  const struct {
    int unit;
    uint32_t t;
    uint32_t expected;
  } cases[] = {
      {3, second, second},
      {2, second, second},
      {0, second, second},
      {-1, second, second},
      {4, second, second - 15},
      {1, second, second - 15},
      {5, second, second - 30 * 60 - 15},
      {5, first, first - 30 * 60 - 15},
      {6, second, T(1998, 10, 25)},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateToUnit(c.unit, c.t), c.expected) << c.unit << " " << c.t;
}

TEST(TimeArithmetic, StepTimeForward) {
  const uint32_t sat = T(1998, 4, 4, 9);  // the day before daylight time begins
  const struct {
    int unit;
    uint32_t t, limit, expected;
  } cases[] = {
      {6, sat, sat, T(1998, 4, 5, 9)},  // 23 hours later
      {5, sat, sat, sat + 3600},        // an hour, no correction
      {7, sat, sat, T(1998, 4, 11, 9)},
      {6, T(1998, 10, 24, 9), 0, T(1998, 10, 25, 9)},  // 25 hours later
      {6, sat, T(1998, 4, 10), T(1998, 4, 10, 9)},     // on until the limit
      {8, T(1998, 3, 15, 12), 0, T(1998, 4, 15, 12)},
      {8, T(1998, 1, 31), 0, T(1998, 3, 3)},  // 31 days on from January 31
      {9, T(1999, 3, 1), 0, T(2000, 3, 1)},
      {9, T(2000, 2, 29), 0, T(2001, 2, 28)},  // 29 February is day 60: 365 days
      {4, T(1998, 4, 5, 0, 59), 0, T(1998, 4, 5, 2, 0)},  // a minute over the gap
      {3, T(1998, 4, 5, 0, 59, 59), 0, T(1998, 4, 5, 2, 0, 0)},
      {5, T(1998, 10, 25, 1, 30), 0, T(1998, 10, 25, 1, 30) + 7200},  // skips the repeated hour
      // Never past the top of the range; no move when a step would pass it.
      {8, T(2037, 12, 15), kLastValidTime, T(2037, 12, 15)},
      {6, T(2037, 12, 31, 12), kLastValidTime, T(2037, 12, 31, 12)},
      {6, T(2037, 12, 30, 12), kLastValidTime, T(2037, 12, 31, 12)},
      // Rejected arguments give t unchanged.
      {11, sat, sat, sat},
      {6, 1000, 0, 1000},
      {6, kLastValidTime, 0, kLastValidTime},
      {6, sat, kLastValidTime + 1, sat},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StepTimeForward(c.unit, c.t, c.limit), c.expected) << c.unit << " " << c.t << " " << c.limit;
}

TEST(TimeArithmetic, StepTimeBack) {
  constexpr uint32_t kOneStep = 1;  // limit = t: a single step
  const struct {
    int unit;
    uint32_t t, limit, expected;
  } cases[] = {
      {6, T(1998, 4, 5, 9), T(1998, 4, 5, 9), T(1998, 4, 4, 9)},
      {6, T(1998, 10, 26, 9), T(1998, 10, 26, 9), T(1998, 10, 25, 9)},
      {5, T(1998, 4, 5, 9), T(1998, 4, 5, 9), T(1998, 4, 5, 8)},
      {7, T(1998, 4, 8, 9), T(1998, 4, 8, 9), T(1998, 4, 1, 9)},
      {6, T(1998, 4, 10, 9), T(1998, 4, 3), T(1998, 4, 2, 9)},  // on to the limit
      {8, T(1998, 6, 20, 9), T(1998, 2, 1), T(1998, 1, 20, 9)},
      {6, T(1980, 1, 5, 12), 0, kFirstValidTime},  // a limit of 0 runs to the bottom
      // Months keep the wall-clock time on both sides of a change,
      // including a mid-month time whose own month holds no change.
      {8, T(1998, 5, 15, 12), kOneStep, T(1998, 4, 15, 12)},
      {8, T(1998, 4, 15, 12), kOneStep, T(1998, 3, 15, 12)},
      {8, T(1998, 11, 15, 12), kOneStep, T(1998, 10, 15, 12)},
      {8, T(1998, 4, 1), kOneStep, T(1998, 3, 1)},
      {8, T(1998, 3, 31, 12), kOneStep, T(1998, 3, 3, 12)},  // February has 28 days
      // A year back is the length of the previous year: the same day of
      // the year, which moves the date around 29 February.
      {9, T(2000, 3, 1), kOneStep, T(1999, 3, 2)},
      {9, T(2001, 3, 1), kOneStep, T(2000, 2, 29)},
      {9, T(2000, 1, 10), kOneStep, T(1999, 1, 10)},
      {9, T(1999, 6, 15, 8), kOneStep, T(1998, 6, 15, 8)},
      // Never below the range.
      {6, T(1980, 1, 1, 12), kOneStep, kFirstValidTime},
      {8, T(1980, 1, 15), kOneStep, T(1980, 1, 15)},  // no previous month in range
      {11, T(1998, 4, 5), kOneStep, T(1998, 4, 5)},
      {6, 1000, kOneStep, 1000},
  };
  for (const auto& c : cases) {
    const uint32_t limit = c.limit == kOneStep ? c.t : c.limit;
    EXPECT_EQ(StepTimeBack(c.unit, c.t, limit), c.expected) << c.unit << " " << c.t << " " << c.limit;
  }
}

TEST(TimeArithmetic, AddIntervalDst) {
  const uint32_t t = T(1998, 3, 10, 8);
  const struct {
    uint32_t t;
    int32_t step;
    uint32_t limit, expected;
  } cases[] = {
      {t, 0, t + 5000, t + 5000},                   // a step of 0 gives the limit
      {t, 7200, t + 36000, t + 36000},              // the first time at or after the limit
      {t, 7200, t + 34000, t + 36000},
      {t, 7200, 0, t + 7200},                       // at least one step
      {t, -3600, t, t - 3600},                      // a negative step goes once
      {T(1998, 4, 5, 0, 30), 5400, 0, T(1998, 4, 5, 2, 0)},  // 90 minutes over the spring change
      {T(1998, 4, 4, 9), 86400, 0, T(1998, 4, 5, 9)},
      {T(1998, 4, 5, 9), -86400, 0, T(1998, 4, 4, 9)},
      {T(1998, 10, 24, 9), 86400, 0, T(1998, 10, 25, 9)},
      {kFirstValidTime + 10, -3600, 0, kFirstValidTime},
      {kLastValidTime - 10, 3600, kLastValidTime, kLastValidTime - 10},
      {1000, 3600, 0, 1000},
      {kLastValidTime, 3600, 0, kLastValidTime},
      {t, 3600, kLastValidTime + 1, t},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AddIntervalDst(c.t, c.step, c.limit), c.expected) << c.t << " " << c.step << " " << c.limit;
}

// The steps taken one at a time, as stepping by short units was done
// before it was computed: the reference the computed stepping must match.
uint32_t WalkedSteps(uint32_t t, uint32_t length, uint32_t limit) {
  do {
    uint32_t next = t + length;
    if (next > kLastValidTime) return t;
    const bool tDst = IsDstTime(t);
    const bool nextDst = IsDstTime(next);
    if (!tDst && nextDst && length > 3600) next -= 3600;
    if (tDst && !nextDst) next += 3600;
    t = next;
  } while (t < limit);
  return t;
}

TEST(TimeArithmetic, ShortStepsAreComputedWithTheResultOfWalkingThem) {
  // Starts on both sides of and inside each change, near both ends of the
  // range; limits at, before, just past and far from them.
  const uint32_t starts[] = {
      T(1998, 4, 5, 1, 59, 59), T(1998, 4, 5, 3, 0, 0), T(1998, 4, 4, 23, 59, 30), T(1998, 10, 25, 0, 59, 59),
      T(1998, 10, 25, 1, 30),   T(1998, 10, 25, 1, 30) + 3600, T(1998, 10, 24, 12, 0, 7), T(1998, 6, 1, 12, 0, 1),
      T(1998, 12, 31, 23, 59, 59), kFirstValidTime, kFirstValidTime + 1, kLastValidTime - 3599,
      kLastValidTime - 61, T(2037, 10, 25, 1, 59, 58)};
  const uint32_t lengths[] = {1, 7, 60, 61, 3599, 3600, 3601, 5400, 7200, 86399, 86400, 90000};
  for (uint32_t start : starts) {
    const uint32_t limits[] = {0,
                               start,
                               start + 1,
                               start + 3600,
                               start + 3601,
                               start + 86400,
                               start + 86400 * 40,
                               T(1998, 10, 25, 2, 0, 0),
                               T(1999, 4, 4, 3, 0, 0),
                               T(2001, 1, 1),
                               kLastValidTime - 1,
                               kLastValidTime};
    for (uint32_t length : lengths) {
      for (uint32_t limit : limits) {
        if (limit > kLastValidTime) continue;
        // Walks that would take millions of steps are left to the sweep
        // below, which compares their pieces.
        if (limit > start && (limit - start) / length > 200000) continue;
        const uint32_t walked = WalkedSteps(start, length, limit);
        EXPECT_EQ(AddIntervalDst(start, static_cast<int32_t>(length), limit), walked)
            << start << " " << length << " " << limit;
        const int unit = length == 1 ? kUnitSecond : length == 60 ? kUnitMinute : length == 3600 ? kUnitHour : 0;
        if (unit != 0) {
          EXPECT_EQ(StepTimeForward(unit, start, limit), walked) << start << " " << unit << " " << limit;
        }
      }
    }
  }
}

TEST(TimeArithmetic, ShortStepsOverYearsAgreeWithTheWalkDayByDay) {
  // A walk of seconds through both changes of 1990, checked a day at a
  // time: each day's computed result is where the walk of that day ends.
  uint32_t walked = T(1990, 3, 20, 0, 0, 13);
  for (uint32_t day = 0; day < 240; ++day) {
    const uint32_t limit = walked + 86400 + 17;
    const uint32_t expected = WalkedSteps(walked, 1, limit);
    ASSERT_EQ(StepTimeForward(kUnitSecond, walked, limit), expected) << walked;
    ASSERT_EQ(StepTimeForward(kUnitMinute, walked, limit), WalkedSteps(walked, 60, limit)) << walked;
    walked = expected;
  }
  // And one long step through forty years: every change of daylight time
  // on the way adds its hour, as the walk would.
  const uint32_t from = T(1990, 1, 1, 0, 0, 13);
  const uint32_t to = T(2030, 1, 1);
  uint32_t byDays = from;
  while (byDays < to) byDays = StepTimeForward(kUnitSecond, byDays, std::min<uint32_t>(byDays + 86400 * 30, to));
  EXPECT_EQ(StepTimeForward(kUnitSecond, from, to), byDays);
  EXPECT_EQ(StepTimeForward(kUnitSecond, from, to), to);
}

TEST(TimeArithmetic, TimeDifference) {
  const struct {
    uint32_t a, b, expected;
  } cases[] = {
      {T(1998, 4, 6), T(1998, 4, 5), 86400},   // midnights around the spring change
      {T(1998, 4, 5), T(1998, 4, 6), 86400},
      {T(1998, 10, 26), T(1998, 10, 25), 86400},
      {T(1998, 3, 1, 10), T(1998, 3, 1, 9), 3600},
      {0, T(1998, 4, 5), 0},                   // an invalid a
      {T(1998, 4, 5), 0, 0},
      {0, 0, 0},
      {kLastValidTime, T(2037, 1, 1), 0},      // the top itself is not valid here
  };
  for (const auto& c : cases) EXPECT_EQ(TimeDifference(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(TimeArithmetic, EveryOperationLeavesTimesBelowTheRange) {
  const uint32_t low = kFirstValidTime - 1;
  EXPECT_EQ(TruncateToUnit(6, low), low);
  EXPECT_EQ(StepTimeForward(6, low, kLastValidTime), low);
  EXPECT_EQ(StepTimeBack(6, low, 0), low);
  EXPECT_EQ(AddIntervalDst(low, 60, kLastValidTime), low);
}

TEST(TimeArithmetic, MonthLayoutAndDayNumbers) {
  sys::SetFixedNow(T(1998, 2, 17, 10));
  BrokenDownTime first;
  uint32_t start = 0;
  int days = 0;
  int today = -1;
  EXPECT_EQ(GetMonthLayout(T(1998, 2, 9, 13), &first, &start, &days, &today), 0);
  EXPECT_EQ(start, T(1998, 2, 1));
  EXPECT_EQ(first.weekday, 0);  // 1 February 1998 was a Sunday
  EXPECT_EQ(days, 28);
  EXPECT_EQ(today, 17);
  GetMonthLayout(T(1996, 2, 9), nullptr, nullptr, &days, &today);
  EXPECT_EQ(days, 29);
  EXPECT_EQ(today, 0);
  GetMonthLayout(0, nullptr, &start, &days, &today);  // no time: now's month
  EXPECT_EQ(start, T(1998, 2, 1));
  EXPECT_EQ(today, 17);

  int weekday = 0;
  int dayOfMonth = 0;
  int dayOfYear = 0;
  EXPECT_EQ(GetDayNumbers(T(1998, 3, 1, 12), &weekday, &dayOfMonth, &dayOfYear), 0);
  EXPECT_EQ(weekday, 1);  // Sunday
  EXPECT_EQ(dayOfMonth, 1);
  EXPECT_EQ(dayOfYear, 60);
  GetDayNumbers(5, &weekday, &dayOfMonth, &dayOfYear);  // now
  EXPECT_EQ(weekday, 3);
  EXPECT_EQ(dayOfMonth, 17);
  EXPECT_EQ(dayOfYear, 48);
  EXPECT_EQ(GetDayNumbers(T(2000, 12, 31), nullptr, nullptr, &dayOfYear), 0);
  EXPECT_EQ(dayOfYear, 366);

  EXPECT_EQ(GetMonthNumber(T(1998, 12, 31, 23)), 12);
  EXPECT_EQ(GetMonthNumber(T(1998, 1, 1)), 1);
  EXPECT_EQ(GetDaysInMonth(T(2000, 2, 1)), 29);
  EXPECT_EQ(GetDaysInMonth(T(1998, 4, 30)), 30);
  sys::SetNowSource(nullptr);
}

}  // namespace
}  // namespace olm
