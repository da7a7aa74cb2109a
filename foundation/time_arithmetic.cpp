#include "foundation/time_arithmetic.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 86400;
constexpr uint32_t kYear = 31536000;
constexpr uint32_t kLeapYear = 31622400;
constexpr uint32_t kThirtyTwoDays = 2764800;
// Seconds from January 1 00:00 to the last second of day 59 of a year:
// a time beyond this lies on or after day 60, past any 29 February.
constexpr uint32_t kBeforeDaySixty = 5097599;
constexpr uint32_t kFourYears = 126230400;  // 1461 days

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYearSince1900(int yearsSince1900) { return yearsSince1900 % 4 == 0; }

int DaysInMonthOf(const BrokenDownTime& bt) {
  if (bt.month == 1 && IsLeapYearSince1900(bt.year)) return 29;
  return kMonthDays[bt.month % 12];
}

BrokenDownTime BreakDown(uint32_t t) {
  BrokenDownTime bt;
  BreakDownTime(t, &bt);
  return bt;
}

uint32_t NowAsTime() {
  const int64_t now = sys::Now();
  if (now < 0 || now > 0xFFFFFFFFLL) return 0;
  return static_cast<uint32_t>(now);
}

// A time outside the valid range stands for now in the layout queries.
uint32_t ValidOrNow(uint32_t t) { return IsValidTime(t) ? t : NowAsTime(); }

// See NextDaylightChange. The zone changes twice a year, in April and in
// October: from daylight time the next change comes before the next
// January 1; from standard time, before the next July 1. Within that window
// the state changes once, so a binary search finds the change.
uint32_t NextDstChange(uint32_t t) {
  const bool dst = IsDstTime(t);
  const BrokenDownTime bt = BreakDown(t);
  BrokenDownTime end;
  end.year = bt.year + 1;
  end.month = 0;
  if (!dst && bt.month < 6) {
    end.year = bt.year;
    end.month = 6;
  } else if (!dst) {
    end.month = 6;
  }
  const int64_t hi64 = sys::FixedZoneMakeTime(&end);
  if (hi64 <= static_cast<int64_t>(t)) return UINT32_MAX;
  uint32_t lo = t;  // state as t's
  uint32_t hi = hi64 > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(hi64);
  if (IsDstTime(hi) == dst) return UINT32_MAX;
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (IsDstTime(mid) == dst) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

// One step of `length` seconds from `t`, corrected across daylight-time
// changes so the wall-clock time is kept: an hour less into daylight time
// (only for steps longer than an hour), an hour more out of it. Gives
// false, and leaves *t, when the uncorrected step passes kLastValidTime.
bool StepOnce(uint32_t* t, uint32_t length) {
  const uint64_t plain = static_cast<uint64_t>(*t) + length;
  if (plain > kLastValidTime) return false;
  uint32_t next = static_cast<uint32_t>(plain);
  const bool tDst = IsDstTime(*t);
  const bool nextDst = IsDstTime(next);
  if (!tDst && nextDst && length > kHour) next -= kHour;
  if (tDst && !nextDst) next += kHour;
  *t = next;
  return true;
}

// Steps `t` forward by `length` seconds (StepOnce), at least once, while it
// is below `limit`, and stops before a step that would pass
// kLastValidTime. The same result as taking the steps one by one, but
// computed: between two daylight-time changes every step is a plain
// `length`, so the steps up to the next change (or to the limit, or to the
// end of the range) are taken at once, and only the step across a change
// is taken alone. At most two changes a year, whatever the length.
uint32_t StepEvenly(uint32_t t, uint32_t length, uint32_t limit) {
  if (length == 0) return t;
  // A few steps are cheaper taken than computed.
  constexpr uint64_t kFewSteps = 16;
  if (t >= limit || (static_cast<uint64_t>(limit) - t) / length <= kFewSteps) {
    do {
      if (!StepOnce(&t, length)) return t;
    } while (t < limit);
    return t;
  }
  bool first = true;
  while (first || t < limit) {
    first = false;
    const uint64_t wanted = t < limit ? (static_cast<uint64_t>(limit) - t + length - 1) / length : 1;
    const uint64_t room = t >= kLastValidTime ? 0 : (static_cast<uint64_t>(kLastValidTime) - t) / length;
    const uint32_t change = NextDstChange(t);
    // Steps that land before the change keep t's daylight state.
    const uint64_t plain = change == UINT32_MAX ? UINT64_MAX : (static_cast<uint64_t>(change) - t - 1) / length;
    const uint64_t taken = std::min({wanted, room, plain});
    t = static_cast<uint32_t>(t + taken * length);
    if (taken == wanted) return t;
    // The next step crosses a change or leaves the range: take it alone.
    if (!StepOnce(&t, length)) return t;
  }
  return t;
}

}  // namespace

