/*
 * Computes the ruler's geometry and its timed advance without touching a window. A range gives the
 * units, the layout turns units and width into a scale, and the mapping functions read that scale,
 * so the layout must be redone after a change of range or width. The timer functions keep elapsed
 * and estimated seconds and return a percentage, which moves the bar once it is passed to
 * SetProgRuleBarPosition.
 */
#include "installer/prog_rule_state.h"

#include "client/toolkit/inverted_boxes.h"

namespace olm {

namespace {

// Indexed by the last digit of the unit. With a text height of 20 the tens get 16 pixels, the
// fives 12 and the others 8, so the ticks end below the labels one text height up.
constexpr int32_t kTickPercent[10] = {80, 40, 40, 40, 40, 60, 40, 40, 40, 40};

}  // namespace

ProgRuleMetrics MakeProgRuleMetrics(int32_t averageCharWidth, int32_t textHeight) {
  ProgRuleMetrics m;
  m.averageCharWidth = averageCharWidth;
  m.textHeight = textHeight;
  // The fraction is dropped: a character width of 7 gives a margin of 17.
  m.rulerMargin = static_cast<int32_t>(averageCharWidth * 2.5);
  for (int k = 0; k < 10; ++k) m.tickHeights[k] = kTickPercent[k] * textHeight / 100;
  return m;
}

ProgRuleState MakeProgRuleState(const ProgRuleMetrics& metrics) {
  ProgRuleState s;
  s.originX = metrics.rulerMargin;
  s.rightMargin = metrics.rulerMargin;
  s.textHeight = metrics.textHeight;
  return s;
}

void SetProgRuleRange(ProgRuleState* state, uint32_t start, uint32_t end) {
  state->rangeStart = start;
  state->rangeEnd = end;
  state->firstUnit = static_cast<int32_t>(start);
  // The end is exclusive: 0 to 100 gives units 0 to 99, a count of 100. An end at or below the
  // start gives a count of 0 or less, which the layout treats as no units.
  state->lastUnit = static_cast<int32_t>(end) - 1;
  state->unitCount = state->lastUnit - state->firstUnit + 1;
}

void LayOutProgRuleScale(ProgRuleState* state, const ProgRuleMetrics& metrics, int32_t newWidth) {
  state->scaleY = 0;
  if (newWidth >= 0) state->availableWidth = newWidth - 2 * metrics.rulerMargin;
  state->scaleWidth = state->availableWidth;
  // A range without units has no unit width (the design divided by the
  // count of units whatever it was).
  state->unitWidth = state->unitCount > 0
                         ? static_cast<int32_t>(static_cast<double>(state->scaleWidth) / state->unitCount)
                         : 0;
  // For example, width 640 with margins of 17 leaves 606, so 100 units get 6 pixels each. The
  // scale shrinks to 600 and, when centred, starts at 3 + 17 = 20.
  if (state->options & kProgRuleWholeUnits) {
    state->scaleWidth = state->unitWidth * state->unitCount;
    if (state->options & kProgRuleCentre) {
      state->originX = (state->availableWidth - state->scaleWidth) / 2 + metrics.rulerMargin;
    }
  }
}

int32_t ProgRulePositionX(const ProgRuleState& state, int32_t p) {
  // Subtracted as doubles because the range ends are unsigned and would wrap if the end were below
  // the start.
  const double span = static_cast<double>(state.rangeEnd) - static_cast<double>(state.rangeStart);
  if (span == 0) return state.originX;
  const double x = (p - static_cast<double>(state.rangeStart)) / span * state.scaleWidth + state.originX;
  return static_cast<int32_t>(x);
}

int32_t ProgRuleTickX(const ProgRuleState& state, int32_t i) {
  if (state.options & kProgRuleWholeUnits) return state.originX + (i - state.firstUnit) * state.unitWidth;
  if (state.unitCount <= 0) return state.originX;
  // The fractional step is multiplied afresh for each tick, so rounding errors don't add up along
  // the scale.
  const double step = static_cast<double>(state.scaleWidth) / state.unitCount;
  return state.originX + static_cast<int16_t>(static_cast<int32_t>((i - state.firstUnit) * step));
}

bool ProgRuleLabelShown(const ProgRuleState& state, const ProgRuleMetrics& metrics, int32_t c) {
  // With a character width of 7, units of 4 pixels or more show each label, 2 or 3 pixels every
  // second one, and 1 pixel every fourth.
  return state.unitWidth > metrics.averageCharWidth / 2 || (c % 2 == 0 && state.unitWidth > 1) ||
         (c % 4 == 0 && state.unitWidth > 0);
}

void SetProgRuleBarPosition(ProgRuleState* state, const ProgRuleMetrics& metrics, uint32_t from, uint32_t to) {
  if (from != kProgRuleKeep) state->barFrom = static_cast<int32_t>(from);
  if (to != kProgRuleKeep) state->barTo = static_cast<int32_t>(to);
  const int32_t start = static_cast<int32_t>(state->rangeStart);
  const int32_t end = static_cast<int32_t>(state->rangeEnd);
  if (state->barFrom > 100) state->barFrom = 100;
  if (state->barTo > 100) state->barTo = 100;
  if (state->barFrom < start) state->barFrom = start;
  if (state->barFrom > end) state->barFrom = end;
  if (state->barTo > end) state->barTo = end;
  // Must follow the other limits, as they can move either end. From 30 to 10 becomes 30 to 30,
  // never a reversed bar.
  if (state->barTo < state->barFrom) state->barTo = state->barFrom;
  POINTL a{ProgRulePositionX(*state, state->barFrom), state->scaleY + metrics.tickHeights[1]};
  POINTL b{ProgRulePositionX(*state, state->barTo), state->scaleY};
  EnsureMinimumBoxSize(&a, &b, metrics.averageCharWidth, 0);
  state->barFromCorner = a;
  state->barToCorner = b;
}

void StartProgRuleTimer(ProgRuleState* state, uint32_t s, uint32_t e) {
  (void)s;
  state->elapsedSeconds = 0;
  state->estimatedSeconds = e;
  state->timerRunning = true;
  // A new run also lifts a hold left from an earlier one.
  state->timerHeld = false;
}

bool ProgRuleTimerTick(ProgRuleState* state, uint32_t* position) {
  if (state->timerHeld) return false;
  // Counted even without an estimate, so that a later report can derive one from the time passed.
  state->elapsedSeconds += 1;
  // Without an estimate there is no rate to advance by: the bar waits for
  // the next report.
  if (state->estimatedSeconds == 0) return false;
  *position = static_cast<uint16_t>(state->elapsedSeconds * 100u / state->estimatedSeconds);
  return true;
}

bool ProgRuleTimedStep(ProgRuleState* state, int16_t p, int16_t e, uint32_t* position) {
  // Taken over before the position is checked, so a report with position -1 can still change the
  // estimate.
  if (e > 0) state->estimatedSeconds = static_cast<uint32_t>(e);
  if (p < 0 || p > 100) return false;
  *position = static_cast<uint32_t>(p);
  if (e > 0) {
    // Sets the clock to match the report: 50 percent of 200 seconds gives 100 elapsed, and the
    // next tick goes on from there.
    state->elapsedSeconds = static_cast<uint32_t>(static_cast<int16_t>(p * static_cast<int32_t>(state->estimatedSeconds) / 100));
  } else if (state->elapsedSeconds > 0 && p > 0) {
    // Projects the total from the pace so far: 30 seconds for 20 percent gives 150. The test for p
    // above 0 also prevents a division by zero.
    state->estimatedSeconds = state->elapsedSeconds * 100u / static_cast<uint32_t>(p);
  }
  return true;
}

}  // namespace olm
