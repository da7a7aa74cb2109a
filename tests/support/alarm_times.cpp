#include "tests/support/alarm_times.h"

#include <initializer_list>

#include "foundation/time_arithmetic.h"

namespace olm::testing {

uint32_t BackoffForAlarm(uint32_t start, uint32_t alarm) {
  const uint32_t plain = start - alarm;
  // A daylight change between the two moves the counted alarm by an hour.
  for (const int64_t shift : {0, 3600, -3600}) {
    const int64_t backoff = static_cast<int64_t>(plain) + shift;
    if (backoff > 0 && AddIntervalDst(start, -static_cast<int32_t>(backoff), kFirstValidTime) == alarm) {
      return static_cast<uint32_t>(backoff);
    }
  }
  return plain;
}

uint32_t TimeThatReadsBack(uint32_t t) {
  BrokenDownTime fields;
  BreakDownTime(t, &fields);
  return MakeTime(&fields) == t ? t : t + 3600;
}

}  // namespace olm::testing