int SetFixedTimeZone() { return 0; }

uint32_t NextDaylightChange(uint32_t t) { return NextDstChange(t); }

int BreakDownTime(uint32_t t, BrokenDownTime* out) {
  if (t > 0x7FFFFFFFu) t = kFirstValidTime;
  *out = sys::FixedZoneBreakDown(t);
  return 0;
}

uint32_t MakeTime(BrokenDownTime* bt) {
  const int64_t t = sys::FixedZoneMakeTime(bt);
  if (t < 0 || t > 0xFFFFFFFFLL) return 0;
  return static_cast<uint32_t>(t);
}

bool IsDstTime(uint32_t t) { return IsValidTime(t) && sys::FixedZoneIsDst(t); }

// The year itself decides: the truncation test (is the start of the year
// 365 days on still this year's?) reads every year as leap in 2037, where
// 365 days on lies beyond the range and is lowered back into it.
bool IsLeapYear(uint32_t t) { return IsLeapYearSince1900(BreakDown(t).year); }

int GetTimeGranularity(uint32_t t) {
  if (!IsValidTime(t)) return kUnitSecond;
  const BrokenDownTime bt = BreakDown(t);
  if (bt.second != 0) return kUnitSecond;
  if (bt.minute != 0) return kUnitMinute;
  if (bt.hour != 0) return kUnitHour;
  if (bt.day != 1) return kUnitDay;
  return bt.month == 0 ? kUnitYear : kUnitMonth;
}

int GetTimeGranularityUpTo(int limit, uint32_t t) {
  if (!IsValidTime(t)) return limit;
  const BrokenDownTime bt = BreakDown(t);
  if (bt.second != 0 || limit <= kUnitSecond) return kUnitSecond;
  if (bt.minute != 0 || limit <= kUnitMinute) return kUnitMinute;
  if (bt.hour != 0 || limit <= kUnitHour) return kUnitHour;
  if (bt.day != 1 || limit <= kUnitDay) return kUnitDay;
  if (limit == kUnitWeek) return bt.weekday == 0 ? kUnitWeek : kUnitDay;
  if (bt.month != 0 || limit == kUnitMonth) return kUnitMonth;
  return kUnitYear;
}

uint32_t GetUnitSeconds(int unit, uint32_t t) {
  switch (unit) {
    case kUnitMinuteA:
    case kUnitMinute:
      return 60;
    case kUnitHour:
      return kHour;
    case kUnitDay:
      return kDay;
    case kUnitWeek:
      return 7 * kDay;
    case kUnitMonth: {
      const uint32_t b = TruncateToUnit(kUnitMonth, t);
      // The month after December 2037 lies beyond the range, where
      // truncation would fold it back onto b itself.
      const uint32_t c = b + kThirtyTwoDays > kLastValidTime ? kLastValidTime + 1
                                                             : TruncateToUnit(kUnitMonth, b + kThirtyTwoDays);
      uint32_t length = c - b;
      if (t != b) {
        // Keep t's wall-clock time: the month's own length runs from
        // midnight to midnight, t may sit on the other side of a change.
        const bool bDst = IsDstTime(b);
        const bool tDst = IsDstTime(t);
        if (!bDst && tDst) length += kHour;
        if (bDst && !tDst) length -= kHour;
        const bool cDst = IsDstTime(c);
        const bool endDst = IsDstTime(t + length);
        if (!cDst && endDst) length -= kHour;
        if (cDst && !endDst) length += kHour;
      }
      return length;
    }
    case kUnitYear:
    case kUnitBeyondYear: {
      const uint32_t s = TruncateToUnit(kUnitYear, t);
      int year = BreakDown(t).year;
      if (t > s && t - s > kBeforeDaySixty) ++year;  // the next 29 February is next year's
      return IsLeapYearSince1900(year) ? kLeapYear : kYear;
    }
    default:
      return 1;
  }
}

