// Names of the queues and of the event semaphores paired with them.
//
// Every connected process owns a request queue, and every one but the
// service a response queue. The service, the keeper, the reporter, the
// printing program and the agent have fixed request queue names; any other
// request queue is "\QUEUES\A" and the process id, any other response queue
// "\QUEUES\B" and the process id. Each queue's event semaphore is "\SEM32"
// followed by the queue's name. The names are the system's own: the
// platform layer maps them onto files of the runtime directory.
#ifndef FOUNDATION_QUEUE_NAMES_H_
#define FOUNDATION_QUEUE_NAMES_H_

#include <string>

#include "foundation/roles.h"

namespace olm {

enum QueueKind : int {
  kRequestQueue = 1,
  kResponseQueue = 2,
};

// Names fit buffers of this many characters, terminator included.
constexpr int kQueueNameSize = 60;

// The name of the queue of `kind` that a process of `role` with process id
// `pid` reads. Kind 2 of the service roles is their request queue (the
// service answers on it). "\NET" is appended for role 27 (both kinds) and
// for roles 28 and 40 (request queue only). Result 0.
int MakeQueueName(std::string* name, int kind, Role role, int pid);

// "\SEM32" followed by the queue name of MakeQueueName. Result 0.
int MakeSemaphoreName(std::string* name, int kind, Role role, int pid);

// "\SEM32" followed by `queue_name`. Result 0.
int MakeSemaphoreNameFromQueue(const std::string& queue_name, std::string* name);

}  // namespace olm

#endif  // FOUNDATION_QUEUE_NAMES_H_
