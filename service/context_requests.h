// The service's answers about settings and itself: the live context to a
// process that asks (18), a new context taken and passed on (19), the
// context pushed to one process (19 on request 20 and after a change), and
// the server information (60).
//
// Every send uses a buffer of the pool given to the process that reads it;
// a failed send is logged and its buffer released, and the service goes on
// with the live context unchanged by the failure.
#ifndef SERVICE_CONTEXT_REQUESTS_H_
#define SERVICE_CONTEXT_REQUESTS_H_

#include <cstddef>
#include <cstdint>

#include "foundation/roles.h"
#include "service/service_state.h"

namespace olm {

// Request 18: the live context, service level 222, to pid's response queue.
int SendContext(ServiceState& state, uint16_t pid, uint32_t tag = 0);

// The live context with id 19 to the request queue of (role, pid); service
// level 222 unless the role is the keeper's (which stores the record as it
// is kept, with 0).
int PropagateContext(ServiceState& state, Role role, uint16_t pid);

// Request 19: takes the record (checked as a file read checks it; a record
// of a version no reader accepts is refused and logged, and nothing
// changes), applies its spawn flags, passes it to the reporter and then the
// keeper, and wakes the timer. Result 0 or -1 when refused.
int SetContext(ServiceState& state, const uint8_t* bytes, size_t size);

// What request 60 asks for and where the answer goes.
struct ServerInfoRequest {
  uint16_t askerPid = 0;
  uint16_t returneePid = 0;
  uint16_t returneeRole = 53;
  uint16_t requestParam = 0;
  uint16_t agentPid = 0;  // the agent's, when requestParam is not 0
  uint32_t tag = 0;  // the asker's, for its answer
  uint32_t nextNoteNumber = 0;
  uint32_t nextItemNumber = 0;
};

// Request 60: the ServerInfoRecord to the asker's response queue with id
// 60, or, when requestParam is not 0, to the agent's request queue with id
// 103 (the buffer is then given to the agent, agentPid, which reads it).
int SendServerInfo(ServiceState& state, const ServerInfoRequest& request);

}  // namespace olm

#endif  // SERVICE_CONTEXT_REQUESTS_H_
