/*
 * Sets the machine's clock from a local time and tells whether the process may do so, each through
 * a test hook when one is installed. A hook gets the time already converted to UTC seconds.
 */
#include "platform/system/wall_clock_setting.h"

#include <errno.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace sys {
namespace {

WallClockHooks g_hooks;

bool MachineMaySetClock() {
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 spreads the capability bits over two 32-bit words, hence the array and the lookup by
  // word and mask.
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

int SetMachineClock(int64_t utcSeconds) {
  struct timespec ts = {static_cast<time_t>(utcSeconds), 0};
  return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

}  // namespace

bool MaySetWallClock() { return g_hooks.maySet ? g_hooks.maySet() : MachineMaySetClock(); }

int SetWallClock(const LocalTime& wall) {
  struct tm local = {};
  local.tm_sec = wall.second;
  local.tm_min = wall.minute;
  local.tm_hour = wall.hour;
  local.tm_mday = wall.day;
  local.tm_mon = wall.month;
  local.tm_year = wall.year;
  local.tm_isdst = -1;  // the machine's zone decides
  errno = 0;
  const time_t utc = mktime(&local);
  // -1 is also the valid second before the epoch, so errno, cleared above, tells a failure apart.
  if (utc == static_cast<time_t>(-1) && errno != 0) return EINVAL;
  return g_hooks.set ? g_hooks.set(utc) : SetMachineClock(utc);
}

void SetWallClockHooksForTesting(const WallClockHooks* hooks) { g_hooks = hooks ? *hooks : WallClockHooks{}; }

}  // namespace sys
