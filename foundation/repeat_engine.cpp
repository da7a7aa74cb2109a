#include "foundation/repeat_engine.h"

#include <algorithm>

#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr uint32_t kFourYears = 126230400;  // 1461 days

bool OutsideRange(uint32_t t) { return t < kFirstValidTime || t >= kLastValidTime; }

// Step 1 of every entry point: a from time outside the range is the note's
// base time; a target before it or at or past the top of the range is the
// from time. Returns false when the from time is still outside the range.
bool NormaliseFromAndTarget(const NoteRecord& note, uint32_t* from, uint32_t* target) {
  if (OutsideRange(*from)) *from = GetRepeatBaseTime(note);
  if (*target < *from || *target >= kLastValidTime) *target = *from;
  return !OutsideRange(*from);
}

int RepeatKind(const NoteRecord& note) { return note.periodMask & 0xFF; }
int EveryN(const NoteRecord& note) { return note.periodMask >> 8; }

uint32_t OneStep(uint32_t t, const NoteRecord& note, uint32_t limit) {
  if (note.period != 0) return AddIntervalDst(t, static_cast<int32_t>(note.period), limit);
  if (RepeatKind(note) != 0) return NextInstanceTDFromKind(t, note, limit);
  return NextInstanceTDFromFlags(t, note, limit);
}

bool PastCutoff(const NoteRecord& note, uint32_t t) {
  return note.periodCutoff > kFirstValidTime && t > note.periodCutoff;
}

// The length of one repeat step when every step has the same length apart
// from daylight-time corrections: a period in seconds, or a repeat kind
// below a day. 0 otherwise.
uint32_t FixedStepLength(const NoteRecord& note, uint32_t t) {
  if (note.period != 0) return static_cast<int32_t>(note.period) > 0 ? note.period : 0;
  const int kind = RepeatKind(note);
  if (kind != 0 && kind < kUnitDay) return GetUnitSeconds(kind, t);
  return 0;
}

// Whole blocks of steps (`block` seconds each) from `t` towards `target`
// that need no daylight correction, no end of the range and no check at
// the target: the walk would take them one step at a time, each landing
// where t plus whole steps lands. Leaves at least the last block before
// the target (and any block that crosses a change) to the walk. 0 when the
// skipped steps pass the note's cutoff, as the walk would find.
uint32_t SkipPlainBlocks(uint32_t t, uint64_t block, uint32_t target, const NoteRecord& note) {
  if (t >= target || block == 0) return t;
  const uint64_t beforeTarget = (static_cast<uint64_t>(target) - t - 1) / block;
  const uint64_t inRange = t >= kLastValidTime ? 0 : (static_cast<uint64_t>(kLastValidTime) - t) / block;
  const uint32_t change = NextDaylightChange(t);
  const uint64_t beforeChange = change == UINT32_MAX ? UINT64_MAX : (static_cast<uint64_t>(change) - t - 1) / block;
  const uint64_t blocks = std::min({beforeTarget, inRange, beforeChange});
  if (blocks == 0) return t;
  const uint32_t landed = static_cast<uint32_t>(t + blocks * block);
  return PastCutoff(note, landed) ? 0 : landed;
}

// The first start of month `month` (0..11) after `t`.
uint32_t NextStartOfMonth(int month, uint32_t t) {
  BrokenDownTime bt;
  BreakDownTime(t, &bt);
  BrokenDownTime start;
  start.year = bt.year;
  start.month = month;
  start.day = 1;
  uint32_t candidate = MakeTime(&start);
  if (candidate <= t) {
    start = BrokenDownTime();
    start.year = bt.year + 1;
    start.month = month;
    start.day = 1;
    candidate = MakeTime(&start);
  }
  return candidate;
}

}  // namespace

