#include "service/partner_guard.h"

#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"

namespace olm {

void PartnerGuard::Follow() {
  watch_.Close();
  left_ = false;
  answered_ = false;
  const int pid = GetRolePid(role_);
  if (pid > 0) watch_.Watch(static_cast<sys::ProcessId>(pid));
}

bool PartnerGuard::MayRestart(bool failed) {
  failedInARow_ = failed ? failedInARow_ + 1 : 0;
  return failedInARow_ <= kMostPartnerRestarts;
}

int PartnerGuard::Restart(bool failed) {
  watch_.Close();
  if (!MayRestart(failed)) return kPartnerRestartsSpent;
  if (role_ == kRoleReporter) {
    // The reporter is the client program with "-r", as when it starts the
    // service.
    const unsigned saved = GetSpawnFlags();
    SetSpawnFlags(saved | kSpawnReporterIsZorvel);
    const int rc = SpawnRole(kRoleReporter);
    SetSpawnFlags(saved);
    return rc;
  }
  // Nothing is written to the ended keeper's queue meanwhile.
  LetGoOfKeeperQueue();
  return 0;
}

bool PartnerGuard::TakeUp(uint16_t pid) {
  if (pid == 0 || (pid == Pid() && !watch_.HasEnded())) return false;
  const int rc = role_ == kRoleReporter ? ReopenReporterQueue() : ReopenKeeperQueue();
  if (rc != 0) return false;
  Follow();
  return true;
}

}  // namespace olm
