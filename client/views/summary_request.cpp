/*
 * Keeps one summary request with its kind and stamp behind a mutex, and turns a caller's request
 * into the form sent to the service. RequestSummary completes the period, derives the list flags,
 * stores the result, then stamps a service buffer and sends it. Getters may be called before any
 * request: those that need a kind or period first fill in the default day schedule. Functions
 * ending in Locked expect the caller to hold g_mutex. It is not recursive, so code that holds it
 * must not call the public getters.
 */
#include "client/views/summary_request.h"

#include <mutex>

#include "client/views/summary_list.h"
#include "foundation/diagnostic_log.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

std::mutex g_mutex;  // guards the three below
NoteRecord g_request;
SummaryKind g_kind = kSummaryUnset;
uint32_t g_stamp = 0;

uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

// The stamp goes back to 0, so the next request takes the clock's value as its stamp. The start is
// cut to the beginning of today, not left at the current time.
void ResetLocked() {
  InitNoteRecord(&g_request);
  g_request.type = 9;
  g_request.granularity = kUnitDay;
  g_request.startTime = TruncateToUnit(kUnitDay, Now());
  g_stamp = 0;
  g_kind = kSummarySchedule;
}

void EnsureSetLocked() {
  // The published list is still empty then: nothing was requested yet.
  if (g_kind == kSummaryUnset) ResetLocked();
}

}  // namespace

void ResetSummaryRequest() {
  {
    // The lock covers only the fields here and is released before the published list is cleared,
    // so g_mutex is not held during work in the summary list.
    std::lock_guard<std::mutex> lock(g_mutex);
    ResetLocked();
  }
  ClearPublishedSummary();
}

// Fills in what the caller left open. With the day unit, a start at 10:00 and an end of 0, the
// start becomes midnight and the end the last second of that day. An end later than the start is
// kept, and so is the duration that came with it.
void CompleteSummaryPeriod(NoteRecord* r, SummaryKind kind, uint32_t now) {
  if (r->granularity < 2) r->granularity = 0;
  // These five kinds keep their start exactly as given, even 0; for the others it is moved to the
  // beginning of its unit.
  const bool truncated = !(kind == 3 || kind == 6 || kind == 8 || kind == 9 || kind == 10);
  if (truncated) {
    if (r->startTime < kFirstValidTime) r->startTime = now;
    // A start beyond kLastValidTime is left as it is and not truncated.
    if (r->startTime <= kLastValidTime) r->startTime = TruncateToUnit(r->granularity, r->startTime);
  }
  // The test uses the truncated start: with the day unit, 10:00 to 09:00 on the same day becomes
  // midnight to 09:00, and that end is kept.
  if (r->endTime <= r->startTime) {
    if (kind == kSummaryToDo) {
      r->endTime = kLastValidTime;
    } else if (kind == kSummaryFloating) {
      r->endTime = 86400;
    } else {
      // Stepping by the unit, not adding a fixed number of seconds, lets months differ in length.
      // The minus 1 makes the end inclusive, so adjoining periods do not overlap.
      r->endTime = StepTimeForward(r->granularity, r->startTime, r->startTime) - 1;
    }
    r->duration = r->endTime - r->startTime;
  }
}

// A to-do request with 0x8080 comes out as 0xA000: the phone book bit is dropped, the status
// filter stays and the type index bit is added. Other kinds start from 0, so stale caller flags
// cannot leak in.
uint16_t ComputeSummaryListFlags(const NoteRecord& r, SummaryKind kind) {
  // Kinds 3 and 10 keep the caller's flags (the status filter 0x8000).
  uint16_t flags = (kind == kSummaryToDo || kind == kSummaryFloating) ? r.generalFlags : 0;
  flags &= static_cast<uint16_t>(~kListPhoneBook);
  // The period-only flag needs a request that narrows nothing else: type 0 or 9, no group and no
  // owner. One further condition on the instance or spare fields must also hold.
  if ((kind == 1 || kind == 2) && (r.type == 0 || r.type == 9) && r.groupId == 0 && r.ownerId == 0 &&
      (r.instance == 0 || r.instance == 1 || (r.spareA == 0 && r.spareB == 0) || r.spareA == r.startTime)) {
    flags |= kListPeriodOnly;
  }
  if (kind == kSummaryLookup) flags |= kListContains;
  if (kind == kSummaryPhoneBook) flags |= kListPhoneBook;
  if (kind == kSummaryOverdue || kind == kSummaryInbox) flags |= kListStateMatch;
  if (kind == kSummaryToDo) flags |= kListTypeIndex;
  return flags;
}

