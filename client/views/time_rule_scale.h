// The arithmetic of the time ruler ("OLM.TimeRule"): its per-window state,
// the metrics all rulers of the process share, the layout of the scale in
// the window's width, and the mappings between times (seconds after
// midnight) and pixel columns that painting, picking and marking use.
//
// Everything here is integer arithmetic scaled by 1000 (three decimals in
// 32 bits), without floating point, and pure: the window procedure in
// time_rule.cpp owns the screen. Promises kept here that the window relies
// on: the slot count is at least 1, and no division ever has a zero divisor
// (a ruler too narrow for its scale maps every pixel to the range start).
#ifndef CLIENT_VIEWS_TIME_RULE_SCALE_H_
#define CLIENT_VIEWS_TIME_RULE_SCALE_H_

#include <cstdint>
#include <string>

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Seconds of one slot of the scale; a label stands every 8 slots.
inline constexpr uint32_t kTimeRuleSlotSeconds = 900;
inline constexpr int kTimeRuleSlotsPerLabel = 8;
// The control id of the ruler in the dialog templates.
inline constexpr LONG kTimeRuleControlId = 55;
// The id of a ruler made by CreateTimeRule.
inline constexpr ULONG kTimeRuleCreatedId = 2056;

// Option bits.
inline constexpr uint32_t kTimeRuleWholeSlots = 0x01;  // scale trimmed to whole-pixel slots
inline constexpr uint32_t kTimeRuleCentred = 0x02;     // trimmed scale centred (with 0x01)
inline constexpr uint32_t kTimeRuleSnap = 0x04;        // picked times snap to the step
inline constexpr uint32_t kTimeRuleDotted = 0x08;      // alternate line type, no scale line

// Mark flag bits: which times of a note are marked, and whether a drag
// picks a span (a start kind and an end kind) or one time.
inline constexpr uint16_t kMarkStart = 0x01;
inline constexpr uint16_t kMarkEnd = 0x02;
inline constexpr uint16_t kMarkAlarm = 0x04;
inline constexpr uint16_t kMarkDefer = 0x08;
inline constexpr uint16_t kMarkSpareA = 0x40;
inline constexpr uint16_t kMarkSpareB = 0x80;

// Values shared by every ruler of the process, made once from the font
// metrics of the first ruler's window.
struct TimeRuleMetrics {
  LONG borderHeight = 1;
  LONG averageCharWidth = 8;
  LONG textHeight = 16;
  LONG rulerMargin = 14;
  LONG tickHeights[8] = {};
};

// The metrics for a font: the margin is 1.75 average characters, the ticks
// 80, 40, 60, 40, 80, 40, 60, 40 percent of the text height.
TimeRuleMetrics MakeTimeRuleMetrics(LONG borderHeight, LONG averageCharWidth, LONG textHeight);

struct TimeRuleState {
  LONG originX = 0;
  LONG rightMargin = 0;
  LONG scaleY = 0;
  SHORT layoutX = 0, layoutY = 0, layoutCx = -1, layoutCy = -1;
  bool tracking = false;
  bool markShown = false;
  uint32_t markStart = 0, markEnd = 0;
  LONG availableWidth = 0;
  LONG scaleWidth = 0;
  LONG textHeight = 0;
  LONG slotWidth = 0;
  POINTL trackAnchor{0, 0}, trackCurrent{0, 0};
  POINTL markFrom{0, 0}, markTo{0, 0};
  uint32_t rangeStart = 0, rangeEnd = 86400;
  uint32_t formatWord = 24597;  // the owner's (the context's date format word): the labels' hour format
  uint32_t step = 300;
  uint32_t colorArea = 5;
  int32_t firstSlot = 0, lastSlot = 95, slotCount = 96;
  uint32_t options = 0x0F;
  uint16_t markFlags = kMarkStart | kMarkEnd;
};

// The creation values, with both margins at the shared ruler margin.
TimeRuleState MakeTimeRuleState(const TimeRuleMetrics& metrics);

// Stores the range and derives the slots. A range shorter than one slot
// (office hours that end before they start) is widened to one slot, so
// that the scale always has at least one slot to divide by.
void SetTimeRuleRange(TimeRuleState* s, uint32_t start, uint32_t end);

// Lays the scale out: with a window width (creation, sizing) the available
// width is recomputed first; a negative width keeps the stored one
// (rescale). A window narrower than its margins has no scale width.
void LayoutTimeRuleScale(TimeRuleState* s, const TimeRuleMetrics& metrics, LONG windowWidth);

// The pixel column of a time in the range (marks).
LONG TimeRuleXOfTime(const TimeRuleState& s, uint32_t t);
// The time at a pixel column (the end of a drag); columns left of the
// origin give the range start. Not clamped to the range end.
uint32_t TimeRuleTimeOfX(const TimeRuleState& s, LONG x);
// The pixel column of tick i (i from firstSlot to lastSlot + 1).
LONG TimeRuleTickX(const TimeRuleState& s, int32_t i);

// The hour label drawn at tick i (a multiple of the slots per label): the
// hour in the ruler's own format word, as the busy graph writes hours. A
// ruler of a dialog with no summary pane (the reporter's reminder dialogs)
// thus shows the hours as the settings say, not as the graph's start-up
// format would.
std::string TimeRuleHourLabel(const TimeRuleState& s, int32_t i);

// True when the mark flags hold a start kind and an end kind: a drag then
// picks a span, else one time at the point where the button went down.
bool TimeRulePicksSpan(uint16_t markFlags);

// Ends a drag from downX to upX: sets markFrom, markTo, markStart and
// markEnd (snapped with option 0x04, clamped into the range) as the owner
// is told them.
void FinishTimeRulePick(TimeRuleState* s, const TimeRuleMetrics& metrics, LONG downX, LONG upX);

// Takes new marks (-1 keeps a stored value; a value above 86400 is a full
// time, reduced to its offset from its day's midnight) and places the mark
// band. Both -1 is not handled here: the caller removes the mark.
void PlaceTimeRuleMarks(TimeRuleState* s, const TimeRuleMetrics& metrics, uint32_t start, uint32_t end);

// The times of a note that a ruler with these mark flags marks: start and
// end (full times), both -1 when none applies.
void PickNoteMarkTimes(uint16_t markFlags, const NoteRecord& note, uint32_t* start, uint32_t* end);

}  // namespace olm

#endif  // CLIENT_VIEWS_TIME_RULE_SCALE_H_
