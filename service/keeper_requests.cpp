#include "service/keeper_requests.h"

#include "foundation/diagnostic_log.h"
#include "foundation/queue_names.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "service/lent_buffer.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

uint16_t KeeperPid() { return static_cast<uint16_t>(GetRolePid(kRoleKeeper)); }

// A template whose payload is zero but for the range it names: the keeper
// reads startTime and endTime (and duration) of it.
NoteRecord RangeTemplate(uint32_t start, uint32_t end) {
  uint8_t zero[kNoteRecordSize] = {};
  NoteRecord note = DecodeNoteRecord(zero);
  note.startTime = start;
  note.endTime = end;
  note.duration = end;
  return note;
}

}  // namespace

int GetActiveNotes(ServiceState& state) {
  const uint16_t keeper = KeeperPid();
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeRecord, 0, keeper, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer for GetActiveNotes: %d", rc);
    return rc;
  }
  const uint32_t limit = static_cast<uint32_t>(sys::Now()) + kActivationWindow;
  FillNote(buffer, RangeTemplate(0, limit));
  LogWithUnsigned("Requesting active notes before: %lu", limit);
  rc = WriteLentBuffer(state.pool, buffer, kGetActiveNotes, kRequestQueue, kRoleKeeper, keeper);
  if (rc != 0) {
    LogWithValue("Can't send activation request: %d", rc);
    return rc;
  }
  state.notes.SetTimeLimit(limit);
  return 0;
}

int SendKillNoteRange(ServiceState& state, uint32_t cutoff) {
  const uint16_t keeper = KeeperPid();
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeNote, 0, keeper, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send KillNoteRange: %d", rc);
    return rc;
  }
  FillNote(buffer, RangeTemplate(0, cutoff));
  LogMessage("Requesting purge!");
  rc = WriteLentBuffer(state.pool, buffer, kKillNoteRange, kRequestQueue, kRoleKeeper, keeper);
  if (rc != 0) LogWithValue("Can't send KillNoteRange: %d", rc);
  return rc;
}

int SendClosedNoteToKeeper(ServiceState& state, const NoteRecord& note) {
  const uint16_t keeper = KeeperPid();
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeNote, 0, keeper, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to close posted note: %d", rc);
    return rc;
  }
  FillNote(buffer, note);
  rc = WriteLentBuffer(state.pool, buffer, kCloseNote, kRequestQueue, kRoleKeeper, keeper);
  if (rc != 0) LogWithValue("Can't forward closed posted note to keeper: %d", rc);
  return rc;
}

int SendDeRegisterMonitor(ServiceState& state, uint16_t pid) {
  const uint16_t keeper = KeeperPid();
  LentBuffer buffer;
  int rc = LendBuffer(state.pool, kBufferTypeRecord, 0, keeper, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send DeRegisterMonitor: %d", rc);
    return rc;
  }
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(buffer.address, &header) == 0) {
    header.returneeRole = kRoleNone;
    header.returneePid = pid;
    WriteServiceBufferHeader(buffer.address, header);
  }
  rc = WriteLentBuffer(state.pool, buffer, kDeRegisterMonitor, kRequestQueue, kRoleKeeper, keeper);
  if (rc != 0) LogWithValue("Can't send DeRegisterMonitor: %d", rc);
  return rc;
}

int SendCodeToKeeper(RequestId id) { return SendCodeToRole(id, kRoleKeeper, GetRolePid(kRoleKeeper)); }

}  // namespace olm