// With last 1000, a clock of 1005 gives 1005, while a clock of 1000 or 990 gives 1001. Two
// requests within one second, or a clock set back, still get rising stamps.
uint32_t NextSummaryStamp(uint32_t last, uint32_t now) { return now > last ? now : last + 1; }

int RequestSummary(const SummaryRequest& spec, SummaryKind kind) {
  NoteRecord request = spec;
  // The period must be completed before the flags are computed, because they compare spareA with
  // the final startTime.
  CompleteSummaryPeriod(&request, kind, Now());
  request.generalFlags = ComputeSummaryListFlags(request, kind);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_request = request;  // kept even when nothing can be sent
  }
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kGetBuffer, &buffer, &length);
  if (rc != 0) {
    LogMessage("Buffer Request error: %d\n", rc);
    return rc;
  }
  uint32_t stamp;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    stamp = NextSummaryStamp(g_stamp, Now());
  }
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(buffer, &header) != 0) {
    // Until it is sent, the buffer belongs to this function, so this early exit has to give it
    // back.
    ReturnServiceBuffer(buffer, length);
    LogMessage("Buffer Request error: %d\n", -1);
    return -1;
  }
  header.requestValue = stamp;
  header.count = 1;
  WriteServiceBufferHeader(buffer, header);
  // Only the copy is changed; g_request keeps type 9, and the getters go on reporting it.
  NoteRecord sent = request;
  if (sent.type == 9) sent.type = 0;  // any type, for the keeper
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(sent, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  {
    // Kind and stamp are stored before the send, so a push that arrives at once already finds its
    // own stamp current.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kind = kind;
    g_stamp = stamp;
  }
  ClearPublishedSummary();
  // The pending mark is set before the send as well; set afterwards, it could follow the answer it
  // is meant to wait for.
  MarkSummaryUpdatePending();
  rc = SendBufferToService(kRegisterMonitor, buffer, length);
  if (rc != 0) {
    LogMessage("Summary parameter forwarding error: %d/n", rc);
    // A request that failed to go out will bring no push, so the update is signalled here.
    SignalSummaryUpdate();
  }
  return rc;
}

// Either pointer may be null when the caller wants only the other value.
void GetSummaryRequest(SummaryRequest* request, SummaryKind* kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureSetLocked();
  if (request) *request = g_request;
  if (kind) *kind = g_kind;
}

SummaryKind GetSummaryKind() {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureSetLocked();
  return g_kind;
}

uint32_t GetSummaryStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureSetLocked();
  return g_request.startTime;
}

int GetSummaryUnit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureSetLocked();
  return g_request.granularity;
}

// Needs no default filled in: the stamp is 0 both before and after a reset.
uint32_t GetSummaryStamp() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_stamp;
}

bool IsScheduleOfUnit(const NoteRecord* spec, SummaryKind kind, int unit) {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureSetLocked();
  // Reads g_kind directly because the lock is already held; GetSummaryKind would lock it a second
  // time.
  if (kind == 0) kind = g_kind;
  const int g = spec ? spec->granularity : g_request.granularity;
  return kind == kSummarySchedule && g == unit;
}

bool IsTimedSummaryKind(SummaryKind kind) {
  if (kind == 0) kind = GetSummaryKind();
  return kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 8;
}

// Copies the fields as they are, without the default, so before any reset or request the kind can
// be kSummaryUnset with stamp 0.
SummaryRequestView SnapshotSummaryRequest() {
  std::lock_guard<std::mutex> lock(g_mutex);
  SummaryRequestView view;
  view.request = g_request;
  view.kind = g_kind;
  view.stamp = g_stamp;
  return view;
}

}  // namespace olm
