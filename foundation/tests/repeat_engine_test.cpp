/*
 * Checks how the next instance of a repeating note is found from its rule, a time to start from
 * and an optional target. A table gives worked dates for each sort of rule, and a slow walk
 * written here serves as the reference for long runs of short steps. The last tests go to the end
 * of the time range, where a step may no longer be able to move.
 */
#include "foundation/repeat_engine.h"

#include <gtest/gtest.h>

#include "foundation/tests/log_fixture.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

uint32_t T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, s));
}

// What differs between the notes of these tests. The tables fill it by position: period in
// seconds, kind of unit, every n, flags, cutoff. A field left out stays zero.
struct Rule {
  uint32_t period = 0;
  int kind = 0;
  int everyN = 0;
  uint16_t flags = 0;
  uint32_t cutoff = 0;
};

NoteRecord RepeatingNote(uint32_t base, const Rule& rule) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.startTime = base;
  note.period = rule.period;
  // One word holds both numbers, the kind in the low byte and n in the high byte: weekly every 2,
  // {0, 7, 2}, becomes 0x0207.
  note.periodMask = static_cast<uint16_t>(rule.kind | (rule.everyN << 8));
  note.periodFlags = rule.flags;
  note.periodCutoff = rule.cutoff;
  return note;
}

TEST(RepeatEngine, NextInstanceCases) {
  // 1 March 1998 was a Sunday, so the weekly cases fall on the 8th, 15th, 22nd and 29th.
  const uint32_t sunday = T(1998, 3, 1, 9);
  // With a target later than `from` the result is the first instance at or after the target;
  // otherwise it is the next one after `from`. Weekly every 2 from the 1st gives the 15th and the
  // 29th, so a target on the 16th yields the 29th and one exactly on the 15th yields that day.
  // Months and years without the day are skipped: the 31st goes from January to March, 29 February
  // from 1996 to 2000.
  const struct {
    const char* what;
    uint32_t base;
    // In the flags the low byte picks weekdays, from 0x01 for Sunday to 0x20 for Friday. The high
    // bits pick which one in the month: 0x0100 the first, 0x0200 the second, 0x8000 the last.
    // Without a weekday they mean days, so 0x0200 | 0x0400 is the 2nd and 3rd. 0x4000 keeps the
    // rule to one month a year.
    Rule rule;
    // An expected 0 means that the cutoff ends the series. Weekly every 2 with a cutoff on the
    // 10th passes the 8th, but its second step reaches the 15th, so nothing is left.
    uint32_t from, target, expected;
  } cases[] = {
      {"weekly every 2 to a later target", sunday, {0, 7, 2}, sunday, T(1998, 3, 16), T(1998, 3, 29, 9)},
      {"weekly every 2, target = from", sunday, {0, 7, 2}, sunday, sunday, T(1998, 3, 15, 9)},
      {"weekly every 2, target on an instance", sunday, {0, 7, 2}, sunday, T(1998, 3, 15, 9), T(1998, 3, 15, 9)},
      {"weekly", sunday, {0, 7}, sunday, sunday, T(1998, 3, 8, 9)},
      {"weekly to a target", sunday, {0, 7}, sunday, T(1998, 3, 20), T(1998, 3, 22, 9)},
      {"daily over the spring change", T(1998, 4, 4, 9), {0, 6}, T(1998, 4, 4, 9), 0, T(1998, 4, 5, 9)},
      {"daily over the autumn change", T(1998, 10, 24, 9), {0, 6}, T(1998, 10, 24, 9), 0, T(1998, 10, 25, 9)},
      {"every 3 days to a target", T(1998, 3, 1, 9), {0, 6, 3}, T(1998, 3, 1, 9), T(1998, 3, 8), T(1998, 3, 10, 9)},
      {"monthly on the 31st", T(1998, 1, 31, 9), {0, 8}, T(1998, 1, 31, 9), 0, T(1998, 3, 31, 9)},
      {"monthly on the 31st again", T(1998, 1, 31, 9), {0, 8}, T(1998, 3, 31, 9), 0, T(1998, 5, 31, 9)},
      {"monthly on the 30th skips February", T(1998, 1, 30, 9), {0, 8}, T(1998, 1, 30, 9), 0, T(1998, 3, 30, 9)},
      {"monthly mid-month over the change", T(1998, 3, 15, 12), {0, 8}, T(1998, 3, 15, 12), 0, T(1998, 4, 15, 12)},
      {"yearly", T(1998, 6, 1, 9), {0, 9}, T(1998, 6, 1, 9), 0, T(1999, 6, 1, 9)},
      {"yearly from 29 February", T(1996, 2, 29, 9), {0, 9}, T(1996, 2, 29, 9), 0, T(2000, 2, 29, 9)},
      {"second Tuesday", T(1998, 3, 1, 9), {0, 0, 0, 0x04 | 0x0200}, T(1998, 3, 1, 9), 0, T(1998, 3, 10, 9)},
      {"last Friday", T(1998, 3, 1, 9), {0, 0, 0, 0x20 | 0x8000}, T(1998, 3, 1, 9), 0, T(1998, 3, 27, 9)},
      {"last Friday, next month", T(1998, 3, 1, 9), {0, 0, 0, 0x20 | 0x8000}, T(1998, 3, 27, 9), 0, T(1998, 4, 24, 9)},
      {"fifth Sunday", T(1998, 3, 1, 9), {0, 0, 0, 0x01 | 0x1000}, T(1998, 3, 1, 9), 0, T(1998, 3, 29, 9)},
      {"day 1 or last day", T(1998, 3, 2, 9), {0, 0, 0, 0x0100 | 0x8000}, T(1998, 3, 2, 9), 0, T(1998, 3, 31, 9)},
      {"day 1 or last day, then", T(1998, 3, 2, 9), {0, 0, 0, 0x0100 | 0x8000}, T(1998, 3, 31, 9), 0, T(1998, 4, 1, 9)},
      {"last day of February", T(2000, 2, 2, 9), {0, 0, 0, 0x8000}, T(2000, 2, 2, 9), 0, T(2000, 2, 29, 9)},
      {"days 2 and 3", T(1998, 3, 2, 9), {0, 0, 0, 0x0200 | 0x0400}, T(1998, 3, 2, 9), 0, T(1998, 3, 3, 9)},
      {"Mondays and Fridays", sunday, {0, 0, 0, 0x02 | 0x20}, sunday, 0, T(1998, 3, 2, 9)},
      {"Mondays and Fridays, then", sunday, {0, 0, 0, 0x02 | 0x20}, T(1998, 3, 2, 9), 0, T(1998, 3, 6, 9)},
      {"every 2nd week on Monday", sunday, {0, 0, 2, 0x02}, sunday, 0, T(1998, 3, 9, 9)},
      {"first Monday of March yearly", T(1998, 3, 2, 9), {0, 0, 0, 0x02 | 0x0100 | 0x4000}, T(1998, 3, 2, 9), 0,
       T(1999, 3, 1, 9)},
      {"first Monday of December yearly", T(1998, 12, 7, 9), {0, 0, 0, 0x02 | 0x0100 | 0x4000}, T(1998, 12, 7, 9), 0,
       T(1999, 12, 6, 9)},
      // A far target used to run off through the wrong months to the end of the range.
      {"first Monday of March, far target", T(1998, 3, 2, 9), {0, 0, 0, 0x02 | 0x0100 | 0x4000}, T(1998, 3, 2, 9),
       T(1998, 7, 15), T(1999, 3, 1, 9)},
      {"period of 90 minutes over the change", T(1998, 4, 5, 0, 30), {5400}, T(1998, 4, 5, 0, 30), 0,
       T(1998, 4, 5, 2, 0)},
      {"period to a target", T(1998, 3, 1, 9), {3600}, T(1998, 3, 1, 9), T(1998, 3, 1, 12, 30), T(1998, 3, 1, 13)},
      {"period every 2", T(1998, 3, 1, 9), {3600, 0, 2}, T(1998, 3, 1, 9), T(1998, 3, 1, 12, 30), T(1998, 3, 1, 13)},
      {"period every 3", T(1998, 3, 1, 9), {3600, 0, 3}, T(1998, 3, 1, 9), T(1998, 3, 1, 12, 30), T(1998, 3, 1, 15)},
      {"past the cutoff", T(1998, 3, 1, 9), {0, 0, 0, 0x20 | 0x8000, T(1998, 3, 20)}, T(1998, 3, 1, 9), 0, 0},
      {"before the cutoff", T(1998, 3, 1, 9), {0, 0, 0, 0x20 | 0x8000, T(1998, 3, 28)}, T(1998, 3, 1, 9), 0,
       T(1998, 3, 27, 9)},
      {"cutoff at the start of the range means forever", sunday, {0, 7, 0, 0, kFirstValidTime}, sunday, 0,
       T(1998, 3, 8, 9)},
      {"every 2, second step past the cutoff", sunday, {0, 7, 2, 0, T(1998, 3, 10)}, sunday, 0, 0},
      {"no time: from the base", sunday, {0, 7}, 0, 0, T(1998, 3, 8, 9)},
      {"target past the range: from the from time", sunday, {0, 7}, sunday, kLastValidTime, T(1998, 3, 8, 9)},
      {"no rule at all", sunday, {}, sunday, T(1998, 3, 5), T(1998, 3, 5)},
      {"no valid time at all: the target back", 0, {0, 7}, 0, 5, 5},
  };
  for (const auto& c : cases) {
    const NoteRecord note = RepeatingNote(c.base, c.rule);
    EXPECT_EQ(NextInstanceTD(c.from, note, c.target), c.expected) << c.what;
  }
}

