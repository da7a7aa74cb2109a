/*
 * Encodes the service's context and server information and sends them to other processes through
 * pool buffers. The senders share one path: a buffer is lent to the process that will read it, the
 * bytes are built in a local array and copied in, and the buffer is written to that process's
 * queue. SetContext stands above this path: it replaces the context held in the shared
 * ServiceState first, then pushes the result through PropagateContext.
 */
#include "service/context_requests.h"

#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/queue_names.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "service/lent_buffer.h"
#include "service/server_info_record.h"

namespace olm {

namespace {

// The live context encoded, with the service level a receiver of `role`
// gets.
void EncodeLiveContext(const ServiceState& state, bool forKeeper, uint8_t* bytes) {
  // A local copy, so the level set for one receiver never reaches the live context.
  ContextRecord record = state.context.Get();
  record.serviceLevel = forKeeper ? 0 : kServiceLevel;
  EncodeContextRecord(record, bytes);
}

}  // namespace

int SendContext(ServiceState& state, uint16_t pid, uint32_t tag) {
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeContext, 0, pid, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send context: %d", rc);
    return rc;
  }
  uint8_t bytes[kContextRecordSize];
  EncodeLiveContext(state, false, bytes);
  FillPayload(buffer, 0, bytes, sizeof bytes);
  rc = WriteLentBuffer(state.pool, buffer, kGetContext, kResponseQueue, kRoleClient, pid, {.tag = tag});
  if (rc != 0) LogWithValue("Can't send context: %d", rc);
  return rc;
}

int PropagateContext(ServiceState& state, Role role, uint16_t pid) {
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeContext, 0, pid, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send context: %d", rc);
    return rc;
  }
  uint8_t bytes[kContextRecordSize];
  // Only the keeper's copy carries level 0; a push to the reporter carries kServiceLevel.
  EncodeLiveContext(state, role == kRoleKeeper, bytes);
  FillPayload(buffer, 0, bytes, sizeof bytes);
  LogWithUnsigned("Context propagated to PID: %u ", pid);
  rc = WriteLentBuffer(state.pool, buffer, kSetContext, kRequestQueue, role, pid);
  if (rc != 0) LogWithUnsigned("Propagate Context error, PID: %u", pid);
  return rc;
}

int SetContext(ServiceState& state, const uint8_t* bytes, size_t size) {
  int16_t version = 0;
  if (state.context.ReplaceFromBytes(bytes, size, &version) != 0) {
    LogWithValue("Context version error: %d; Context not changed.", version);
    return -1;
  }
  LogMessage("Set Context");
  // Read back after the replacement, so the spawn flags come from the context now in force rather
  // than from the caller's bytes.
  const ContextRecord record = state.context.Get();
  SetSpawnFlagsFromContext(record.flags, record.flags2);
  // The results of both pushes are dropped: the new context is already in force, so a reporter or
  // keeper that can't be reached leaves the result 0, and the timer is still woken.
  PropagateContext(state, kRoleReporter, static_cast<uint16_t>(GetRolePid(kRoleReporter)));
  PropagateContext(state, kRoleKeeper, static_cast<uint16_t>(GetRolePid(kRoleKeeper)));
  state.timer.Post();
  return 0;
}

int SendServerInfo(ServiceState& state, const ServerInfoRequest& request) {
  ServerInfoRecord record;
  record.nextNoteNumber = request.nextNoteNumber;
  record.nextItemNumber = request.nextItemNumber;
  record.startTime = state.startTime;
  uint8_t bytes[kServerInfoRecordSize];
  EncodeServerInfoRecord(record, bytes);

  // One choice settles reader, id, queue and role together. With requestParam 0 the asker reads id
  // 60 from its response queue; with 5, say, agentPid reads id 103 from its request queue.
  const bool toAgent = request.requestParam != 0;
  const uint16_t reader = toAgent ? request.agentPid : request.askerPid;
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeRecord, 0, reader, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send server info: %d", rc);
    return rc;
  }
  FillPayload(buffer, 0, bytes, sizeof bytes);
  // The header is read, changed and written back, so the fields not set here keep their values.
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(buffer.address, &header) == 0) {
    header.returneePid = request.returneePid;
    header.returneeRole = request.returneeRole;
    header.requestParam = request.requestParam;
    WriteServiceBufferHeader(buffer.address, header);
  }
  rc = toAgent ? WriteLentBuffer(state.pool, buffer, kAgentServerInfo, kRequestQueue, kRoleAgent, reader)
               : WriteLentBuffer(state.pool, buffer, kServerInfo, kResponseQueue, kRoleClient, reader,
                                 {.tag = request.tag});
  if (rc != 0) LogWithValue("Can't send ServerInfo: %d", rc);
  return rc;
}

}  // namespace olm
