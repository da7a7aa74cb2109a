// Reminder options of the notes tests store, counted as the service counts
// them. A note's alarm comes `backoff` seconds before its start on the clock
// (AddIntervalDst): across a change to daylight time that is an hour more
// than start - backoff seconds. A test that wants an alarm at a moment asks
// here for the backoff that puts it there, so that it holds at any hour.
#ifndef TESTS_SUPPORT_ALARM_TIMES_H_
#define TESTS_SUPPORT_ALARM_TIMES_H_

#include <cstdint>

namespace olm::testing {

// The backoff that brings the alarm of a note starting at `start` at
// `alarm` (which lies before `start`).
uint32_t BackoffForAlarm(uint32_t start, uint32_t alarm);

// `t`, or an hour later when `t` is the standard-time copy of the repeated
// autumn hour: a time a person can see and type back, since the clock's
// fields of that hour read back as its daylight twin an hour earlier.
uint32_t TimeThatReadsBack(uint32_t t);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_ALARM_TIMES_H_
