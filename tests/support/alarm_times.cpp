/*
 * Breaks a time into clock fields and rebuilds it; a mismatch adds an hour.
 */
#include "tests/support/alarm_times.h"

#include "foundation/time_arithmetic.h"

namespace olm::testing {

uint32_t TimeThatReadsBack(uint32_t t) {
  BrokenDownTime fields;
  BreakDownTime(t, &fields);
  return MakeTime(&fields) == t ? t : t + 3600;
}

}  // namespace olm::testing
