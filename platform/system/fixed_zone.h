// The fixed time zone every stored time of the organizer is counted in.
//
// Stored times are seconds since 1970-01-01 00:00 UTC as the original
// platform's runtime computed them with TZ=PST8PDT: eight hours behind UTC,
// with daylight time from the first Sunday of April at 01:00 standard time to
// the last Sunday of October at 02:00 daylight time
// (PST8PDT,M4.1.0/1,M10.5.0/2). This module implements exactly that rule in
// its own code: it never sets TZ and never consults the machine's zone
// database, whose rules for that name differ.
//
// Promises:
//  - FixedZoneMakeTime(FixedZoneBreakDown(t)) == t for every t except the
//    standard-time copy of the repeated autumn hour, which reads back as
//    its daylight twin one hour earlier.
//  - FixedZoneMakeTime normalises out-of-range fields as mktime does and
//    re-derives daylight time from the date; the isDst field is ignored.
//  - A local time in the spring gap is read as daylight time one hour later;
//    a local time in the repeated autumn hour is read as daylight time.
#ifndef PLATFORM_SYSTEM_FIXED_ZONE_H_
#define PLATFORM_SYSTEM_FIXED_ZONE_H_

#include <cstdint>

namespace sys {

// A broken-down local time, in the field order and meaning of the C
// runtime's struct tm.
struct LocalTime {
  int32_t second = 0;   // 0..60
  int32_t minute = 0;   // 0..59
  int32_t hour = 0;     // 0..23
  int32_t day = 1;      // day of month, 1..31
  int32_t month = 0;    // 0..11
  int32_t year = 70;    // years since 1900
  int32_t weekday = 4;  // 0..6, 0 = Sunday
  int32_t yearday = 0;  // 0..365
  int32_t isDst = 0;    // 1 while daylight time is in effect
};

// True when daylight time is in effect at the UTC-based time t.
bool FixedZoneIsDst(int64_t t);

// The local broken-down time of t in the fixed zone.
LocalTime FixedZoneBreakDown(int64_t t);

// The time of a local broken-down time in the fixed zone (mktime semantics,
// see the promises above). Fills in weekday, yearday and isDst of *lt when
// lt is not null, normalising its fields as mktime does.
int64_t FixedZoneMakeTime(LocalTime* lt);
int64_t FixedZoneMakeTime(const LocalTime& lt);

// Convenience: the time of a local date and time given in calendar terms
// (month 1..12, full year).
int64_t FixedZoneTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_FIXED_ZONE_H_
