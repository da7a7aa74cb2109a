// The one "now" of the organizer, and a monotonic clock for waits.
//
// Now() reads the machine's local wall clock (in the machine's own zone) and
// expresses that wall-clock reading in the fixed zone, as the original
// platform read a clock that kept local time: a reminder set for 10:00
// fires when the user's wall clock shows 10:00, wherever the user lives.
// Every "now" of the system comes from here; tests replace the source.
#ifndef PLATFORM_SYSTEM_CLOCK_H_
#define PLATFORM_SYSTEM_CLOCK_H_

#include <cstdint>

namespace sys {

using NowSource = int64_t (*)();

// Seconds in the fixed zone (see fixed_zone.h) of the current wall-clock
// time, or what the installed source says.
int64_t Now();

// Replaces the source of Now() for the whole process; nullptr restores the
// machine's clock. Returns the previous source.
NowSource SetNowSource(NowSource source);

// Makes Now() return `t` (and go on from there as time passes when
// `running` is true) until the next SetNowSource or SetFixedNow call.
void SetFixedNow(int64_t t, bool running = false);

// Milliseconds of a monotonic clock, for time-outs and polling deadlines.
int64_t MonotonicMilliseconds();

// The reading of MonotonicMilliseconds() from which on at least `ms`
// milliseconds have passed. The current moment is rounded up, not down, so
// a wait that lasts until the reading reaches the deadline never ends early
// (a deadline taken as MonotonicMilliseconds() + ms can end a wait up to a
// millisecond short of `ms`). A deadline after 0 ms is the current reading,
// reached at once.
int64_t DeadlineAfter(int64_t ms);

// Sleeps the calling thread for the given milliseconds.
void SleepMilliseconds(int64_t ms);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_CLOCK_H_
