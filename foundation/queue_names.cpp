/*
 * Builds queue names from kind, role and process id, and semaphore names from queue names.
 * MakeSemaphoreName goes through MakeQueueName, so a change to the naming there reaches both and
 * the pair stays matched.
 */
#include "foundation/queue_names.h"

namespace olm {

namespace {

constexpr char kQueuePrefix[] = "\\QUEUES\\";
// Has no trailing backslash because the queue name brings its own: the keeper's request queue
// gives "\SEM32\QUEUES\OLMKEEP".
constexpr char kSemaphorePrefix[] = "\\SEM32";
constexpr char kNetSuffix[] = "\\NET";

}  // namespace

// Any kind other than kResponseQueue is treated as a request queue. `pid` matters only for names
// without a fixed form.
int MakeQueueName(std::string* name, int kind, Role role, int pid) {
  std::string result = kQueuePrefix;
  if (kind == kResponseQueue) {
    if (IsServiceRole(role)) {
      result += "OLMSERVE";
    } else {
      result += "B" + std::to_string(pid);
    }
  } else {
    switch (role) {
      case kRoleService:
      case kRoleNetService:
        result += "OLMSERVE";
        break;
      case kRoleReporter:
        result += "OLMREP";
        break;
      case kRoleKeeper:
      case kRoleNetKeeper:
        result += "OLMKEEP";
        break;
      case kRolePrinter:
        result += "OLMPRINT";
        break;
      case kRoleAgent:
      case kRoleNetAgent:
        result += "OLMAGENT";
        break;
      default:
        // Several processes may share such a role, so the process id keeps their names apart.
        result += "A" + std::to_string(pid);
        break;
    }
  }
  // A network keeper's or agent's response queue is an ordinary one: only
  // their request queues, and both queues of the network service, are
  // marked.
  if (role == kRoleNetService ||
      (kind != kResponseQueue && (role == kRoleNetKeeper || role == kRoleNetAgent))) {
    result += kNetSuffix;
  }
  *name = std::move(result);
  return 0;
}

int MakeSemaphoreName(std::string* name, int kind, Role role, int pid) {
  std::string queue;
  MakeQueueName(&queue, kind, role, pid);
  return MakeSemaphoreNameFromQueue(queue, name);
}

int MakeSemaphoreNameFromQueue(const std::string& queue_name, std::string* name) {
  *name = kSemaphorePrefix + queue_name;
  return 0;
}

}  // namespace olm
