/*
 * Keeps the last error in a thread-local variable, so no call here takes a lock.
 */
#include "platform/gui/core/pm_error.h"

namespace {
thread_local ERRORID t_last_error = 0;
}  // namespace

ERRORID WinGetLastError(HAB) {
  const ERRORID e = t_last_error;
  t_last_error = 0;
  return e;
}

namespace gui {

// With the default severity, code 0x101B is stored as 0x0008101B.
void SetLastError(ULONG code, ULONG severity) { t_last_error = (severity << 16) | (code & 0xFFFF); }

void ClearLastError() { t_last_error = 0; }

}  // namespace gui
