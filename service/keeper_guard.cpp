#include "service/keeper_guard.h"

#include "foundation/roles.h"
#include "foundation/service_connection.h"

namespace olm {

void KeeperGuard::Follow() {
  watch_.Close();
  const int pid = GetRolePid(kRoleKeeper);
  if (pid > 0) watch_.Watch(static_cast<sys::ProcessId>(pid));
}

int KeeperGuard::Restart(uint32_t now) {
  while (!restarts_.empty() && now - restarts_.front() >= kKeeperRestartWindow) restarts_.pop_front();
  if (static_cast<int>(restarts_.size()) >= kMostKeeperRestarts) return kKeeperRestartsSpent;
  restarts_.push_back(now);
  watch_.Close();
  const int rc = ReopenKeeperQueue();
  if (rc != 0) return rc;
  Follow();
  return 0;
}

}  // namespace olm
