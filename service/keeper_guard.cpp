/*
 * Moves the watch from an ended keeper to its successor, within a bound on failures in a row.
 */
#include "service/keeper_guard.h"

#include "foundation/roles.h"
#include "foundation/service_connection.h"

namespace olm {

void KeeperGuard::Follow() {
  watch_.Close();
  const int pid = GetRolePid(kRoleKeeper);
  if (pid > 0) watch_.Watch(static_cast<sys::ProcessId>(pid));
}

int KeeperGuard::Restart(bool failed) {
  failedInARow_ = failed ? failedInARow_ + 1 : 0;
  // With a bound of 3, the fourth failure in a row is refused.
  if (failedInARow_ > kMostKeeperRestarts) return kKeeperRestartsSpent;
  watch_.Close();
  const int rc = ReopenKeeperQueue();
  if (rc != 0) return rc;
  Follow();
  return 0;
}

}  // namespace olm
