/*
 * Does the ruler's arithmetic without touching a window: it turns a range into slots, slots into
 * pixels, pixels into times and back, and a note's times into marks. The conversions read the
 * origin, widths and options kept in TimeRuleState. Range and options must therefore be set before
 * LayoutTimeRuleScale, and the layout done before any conversion. With whole slots every slot has
 * the same pixel width and some of the window may stay unused; otherwise the slots are spread over
 * the full width.
 */
#include "client/views/time_rule_scale.h"

#include <algorithm>
#include <cstdio>

#include "client/toolkit/inverted_boxes.h"
#include "client/views/summary_graph.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr int kTickPercent[8] = {80, 40, 60, 40, 80, 40, 60, 40};
constexpr uint32_t kDaySeconds = 86400;
constexpr uint32_t kNone = static_cast<uint32_t>(-1);

// The mark band's corners for two pixel columns.
void SetBand(TimeRuleState* s, const TimeRuleMetrics& m, LONG fromX, LONG toX) {
  s->markFrom = POINTL{fromX, s->scaleY + m.tickHeights[1]};
  s->markTo = POINTL{toX, s->scaleY + m.borderHeight};
  EnsureMinimumBoxSize(&s->markFrom, &s->markTo, m.averageCharWidth, 0);
}

// Both limits count as inside, so the range's end is itself a valid mark.
uint32_t ClampIntoRange(const TimeRuleState& s, uint32_t t) {
  return std::clamp(t, s.rangeStart, s.rangeEnd);
}

}  // namespace

TimeRuleMetrics MakeTimeRuleMetrics(LONG borderHeight, LONG averageCharWidth, LONG textHeight) {
  TimeRuleMetrics m;
  m.borderHeight = borderHeight;
  m.averageCharWidth = averageCharWidth;
  m.textHeight = textHeight;
  m.rulerMargin = averageCharWidth + averageCharWidth * 3 / 4;
  // Multiplies before dividing to keep the fraction: with a text height of 16 the heights begin
  // 12, 6, 9, 6.
  for (int k = 0; k < 8; ++k) m.tickHeights[k] = kTickPercent[k] * textHeight / 100;
  return m;
}

TimeRuleState MakeTimeRuleState(const TimeRuleMetrics& metrics) {
  TimeRuleState s;
  s.originX = metrics.rulerMargin;
  s.rightMargin = metrics.rulerMargin;
  s.textHeight = metrics.textHeight;
  SetTimeRuleRange(&s, 0, kDaySeconds);
  return s;
}

void SetTimeRuleRange(TimeRuleState* s, uint32_t start, uint32_t end) {
  // Office hours that end before they start would leave no slot, and the
  // layout divides by the slot count: keep at least one slot.
  if (start > kDaySeconds - kTimeRuleSlotSeconds) start = kDaySeconds - kTimeRuleSlotSeconds;
  // The cap on `start` above keeps this sum from overflowing.
  if (end < start + kTimeRuleSlotSeconds) end = start + kTimeRuleSlotSeconds;
  s->rangeStart = start;
  s->rangeEnd = end;
  s->firstSlot = static_cast<int32_t>(start / kTimeRuleSlotSeconds);
  // An inclusive index; a slot that the range's end cuts through is not counted.
  s->lastSlot = static_cast<int32_t>(end / kTimeRuleSlotSeconds) - 1;
  s->lastSlot = std::max(s->lastSlot, s->firstSlot);
  s->slotCount = s->lastSlot - s->firstSlot + 1;
}

// A negative width keeps the last available width. Example: a window of 400 with margins of 14
// leaves 372 pixels, and 36 slots get 10 each. Whole slots then use 360, and centring puts the
// origin at 12 / 2 + 14 = 20.
void LayoutTimeRuleScale(TimeRuleState* s, const TimeRuleMetrics& metrics, LONG windowWidth) {
  s->scaleY = 0;
  if (windowWidth >= 0) s->availableWidth = windowWidth - 2 * metrics.rulerMargin;
  // A window narrower than its margins has no room for a scale; a negative
  // width would turn into a huge unsigned slot width.
  s->scaleWidth = std::max<LONG>(s->availableWidth, 0);
  s->slotWidth = s->scaleWidth / std::max(s->slotCount, 1);
  if (s->options & kTimeRuleWholeSlots) {
    s->scaleWidth = s->slotWidth * s->slotCount;
    if (s->options & kTimeRuleCentred) s->originX = (s->availableWidth - s->scaleWidth) / 2 + metrics.rulerMargin;
  }
}

