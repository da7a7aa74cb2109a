#include "platform/system/fixed_zone.h"

#include <climits>

namespace sys {
namespace {

constexpr int64_t kStandardOffset = -8 * 3600;  // local standard = UTC - 8 h
constexpr int64_t kDaylightOffset = -7 * 3600;
constexpr int64_t kDay = 86400;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to the civil date (month 1..12), proleptic Gregorian.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month;  // 1..12
  int day;
};

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (m <= 2), m, d};
}

int WeekdayFromDays(int64_t days) {  // 1970-01-01 was a Thursday (4)
  return static_cast<int>(((days % 7) + 11) % 7);
}

// Daylight time, in seconds of local standard time, runs from the first
// Sunday of April 01:00 to the last Sunday of October 01:00 (which is 02:00
// daylight time).
void ComputeDstBounds(int64_t year, int64_t* start, int64_t* end) {
  const int64_t april1 = DaysFromCivil(year, 4, 1);
  const int64_t firstSunday = april1 + (7 - WeekdayFromDays(april1)) % 7;
  const int64_t oct31 = DaysFromCivil(year, 10, 31);
  const int64_t lastSunday = oct31 - WeekdayFromDays(oct31);
  *start = firstSunday * kDay + 3600;
  *end = lastSunday * kDay + 3600;
}

// Every conversion asks for the bounds of a year, usually the same year
// again: remember the last one per thread.
void DstBoundsInStandardSeconds(int64_t year, int64_t* start, int64_t* end) {
  thread_local int64_t cachedYear = INT64_MIN;
  thread_local int64_t cachedStart = 0;
  thread_local int64_t cachedEnd = 0;
  if (year != cachedYear) {
    ComputeDstBounds(year, &cachedStart, &cachedEnd);
    cachedYear = year;
  }
  *start = cachedStart;
  *end = cachedEnd;
}

}  // namespace

bool FixedZoneIsDst(int64_t t) {
  const int64_t standard = t + kStandardOffset;
  const Civil c = CivilFromDays(FloorDiv(standard, kDay));
  int64_t start = 0;
  int64_t end = 0;
  DstBoundsInStandardSeconds(c.year, &start, &end);
  return standard >= start && standard < end;
}

LocalTime FixedZoneBreakDown(int64_t t) {
  const bool dst = FixedZoneIsDst(t);
  const int64_t local = t + (dst ? kDaylightOffset : kStandardOffset);
  const int64_t days = FloorDiv(local, kDay);
  const int64_t secs = local - days * kDay;
  const Civil c = CivilFromDays(days);
  LocalTime lt;
  lt.second = static_cast<int32_t>(secs % 60);
  lt.minute = static_cast<int32_t>((secs / 60) % 60);
  lt.hour = static_cast<int32_t>(secs / 3600);
  lt.day = c.day;
  lt.month = c.month - 1;
  lt.year = static_cast<int32_t>(c.year - 1900);
  lt.weekday = WeekdayFromDays(days);
  lt.yearday = static_cast<int32_t>(days - DaysFromCivil(c.year, 1, 1));
  lt.isDst = dst ? 1 : 0;
  return lt;
}

int64_t FixedZoneMakeTime(LocalTime* lt) {
  // Normalise the month into the year first; days, hours, minutes and
  // seconds then carry through plain arithmetic on the day count.
  int64_t year = static_cast<int64_t>(lt->year) + 1900;
  int64_t month = lt->month;
  year += FloorDiv(month, 12);
  month -= FloorDiv(month, 12) * 12;
  const int64_t local = (DaysFromCivil(year, month + 1, 1) + lt->day - 1) * kDay +
                        static_cast<int64_t>(lt->hour) * 3600 + static_cast<int64_t>(lt->minute) * 60 +
                        lt->second;

  const int64_t asDaylight = local - kDaylightOffset;
  const int64_t asStandard = local - kStandardOffset;
  int64_t t;
  if (FixedZoneIsDst(asDaylight)) {
    t = asDaylight;  // includes the first of the repeated autumn hour
  } else {
    // Either a standard time, or a time in the spring gap: read as standard
    // it falls one hour into daylight time, which is the reading we want.
    t = asStandard;
  }
  *lt = FixedZoneBreakDown(t);
  return t;
}

int64_t FixedZoneMakeTime(const LocalTime& lt) {
  LocalTime copy = lt;
  return FixedZoneMakeTime(&copy);
}

int64_t FixedZoneTime(int year, int month, int day, int hour, int minute, int second) {
  LocalTime lt;
  lt.year = year - 1900;
  lt.month = month - 1;
  lt.day = day;
  lt.hour = hour;
  lt.minute = minute;
  lt.second = second;
  return FixedZoneMakeTime(&lt);
}

}  // namespace sys
