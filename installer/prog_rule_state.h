// The arithmetic of the progress ruler (`Zorvel.ProgRule`, prog_rule.h),
// apart from its window: the state of one ruler, the layout of its percent
// scale in a width, the mapping of a position to x, the clamping of the
// bar, and the timed advance that moves the bar once a second from an
// estimate of the work's length and corrects both at each report.
//
// Promises: no division by zero anywhere (an estimate of 0 seconds leaves
// the bar where it is; an empty range maps every position to the scale's
// start); positions are percentages, cut to 100.
#ifndef INSTALLER_PROG_RULE_STATE_H_
#define INSTALLER_PROG_RULE_STATE_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr uint32_t kProgRuleWholeUnits = 0x01;  // trim the scale to whole pixels per unit
inline constexpr uint32_t kProgRuleCentre = 0x02;      // centre the trimmed scale
inline constexpr uint32_t kProgRuleKeep = 0xFFFF;      // "keep the stored value" in positions

// Font metrics shared by every ruler of the process.
struct ProgRuleMetrics {
  int32_t averageCharWidth = 0;
  int32_t textHeight = 0;
  int32_t rulerMargin = 0;
  int32_t tickHeights[10] = {};
};

// Derives the margin and tick heights from the two font values.
ProgRuleMetrics MakeProgRuleMetrics(int32_t averageCharWidth, int32_t textHeight);

struct ProgRuleState {
  int32_t originX = 0;
  int32_t rightMargin = 0;
  int16_t layoutX = 0, layoutY = 0, layoutCx = -1, layoutCy = -1;
  bool barShown = false;
  bool timerRunning = false;
  bool timerHeld = false;
  int32_t barFrom = 0, barTo = 0;
  int32_t availableWidth = 0;
  int32_t scaleWidth = 0;
  int32_t scaleY = 0;
  int32_t textHeight = 0;
  int32_t unitWidth = 0;
  POINTL barFromCorner{0, 0}, barToCorner{0, 0};
  uint32_t rangeStart = 0, rangeEnd = 100;
  uint32_t colorArea = 5;
  int32_t firstUnit = 0, lastUnit = 99, unitCount = 100;
  uint32_t options = 7;
  uint32_t elapsedSeconds = 0;
  uint32_t estimatedSeconds = 0;
  std::string caption = "Approximate Completion";
};

// A state with the creation values for the metrics.
ProgRuleState MakeProgRuleState(const ProgRuleMetrics& metrics);

// Stores a range and derives the units.
void SetProgRuleRange(ProgRuleState* state, uint32_t start, uint32_t end);

// Lays the scale out. With `newWidth` >= 0 (creation, resize) the available
// width is that width less the two margins; with -1 (rescale) it is kept.
void LayOutProgRuleScale(ProgRuleState* state, const ProgRuleMetrics& metrics, int32_t newWidth);

// The x of bar position `p` on the scale.
int32_t ProgRulePositionX(const ProgRuleState& state, int32_t p);

// The x of unit tick `i`.
int32_t ProgRuleTickX(const ProgRuleState& state, int32_t i);

// Whether tick `i` with label counter `c` gets its label.
bool ProgRuleLabelShown(const ProgRuleState& state, const ProgRuleMetrics& metrics, int32_t c);

// Stores the bar's new positions (kProgRuleKeep keeps one), clamped, and
// computes its corners, widened to one average character.
void SetProgRuleBarPosition(ProgRuleState* state, const ProgRuleMetrics& metrics, uint32_t from, uint32_t to);

// The timed advance. Each gives true and the position to post as the
// bar's new end when the bar is to move.
// UM_PR_STARTTIMED: start position s, estimate e seconds.
void StartProgRuleTimer(ProgRuleState* state, uint32_t s, uint32_t e);
// WM_TIMER: one second more, unless held.
bool ProgRuleTimerTick(ProgRuleState* state, uint32_t* position);
// UM_PR_TIMEDSTEP: a report of position p (percent) and estimate e (> 0
// replaces the estimate); either may be -1.
bool ProgRuleTimedStep(ProgRuleState* state, int16_t p, int16_t e, uint32_t* position);

}  // namespace olm

#endif  // INSTALLER_PROG_RULE_STATE_H_
