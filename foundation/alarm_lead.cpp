#include "foundation/alarm_lead.h"

#include <algorithm>

#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

constexpr int64_t kHour = 3600;
constexpr int32_t kDay = 86400;

// How far the clock is ahead of standard time at `t`.
int64_t DaylightShift(uint32_t t) { return IsDstTime(t) ? kHour : 0; }

}  // namespace

int32_t LeadForAlarm(uint32_t start, uint32_t alarm) {
  const int64_t lead =
      static_cast<int64_t>(start) - static_cast<int64_t>(alarm) + DaylightShift(start) - DaylightShift(alarm);
  return static_cast<int32_t>(lead);  // two valid times lie less than 2^31 s apart
}

uint32_t AlarmForLead(uint32_t start, int32_t lead) {
  if (!IsValidTime(start)) return start;
  // The start's clock reading less the lead, read back as a typed time is.
  BrokenDownTime clock = sys::FixedZoneBreakDown(start);
  clock.day -= lead / kDay;
  clock.second -= lead % kDay;
  const int64_t alarm = sys::FixedZoneMakeTime(&clock);
  return static_cast<uint32_t>(std::clamp<int64_t>(alarm, kFirstValidTime, kLastValidTime));
}

}  // namespace olm
