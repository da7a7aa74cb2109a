/*
 * Watches the connected reporter's process and counts failures in a row to decide whether another
 * may be spawned. Restart only spawns; TakeUp later reopens the queue and calls Follow, which
 * clears the left and answered flags but not the failure count.
 */
#include "service/reporter_guard.h"

#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"

namespace olm {

void ReporterGuard::Follow() {
  watch_.Close();
  left_ = false;
  answered_ = false;
  const int pid = GetRolePid(kRoleReporter);
  if (pid > 0) watch_.Watch(static_cast<sys::ProcessId>(pid));
}

int ReporterGuard::Restart(int posted) {
  const bool failed = posted > 0 && !answered_;
  failedInARow_ = failed ? failedInARow_ + 1 : 0;
  watch_.Close();
  // The third failure in a row still spawns a reporter, the fourth is refused; an end with nothing
  // posted, or after an answer, sets the count back to 0.
  if (failedInARow_ > kMostReporterRestarts) return kReporterRestartsSpent;
  // The reporter is the client program with "-r", as when it starts the
  // service.
  const unsigned saved = GetSpawnFlags();
  SetSpawnFlags(saved | kSpawnReporterIsZorvel);
  const int rc = SpawnRole(kRoleReporter);
  SetSpawnFlags(saved);
  return rc;
}

bool ReporterGuard::TakeUp(uint16_t pid) {
  if (pid == 0 || (pid == Pid() && !watch_.HasEnded())) return false;
  if (ReopenReporterQueue() != 0) return false;
  Follow();
  return true;
}

}  // namespace olm
