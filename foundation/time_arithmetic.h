// Calendar arithmetic on the organizer's stored times.
//
// A stored time is an unsigned 32-bit count of seconds since 1970-01-01
// 00:00 UTC, read as wall-clock time in the one fixed zone of
// platform/system/fixed_zone.h (eight hours behind UTC, daylight time from
// the first Sunday of April to the last Sunday of October). Valid times run
// from kFirstValidTime (1980-01-01 00:00) to kLastValidTime (2037-12-31
// 23:59:59); anything else means "no time", and each operation says what it
// does with one.
//
// Stepping by days and longer keeps the wall-clock time of day across
// daylight-time changes: one day after 1998-04-04 09:00 PST is 1998-04-05
// 09:00 PDT, 23 hours later. Conversions from broken-down local time
// re-derive daylight time from the date (a time in the spring gap reads as
// daylight time one hour later, one in the repeated autumn hour as daylight
// time); no flag is ever carried over from an earlier conversion.
//
// Every function here is pure apart from those that read "now"
// (sys::Now()) for a time outside the valid range, as documented.
#ifndef FOUNDATION_TIME_ARITHMETIC_H_
#define FOUNDATION_TIME_ARITHMETIC_H_

#include <cstdint>

#include "platform/system/fixed_zone.h"

namespace olm {

constexpr uint32_t kFirstValidTime = 315561600;   // 1980-01-01 00:00
constexpr uint32_t kLastValidTime = 2145945599;   // 2037-12-31 23:59:59

// TimeUnit codes. Unit 2 (no particular unit) is treated like seconds and
// unit 10 (beyond a year) like a year; any other code has length 1 and is
// left alone by truncation and stepping.
enum TimeUnit : int {
  kUnitMinuteA = 1,
  kUnitNone = 2,
  kUnitSecond = 3,
  kUnitMinute = 4,
  kUnitHour = 5,
  kUnitDay = 6,
  kUnitWeek = 7,  // weeks begin on Sunday
  kUnitMonth = 8,
  kUnitYear = 9,
  kUnitBeyondYear = 10,
};

// The broken-down local time (struct tm field order and meaning).
using BrokenDownTime = sys::LocalTime;

// True when `t` lies in [kFirstValidTime, kLastValidTime].
inline bool IsValidTime(uint32_t t) { return t >= kFirstValidTime && t <= kLastValidTime; }

// Makes every local-time conversion of the process use the fixed zone. On
// this port the conversions always do (they never read TZ), so this only
// exists for the programs' start-up sequences. Result 0.
int SetFixedTimeZone();

// The local broken-down time of `t`. A time that the runtime's signed
// 32-bit clock cannot hold (above 2147483647, which includes the phone
// book's -10000) is replaced by kFirstValidTime. Result 0.
int BreakDownTime(uint32_t t, BrokenDownTime* out);

// The time of a broken-down local time (fields normalised as mktime does,
// daylight time re-derived from the date, isDst ignored). Fills in the
// normalised fields of *bt. Times that do not fit 32 bits give 0.
uint32_t MakeTime(BrokenDownTime* bt);

// True when daylight time is in effect at `t`; false outside the valid range.
bool IsDstTime(uint32_t t);

// True when the year of `t` is a leap year.
bool IsLeapYear(uint32_t t);

// The coarsest unit to which `t` is aligned (3 seconds set, 4 minutes, 5
// hours, 6 a day other than the first, 8 the first of a month, 9 January 1);
// 3 outside the valid range.
int GetTimeGranularity(uint32_t t);

// The same, never coarser than `limit`; a week (7) only for a Sunday that is
// the first of its month and a limit of exactly 7. The limit itself outside
// the valid range.
int GetTimeGranularityUpTo(int limit, uint32_t t);

// Length in seconds of one `unit` starting at `t`. For months the length is
// corrected so that t + length keeps t's wall-clock time across a change of
// daylight time (1998-03-15 12:00 gives 31 days less an hour).
uint32_t GetUnitSeconds(int unit, uint32_t t);

int NextLargerUnit(int unit);
int NextSmallerUnit(int unit);

// The start of the `unit` that contains `t` (a week starts on Sunday 00:00).
// A unit above 10 or a time below the valid range is returned unchanged; a
// time above the range is first lowered to kLastValidTime.
uint32_t TruncateToUnit(int unit, uint32_t t);

// Steps `t` forward by whole units, at least once, while it is below
// `limit`, keeping the wall-clock time of day for units below a month.
// Never beyond kLastValidTime: a step that would pass it is not taken. A
// unit above 10, a time outside the valid range (or at its top) or a limit
// above the range gives `t` unchanged.
uint32_t StepTimeForward(int unit, uint32_t t, uint32_t limit);

// Steps `t` back by whole units, at least once, while it is above `limit`,
// keeping the wall-clock time of day (for months and years the same day
// offset into the previous unit). Never below kFirstValidTime: a step that
// would pass it gives kFirstValidTime. A unit above 10 or a time below the
// range gives `t` unchanged.
uint32_t StepTimeBack(int unit, uint32_t t, uint32_t limit);

// The first time after `t` at which daylight time begins or ends (IsDstTime
// differs from t's), or UINT32_MAX when there is none before the end of
// the year after t. Lets callers take many equal steps at once: steps that
// land before the change are plain.
uint32_t NextDaylightChange(uint32_t t);

// `t` plus `step` seconds, corrected by an hour across daylight-time
// changes, repeated while the step is positive until `limit` is reached.
// A step of 0 gives `limit`; a negative step that would leave the range
// gives kFirstValidTime; `t` outside the range (or at its top) or a limit
// above the range gives `t`.
uint32_t AddIntervalDst(uint32_t t, int32_t step, uint32_t limit);

// The wall-clock difference of two times: the later less the earlier, plus
// an hour when only the later lies in daylight time and less an hour when
// only the earlier does (two midnights a day apart always differ by 86400).
// Here a time is valid from kFirstValidTime up to, not including,
// kLastValidTime; an invalid time takes the other's value, so one invalid
// time gives 0, as do two.
uint32_t TimeDifference(uint32_t a, uint32_t b);

// The month of `t` (now, when `t` is outside the valid range): its first
// day broken down, its start, its number of days, and today's day of month
// when now lies in that month (else 0). Any out pointer may be null.
// Result 0.
int GetMonthLayout(uint32_t t, BrokenDownTime* monthStartBrokenDown, uint32_t* monthStart, int* daysInMonth,
                   int* today);

// Days in the month of `t`; February has 29 when the years since 1900 are
// divisible by 4.
int GetDaysInMonth(uint32_t t);

// Weekday 1..7 (Sunday 1), day of month 1..31 and day of year 1..366 of `t`
// (now, when `t` is outside the valid range). Any out pointer may be null.
// Result 0.
int GetDayNumbers(uint32_t t, int* weekday, int* dayOfMonth, int* dayOfYear);

// Month 1..12 of `t`.
int GetMonthNumber(uint32_t t);

}  // namespace olm

#endif  // FOUNDATION_TIME_ARITHMETIC_H_
