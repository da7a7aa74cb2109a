#include "client/core/period_normalize.h"

#include <algorithm>

#include "foundation/time_arithmetic.h"

namespace olm {

int NormalizePeriod(uint32_t* start, int* startUnit, uint32_t* end, int* endUnit) {
  const int unit = std::max(static_cast<int>(kUnitSecond), std::min(*startUnit, *endUnit));
  *startUnit = unit;
  *endUnit = unit;
  *start = TruncateToUnit(unit, *start);
  *end = TruncateToUnit(unit, *end);
  if (unit > kUnitHour) {
    // A time the arithmetic cannot step (outside the valid range, or at its
    // top) keeps its start rather than wrapping to the second before it.
    const uint32_t next = StepTimeForward(unit, *end, *end + 1);
    if (next > *end) *end = next - 1;
  }
  return 0;
}

}  // namespace olm