// Every n periods, walked one step at a time: the reference for notes whose
// steps all have one length (a period in seconds, a kind below a day).
uint32_t WalkedEveryN(uint32_t from, const NoteRecord& note, uint32_t target) {
  // Must be at least 1: with 0 the inner loop would not move the time, and a later target would
  // never be reached.
  const int n = note.periodMask >> 8;
  const int kind = note.periodMask & 0xFF;
  // Without a later target a single round of n steps is the answer.
  const bool haveGoal = target > from;
  uint32_t t = from;
  for (;;) {
    for (int step = 0; step < n; ++step) {
      const uint32_t result = note.period != 0 ? AddIntervalDst(t, static_cast<int32_t>(note.period), t)
                                               : StepTimeForward(kind, t, t);
      // The cutoff is tested after each step, so a round that crosses it halfway yields 0. A
      // cutoff at or before kFirstValidTime is no cutoff.
      if (result == 0 || (note.periodCutoff > kFirstValidTime && result > note.periodCutoff)) return 0;
      // A step that stays where it is has met the end of the range; going on would loop forever.
      if (result == t) return t;
      t = result;
    }
    if (!haveGoal || t >= target) return t;
  }
}

TEST(RepeatEngine, EveryNShortStepsAreSkippedWithTheResultOfWalkingThem) {
  // Times around the clock changes of April and October 1998, one ordinary day, and one a few
  // hours before the range ends.
  const uint32_t froms[] = {T(1998, 4, 5, 0, 59, 30), T(1998, 10, 24, 23, 0, 1), T(1998, 10, 25, 1, 30) + 3600,
                            T(1998, 6, 1, 12), T(2037, 12, 31, 20, 0, 7)};
  const Rule rules[] = {
      {.period = 60, .everyN = 2},   {.period = 7, .everyN = 3},       {.period = 3600, .everyN = 2},
      {.period = 5400, .everyN = 5}, {.kind = kUnitSecond, .everyN = 9}, {.kind = kUnitMinute, .everyN = 4},
      {.kind = kUnitHour, .everyN = 3}, {.kind = kUnitNone, .everyN = 2},
  };
  for (uint32_t from : froms) {
    for (const Rule& base : rules) {
      // Zero asks for the next instance only; the others run from a target one second ahead up to
      // 200 days.
      for (uint32_t span : {0u, 1u, 3599u, 86400u, 86400u * 200}) {
        // Keeps the target inside the valid range when the span runs past its end, as it does from
        // the last day of 2037.
        const uint32_t target = from + span > kLastValidTime ? kLastValidTime - 1 : from + span;
        // No cutoff, one halfway to the target, and one a day behind it.
        for (uint32_t cutoff : {0u, from + span / 2, from + span + 86400}) {
          Rule rule = base;
          rule.cutoff = cutoff;
          const NoteRecord note = RepeatingNote(from, rule);
          const uint32_t length = rule.period != 0 ? rule.period : GetUnitSeconds(rule.kind, from);
          // Over 200 days, steps of 7 seconds come to about 2.5 million and are walked; steps of
          // one second come to 17.28 million and are left out.
          if (span / length > 3000000) continue;  // too long to walk here
          EXPECT_EQ(NextInstanceTD(from, note, target), WalkedEveryN(from, note, target))
              << from << " period " << rule.period << " kind " << rule.kind << " n " << rule.everyN << " to "
              << target << " cutoff " << cutoff;
        }
      }
    }
  }
}