int NextLargerUnit(int unit) {
  switch (unit) {
    case kUnitNone:
    case kUnitSecond:
      return kUnitMinute;
    case kUnitMinute:
      return kUnitHour;
    case kUnitHour:
      return kUnitDay;
    case kUnitDay:
      return kUnitWeek;
    case kUnitWeek:
      return kUnitMonth;
    case kUnitMonth:
    case kUnitYear:
    case kUnitBeyondYear:
      return kUnitYear;
    default:
      return unit;
  }
}

int NextSmallerUnit(int unit) {
  switch (unit) {
    case kUnitNone:
    case kUnitSecond:
    case kUnitMinute:
      return kUnitSecond;
    case kUnitHour:
      return kUnitMinute;
    case kUnitDay:
      return kUnitHour;
    case kUnitWeek:
      return kUnitDay;
    case kUnitMonth:
      return kUnitWeek;
    case kUnitYear:
    case kUnitBeyondYear:
      return kUnitMonth;
    default:
      return unit;
  }
}

uint32_t TruncateToUnit(int unit, uint32_t t) {
  if (unit > kUnitBeyondYear || t < kFirstValidTime) return t;
  if (t > kLastValidTime) t = kLastValidTime;
  const bool minuteUnit = unit == kUnitMinuteA || unit == kUnitMinute;
  if (unit < kUnitDay) {
    // The zone's offsets are whole hours, so seconds, minutes and hours
    // start where the count itself says. A round trip through the
    // wall-clock reading would fold the standard-time copy of the repeated
    // autumn hour onto its daylight twin, an hour early.
    if (minuteUnit) return t - t % 60;
    if (unit == kUnitHour) return t - t % kHour;
    return t;
  }
  BrokenDownTime bt = BreakDown(t);
  if (unit >= kUnitYear) bt.month = 0;
  if (unit >= kUnitMonth) bt.day = 1;
  if (unit >= kUnitDay) bt.hour = 0;
  if (unit >= kUnitHour) bt.minute = 0;
  if (unit >= kUnitHour || minuteUnit) bt.second = 0;
  const int weekday = bt.weekday;
  uint32_t result = MakeTime(&bt);
  if (unit == kUnitWeek) {
    for (int i = 0; i < weekday; ++i) result = StepTimeBack(kUnitDay, result, result);
  }
  return result;
}

uint32_t StepTimeForward(int unit, uint32_t t, uint32_t limit) {
  if (unit > kUnitBeyondYear || t < kFirstValidTime || t >= kLastValidTime || limit > kLastValidTime) return t;
  // Units below a day have one length, and a walk of seconds from a
  // note's start to now would take hours.
  if (unit < kUnitDay) return StepEvenly(t, GetUnitSeconds(unit, t), limit);
  do {
    const uint32_t length = GetUnitSeconds(unit, t);
    uint32_t next = t + length;
    if (next > kLastValidTime) return t;
    if (unit < kUnitMonth) {
      const bool tDst = IsDstTime(t);
      const bool nextDst = IsDstTime(next);
      if (!tDst && nextDst && length > kHour) next -= kHour;
      if (tDst && !nextDst) next += kHour;
    }
    t = next;
  } while (t < limit);
  return t;
}

