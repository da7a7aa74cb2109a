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

// The page of `walk` (activation_pages.h) of the notes due in [from, to).
// The walk is told of the ask once the request has its buffer, so a page
// that could not be asked is asked again, and takes the keeper's answer
// (the request's own buffer given back, saying how far the page went).
int AskActivationPage(ServiceState& state, ActivationWalk walk, uint32_t from, uint32_t to) {
  LentBuffer buffer;
  int rc = LendForKeeper(state, kBufferTypeRecord, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer for GetActiveNotes: %d", rc);
    return rc;
  }
  NoteRecord page = RangeTemplate(from, to);
  page.specialFlags = kMostActivatedAtOnce;
  FillNote(buffer, page);
  ActivationPages& pages = state.activation;
  const uint64_t asked = pages.Asked(walk);
  const auto answered = [&state, walk, asked](const void* answer) {
    uint8_t bytes[kNoteRecordSize];
    if (answer == nullptr || CopyFromPayload(answer, 0, bytes, sizeof bytes) != 0) return;
    const NoteRecord told = DecodeNoteRecord(bytes);
    const bool cutShort = (told.generalFlags & kActivationPageCutShort) != 0;
    state.activation.Answered(walk, asked,
                              {.activated = told.specialFlags, .last = told.absolute, .cutShort = cutShort});
    // Asked again by the timer's next check, also when no note of the page
    // was listed to wake it.
    if (cutShort) state.timer.Post();
  };
  if (state.exchange.ForwardBuffer(kGetActiveNotes, buffer.number, 0, 0, answered) == 0) {
    pages.NotAsked(walk, asked);
    return -1;
  }
  return 0;
}

}  // namespace

int GetActiveNotes(ServiceState& state) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const uint32_t limit = now + kActivationWindow;
  LogWithUnsigned("Requesting active notes before: %lu", limit);
  state.activation.Began(now);
  // The horizon moves first: the coming walk goes up to it. A first page
  // that cannot be asked now is asked by a later check of the timer.
  state.notes.SetTimeLimit(limit);
  int rc = AskNextActivationPage(state, ActivationWalk::kPastDue);
  const int coming = AskNextActivationPage(state, ActivationWalk::kComing);
  return rc != 0 ? rc : coming;
}

int AskNextActivationPage(ServiceState& state, ActivationWalk walk) {
  const uint32_t to = walk == ActivationWalk::kPastDue ? state.activation.Boundary() : state.notes.TimeLimit();
  return AskActivationPage(state, walk, state.activation.ContinueFrom(walk), to);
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

int SendCodeToKeeper(ServiceState& state, RequestId id, uint32_t tag) {
  state.exchange.ForwardCode(id, tag);
  return 0;
}

}  // namespace olm