TEST(RepeatEngine, BaseTimeFromInstanceTime) {
  NoteRecord note = RepeatingNote(T(1998, 3, 1, 9), {0, 6});
  note.instanceTime = T(1998, 3, 10, 9);
  note.specialFlags = kSpecialRepeatFromInstance;
  // A `from` of 0 makes the base the starting point, and the flag makes that the instance time:
  // one day after 10 March, not after 1 March.
  EXPECT_EQ(NextInstanceTD(0, note, 0), T(1998, 3, 11, 9));
}

TEST(RepeatEngine, MonthlyStepsNeverLoopAtTheEndOfTheRange) {
  const NoteRecord note = RepeatingNote(T(2037, 11, 30, 9), {0, 8});
  EXPECT_EQ(NextInstanceTD(T(2037, 11, 30, 9), note, 0), T(2037, 12, 30, 9));
  // When no step is possible the result equals `from`, which a caller that loops has to take as
  // the end.
  EXPECT_EQ(NextInstanceTD(T(2037, 12, 30, 9), note, 0), T(2037, 12, 30, 9));  // no further month
  const NoteRecord thirtyFirst = RepeatingNote(T(2037, 10, 31, 9), {0, 8});
  // November has no 31st, so the step goes on to December, still inside the range.
  EXPECT_EQ(NextInstanceTD(T(2037, 10, 31, 9), thirtyFirst, 0), T(2037, 12, 31, 9));
  const NoteRecord leap = RepeatingNote(T(2036, 2, 29, 9), {0, 9});
  // The next 29 February would be in 2040, past the range, so the result is its last valid time.
  EXPECT_EQ(NextInstanceTD(T(2036, 2, 29, 9), leap, 0), kLastValidTime);
}

using RepeatEngineLog = testing::LogTest;

TEST_F(RepeatEngineLog, FlagRuleThatCannotMoveLogsTheBoundary) {
  OpenLog(1);
  // One day on from 30 December is the furthest the search gets, so the result is the 31st at nine
  // although the rule asks for Sundays.
  const NoteRecord note = RepeatingNote(T(2037, 12, 30, 9), {0, 0, 0, 0x01});  // Sundays
  // 2037-12-31 is a Thursday: no Sunday is left in the range.
  EXPECT_EQ(NextInstanceTDFromFlags(T(2037, 12, 30, 9), note, 0), T(2037, 12, 31, 9));
  CloseLog();
  // Log 1 is OLMServe.LOG. The value stands before the message, and the "%ld" is part of the
  // expected text as plain characters.
  EXPECT_EQ(testing::ReadWholeFile(LogPath("OLMServe.LOG")),
            std::string(testing::kLogTestStamp) + std::to_string(T(2037, 12, 31, 9)) +
                " Boundary value in NextInstanceTDFromFlags: %ld\n\r");
}

}  // namespace
}  // namespace olm
