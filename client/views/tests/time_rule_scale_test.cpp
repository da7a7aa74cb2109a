// The ruler's arithmetic: slots of a range, the layout in a width, pixels to
// times and back, picks with snapping and clamping, marks from full times
// and from notes.
#include "client/views/time_rule_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr uint32_t kHour = 3600;

TimeRuleMetrics Metrics() { return MakeTimeRuleMetrics(1, 8, 20); }

// A ruler of the office hours 08:00 to 17:00 in a window `width` wide.
TimeRuleState Ruler(LONG width, uint32_t options = 0x0F, uint16_t markFlags = 3) {
  const TimeRuleMetrics m = Metrics();
  TimeRuleState s = MakeTimeRuleState(m);
  s.options = options;
  s.markFlags = markFlags;
  SetTimeRuleRange(&s, 8 * kHour, 17 * kHour);
  LayoutTimeRuleScale(&s, m, width);
  return s;
}

TEST(TimeRuleScale, MetricsFollowTheFont) {
  const TimeRuleMetrics m = Metrics();
  EXPECT_EQ(m.rulerMargin, 14);  // 8 + 8 * 3 / 4
  const LONG expected[8] = {16, 8, 12, 8, 16, 8, 12, 8};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m.tickHeights[k], expected[k]) << k;
}

TEST(TimeRuleScale, OfficeHoursGiveThirtySixSlots) {
  const TimeRuleState s = Ruler(28 + 360 + 5);
  EXPECT_EQ(s.firstSlot, 32);
  EXPECT_EQ(s.lastSlot, 67);
  EXPECT_EQ(s.slotCount, 36);
  EXPECT_EQ(s.availableWidth, 365);
  EXPECT_EQ(s.slotWidth, 10);
  EXPECT_EQ(s.scaleWidth, 360);
  EXPECT_EQ(s.originX, 14 + 2);  // (365 - 360) / 2 + margin
  EXPECT_EQ(TimeRuleTickX(s, 32), 16);
  EXPECT_EQ(TimeRuleTickX(s, 68), 16 + 360);
}

TEST(TimeRuleScale, RangesBelowOneSlotKeepOneSlot) {
  TimeRuleState s = MakeTimeRuleState(Metrics());
  SetTimeRuleRange(&s, 17 * kHour, 8 * kHour);  // office hours ending before they start
  EXPECT_EQ(s.slotCount, 1);
  EXPECT_EQ(s.rangeEnd, 17 * kHour + 900);
  LayoutTimeRuleScale(&s, Metrics(), 200);
  EXPECT_EQ(s.slotWidth, 200 - 28);
  SetTimeRuleRange(&s, 86400, 86400);
  EXPECT_EQ(s.slotCount, 1);
  EXPECT_LE(s.rangeEnd, 86400u);
}

TEST(TimeRuleScale, PixelsAndTimesMapBothWays) {
  for (uint32_t options : {0x0Fu, 0x0Cu}) {
    const TimeRuleState s = Ruler(28 + 365, options);
    for (uint32_t t = 8 * kHour; t <= 17 * kHour; t += 900) {
      const LONG x = TimeRuleXOfTime(s, t);
      const uint32_t back = TimeRuleTimeOfX(s, x);
      // One pixel of the scale, and the three decimals of each mapping.
      const double tolerance = 32400.0 / s.scaleWidth + 2 * 32.4;
      EXPECT_NEAR(static_cast<double>(back), t, tolerance) << "options " << options << " t " << t;
    }
    EXPECT_EQ(TimeRuleTimeOfX(s, s.originX), 8 * kHour);
    EXPECT_EQ(TimeRuleTimeOfX(s, -3000), 8 * kHour);
  }
}

