// The busy-time histogram as tables: quarter hours of a day, both daylight
// saving changes, months, skipped notes.
#include "client/views/busy_histogram.h"

#include <gtest/gtest.h>

#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

// Fixture that fixes the time zone before each test, so the daylight changes fall on the dates the
// tests name. Helpers build notes from local dates and list the bins that are not zero, which lets
// a test state the whole histogram in one comparison.
class BusyHistogramTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no bins are checked in the wrong
  // zone.
  void SetUp() override { ASSERT_EQ(SetFixedTimeZone(), 0); }
  // Takes calendar values and converts them to years since 1900 and months from 0. An isDst of -1
  // leaves it to MakeTime to determine daylight time, as with mktime.
  static uint32_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
    BrokenDownTime bt{};
    bt.year = year - 1900;
    bt.month = month - 1;
    bt.day = day;
    bt.hour = hour;
    bt.minute = minute;
    bt.isDst = -1;
    return MakeTime(&bt);
  }
  static NoteRecord Note(uint32_t start, uint32_t end, int granularity = 4) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.startTime = start;
    n.endTime = end;
    n.granularity = static_cast<int16_t>(granularity);
    return n;
  }
  static std::vector<int> NonZeroBins() {
    std::vector<int> bins;
    for (int i = 0; i < kBusyBins; ++i) {
      if (GetBusyHistogramBin(i)) bins.push_back(i);
    }
    return bins;
  }
  // Both ends are included: Range(36, 39) is four bins.
  static std::vector<int> Range(int a, int b) {
    std::vector<int> r;
    for (int i = a; i <= b; ++i) r.push_back(i);
    return r;
  }
};

// With 900 seconds to a bin, 09:00 is bin 36 and 10:00 would be bin 40. The end is exclusive, so
// the hour fills 36 to 39.
TEST_F(BusyHistogramTest, AnHourCountsInFourQuarters) {
  const uint32_t day = Local(2026, 3, 4);
  NoteRecord notes[] = {Note(day + 9 * 3600, day + 10 * 3600)};
  BuildBusyHistogram(notes, 1, 0, 2, kUnitDay, day, day + 86399);
  EXPECT_EQ(NonZeroBins(), Range(36, 39));
  EXPECT_EQ(GetBusyHistogramBinSize(), kQuarterHourBin);
  // A later piece adds; a first piece clears.
  BuildBusyHistogram(notes, 1, 1, 2, kUnitDay, day, day + 86399);
  // The same note was counted once by each piece, hence 2.
  EXPECT_EQ(GetBusyHistogramBin(36), 2);
  BuildBusyHistogram(notes, 1, 0, 2, kUnitDay, day, day + 86399);
  EXPECT_EQ(GetBusyHistogramBin(36), 1);
}

// Bins must follow the local clock, not elapsed time. At 10:00 only 9 hours have passed on the
// spring Sunday and 11 on the autumn one, which would give bins 36 and 44; bin 40 is expected on
// all three days. The June Sunday is the ordinary case.
TEST_F(BusyHistogramTest, TheSameBinsOnBothDaylightChangeSundays) {
  for (const uint32_t day : {Local(2026, 4, 5), Local(2026, 10, 25), Local(2026, 6, 7)}) {
    // Steps by a calendar day because the change days last 23 and 25 hours, so day + 86399 would
    // miss their real end.
    const uint32_t end = StepTimeForward(kUnitDay, day, day) - 1;
    BrokenDownTime bt{};
    BreakDownTime(day, &bt);
    NoteRecord notes[1];
    notes[0] = Note(Local(bt.year + 1900, bt.month + 1, bt.day, 10), Local(bt.year + 1900, bt.month + 1, bt.day, 11));
    BuildBusyHistogram(notes, 1, 0, 2, kUnitDay, day, end);
    EXPECT_EQ(NonZeroBins(), Range(40, 43)) << day;
  }
}

// Each day owns 96 bins, so Tuesday, day 2 from Sunday, has 09:00 at 2 * 96 + 36 = 228. Counting
// elapsed quarters would give 224, since the Sunday is an hour short.
TEST_F(BusyHistogramTest, AWeekAcrossTheSpringChangeKeepsDaysApart) {
  const uint32_t week = Local(2026, 4, 5);  // Sunday of the change
  const uint32_t end = StepTimeForward(kUnitWeek, week, week) - 1;
  NoteRecord notes[] = {Note(Local(2026, 4, 7, 9), Local(2026, 4, 7, 10))};  // Tuesday
  BuildBusyHistogram(notes, 1, 0, 2, kUnitWeek, week, end);
  EXPECT_EQ(NonZeroBins(), Range(2 * 96 + 36, 2 * 96 + 39));
}

// A day's bin is its date minus 1, so April 2 is bin 1 and April 10 is bin 9. The note at 00:30 on
// the 10th is the sensitive one: only 215.5 hours have elapsed since the month began, and dividing
// by 24 would put it in bin 8.
TEST_F(BusyHistogramTest, AMonthCountsDaysAndTheSpringChangeMovesNothingAcrossMidnight) {
  const uint32_t month = Local(2026, 4, 1);
  const uint32_t end = StepTimeForward(kUnitMonth, month, month) - 1;
  NoteRecord notes[] = {Note(Local(2026, 4, 10, 0, 30), Local(2026, 4, 10, 1)),
                        Note(Local(2026, 4, 2), Local(2026, 4, 3) - 1, 6),  // all day: counts in a month
                        Note(Local(2026, 4, 2, 9), Local(2026, 4, 2, 10))};
  BuildBusyHistogram(notes, 3, 0, 2, kUnitMonth, month, end);
  EXPECT_EQ(NonZeroBins(), (std::vector<int>{1, 9}));
  EXPECT_EQ(GetBusyHistogramBin(1), 2);
  EXPECT_EQ(GetBusyHistogramBinSize(), kDayBin);
}

TEST_F(BusyHistogramTest, SkipsAllDayPrivateAndStatus14NotesAndOtherUnits) {
  const uint32_t day = Local(2026, 3, 4);
  // The second and third notes have the same times as the note in `one`, which does count below,
  // so only privacy and status can be what excludes them.
  NoteRecord notes[] = {Note(day, day + 86399, 6), Note(day + 3600, day + 7200), Note(day + 3600, day + 7200)};
  notes[1].privacy = 0x0010;
  notes[2].status = 14;
  BuildBusyHistogram(notes, 3, 0, 2, kUnitDay, day, day + 86399);
  EXPECT_TRUE(NonZeroBins().empty());
  NoteRecord one[] = {Note(day + 3600, day + 7200)};
  BuildBusyHistogram(one, 1, 0, 2, kUnitDay, day, day + 86399);
  // Passes 0 as a first piece would, yet the refused unit must not clear anything: bins 4 to 7,
  // 01:00 to 02:00, remain from the call before.
  BuildBusyHistogram(one, 1, 0, 2, kUnitYear, day, day + 86399);  // refused: counters stay
  EXPECT_EQ(NonZeroBins(), Range(4, 7));
}

}  // namespace
}  // namespace olm
