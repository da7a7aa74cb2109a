#include "client/views/free_time.h"

#include <algorithm>
#include <string>

#include "client/core/date_time_text.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"

namespace olm {

namespace {

uint32_t TimeOfDay(uint32_t t) {
  if (t < 86400) return t;
  if (IsValidTime(t)) return t - TruncateToUnit(kUnitDay, t);
  return t % 86400;
}

uint32_t DayOf(uint32_t t) { return TruncateToUnit(kUnitDay, t); }
uint32_t NextDay(uint32_t day) { return StepTimeForward(kUnitDay, day, day); }

// "start to end day". A note added from a slot is read from its name, so
// the name must fit a list's name whole: where the day with its year would
// not (a two-digit day after two-digit hours), the year is left out, and
// the name is read relative to the slot's start (the row's id).
std::string SlotName(uint32_t start, uint32_t end, uint16_t format) {
  char a[kTimeTextSize], b[kTimeTextSize], d[kTimeTextSize];
  FormatTimeText(kUnitMinute, start, format | 0x0800, a);
  FormatTimeText(kUnitMinute, end, format | 0x0800, b);
  FormatTimeText(kUnitDay, end, format, d);
  std::string name = std::string(a) + " to " + b + " " + d;
  if (name.size() > kValueListNameSize - 1) {
    FormatTimeText(kUnitDay, end, format | kTimeTextNoYear, d);
    name = std::string(a) + " to " + b + " " + d;
  }
  return name;
}

}  // namespace

int FindFreeTime(const SummaryEntry* entries, int count, const NoteRecord& request, uint8_t* slots, size_t slotsSize,
                 int maxSlots, uint32_t dayStart, uint32_t dayEnd, uint32_t minLength, uint32_t margin,
                 uint16_t format) {
  if (dayStart > 86400) dayStart = TimeOfDay(dayStart);
  if (dayEnd >= 86400) dayEnd = TimeOfDay(dayEnd);
  if (dayEnd <= dayStart) dayEnd = 86399;
  if (!slots) return 0;
  InitValueList(slots, slotsSize, kValueListNames);
  if (!entries && count > 0) return 0;
  const uint32_t requestEnd = request.endTime;
  uint32_t day = DayOf(request.startTime);
  uint32_t candidateStart = 0;  // the previous candidate's start
  uint32_t lastSlot = 0;
  int taken = 0;
  // Each step looks at one gap; stepping back over a day boundary retries
  // an entry on the next day. The bound only guards against a loop.
  const long bound = 4L * (count + 2) + 2L * 366 * 60;
  int c = -1;
  for (long guard = 0; guard < bound && taken < maxSlots && c <= count; ++guard, ++c) {
    uint32_t busy;
    if (c < 0) {
      busy = request.startTime;
    } else if (c < count) {
      const SummaryEntry& e = entries[c];
      busy = e.end > e.start ? e.end : e.start;
    } else {
      busy = candidateStart + 86401;
    }
    if (busy > NextDay(day)) {
      day = NextDay(day);
      busy = day;
      if (requestEnd > day) --c;
    }
    uint32_t start = busy + margin;
    start = std::max(start, DayOf(start) + dayStart);
    start = std::max(start, candidateStart);
    candidateStart = start;
    const uint32_t startDay = DayOf(start);
    uint32_t end = c + 1 < count && c + 1 >= 0 ? entries[c + 1].start : startDay + dayEnd;
    end = std::min(end, NextDay(startDay) - 1);
    end = end > margin ? end - margin : 0;
    end = std::min(end, startDay + dayEnd);
    end = std::min(end, requestEnd);
    if (end > start && end - start >= minLength && start < requestEnd && start != lastSlot) {
      if (AddValueListEntry(start, SlotName(start, end, format).substr(0, kValueListNameSize - 1), slots,
                            slotsSize) != 0) {
        break;
      }
      lastSlot = start;
      ++taken;
    }
  }
  return taken;
}

}  // namespace olm