// Times before the range land on the origin. The products are 32-bit, so pass a time of day, not a
// full timestamp. Halfway through the range on a scale of 372 pixels gives 500 * 372 / 1000 = 186
// pixels from the origin.
LONG TimeRuleXOfTime(const TimeRuleState& s, uint32_t t) {
  const uint32_t d = t > s.rangeStart ? t - s.rangeStart : 0;
  if (s.options & kTimeRuleWholeSlots) {
    return s.originX + static_cast<LONG>((d * 1000 / kTimeRuleSlotSeconds) * static_cast<uint32_t>(s.slotWidth) / 1000);
  }
  const uint32_t span = s.rangeEnd - s.rangeStart;  // at least one slot
  return s.originX + static_cast<LONG>((d * 1000 / span) * static_cast<uint32_t>(s.scaleWidth) / 1000);
}

// The inverse of TimeRuleXOfTime, rounding down. An x right of the scale gives a time past the
// range, which the caller must limit.
uint32_t TimeRuleTimeOfX(const TimeRuleState& s, LONG x) {
  if (x <= s.originX) return s.rangeStart;
  // 64 bits: a captured pointer may lie far outside the window, and the
  // product must not overflow before the caller clamps it.
  const int64_t dx = static_cast<int64_t>(x) - s.originX;
  if (s.options & kTimeRuleWholeSlots) {
    if (s.slotWidth <= 0) return s.rangeStart;
    return s.rangeStart + static_cast<uint32_t>(((dx * 1000 / s.slotWidth) * kTimeRuleSlotSeconds) / 1000);
  }
  if (s.scaleWidth <= 0) return s.rangeStart;
  const int64_t span = s.rangeEnd - s.rangeStart;
  const int64_t t = s.rangeStart + ((dx * 1000 / s.scaleWidth) * span) / 1000;
  return static_cast<uint32_t>(std::min<int64_t>(t, 0xFFFFFFFF));
}

LONG TimeRuleTickX(const TimeRuleState& s, int32_t i) {
  const uint32_t n = static_cast<uint32_t>(i - s.firstSlot);
  if (s.options & kTimeRuleWholeSlots) return s.originX + static_cast<LONG>(n) * s.slotWidth;
  // Works in thousandths of a pixel so that rounding does not pile up: 372 pixels over 36 slots
  // gives 10333, which puts tick 36 at 371, where whole pixels would put it at 360.
  const uint32_t q = (static_cast<uint32_t>(s.scaleWidth) * 1000 / static_cast<uint32_t>(s.slotCount)) * n / 1000;
  return s.originX + static_cast<SHORT>(q);
}

// A span needs a start flag and an end flag; with only one kind a pick is a single time.
bool TimeRulePicksSpan(uint16_t markFlags) {
  return (markFlags & (kMarkStart | kMarkSpareA)) && (markFlags & (kMarkEnd | kMarkSpareB));
}

void FinishTimeRulePick(TimeRuleState* s, const TimeRuleMetrics& m, LONG downX, LONG upX) {
  s->markFrom = POINTL{downX, s->scaleY + m.tickHeights[1]};
  s->markTo = POINTL{upX, s->scaleY + m.borderHeight};
  // For a single time the press position counts and the release is ignored.
  if (!TimeRulePicksSpan(s->markFlags)) s->markTo.x = s->markFrom.x;
  uint32_t start = TimeRuleTimeOfX(*s, s->markFrom.x);
  uint32_t end = TimeRuleTimeOfX(*s, s->markTo.x);
  // A drag to the left yields the later time first.
  if (end < start) std::swap(start, end);
  // A step of 0 would divide by zero: it means no snapping.
  if ((s->options & kTimeRuleSnap) && s->step > 0) {
    // Rounds to the nearest step: with a step of 900, 30500 becomes 30950 / 900 = 34 steps, or
    // 30600. The limits are applied afterwards because rounding can leave the range.
    start = (start + s->step / 2) / s->step * s->step;
    end = (end + s->step / 2) / s->step * s->step;
  }
  s->markStart = ClampIntoRange(*s, start);
  s->markEnd = std::min(end, s->rangeEnd);
  EnsureMinimumBoxSize(&s->markFrom, &s->markTo, m.averageCharWidth, 0);
}

