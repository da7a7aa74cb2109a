#include "foundation/alarm_lead.h"

#include <gtest/gtest.h>

#include "foundation/time_arithmetic.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

// A wall-clock time of the fixed zone. In 2027 daylight time begins on
// April 4 (01:00 becomes 02:00) and ends on October 31 (02:00 becomes 01:00).
uint32_t T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, s));
}

constexpr int32_t kHour = 3600;
constexpr int32_t kDay = 86400;

// Alarms and starts on either side of both changes: the lead is the
// distance on the clock, and the lead gives back the alarm.
TEST(AlarmLead, TheLeadIsTheDistanceOnTheClockAndGivesTheAlarmBack) {
  struct Case {
    const char* what;
    uint32_t start;
    uint32_t alarm;
    int32_t lead;
  } cases[] = {
      {"spring, alarm before the change", T(2027, 4, 4, 9), T(2027, 4, 3, 0, 59, 59), 32 * kHour + 1},
      {"spring, a day before", T(2027, 4, 5, 9), T(2027, 4, 4, 0, 30), 32 * kHour + 30 * 60},
      {"spring, days before", T(2027, 4, 5, 9), T(2027, 3, 30, 14, 59, 59), 5 * kDay + 18 * kHour + 1},
      {"spring, both in standard time", T(2027, 4, 3, 9), T(2027, 4, 2, 18), 15 * kHour},
      {"spring, both in daylight time", T(2027, 4, 6, 9), T(2027, 4, 5, 18), 15 * kHour},
      {"spring, the start in the hour after the gap", T(2027, 4, 4, 2, 30), T(2027, 4, 4, 0, 45),
       1 * kHour + 45 * 60},
      {"autumn, alarm before the change", T(2027, 11, 1, 9), T(2027, 10, 30, 1, 59, 59), 55 * kHour + 1},
      {"autumn, just before the repeated hour", T(2027, 10, 31, 3), T(2027, 10, 31, 0, 30), 2 * kHour + 30 * 60},
      {"autumn, both in standard time", T(2027, 11, 2, 9), T(2027, 11, 1, 18), 15 * kHour},
      {"autumn, both in daylight time", T(2027, 10, 30, 9), T(2027, 10, 29, 18), 15 * kHour},
      {"a plain day", T(2027, 6, 15, 9), T(2027, 6, 15, 8, 45), 15 * 60},
      {"after the start", T(2027, 4, 3, 23), T(2027, 4, 4, 9), -10 * kHour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LeadForAlarm(c.start, c.alarm), c.lead);
    EXPECT_EQ(AlarmForLead(c.start, c.lead), c.alarm);
  }
}

// The instances of a repeating note keep the lead on the clock: 18:00 the
// evening before and a quarter of an hour before, on either side of a change.
TEST(AlarmLead, EveryStartKeepsTheAlarmsTimeOfDay) {
  for (const uint32_t start : {T(2027, 4, 3, 9), T(2027, 4, 4, 9), T(2027, 4, 5, 9), T(2027, 10, 30, 9),
                               T(2027, 10, 31, 9), T(2027, 11, 1, 9)}) {
    BrokenDownTime day = sys::FixedZoneBreakDown(start);
    EXPECT_EQ(AlarmForLead(start, 15 * kHour), T(day.year + 1900, day.month + 1, day.day - 1, 18)) << start;
    EXPECT_EQ(AlarmForLead(start, 15 * 60), T(day.year + 1900, day.month + 1, day.day, 8, 45)) << start;
  }
}

// A reading the clock skips or repeats is taken as a typed time is.
TEST(AlarmLead, SkippedAndRepeatedReadingsAreTakenAsTypedTimesAre) {
  // 01:30 on April 4 does not exist: 02:30 daylight time.
  EXPECT_EQ(AlarmForLead(T(2027, 4, 4, 9), 7 * kHour + 30 * 60), T(2027, 4, 4, 2, 30));
  // 01:30 on October 31 comes twice: the first, in daylight time.
  const uint32_t first = T(2027, 10, 31, 1, 30);
  EXPECT_TRUE(IsDstTime(first));
  EXPECT_EQ(AlarmForLead(T(2027, 10, 31, 9), 7 * kHour + 30 * 60), first);
  // The second copy gives the first back, as typing its reading would.
  EXPECT_EQ(AlarmForLead(T(2027, 10, 31, 9), LeadForAlarm(T(2027, 10, 31, 9), first + kHour)), first);
}

TEST(AlarmLead, TheAlarmStaysInsideTheValidRange) {
  EXPECT_EQ(AlarmForLead(kFirstValidTime + kHour, 2 * kHour), kFirstValidTime);
  EXPECT_EQ(AlarmForLead(kLastValidTime - kHour, -2 * kHour), kLastValidTime);
  EXPECT_EQ(AlarmForLead(T(2027, 6, 15, 9), 0x7fffffff), kFirstValidTime);
  EXPECT_EQ(AlarmForLead(T(2027, 6, 15, 9), -0x7fffffff - 1), kLastValidTime);
  // A start outside the range is no time to count from.
  EXPECT_EQ(AlarmForLead(0, 600), 0u);
  EXPECT_EQ(AlarmForLead(static_cast<uint32_t>(-10000), 600), static_cast<uint32_t>(-10000));
}

}  // namespace
}  // namespace olm