uint32_t NextInstanceTD(uint32_t from, const NoteRecord& note, uint32_t target) {
  if (!NormaliseFromAndTarget(note, &from, &target)) return target;
  const int n = EveryN(note);
  if (n <= 1) {
    // One step that moves at least one period and on to the target.
    const uint32_t result = OneStep(from, note, target);
    return PastCutoff(note, result) ? 0 : result;
  }
  // Every n periods: blocks of n single steps from the from time, and more
  // blocks while a target after the from time is not yet reached.
  const bool haveGoal = target > from;
  uint32_t t = from;
  const uint32_t length = FixedStepLength(note, from);
  for (;;) {
    if (haveGoal && length != 0) t = SkipPlainBlocks(t, static_cast<uint64_t>(length) * n, target, note);
    if (t == 0) return 0;
    for (int step = 0; step < n; ++step) {
      const uint32_t result = OneStep(t, note, from);
      if (result == 0 || PastCutoff(note, result)) return 0;
      if (result == t) return t;  // the end of the range: no further instance
      t = result;
    }
    if (!haveGoal || t >= target) return t;
  }
}

uint32_t NextInstanceTDFromKind(uint32_t from, const NoteRecord& note, uint32_t limit) {
  const int kind = RepeatKind(note);
  uint32_t result = StepTimeForward(kind, from, limit);
  BrokenDownTime fromBt;
  BreakDownTime(from, &fromBt);
  if (kind == kUnitYear && fromBt.yearday == 59 && fromBt.day == 29) {
    const uint64_t leap = static_cast<uint64_t>(from) + kFourYears;
    result = leap > kLastValidTime ? kLastValidTime : static_cast<uint32_t>(leap);
  }
  if (kind == kUnitMonth) {
    for (;;) {
      BrokenDownTime bt;
      BreakDownTime(result, &bt);
      if (bt.day == fromBt.day) break;
      const uint32_t next = StepTimeForward(kUnitDay, result, result);
      if (next == result) break;  // the end of the range
      result = next;
    }
  }
  return result;
}

uint32_t NextInstanceTDFromFlags(uint32_t from, const NoteRecord& note, uint32_t limit) {
  if (!NormaliseFromAndTarget(note, &from, &limit)) return limit;
  const uint16_t weekdays = note.periodFlags & kPeriodWeekdays;
  const uint16_t weeksAndDays = note.periodFlags & kPeriodWeeksAndDays;
  if (weekdays == 0 && weeksAndDays == 0) return limit;
  BrokenDownTime fromBt;
  BreakDownTime(from, &fromBt);

  uint32_t result = from;
  while (result < kLastValidTime) {
    const uint32_t previous = result;
    result = StepTimeForward(kUnitDay, result, limit);
    if (result == previous) {
      LogWithUnsigned("Boundary value in NextInstanceTDFromFlags: %ld", result);
      return result;
    }
    BrokenDownTime bt;
    BreakDownTime(result, &bt);
    if ((note.periodFlags & kPeriodInNoteMonth) && bt.month != fromBt.month) {
      // Left the note's month: go on from the next start of that month.
      // (Taking "the month before the result's, a year on" instead is the
      // same when the result has just left the note's month, but runs
      // off through the wrong months when a far limit made it jump.)
      limit = NextStartOfMonth(fromBt.month, result);
      result = StepTimeForward(kUnitDay, result, limit);
      BreakDownTime(result, &bt);
    }
    const int weekdayBit = 1 << bt.weekday;  // Sunday 0x01
    if (weekdays != 0 && !(weekdays & weekdayBit)) continue;
    if (weeksAndDays == 0) return result;
    const int daysInMonth = GetDaysInMonth(result);
    if (weekdays == 0) {
      // The week-and-day bits name days of the month.
      if (bt.day >= 1 && bt.day <= 5 && (weeksAndDays & (kPeriodFirst << (bt.day - 1)))) return result;
      if ((weeksAndDays & kPeriodLast) && bt.day >= 28 && bt.day == daysInMonth) return result;
      continue;
    }
    uint16_t weekBits = static_cast<uint16_t>(kPeriodFirst << ((bt.day - 1) / 7));
    if ((weeksAndDays & kPeriodLast) && bt.day + 7 > daysInMonth) weekBits |= kPeriodLast;
    if (weeksAndDays & weekBits) return result;
  }
  return result;
}

}  // namespace olm
