// Setting the machine's clock, the other way round from Now() (clock.h):
// the machine's local wall clock is set to show a given local time, so
// that Now() then reads that time in the fixed zone.
//
// Setting the clock needs a privilege that a user's programs normally lack
// (CAP_SYS_TIME); callers ask MaySetWallClock first and say so to the user
// instead of trying. Tests replace both calls, so that no test ever touches
// the machine's clock.
#ifndef PLATFORM_SYSTEM_WALL_CLOCK_SETTING_H_
#define PLATFORM_SYSTEM_WALL_CLOCK_SETTING_H_

#include <cstdint>

#include "platform/system/fixed_zone.h"

namespace sys {

// True when this process may set the machine's clock.
bool MaySetWallClock();

// Sets the machine's clock so that its local wall clock shows `wall`
// (second, minute, hour, day, month and year; the other fields are
// ignored). 0, or the system's error: EPERM without the privilege, EINVAL
// for a time the machine's clock cannot hold.
int SetWallClock(const LocalTime& wall);

// Replaces the privilege test and the setting of the clock (seconds since
// the epoch, UTC); null members (or a null `hooks`) restore the machine's.
struct WallClockHooks {
  bool (*maySet)() = nullptr;
  int (*set)(int64_t utcSeconds) = nullptr;
};
void SetWallClockHooksForTesting(const WallClockHooks* hooks);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_WALL_CLOCK_SETTING_H_
