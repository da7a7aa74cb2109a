// The midnight move of the current view, with the moment set through the
// replaceable clock (never the real hour): when the date changes, a
// schedule that showed the old day's period moves to the new day's, the
// calendar that showed the old month shows the new one, and a schedule of
// any other period stays where the user put it.
#include <gtest/gtest.h>

#include <string>

#include "client/app/client_context.h"
#include "client/app/tests/client_back_end_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "tests/support/fixed_zone_times.h"

namespace olm {
namespace {

uint32_t At(int year, int month, int day, int hour, int minute) {
  return testing::LocalTime(year, month, day, hour, minute);
}

class DateRolloverTest : public testing::ClientBackEndRig {
 protected:
  void TearDown() override {
    sys::SetNowSource(nullptr);
    ResetDateRolloverForTesting();
    ClientBackEndRig::TearDown();
  }
  // The schedule of `unit` around `shown`, seen at `before`; then the clock
  // moves to `after` and the client window handles a request. The start of
  // the schedule it shows then.
  uint32_t ShownAfterTheMove(int unit, uint32_t shown, uint32_t before, uint32_t after) {
    ResetDateRolloverForTesting();
    sys::SetFixedNow(before);
    CheckDateRollover(5);  // the start-up's first look at the date
    ShowSchedule(unit, shown);
    SummaryRequest request;
    SummaryKind kind = 0;
    GetSummaryRequest(&request, &kind);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(request.startTime, TruncateToUnit(unit, shown));
    sys::SetFixedNow(after);
    WinSendMsg(client_, UM_AFTERREQUEST, MPFROMLONG(44), nullptr);
    gui::PumpUntilIdle();
    GetSummaryRequest(&request, &kind);
    return request.startTime;
  }
};

TEST_F(DateRolloverTest, TheScheduleOfTheOldDayMovesToTheNewOne) {
  // Saturday, January 31st 2032, a minute before midnight; then Sunday,
  // February 1st: a new day, week (weeks start on Sunday) and month.
  const uint32_t saturday = At(2032, 1, 31, 23, 59), sunday = At(2032, 2, 1, 0, 1);
  // Wednesday to Thursday of the week before: a new day in the same week.
  const uint32_t wednesday = At(2032, 1, 28, 23, 59), thursday = At(2032, 1, 29, 0, 1);
  const struct {
    const char* what;
    int unit;
    uint32_t shown, before, after, expected;
  } cases[] = {
      {"the day", kUnitDay, saturday, saturday, sunday, TruncateToUnit(kUnitDay, sunday)},
      {"the week", kUnitWeek, saturday, saturday, sunday, TruncateToUnit(kUnitWeek, sunday)},
      {"the month", kUnitMonth, saturday, saturday, sunday, TruncateToUnit(kUnitMonth, sunday)},
      {"the same week", kUnitWeek, wednesday, wednesday, thursday, TruncateToUnit(kUnitWeek, wednesday)},
      {"another day", kUnitDay, At(2032, 1, 20, 9, 0), saturday, sunday, At(2032, 1, 20, 0, 0)},
      {"no date change", kUnitDay, saturday, At(2032, 1, 31, 23, 0), saturday, TruncateToUnit(kUnitDay, saturday)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownAfterTheMove(c.unit, c.shown, c.before, c.after), c.expected);
  }
}

TEST_F(DateRolloverTest, TheCalendarShowingTheOldMonthShowsTheNewOne) {
  ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
  const uint32_t before = At(2032, 1, 31, 23, 59), after = At(2032, 2, 1, 0, 1);
  ShownAfterTheMove(kUnitDay, before, before, after);
  EXPECT_EQ(GetCalendarMonth(), At(2032, 2, 1, 0, 0));

  // A calendar the user turned to another month stays there.
  ResetDateRolloverForTesting();
  sys::SetFixedNow(before);
  CheckDateRollover(5);
  gui::PumpUntilIdle();
  ShowCalendarMonth(At(2032, 6, 1, 0, 0));
  gui::PumpUntilIdle();
  ASSERT_EQ(GetCalendarMonth(), At(2032, 6, 1, 0, 0));
  sys::SetFixedNow(after);
  WinSendMsg(client_, UM_AFTERREQUEST, MPFROMLONG(44), nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(GetCalendarMonth(), At(2032, 6, 1, 0, 0));
}

}  // namespace
}  // namespace olm
