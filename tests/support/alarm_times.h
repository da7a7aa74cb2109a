// Times of the reminders tests set, where the clock reads the same hour
// twice.
#ifndef TESTS_SUPPORT_ALARM_TIMES_H_
#define TESTS_SUPPORT_ALARM_TIMES_H_

#include <cstdint>

namespace olm::testing {

// `t`, or an hour later when `t` is the standard-time copy of the repeated
// autumn hour: a time a person can see and type back, since the clock's
// fields of that hour read back as its daylight twin an hour earlier.
uint32_t TimeThatReadsBack(uint32_t t);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_ALARM_TIMES_H_