void PlaceTimeRuleMarks(TimeRuleState* s, const TimeRuleMetrics& m, uint32_t start, uint32_t end) {
  uint32_t startDay = 0;  // 0: the start carries no day
  if (start != kNone) {
    // Values up to 86400 are seconds of the day; larger ones are full times and are split into day
    // and seconds.
    if (start > kDaySeconds) {
      startDay = TruncateToUnit(kUnitDay, start);
      start = TimeDifference(startDay, start);
    }
    s->markStart = start;
  }
  if (end != kNone) {
    if (end > kDaySeconds) {
      const uint32_t endDay = TruncateToUnit(kUnitDay, end);
      // An end on another day than the start runs to the range's end, as does a full time when the
      // start carries no day.
      end = endDay != startDay ? s->rangeEnd : TimeDifference(endDay, end);
    }
    s->markEnd = end;
  }
  s->markStart = ClampIntoRange(*s, s->markStart);
  // The start is limited first because it is the lower bound here, and std::clamp needs its bounds
  // in order.
  s->markEnd = std::clamp(s->markEnd, s->markStart, s->rangeEnd);
  SetBand(s, m, TimeRuleXOfTime(*s, s->markStart), TimeRuleXOfTime(*s, s->markEnd));
}

// Chooses at most one pair of times. Alarm and defer come last, so a qualifying defer time wins
// over everything else. If no step applies, both results stay kNone.
void PickNoteMarkTimes(uint16_t f, const NoteRecord& r, uint32_t* start, uint32_t* end) {
  uint32_t a = kNone, b = kNone;
  auto valid = [](uint32_t t) { return t >= kFirstValidTime; };
  // Steps in order; a later one overrides an earlier one.
  if (r.granularity <= kUnitHour && valid(r.startTime) && (f & kMarkStart)) {
    a = r.startTime;
    b = (f & kMarkEnd) ? r.endTime : a;
  }
  if ((f & kMarkEnd) && r.granularity <= kUnitHour && valid(r.endTime) && !(f & kMarkStart)) a = b = r.endTime;
  if ((r.specialFlags & kSpecialFromInSpareA) && (f & kMarkSpareA) && valid(r.spareA)) {
    a = r.spareA;
    b = (r.specialFlags & kSpecialUntilInSpareB) ? r.spareB : r.endTime;
    if (!(f & kMarkSpareB)) b = a;
  }
  if ((r.specialFlags & kSpecialUntilInSpareB) && (f & kMarkSpareB) && !(f & kMarkSpareA) && valid(r.spareB)) {
    a = b = r.spareB;
  }
  auto fineEnough = [&](uint32_t t) {
    // The smaller value decides, so it is enough that either one is an hour or finer.
    return std::min<int>(GetTimeGranularityUpTo(r.granularity, t), r.granularity) <= kUnitHour;
  };
  if ((f & kMarkAlarm) && valid(r.alarmTime) && fineEnough(r.alarmTime)) a = b = r.alarmTime;
  if ((f & kMarkDefer) && valid(r.deferTime) && fineEnough(r.deferTime)) a = b = r.deferTime;
  *start = a;
  *end = b;
}

std::string TimeRuleHourLabel(const TimeRuleState& s, int32_t i) {
  // Label positions lie two hours apart: the slot that opens the fourth group gives 3 * 2 = 6.
  return FormatGraphHourIn(i / kTimeRuleSlotsPerLabel * 2, static_cast<uint16_t>(s.formatWord));
}

}  // namespace olm
