#include "service/keeper_requests.h"

#include "foundation/diagnostic_log.h"
#include "foundation/queue_names.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "service/lent_buffer.h"
#include "foundation/process_info.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

// A buffer lent to the service itself: the exchange gives it to the
// keeper when it goes.
int LendForKeeper(ServiceState& state, uint16_t type, LentBuffer* buffer) {
  return LendBuffer(state.pool, type, 0, static_cast<uint16_t>(GetOwnPid()), buffer);
}

// A template whose payload is zero but for the range it names: the keeper
// reads startTime and endTime (and duration, which must not reach past the
// end) of it.
NoteRecord RangeTemplate(uint32_t start, uint32_t end) {
  uint8_t zero[kNoteRecordSize] = {};
  NoteRecord note = DecodeNoteRecord(zero);
  note.startTime = start;
  note.endTime = end;
  note.duration = end > start ? end - start : 0;
  return note;
}

// One page (activation_pages.h) of the notes due in [from, to). `walk`,
// when given, is told of the ask once the request has its buffer, so a
// page that could not be asked is asked again.
int AskActivationPage(ServiceState& state, uint32_t from, uint32_t to, const ActivationWalk* walk) {
  LentBuffer buffer;
  int rc = LendForKeeper(state, kBufferTypeRecord, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer for GetActiveNotes: %d", rc);
    return rc;
  }
  NoteRecord page = RangeTemplate(from, to);
  page.specialFlags = kMostActivatedAtOnce;
  FillNote(buffer, page);
  if (walk != nullptr) state.activation.Asked(*walk);
  state.exchange.ForwardBuffer(kGetActiveNotes, buffer.number, 0);
  return 0;
}

}  // namespace

int GetActiveNotes(ServiceState& state) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const uint32_t limit = now + kActivationWindow;
  LogWithUnsigned("Requesting active notes before: %lu", limit);
  state.activation.Began(now);
  int rc = AskActivationPage(state, 0, now, nullptr);
  if (rc == 0) rc = AskActivationPage(state, now, limit, nullptr);
  if (rc != 0) return rc;
  state.notes.SetTimeLimit(limit);
  return 0;
}

int AskNextActivationPage(ServiceState& state, ActivationWalk walk) {
  const uint32_t to = walk == ActivationWalk::kPastDue ? state.activation.Boundary() : state.notes.TimeLimit();
  return AskActivationPage(state, state.activation.ContinueFrom(walk), to, &walk);
}

int SendKillNoteRange(ServiceState& state, uint32_t cutoff) {
  LentBuffer buffer;
  int rc = LendForKeeper(state, kBufferTypeNote, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send KillNoteRange: %d", rc);
    return rc;
  }
  FillNote(buffer, RangeTemplate(0, cutoff));
  LogMessage("Requesting purge!");
  state.exchange.ForwardBuffer(kKillNoteRange, buffer.number, 0);
  return 0;
}

int SendClosedNoteToKeeper(ServiceState& state, const NoteRecord& note) {
  LentBuffer buffer;
  int rc = LendForKeeper(state, kBufferTypeNote, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to close posted note: %d", rc);
    return rc;
  }
  FillNote(buffer, note);
  state.exchange.ForwardBuffer(kCloseNote, buffer.number, 0);
  return 0;
}

int SendDeRegisterMonitor(ServiceState& state, uint16_t pid) {
  LentBuffer buffer;
  int rc = LendForKeeper(state, kBufferTypeRecord, &buffer);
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
  state.exchange.ForwardBuffer(kDeRegisterMonitor, buffer.number, 0);
  return 0;
}

int SendCodeToKeeper(ServiceState& state, RequestId id) {
  state.exchange.ForwardCode(id);
  return 0;
}

}  // namespace olm