uint32_t StepTimeBack(int unit, uint32_t t, uint32_t limit) {
  if (unit > kUnitBeyondYear || t < kFirstValidTime) return t;
  do {
    if (unit >= kUnitMonth) {
      // Months and years: the same offset into the previous unit, in
      // wall-clock terms. The local time is converted afresh, so the
      // daylight state of the result is its own and never t's.
      const uint32_t s = TruncateToUnit(unit, t);
      const uint32_t previousStart = TruncateToUnit(unit, s - 1);
      if (previousStart < kFirstValidTime) return t;
      const BrokenDownTime previousBt = BreakDown(previousStart);
      const int days = unit == kUnitMonth ? DaysInMonthOf(previousBt)
                                          : (IsLeapYearSince1900(previousBt.year) ? 366 : 365);
      BrokenDownTime bt = BreakDown(std::min(t, kLastValidTime));
      bt.day -= days;
      const int64_t prev = sys::FixedZoneMakeTime(&bt);
      if (prev < kFirstValidTime) return kFirstValidTime;
      t = static_cast<uint32_t>(prev);
    } else {
      const uint32_t length = GetUnitSeconds(unit, t);
      if (t < kFirstValidTime + length) return kFirstValidTime;
      uint32_t prev = t - length;
      const bool tDst = IsDstTime(t);
      const bool prevDst = IsDstTime(prev);
      if (!tDst && prevDst) prev -= kHour;
      if (tDst && !prevDst && length > kHour) prev += kHour;
      t = prev;
    }
  } while (t > limit);
  return t;
}

uint32_t AddIntervalDst(uint32_t t, int32_t step, uint32_t limit) {
  if (t < kFirstValidTime || t >= kLastValidTime || limit > kLastValidTime) return t;
  if (step == 0) return limit;
  if (step < 0 && static_cast<int64_t>(t) + step < kFirstValidTime) return kFirstValidTime;
  if (step > 0) return StepEvenly(t, static_cast<uint32_t>(step), limit);
  while (static_cast<int64_t>(t) + step <= kLastValidTime) {
    uint32_t next = static_cast<uint32_t>(static_cast<int64_t>(t) + step);
    const bool tDst = IsDstTime(t);
    const bool nextDst = IsDstTime(next);
    if (!tDst && nextDst && step > static_cast<int32_t>(kHour)) next -= kHour;
    if (tDst && !nextDst) next += kHour;
    t = next;
    if (t >= limit || step <= 0) break;
  }
  return t;
}

uint32_t TimeDifference(uint32_t a, uint32_t b) {
  const auto valid = [](uint32_t x) { return x >= kFirstValidTime && x < kLastValidTime; };
  if (!valid(a)) a = b;
  if (!valid(b)) b = a;
  if (!valid(b) || b == 0) return 0;
  if (a < b) std::swap(a, b);
  uint32_t difference = a - b;
  const bool aDst = IsDstTime(a);
  const bool bDst = IsDstTime(b);
  if (aDst && !bDst) difference += kHour;
  if (bDst && !aDst) difference -= kHour;
  return difference;
}

int GetMonthLayout(uint32_t t, BrokenDownTime* monthStartBrokenDown, uint32_t* monthStart, int* daysInMonth,
                   int* today) {
  t = ValidOrNow(t);
  const uint32_t start = TruncateToUnit(kUnitMonth, t);
  const BrokenDownTime bt = BreakDown(start);
  if (monthStartBrokenDown) *monthStartBrokenDown = bt;
  if (monthStart) *monthStart = start;
  if (daysInMonth) *daysInMonth = DaysInMonthOf(bt);
  if (today) {
    const BrokenDownTime now = BreakDown(NowAsTime());
    *today = (now.year == bt.year && now.month == bt.month) ? now.day : 0;
  }
  return 0;
}

int GetDaysInMonth(uint32_t t) { return DaysInMonthOf(BreakDown(t)); }

int GetDayNumbers(uint32_t t, int* weekday, int* dayOfMonth, int* dayOfYear) {
  const BrokenDownTime bt = BreakDown(ValidOrNow(t));
  if (weekday) *weekday = bt.weekday + 1;
  if (dayOfMonth) *dayOfMonth = bt.day;
  if (dayOfYear) *dayOfYear = bt.yearday + 1;
  return 0;
}

int GetMonthNumber(uint32_t t) { return BreakDown(t).month + 1; }

}  // namespace olm
