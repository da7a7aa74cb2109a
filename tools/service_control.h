// The three small senders with which the tools and the installer control
// the service: ShutServer, any other bare notice, and the test whether the
// service runs at all.
//
// Each opens the service's request queue by name ("\QUEUES\OLMSERVE", or
// "\QUEUES\OLMSERVE\NET" for the network service, role 27) without opening
// a service connection, writes one bare element (priority 15) and closes
// the queue again.
#ifndef TOOLS_SERVICE_CONTROL_H_
#define TOOLS_SERVICE_CONTROL_H_

#include <string>

#include "foundation/request_ids.h"
#include "foundation/roles.h"

namespace olm {

// Sends ShutServer (4) to the service of `serviceRole` (1 or 27). When the
// queue exists, *running is 1 and the result is the write's (a failure
// logged "Can't send ShutServer: %d"); when it does not exist, *running is
// 0 and the result 0; any other open error is returned with *running 1.
// `running` may be null.
int SendShutServer(Role serviceRole, int* running);

// The same with any request id; a write failure is logged "Can't send
// server notification: %d".
int SendServiceNotification(RequestId id, Role serviceRole, int* running);

// True when the service's queue opens (its owner lives). A queue that
// cannot be opened for any cause says the service does not run.
bool IsServiceRunning(Role serviceRole);

// The same test for the request queue of any role with a fixed queue name
// (the keeper's, the reporter's): true only when the queue opens.
bool IsRoleQueuePresent(Role role);

// The process that owns the request queue of a role with a fixed queue
// name, as the kernel knows it: its real pid (0 when the system does not
// say) and the name of its program file ("" when the system does not
// say). False when the queue does not open.
struct QueueHolder {
  int realPid = 0;
  std::string program;
};
bool FindRoleQueueHolder(Role role, QueueHolder* holder);

}  // namespace olm

#endif  // TOOLS_SERVICE_CONTROL_H_
