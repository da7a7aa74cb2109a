/*
 * Sorts role numbers, by plain switches without state, into the service they talk to and the codes
 * they connect and disconnect with.
 */
#include "foundation/roles.h"

#include "foundation/request_ids.h"

namespace olm {

bool IsServiceRole(Role role) { return role == kRoleService || role == kRoleNetService; }

// Numbers outside the table fall to the default too, so there is no error result: 53 gives 1.
Role ServiceRoleFor(Role own_role) {
  switch (own_role) {
    case kRoleNetKeeper:
    case kRoleNetAgent:
    case kRoleNetClient:
    case kRoleNetClient2:
      return kRoleNetService;
    default:
      return kRoleService;
  }
}

// Roles 28 and 40 share the codes of 2 and 14; DisconnectCodeForRole groups roles the same way, so
// keep both in step.
int ConnectCodeForRole(Role own_role) {
  switch (own_role) {
    case kRoleKeeper:
    case kRoleNetKeeper:
      return kKeeperConnect;
    case kRoleReporter:
      return kReporterConnect;
    case kRolePrinter:
      return kPrinterConnect;
    case kRoleAgent:
    case kRoleNetAgent:
      return kAgentConnect;
    default:
      return kClientConnect;
  }
}

int DisconnectCodeForRole(Role own_role) {
  switch (own_role) {
    case kRoleKeeper:
    case kRoleNetKeeper:
      return kKeeperFailed;
    case kRoleReporter:
      return kReporterDisconnect;
    case kRolePrinter:
      return kPrinterDisconnect;
    case kRoleAgent:
    case kRoleNetAgent:
      return kAgentDisconnect;
    default:
      return kClientDisconnect;
  }
}

}  // namespace olm
