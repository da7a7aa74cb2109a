// Aligning a period (start and end, each with its unit) to the finer of
// its two units, as the views and print jobs do before they ask for notes.
// The wall-clock difference of two times is foundation's TimeDifference.
#ifndef CLIENT_CORE_PERIOD_NORMALIZE_H_
#define CLIENT_CORE_PERIOD_NORMALIZE_H_

#include <cstdint>

namespace olm {

// Both units become the smaller of the two, at least 3 (seconds); start and
// end become the start of that unit containing them; for days and longer
// units the end then becomes the last second of its unit. Result 0.
int NormalizePeriod(uint32_t* start, int* startUnit, uint32_t* end, int* endUnit);

}  // namespace olm

#endif  // CLIENT_CORE_PERIOD_NORMALIZE_H_
