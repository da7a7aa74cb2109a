#include "tools/service_control.h"

#include <unistd.h>

#include <string>

#include "foundation/diagnostic_log.h"
#include "foundation/queue_names.h"
#include "foundation/transport.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

std::string ServiceQueueName(Role serviceRole) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, serviceRole == kRoleNetService ? kRoleNetService : kRoleService, 0);
  return name;
}

int SendBareCode(RequestId id, Role serviceRole, int* running, const char* writeError) {
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  int rc = sys::OpenQueue(ServiceQueueName(serviceRole), &queue, &owner);
  if (rc == sys::kErrorQueueNameNotExist) {
    if (running != nullptr) *running = 0;
    return 0;
  }
  if (running != nullptr) *running = 1;
  if (rc != 0) return rc;
  rc = sys::WriteQueue(queue, id, 0, nullptr, kBareCodePriority);
  if (rc != 0) LogWithValue(writeError, rc);
  sys::CloseQueue(queue);
  return rc;
}

}  // namespace

int SendShutServer(Role serviceRole, int* running) {
  return SendBareCode(kShutServer, serviceRole, running, "Can't send ShutServer: %d");
}

int SendServiceNotification(RequestId id, Role serviceRole, int* running) {
  return SendBareCode(id, serviceRole, running, "Can't send server notification: %d");
}

bool IsServiceRunning(Role serviceRole) {
  return IsRoleQueuePresent(serviceRole == kRoleNetService ? kRoleNetService : kRoleService);
}

bool FindRoleQueueHolder(Role role, QueueHolder* holder) {
  *holder = QueueHolder{};
  std::string name;
  MakeQueueName(&name, kRequestQueue, role, 0);
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &queue, &owner) != 0) return false;
  sys::CloseQueue(queue);
  // The kernel's word on who holds the queue, not the registry's: the id
  // the queue's files name may since have been given to another process
  // (this one, even).
  int32_t realPid = 0;
  if (sys::QueueHolderRealPid(name, &realPid) != 0) return true;
  holder->realPid = realPid;
  char path[4096];
  const std::string link = "/proc/" + std::to_string(realPid) + "/exe";
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
    // A program file replaced while it runs reads "name (deleted)".
    std::string file = path;
    const std::string deleted = " (deleted)";
    if (file.size() > deleted.size() && file.compare(file.size() - deleted.size(), deleted.size(), deleted) == 0) {
      file.resize(file.size() - deleted.size());
    }
    holder->program = file.substr(file.find_last_of('/') + 1);
  }
  return true;
}

bool IsRoleQueuePresent(Role role) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, role, 0);
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  // Only a queue that opens has a live owner; a queue that cannot be
  // opened for another cause (a refused runtime directory, no descriptor
  // left) tells nothing of a program running.
  if (sys::OpenQueue(name, &queue, &owner) != 0) return false;
  sys::CloseQueue(queue);
  return true;
}

}  // namespace olm
