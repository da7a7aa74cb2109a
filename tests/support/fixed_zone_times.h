// Times of the fixed zone by their wall-clock date and time, for tests
// that set the moment they need.
#ifndef TESTS_SUPPORT_FIXED_ZONE_TIMES_H_
#define TESTS_SUPPORT_FIXED_ZONE_TIMES_H_

#include <cstdint>

#include "foundation/time_arithmetic.h"

namespace olm::testing {

// The time of `year`-`month`-`day` `hour`:`minute` (month 1 to 12).
inline uint32_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0) {
  BrokenDownTime bt{};
  bt.year = year - 1900;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = hour;
  bt.minute = minute;
  return MakeTime(&bt);
}

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_FIXED_ZONE_TIMES_H_