TEST(TimeRuleScale, NarrowRulersDivideByNothing) {
  for (LONG width : {0L, 10L, 28L, 30L}) {
    TimeRuleState s = Ruler(width);
    EXPECT_EQ(s.slotWidth, 0) << width;
    EXPECT_EQ(TimeRuleTimeOfX(s, 100), 8 * kHour);
    FinishTimeRulePick(&s, Metrics(), 20, 40);
    EXPECT_EQ(s.markStart, 8 * kHour);
    s.options = 0;  // proportional: no scale width at all up to the margins
    LayoutTimeRuleScale(&s, Metrics(), width);
    if (s.scaleWidth == 0) {
      EXPECT_EQ(TimeRuleTimeOfX(s, 100), 8 * kHour);
      EXPECT_EQ(TimeRuleXOfTime(s, 12 * kHour), s.originX);
    }
    FinishTimeRulePick(&s, Metrics(), 20, 40);
    EXPECT_GE(s.markStart, 8 * kHour);
    EXPECT_LE(s.markEnd, 17 * kHour);
  }
}

struct PickCase {
  uint16_t flags;
  uint32_t down, up;  // times where the button went down and up (-1: left of the scale, -2: far right)
  uint32_t start, end;
};

TEST(TimeRuleScale, PicksFollowTheMarkFlags) {
  const PickCase cases[] = {
      {3, 10 * kHour, 12 * kHour, 10 * kHour, 12 * kHour},
      {3, 12 * kHour, 10 * kHour, 10 * kHour, 12 * kHour},  // dragged leftward
      {3, 10 * kHour, 10 * kHour, 10 * kHour, 10 * kHour},  // a click
      {8, 10 * kHour, 12 * kHour, 10 * kHour, 10 * kHour},  // one time: where the button went down
      {2, 10 * kHour, 12 * kHour, 10 * kHour, 10 * kHour},
      {1, 10 * kHour, 12 * kHour, 10 * kHour, 10 * kHour},
      {0xC0, 9 * kHour, 11 * kHour, 9 * kHour, 11 * kHour},
      {3, 10 * kHour, static_cast<uint32_t>(-1), 8 * kHour, 10 * kHour},
      {3, 10 * kHour, static_cast<uint32_t>(-2), 10 * kHour, 17 * kHour},
  };
  for (const PickCase& c : cases) {
    TimeRuleState s = Ruler(28 + 360);
    auto xOf = [&](uint32_t t) -> LONG {
      if (t == static_cast<uint32_t>(-1)) return s.originX - 40;
      if (t == static_cast<uint32_t>(-2)) return 30000;  // captured pointer far outside
      return TimeRuleXOfTime(s, t);
    };
    s.markFlags = c.flags;
    FinishTimeRulePick(&s, Metrics(), xOf(c.down), xOf(c.up));
    EXPECT_EQ(s.markStart, c.start) << "flags " << c.flags << " down " << c.down;
    EXPECT_EQ(s.markEnd, c.end) << "flags " << c.flags << " down " << c.down;
    EXPECT_GE(std::abs(s.markTo.x - s.markFrom.x), Metrics().averageCharWidth);
  }
}

TEST(TimeRuleScale, PicksSnapToTheStepHalvesUpward) {
  // One slot from 10:00 on 1000 pixels: pixel n is 10:00 + n * 0.9 s, so
  // pixel 166 is 10:02:29 and pixel 167 10:02:30.
  const TimeRuleMetrics m = Metrics();
  TimeRuleState s = MakeTimeRuleState(m);
  s.options = kTimeRuleWholeSlots | kTimeRuleSnap;
  s.markFlags = kMarkDefer;
  SetTimeRuleRange(&s, 10 * kHour, 10 * kHour + 900);
  LayoutTimeRuleScale(&s, m, 1000 + 2 * m.rulerMargin);
  ASSERT_EQ(s.slotWidth, 1000);
  FinishTimeRulePick(&s, m, s.originX + 166, 0);
  EXPECT_EQ(s.markStart, 10 * kHour);
  FinishTimeRulePick(&s, m, s.originX + 167, 0);
  EXPECT_EQ(s.markStart, 10 * kHour + 300);
  s.step = 0;  // no step: no snapping, and no division by zero
  FinishTimeRulePick(&s, m, s.originX + 167, 0);
  EXPECT_EQ(s.markStart, 10 * kHour + 150);
  s.step = 300;
  s.options = kTimeRuleWholeSlots;
  FinishTimeRulePick(&s, m, s.originX + 166, 0);
  EXPECT_EQ(s.markStart, 10 * kHour + 149);
}

TEST(TimeRuleScale, MarksOfFullTimesTakeTheirTimeOfDay) {
  const TimeRuleMetrics m = Metrics();
  TimeRuleState s = MakeTimeRuleState(m);
  LayoutTimeRuleScale(&s, m, 400);
  const uint32_t day = 915148800 + 8 * kHour;  // 1999-01-01 00:00 in the fixed zone
  ASSERT_EQ(TruncateToUnit(kUnitDay, day), day);
  PlaceTimeRuleMarks(&s, m, day + 23 * kHour, day + 25 * kHour);  // 23:00 to 01:00 next day
  EXPECT_EQ(s.markStart, 23 * kHour);
  EXPECT_EQ(s.markEnd, 86400u);
  PlaceTimeRuleMarks(&s, m, day + 9 * kHour, day + 10 * kHour);
  EXPECT_EQ(s.markStart, 9 * kHour);
  EXPECT_EQ(s.markEnd, 10 * kHour);
  PlaceTimeRuleMarks(&s, m, static_cast<uint32_t>(-1), 11 * kHour);  // -1 keeps the start
  EXPECT_EQ(s.markStart, 9 * kHour);
  EXPECT_EQ(s.markEnd, 11 * kHour);
  PlaceTimeRuleMarks(&s, m, 12 * kHour, static_cast<uint32_t>(-1));  // end below start follows it
  EXPECT_EQ(s.markEnd, 12 * kHour);
  // Across the spring change the time of day is the wall clock's.
  const uint32_t springDay = 923184000 + 8 * kHour;  // 1999-04-04 00:00 PST
  ASSERT_EQ(TruncateToUnit(kUnitDay, springDay), springDay);
  PlaceTimeRuleMarks(&s, m, springDay + 9 * kHour, springDay + 10 * kHour);
  EXPECT_EQ(s.markStart, 10 * kHour);  // 9 real hours after midnight is 10:00 PDT
  EXPECT_EQ(s.markEnd, 11 * kHour);
}

TEST(TimeRuleScale, NotesGiveTheTimesTheirFlagsName) {
  const uint32_t day = 915148800 + 8 * kHour;
  NoteRecord n{};
  n.granularity = kUnitMinute;
  n.startTime = day + 9 * kHour;
  n.endTime = day + 10 * kHour;
  n.alarmTime = day + 8 * kHour + 45 * 60;
  n.deferTime = day + 11 * kHour;
  n.spareA = day + 13 * kHour;
  n.spareB = day + 14 * kHour;
  uint32_t a = 0, b = 0;
  const uint32_t none = static_cast<uint32_t>(-1);
  PickNoteMarkTimes(3, n, &a, &b);
  EXPECT_EQ(a, n.startTime);
  EXPECT_EQ(b, n.endTime);
  PickNoteMarkTimes(1, n, &a, &b);
  EXPECT_EQ(b, n.startTime);
  PickNoteMarkTimes(2, n, &a, &b);
  EXPECT_EQ(a, n.endTime);
  PickNoteMarkTimes(8, n, &a, &b);
  EXPECT_EQ(a, n.deferTime);
  PickNoteMarkTimes(4, n, &a, &b);
  EXPECT_EQ(a, n.alarmTime);
  PickNoteMarkTimes(0xC0, n, &a, &b);
  EXPECT_EQ(a, none);  // no extra times without the special flags
  n.specialFlags = kSpecialFromInSpareA | kSpecialUntilInSpareB;
  PickNoteMarkTimes(0xC0, n, &a, &b);
  EXPECT_EQ(a, n.spareA);
  EXPECT_EQ(b, n.spareB);
  n.granularity = kUnitDay;  // a day note has no times to mark
  PickNoteMarkTimes(3, n, &a, &b);
  EXPECT_EQ(a, none);
  EXPECT_EQ(b, none);
  n.granularity = kUnitMinute;
  n.startTime = 12;  // no time
  PickNoteMarkTimes(3, n, &a, &b);
  EXPECT_EQ(a, none);
}

}  // namespace
}  // namespace olm
