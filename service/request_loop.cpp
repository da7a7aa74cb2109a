#include "service/request_loop.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "foundation/clipboard_file_check.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/file_checks.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/queue_names.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/stored_numbers.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "service/context_requests.h"
#include "service/keeper_requests.h"
#include "service/lent_buffer.h"
#include "service/note_timer.h"
#include "service/peer_outbox.h"

namespace olm {

namespace {

constexpr uint16_t kWordOffsetMarked = 2;   // payload word of request 43
constexpr size_t kConfigParamByte = 144;    // payload byte request 112 clears
constexpr int kReadErrorPauseMs = 1000;
constexpr int kShutdownKeeperPauseMs = 100;
// While elements wait for room in the keeper's queue, the loop tries them
// again this often when nothing else arrives.
constexpr int64_t kWaitingRetryMs = 20;
// At shutdown, the longest the service waits for the keeper to take what
// waits for it.
constexpr int64_t kShutdownDrainMs = 5000;
// The longest a request that numbers nothing waits for the stored
// numbers, in start-up waits: as long as a starter waits for the keeper to
// open the database, the builder's repair included. Numbering waits on.
constexpr int kStoredNumbersWaitStartupWaits = 4;
// The text of a reporter message record (a change not stored).
constexpr size_t kMessageTextOffset = 144;
// Said to the sender of changes that still waited for the keeper's first
// answer when the service shut down (its keeper could not open the
// database, or it was stopped).
constexpr char kHeldChangeNotStoredText[] =
    "A change was not stored: the organizer stopped before its database was open. "
    "Start the organizer again and make the change once more.";

uint32_t NowSeconds() { return static_cast<uint32_t>(sys::Now()); }

uint16_t RolePid(Role role) { return static_cast<uint16_t>(GetRolePid(role)); }

// The keeper of this service: the network keeper for the network service.
Role KeeperRole() { return GetServiceConnection().own_role == kRoleNetService ? kRoleNetKeeper : kRoleKeeper; }

// The agent of this service: the network agent for the network service.
Role AgentRole() { return GetServiceConnection().own_role == kRoleNetService ? kRoleNetAgent : kRoleAgent; }

// The buffer type a grant by `id` gets.
uint16_t GrantType(RequestId id) {
  if (id == kGetNoteBufferType1) return kBufferTypeNote;
  if (id == kGetNoteBuffer || id == kLargeBuffer) return kBufferTypeNotes;
  return kBufferTypeRecord;
}

}  // namespace

RequestLoop::RequestLoop(ServiceState& state) : state_(state), pushes_(state.pool) {}

void RequestLoop::Run() {
  LogMessage("Open for requests...");
  // A time, where the clock is ahead of every number stored; the keeper's
  // answer moves them above the numbers stored. The moment the service
  // started, before any client could reach it: a number a client takes
  // from its own clock (one that has no server information) is at or
  // above it, and kept, also in the service's first second.
  nextScheduleNumber_ = state_.startTime;
  nextItemNumber_ = nextScheduleNumber_;
  running_ = true;
  FollowKeeper();
  state_.exchange.KeeperStarted();
  AwaitStoredNumbers();
  FollowReporter();
  while (running_) {
    ReceivedElement received;
    const bool waiting = state_.exchange.HasWaiting() || PeerOutboxHasWaiting() || starts_.HasWaiting() ||
                         pushes_.HasWaiting() || grants_.WaitingCount() != 0;
    const int64_t numbersMs = numbers_.MsUntilTick(sys::MonotonicMilliseconds());
    int rc;
    if (waiting || numbersMs >= 0) {
      const int64_t ms = waiting && numbersMs >= 0 ? std::min(kWaitingRetryMs, numbersMs)
                                                  : (waiting ? kWaitingRetryMs : numbersMs);
      rc = ReadRequestQueueFor(std::max<int64_t>(ms, 1), &received);
    } else {
      rc = ReadRequestQueue(&received);
    }
    if (rc == sys::kErrorTimeout) {
      if (waiting) {
        // What waits for the keeper could not be written: a keeper that
        // ended is started again here, before the next try.
        if (state_.exchange.HasWaiting() && EnsureKeeper()) state_.exchange.Pump();
        PumpPeerOutbox();
        starts_.Pump();
        // A reader that stopped lets the keeper's pushes go on.
        pushes_.Pump();
        TellKeeperOfWaitingPieces();
        GrantWaitingBuffers();
      }
      TickNumbers();
      continue;
    }
    if (rc != 0) {
      LogWithValue("Server queue read error: %d", rc);
      sys::SleepMilliseconds(kReadErrorPauseMs);
      continue;
    }
    HandleElement(received);
  }
  // What still waited for the numbers is the service's: nobody takes it.
  // Its senders were answered 0 for their changes: they learn that these
  // were not stored.
  const std::deque<StoredNumbersWait::Held> held = numbers_.Clear();
  TellHeldChangesNotStored(held);
  for (const StoredNumbersWait::Held& element : held) {
    if (element.number >= 0) state_.pool.ReleaseBuffer(element.number);
  }
}

void RequestLoop::TellHeldChangesNotStored(const std::deque<StoredNumbersWait::Held>& held) {
  uint8_t record[kNoteRecordSize] = {};
  std::memcpy(record + kMessageTextOffset, kHeldChangeNotStoredText,
              std::min(sizeof kHeldChangeNotStoredText, sizeof record - kMessageTextOffset - 1));
  std::set<uint16_t> told;
  for (const StoredNumbersWait::Held& element : held) {
    const RequestEntry entry = LookUpRequest(element.received.id);
    // A change: it goes to the keeper and its sender waits for no answer.
    // A question's sender learns from the answer that does not come.
    if (entry.route != RequestRoute::kToKeeper || entry.sets_returnee) continue;
    const uint16_t sender = static_cast<uint16_t>(element.received.sender_pid);
    if (sender == 0 || sender == GetOwnPid() || !told.insert(sender).second) continue;
    LogWithUnsigned("Changes not stored at shutdown, PID: %u", sender);
    TellPerson(record, sizeof record, sender, kRoleClient);
  }
}

RequestLoop::Element RequestLoop::ElementOf(const ReceivedElement& received) const {
  Element e;
  e.id = received.id;
  e.tag = received.tag;
  e.entry = LookUpRequest(received.id);
  e.sender = static_cast<uint16_t>(received.sender_pid);
  e.senderRealPid = received.sender_real_pid;
  e.buffer = received.buffer;
  e.size = received.length;
  return e;
}

bool RequestLoop::HandleElement(const ReceivedElement& received) {
  LogRoutineUnsigned("Request from PID: %u", static_cast<uint32_t>(received.sender_pid));
  LogRoutine("Request ID: %d", received.id);

  Element e = ElementOf(received);
  state_.pool.NoteWriter(e.sender, e.senderRealPid);
  if (e.buffer != nullptr && !AcceptBuffer(&e)) return running_;
  if (numbers_.Waits(e.id, e.sender)) {
    HoldForNumbers(e, received);
    return running_;
  }
  Handle(&e);
  TickNumbers();
  return running_;
}

void RequestLoop::Handle(Element* e) {
  e->release = e->entry.released;
  e->forwardId = e->id;
  if (IsKeeperAnswer(*e)) {
    // The keeper has handled the request it answers; an answer for an
    // asker goes on with the asker's own tag.
    const uint32_t number = e->tag;
    e->tag = state_.exchange.TakeAnswer(e->tag, e->number);
    if (e->id == kReturnBuffer && numbers_.IsQuestion(number)) TakeStoredNumbers(*e);
  }
  Act(e);
  Forward(e);
  pushes_.Pump();
  if (running_) starts_.Pump();
  Finish(e);
  TellKeeperOfWaitingPieces();
  // A buffer back from the reporter, an answer of the keeper: room for the
  // posts that wait.
  WakeTimerForWaitingPosts(state_, reporter_.Pid());
  GrantWaitingBuffers();
  state_.exchange.Pump();
  // Only a write that failed makes the keeper's end worth a look.
  if (state_.exchange.HasWaiting()) EnsureKeeper();
  PumpPeerOutbox();
}

void RequestLoop::AwaitStoredNumbers() {
  const int64_t span = int64_t{kStoredNumbersWaitStartupWaits} * GetStartupWait() * 1000;
  numbers_.Begin([this] { return AskStoredNumbers(); }, sys::MonotonicMilliseconds(), span);
}

uint32_t RequestLoop::AskStoredNumbers() {
  LentBuffer buffer;
  const int rc = LendBuffer(state_.pool, kBufferTypeRecord, 0, static_cast<uint16_t>(GetOwnPid()), &buffer);
  if (rc != 0) {
    // Nothing to ask with: the counters stay those of the clock.
    LogWithValue("No buffer to ask for stored numbers: %d", rc);
    return 0;
  }
  uint8_t zero[kStoredNumbersSize] = {};
  FillPayload(buffer, 0, zero, sizeof zero);
  return state_.exchange.ForwardBuffer(kStoredNumbers, buffer.number, 0);
}

void RequestLoop::TakeStoredNumbers(const Element& e) {
  numbers_.Answered();
  uint8_t bytes[kStoredNumbersSize];
  if (e.buffer == nullptr || CopyFromPayload(e.buffer, 0, bytes, sizeof bytes) != 0) return;
  const StoredNumbers stored = DecodeStoredNumbers(bytes);
  if (stored.highestNote != UINT32_MAX) nextScheduleNumber_ = std::max(nextScheduleNumber_, stored.highestNote + 1);
  if (stored.highestItem != UINT32_MAX) nextItemNumber_ = std::max(nextItemNumber_, stored.highestItem + 1);
  LogWithUnsigned("Note numbers begin at: %u", nextScheduleNumber_);
  LogWithUnsigned("Item numbers begin at: %u", nextItemNumber_);
}

void RequestLoop::HoldForNumbers(const Element& e, const ReceivedElement& received) {
  // Its buffer stays lent to its sender (and counts against its share)
  // while the sender lives; should the sender end, it becomes the
  // service's before anything of the sender's is freed (EndHolder).
  numbers_.Hold({received, e.number}, sys::MonotonicMilliseconds());
}

void RequestLoop::TickNumbers() {
  numbers_.Tick(sys::MonotonicMilliseconds());
  if (!numbers_.HasReleased()) return;
  // Taken whole: whatever is handled below finds nothing more to release.
  StoredNumbersWait::Released released = numbers_.TakeReleased();
  for (const StoredNumbersWait::Held& held : released.elements) {
    // What came after a ShutServer stays unread, as in the queue.
    if (!running_) {
      if (held.number >= 0) state_.pool.ReleaseBuffer(held.number);
      continue;
    }
    Element e = ElementOf(held.received);
    e.number = held.number;
    if (e.buffer != nullptr && !HeldBufferStillLent(held)) {
      // Given back while it waited, and perhaps lent again since: dropped,
      // as it would have been had it arrived now (AcceptBuffer).
      LogWithUnsigned("Buffer not held by its sender, PID: %u", e.sender);
      continue;
    }
    if (e.buffer != nullptr) {
      // Its sender may have written to the buffer while it waited: the
      // header is taken again as on arrival.
      if (!VersionInRange(e) || ReadServiceBufferHeader(e.buffer, &e.header) != 0) {
        state_.pool.ReleaseBuffer(e.number);
        continue;
      }
      SealHeader(&e);
    }
    Handle(&e);
  }
  // Their views go after what they sent before they ended.
  for (const EndedHolder& ended : released.ended) {
    if (!IdTakenByAnother(ended.pid, ended.realPid)) SendDeRegisterMonitor(state_, ended.pid);
  }
}

bool RequestLoop::HeldBufferStillLent(const StoredNumbersWait::Held& held) const {
  const BufferEntry entry = state_.pool.Entry(held.number);
  if (entry.status != kBufferGiven || entry.address != held.received.buffer) return false;
  if (held.takenOver) return entry.holderPid == GetOwnPid();
  const int32_t writer = held.received.sender_real_pid;
  return entry.holderPid == static_cast<uint16_t>(held.received.sender_pid) &&
         (entry.holderRealPid == 0 || writer == 0 || entry.holderRealPid == writer);
}

bool RequestLoop::IsKeeperAnswer(const Element& e) const {
  if (e.buffer == nullptr || e.tag == 0 || !IsKeeperPid(e.sender)) return false;
  // Only the keeper that runs now: an element its killed predecessor wrote
  // answers nothing any more.
  if (keeper_.RealPid() > 0 && e.senderRealPid != 0 && e.senderRealPid != keeper_.RealPid()) return false;
  return e.id == kReturnBuffer || e.entry.route == RequestRoute::kToReturneeResponse;
}

bool RequestLoop::VersionInRange(const Element& e) {
  const uint16_t version = e.size >= 2 ? sys::LoadU16(static_cast<const uint8_t*>(e.buffer) + kHeaderVersionOffset) : 0;
  if (version < kLowestBufferVersion) {
    LogWithValue("Buffer version too low: %d", version);
    return false;
  }
  if (version > kHighestBufferVersion) {
    LogWithValue("Buffer version too high: %d", version);
    return false;
  }
  return true;
}

bool RequestLoop::AcceptBuffer(Element* e) {
  const int number = state_.pool.EntryOfView(e->buffer);
  // Memory that is not the pool's is this process's view of someone else's
  // buffer: it is dropped whatever else happens.
  auto dropForeign = [&] {
    if (number < 0) sys::FreeSharedBuffer(e->buffer);
  };
  if (!VersionInRange(*e)) {
    dropForeign();
    return false;
  }
  if (number < 0 || ReadServiceBufferHeader(e->buffer, &e->header) != 0) {
    LogWithUnsigned("Buffer not lent by the service, PID: %u", e->sender);
    dropForeign();
    return false;
  }
  const BufferEntry entry = state_.pool.Entry(number);
  // The instance too: an element of a process that ended, read after
  // another took its 16-bit id, is not the new holder's.
  const bool otherInstance =
      entry.holderRealPid != 0 && e->senderRealPid != 0 && entry.holderRealPid != e->senderRealPid;
  if (entry.holderPid != e->sender || otherInstance) {
    // Still lent to its holder, who will give it back or end.
    LogWithUnsigned("Buffer not held by its sender, PID: %u", e->sender);
    LogWithValue("Buffer held by another process, Buffer Number: %d", number);
    return false;
  }
  e->number = number;
  SealHeader(e);
  return true;
}

void RequestLoop::SealHeader(Element* e) {
  if (e->header.bufferNumber != e->number) {
    LogWithValue("Buffer number corrected: %d", e->header.bufferNumber);
    e->header.bufferNumber = static_cast<uint16_t>(e->number);
  }
  e->header.senderPid = e->sender;
  WriteServiceBufferHeader(e->buffer, e->header);
}

bool RequestLoop::ReadPayloadNote(const Element& e, NoteRecord* note) const {
  uint8_t bytes[kNoteRecordSize];
  if (e.buffer == nullptr || CopyFromPayload(e.buffer, 0, bytes, sizeof bytes) != 0) return false;
  *note = DecodeNoteRecord(bytes);
  // Cut as the keeper would store it (EndNoteTexts); the caller writes the
  // note back, so the keeper and the reminders see the same texts.
  if (EndNoteTexts(note)) LogWithValue("Note text without its end cut, request: %d", e.id);
  return true;
}

void RequestLoop::WritePayloadNote(Element* e, const NoteRecord& note) {
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(note, bytes);
  CopyToPayload(e->buffer, 0, bytes, sizeof bytes);
}

void RequestLoop::Act(Element* e) {
  const RequestRoute route = e->entry.route;
  e->target = RouteTargetRole(route);

  // Routes that need nothing but the copy of the sender into the returnee.
  if (e->entry.sets_returnee && e->buffer != nullptr) {
    e->header.returneeRole = e->header.senderRole;
    e->header.returneePid = e->header.senderPid;
    WriteServiceBufferHeader(e->buffer, e->header);
  }

  switch (route) {
    case RequestRoute::kUnknown:
      if (e->id == kHolderEndedNotice && e->sender == GetOwnPid()) {
        HandleEndedHolders();
      } else if (e->id == kChangeNotStored && IsKeeperPid(e->sender) && e->buffer != nullptr) {
        TellChangeNotStored(*e);
      } else {
        LogWithValue("Unknown request ID: %d", e->id);
      }
      return;
    case RequestRoute::kShutdown:
      HandleShutdown(e);
      return;
    case RequestRoute::kToReturneeResponse:
      HandleToReturnee(e, true);
      return;
    case RequestRoute::kToReturneeRequest:
      HandleToReturnee(e, false);
      return;
    case RequestRoute::kToPrinter:
      return;
    default:
      break;
  }

  switch (e->id) {
    case kFileToClipboard:
    case kClipboardToFile:
      ForwardClipboardFileRequest(e);
      break;
    case kStartLogging:
      if (!IsLogOpen()) {
        SetLogOptions(GetLogOptions() | 0x1C0);
        OpenLog(kRoleService);
        LogMessage("Start logging...");
      }
      break;
    case kStopLogging:
      LogMessage("Stop logging...");
      CloseLog();
      break;
    case kLogStatus: {
      int agent = 0;
      LogWithUnsigned("Current time %ld:", NowSeconds());
      LogWithValue("Role: %d", kRoleService);
      LogWithValue("Current PID: %d", GetRolePid(kRoleService));
      LogWithValue("Keeper PID: %d", GetRolePid(kRoleKeeper));
      // The agent that runs, if any: a status line starts no program.
      LogWithValue("Agent PID: %d", RoleQueueHeld(AgentRole(), &agent) ? agent : 0);
      LogWithValue("Reporter PID: %d", GetRolePid(kRoleReporter));
      break;
    }
    case kSetReminderLock:
      state_.reminderLock = true;
      LogMessage("Setting reminder lock...");
      break;
    case kClearReminderLock:
      state_.reminderLock = false;
      LogMessage("Clearing reminder lock...");
      state_.timer.Post();
      break;
    case kRefreshReminders: {
      state_.timer.Post();
      int rc = SendCodeToKeeper(state_, kForceContext);
      if (rc != 0) LogWithValue("Can't send force context: %d", rc);
      break;
    }
    case kGetBuffer:
    case kGetBufferToo:
    case kGetNoteBufferType1:
      SendClientBuffer(e->id, e->sender, 1, e->tag);
      break;
    case kGetTwoNoteBuffer:
      SendClientBuffer(kGetNoteBuffer, e->sender, 2, e->tag);
      break;
    case kGetThreeNoteBuffer:
      SendClientBuffer(kGetNoteBuffer, e->sender, 3, e->tag);
      break;
    case kGetNoteBuffer:
      SendClientBuffer(kGetNoteBuffer, e->sender, e->buffer != nullptr ? e->header.count : 1, e->tag);
      break;
    case kLargeBuffer:
      HandleLargeBuffer(e);
      break;
    case kConfigParam:
      HandleConfigParam(e);
      break;
    case kServerInfo:
      HandleServerInfo(e);
      break;
    case kGetContext:
      SendContext(state_, e->sender, e->tag);
      break;
    case kSetContext:
      if (e->buffer != nullptr) {
        SetContext(state_, static_cast<const uint8_t*>(e->buffer) + kServiceBufferHeaderSize,
                   PayloadSize(e->buffer));
      }
      break;
    case kForceContext:
      if (e->buffer != nullptr) PropagateContext(state_, e->header.returneeRole, e->header.returneePid);
      break;
    case kActivateNote:
    case kDeactivateNote:
    case kScheduleNote:
    case kCloseNote:
    case kResetNote:
    case kDeferNote:
    case kKillNote:
    case kCancelPostNote:
      HandleNote(e);
      break;
    case kAddItem:
      NumberItem(e, false);
      break;
    case kUpdateItem:
      NumberItem(e, true);
      break;
    case kReturnBuffer:
      break;
    case kDumpBufferList:
      state_.pool.DumpBufferList();
      break;
    case kDumpNoteList:
      state_.notes.DumpActiveNotes();
      break;
    case kDumpNoteBase: {
      int rc = SendCodeToKeeper(state_, kDumpNoteBase);
      if (rc != 0) LogWithValue("Can't forward DumpNoteBase: %d", rc);
      break;
    }
    case kSystemSave:
    case kHoldEnded:
    case kHoldStarted: {
      int rc = SendCodeToKeeper(state_, e->id);
      if (rc != 0) LogWithValue("Can't forward reqeust to keeper, request: %d", e->id);
      break;
    }
    case kSetMonitorList:
      if (e->buffer != nullptr && CopyFromPayload(e->buffer, 0, monitorList_, sizeof monitorList_) == 0) {
        monitorListHeld_ = true;
      }
      break;
    case kClientConnect: {
      int rc = SendCodeToRole(kIpcTimeoutOk, kRoleClient, e->sender);
      if (rc != 0) LogWithValue("Can't tell client about IPCTimeoutOK: %d", rc);
      break;
    }
    case kKeeperConnect: {
      // A keeper on its way announces itself: it is taken up now.
      if (keeperStarting_) starts_.Pump(true);
      if (IsKeeperPid(e->sender)) keeperConnected_ = true;
      int rc = SendCodeToKeeper(state_, kIpcTimeoutOk);
      if (rc != 0) LogWithValue("Can't tell Keeper about IPCTimeoutOK: %d", rc);
      break;
    }
    case kReporterConnect: {
      TakeUpReporter(e->sender);
      int rc = SendCodeToRole(kIpcTimeoutOk, kRoleReporter, RolePid(kRoleReporter));
      if (rc != 0) LogWithValue("Can't tell Reporter about IPCTimeoutOK: %d", rc);
      break;
    }
    case kPrinterConnect: {
      int rc = SendCodeToRole(kIpcTimeoutOk, kRolePrinter, 0);
      if (rc != 0) LogWithValue("Can't tell Printer about IPCTimeoutOK: %d", rc);
      printerAnnounced_ = true;
      // Its queue is open: what waits for it goes now.
      starts_.Pump(true);
      break;
    }
    case kPrinterDisconnect:
      printerAnnounced_ = false;
      DisconnectClient(e->sender, e->senderRealPid);
      break;
    case kReporterDisconnect:
      if (e->sender == reporter_.Pid()) reporter_.Left();
      DisconnectClient(e->sender, e->senderRealPid);
      break;
    case kClientDisconnect:
      DisconnectClient(e->sender, e->senderRealPid);
      break;
    case kNotifyListed:
      NotifyMonitorList(kNotifyListed);
      break;
    default:
      break;
  }
}

void RequestLoop::Forward(Element* e) {
  if (e->target == 0) return;
  if (e->target == kRoleKeeper || e->target == kRoleNetKeeper) {
    // The keeper's end is not looked for on every forward: a write to a
    // keeper that ended fails and leaves the request waiting in the
    // exchange, and the loop starts a new keeper before it tries again
    // (so does the holder watch's notice of the end).
    if (!running_) {
      // Nobody can take it: the service is shutting down, and a sender
      // that waits for an answer finds no service.
      LogWithValue("Keeper gone, request dropped: %d", e->forwardId);
      e->release = true;
      return;
    }
    // Kept until the keeper has handled it (keeper_exchange.h).
    if (e->buffer == nullptr) {
      state_.exchange.ForwardCode(e->forwardId);
    } else {
      e->release = false;
      state_.exchange.ForwardBuffer(e->forwardId, e->number, e->tag, e->sender);
    }
    return;
  }
  if (e->target == kRolePrinter) {
    ForwardToPrinter(e);
    return;
  }
  int rc = ForwardBufferToRole(e->forwardId, e, e->target, RolePid(e->target));
  if (rc != 0) LogWithValue("Buffer/Code forward error: %d", rc);
}

void RequestLoop::ForwardToPrinter(Element* e) {
  // While the printing program starts, the buffer is the service's own:
  // nothing frees it (its sender may leave meanwhile) and nobody else is
  // lent it.
  if (e->number >= 0) state_.pool.GiveBuffer(e->number, static_cast<uint16_t>(GetOwnPid()));
  e->release = false;
  starts_.WhenRunning(
      kRolePrinter,
      [this, copy = *e](uint16_t pid) mutable {
        if (!printerAnnounced_) SendCodeToRole(kIpcTimeoutOk, kRolePrinter, pid);
        const int rc = ForwardBufferToRole(copy.forwardId, &copy, kRolePrinter, pid);
        if (rc != 0) LogWithValue("Buffer/Code forward error: %d", rc);
      },
      [this, number = e->number] {
        if (number >= 0) state_.pool.ReleaseBuffer(number);
      });
}

void RequestLoop::Finish(Element* e) {
  if (e->release && e->number >= 0) {
    int rc = state_.pool.ReleaseBuffer(e->number);
    if (rc != 0) LogWithValue("Buffer release error: %d", rc);
  }
  // A process that gives buffers back or asks for its view reads what is
  // pushed to it; what waits for it may go now that its buffer is back.
  if (e->id == kReturnBuffer || e->id == kRegisterMonitor) pushes_.HeardFrom(e->sender, e->id == kRegisterMonitor);
}

int RequestLoop::ForwardBufferToRole(RequestId id, Element* e, Role role, uint16_t pid) {
  // The tag goes on with the request, so that its answer finds its asker.
  if (e->buffer == nullptr) return SendCodeToRole(id, role, pid, {.tag = e->tag});
  // The buffer goes on: whatever happens below, it is not released again.
  e->release = false;
  int rc = state_.pool.TakeAndGiveBuffer(e->number, pid);
  if (rc != 0) {
    LogWithValue("Can't assign buffer, To Role: %d ", role);
    return rc;
  }
  rc = SendBufferToRole(id, e->buffer, e->size, role, pid, {.tag = e->tag});
  if (rc != 0) {
    LogWithValue("Can't forward buffer, To Role: %d ", role);
    state_.pool.ReleaseBuffer(e->number);
  }
  return rc;
}

void RequestLoop::SendClientBuffer(RequestId id, uint16_t pid, int64_t count, uint32_t tag) {
  // Granted after the element, when its own buffer (the carrier of a
  // request 9 or 41) is back in the pool.
  askedGrant_ = grants_.Add(WaitingGrant{id, pid, count, sys::MonotonicMilliseconds(), IsKeeperPid(pid), tag});
  askedPid_ = pid;
}

bool RequestLoop::IsKeeperPid(uint16_t pid) const {
  return pid != 0 && (pid == RolePid(kRoleKeeper) || pid == RolePid(kRoleNetKeeper));
}

void RequestLoop::GrantWaitingBuffers() {
  if (grants_.WaitingCount() == 0) return;
  // Given up: the pool stayed full for as long as an asker waits.
  const size_t late = grants_.Expire(sys::MonotonicMilliseconds()).size();
  for (size_t i = 0; i < late; ++i) {
    LogMessage("Buffer list full!", -1);
    LogWithValue("No buffer to send: %d", -1);
  }
  const int capacity = state_.pool.Capacity();
  // The keeper is held to no share; it is not made to wait for pieces that
  // wait for a reader either (it holds back its pushes to that reader
  // instead, told so by TellKeeperOfWaitingPieces): it reads no request
  // while it waits.
  const auto mayLend = [this](uint16_t pid) { return IsKeeperPid(pid) || state_.pool.HasShareLeft(pid); };
  while (std::optional<WaitingGrant> grant = grants_.TakeNext(state_.pool.FreeCount(), capacity, mayLend)) {
    GrantBuffer(*grant);
  }
  if (askedGrant_ != 0 && grants_.IsWaiting(askedGrant_)) {
    LogWithUnsigned("Buffer request waits for the pool, PID: %u", askedPid_);
  }
  askedGrant_ = 0;
}

void RequestLoop::GrantBuffer(const WaitingGrant& grant) {
  const RequestId id = grant.id;
  const uint16_t pid = grant.pid;
  LentBuffer buffer;
  int rc = LendBuffer(state_.pool, GrantType(id), grant.count, pid, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to send: %d", rc);
    return;
  }
  NoteRecord fresh;
  InitNoteRecord(&fresh);
  FillNote(buffer, fresh);
  rc = WriteLentBuffer(state_.pool, buffer, id, kResponseQueue, kRoleClient, pid, {.tag = grant.tag});
  if (rc != 0) LogWithValue("Can't send buffer to client: %d", rc);
}

void RequestLoop::ForwardClipboardFileRequest(Element* e) {
  // The reporter reads, overwrites or deletes the named file. The sender
  // still maps its buffer and could change the name after any check made
  // there, so the record is copied once into memory of the service's own,
  // checked there, and the reporter gets that copy in a buffer the sender
  // never held. The sender's buffer goes back to the pool.
  e->target = 0;
  e->release = true;
  uint8_t record[kNoteRecordSize];
  if (e->buffer == nullptr || CopyFromPayload(e->buffer, 0, record, sizeof record) != 0 ||
      !IsClipboardFileAllowed(record)) {
    LogWithValue("File outside the runtime directory refused, request: %d", e->id);
    return;
  }
  const uint16_t reporter = RolePid(kRoleReporter);
  LentBuffer copy;
  int rc = LendBuffer(state_.pool, kBufferTypeNote, 1, reporter, &copy);
  if (rc != 0) {
    LogWithValue("No buffer to send: %d", rc);
    return;
  }
  ServiceBufferHeader h;
  if (ReadServiceBufferHeader(copy.address, &h) == 0) {
    h.returneePid = e->header.returneePid;
    h.returneeRole = e->header.returneeRole;
    h.spare = e->header.spare;
    h.requestParam = e->header.requestParam;
    h.requestValue = e->header.requestValue;
    WriteServiceBufferHeader(copy.address, h);
  }
  FillPayload(copy, 0, record, sizeof record);
  rc = WriteLentBuffer(state_.pool, copy, e->id, kRequestQueue, kRoleReporter, reporter);
  if (rc != 0) LogWithValue("Buffer/Code forward error: %d", rc);
}

void RequestLoop::HandleLargeBuffer(Element* e) {
  int64_t size = 0;
  if (e->buffer != nullptr) {
    size = e->header.count;
    if (size == static_cast<int64_t>(kMaxHeaderCount)) size = std::max<int64_t>(e->header.largeSize, kMaxHeaderCount);
  }
  SendClientBuffer(kLargeBuffer, e->sender, NotesForLargeBuffer(size), e->tag);
}

void RequestLoop::HandleConfigParam(Element* e) {
  if (e->buffer == nullptr) return;
  const uint8_t zero = 0;
  CopyToPayload(e->buffer, kConfigParamByte, &zero, 1);
  const uint16_t asker = e->header.senderPid;
  int rc = state_.pool.TakeAndGiveBuffer(e->number, asker);
  if (rc != 0) {
    LogWithValue("Can't give buffer back to config requester: %d ", rc);
    return;
  }
  rc = SendReplyToRole(kConfigParam, e->buffer, e->size, e->header.senderRole, asker, {.tag = e->tag});
  if (rc != 0) {
    LogWithValue("Can't return config param: %d ", rc);
    state_.pool.ReleaseBuffer(e->number);
  }
}

void RequestLoop::HandleServerInfo(Element* e) {
  ServerInfoRequest request;
  request.askerPid = e->sender;
  request.tag = e->tag;
  if (e->buffer != nullptr) {
    request.returneeRole = e->header.returneeRole;
    request.returneePid = e->header.returneePid;
    request.requestParam = e->header.requestParam;
  }
  ++nextScheduleNumber_;
  ++nextItemNumber_;
  request.nextNoteNumber = nextScheduleNumber_;
  request.nextItemNumber = nextItemNumber_;
  // The asker numbers its new note or item with these: they are kept for
  // it (issued_numbers.h).
  issuedNotes_.Issue(nextScheduleNumber_);
  issuedItems_.Issue(nextItemNumber_);
  if (request.requestParam == 0) {
    SendServerInfo(state_, request);
    return;
  }
  // For the agent, once it runs.
  starts_.WhenRunning(
      AgentRole(),
      [this, request](uint16_t pid) mutable {
        request.agentPid = pid;
        SendServerInfo(state_, request);
      },
      [] {});
}

void RequestLoop::NumberNote(Element* e, bool alwaysFromCounter) {
  NoteRecord note;
  if (!ReadPayloadNote(*e, &note)) return;
  if (alwaysFromCounter) {
    // ScheduleNote: a number at or above the counter is kept and moves the
    // counter past it; so is one this service issued for the note; any
    // other gets the counter's next.
    if (note.controlNumber >= nextScheduleNumber_) {
      issuedNotes_.Take(note.controlNumber);
      nextScheduleNumber_ = note.controlNumber + 1;
    } else if (!issuedNotes_.Take(note.controlNumber)) {
      note.controlNumber = NextUnissuedNumber(&nextScheduleNumber_, issuedNotes_);
    }
  } else if (note.controlNumber == 0) {
    note.controlNumber = NextUnissuedNumber(&nextScheduleNumber_, issuedNotes_);
  }
  WritePayloadNote(e, note);
}

void RequestLoop::NumberItem(Element* e, bool keepGivenNumber) {
  uint8_t fixed[kItemFixedPartSize];
  if (e->buffer == nullptr || CopyFromPayload(e->buffer, 0, fixed, sizeof fixed) != 0) return;
  uint32_t number = sys::LoadU32(fixed + kItemControlNumberOffset);
  if (keepGivenNumber) {
    if (number == 0) number = NextUnissuedNumber(&nextItemNumber_, issuedItems_);
  } else if (number >= nextItemNumber_) {
    issuedItems_.Take(number);
    nextItemNumber_ = number + 1;
  } else if (!issuedItems_.Take(number)) {
    number = NextUnissuedNumber(&nextItemNumber_, issuedItems_);
  }
  sys::StoreU32(fixed + kItemControlNumberOffset, number);
  CopyToPayload(e->buffer, 0, fixed, sizeof fixed);
}

void RequestLoop::HandleNote(Element* e) {
  if (e->sender == reporter_.Pid() &&
      (e->id == kCloseNote || e->id == kDeferNote || e->id == kCancelPostNote)) {
    reporter_.Answered();
  }
  if (e->id == kActivateNote) {
    ActivateNotes(*e);
    return;
  }
  if (e->id == kScheduleNote) {
    NumberNote(e, true);
  } else if (e->id == kCloseNote || e->id == kResetNote || e->id == kDeferNote) {
    NumberNote(e, false);
  }
  NoteRecord note;
  if (!ReadPayloadNote(*e, &note)) return;
  NoteActions& actions = state_.actions;
  int rc = 0;
  switch (e->id) {
    case kScheduleNote:
      rc = actions.ScheduleNote(&note);
      if (rc != 0) LogWithValue("ScheduleNote error\n", rc);
      break;
    case kCloseNote:
      // A closed alarm whose start is still to come is a reset at the
      // keeper: the note lives on.
      if (note.status == kStatusAlarmPosted) e->forwardId = kResetNote;
      rc = actions.CloseNote(&note);
      if (rc != 0) LogWithValue("CloseNote error: %d", rc);
      break;
    case kResetNote:
      rc = actions.ResetNote(&note);
      if (rc != 0) LogWithValue("ResetNote error: %d", rc);
      break;
    case kDeferNote:
      rc = actions.DeferNote(&note);
      if (rc != 0) LogWithValue("DeferNote error: %d", rc);
      break;
    case kKillNote:
      rc = actions.KillNote(&note);
      if (rc != 0) LogWithValue("KillNote error: %d", rc);
      break;
    case kCancelPostNote:
      rc = actions.CancelPostNote(&note);
      if (rc != 0) LogWithValue("ResetNote error: %d", rc);
      break;
    case kDeactivateNote:
      rc = actions.DeactivateNote(&note);
      if (rc != 0) LogWithValue("DeactivateNote error: %d", rc);
      break;
    default:
      return;
  }
  WritePayloadNote(e, note);
}

void RequestLoop::ActivateNotes(const Element& e) {
  // As many records as the header counts (a one-note buffer may count 0),
  // never more than the buffer holds.
  if (e.buffer == nullptr) return;
  const size_t fits = PayloadSize(e.buffer) / kNoteRecordSize;
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(e.header.count, 1)), fits);
  for (size_t i = 0; i < count; ++i) {
    uint8_t bytes[kNoteRecordSize];
    if (CopyFromPayload(e.buffer, i * kNoteRecordSize, bytes, sizeof bytes) != 0) return;
    NoteRecord note = DecodeNoteRecord(bytes);
    EndNoteTexts(&note);
    const int rc = state_.actions.ActivateNote(&note);
    if (rc != 0) LogWithValue("ActivateNote error: %d", rc);
  }
}

void RequestLoop::HandleToReturnee(Element* e, bool toResponseQueue) {
  if (e->buffer == nullptr) {
    LogWithValue("Unknown request ID: %d", e->id);
    return;
  }
  if (e->id == kMonitorNotes || e->id == kMonitorNotesMore) {
    pushes_.Push(PushPiece{.id = e->id,
                           .tag = e->tag,
                           .number = e->number,
                           .buffer = e->buffer,
                           .size = e->size,
                           .pid = e->header.returneePid,
                           .role = static_cast<Role>(e->header.returneeRole),
                           .view = e->header.requestParam,
                           .last = e->header.spare == 0});
    return;
  }
  if (e->id == kItemReplyMarked) {
    uint8_t word[2];
    sys::StoreU16(word, kServiceLevel);
    CopyToPayload(e->buffer, kWordOffsetMarked, word, sizeof word);
  }
  // Never dropped for the returnee's share: it waits for room instead.
  pushes_.Answer(PushPiece{.id = e->id,
                           .tag = e->tag,
                           .number = e->number,
                           .buffer = e->buffer,
                           .size = e->size,
                           .pid = e->header.returneePid,
                           .role = static_cast<Role>(e->header.returneeRole),
                           .toResponseQueue = toResponseQueue});
}

void RequestLoop::NotifyMonitorList(RequestId id) {
  if (!monitorListHeld_) return;
  const int count = std::min<int>(sys::LoadU16(monitorList_ + 2), kMonitorListMaxEntries);
  for (int i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * static_cast<size_t>(i);
    SendCodeToRole(id, sys::LoadU16(monitorList_ + at + 2), sys::LoadU16(monitorList_ + at));
  }
}

void RequestLoop::HandleShutdown(Element* e) { ShutDown(e->id == kShutServer); }

void RequestLoop::ShutDown(bool tellKeeper) {
  running_ = false;
  if (tellKeeper) {
    // A keeper on its way is waited for, as long as its start may take
    // (role_starts.h): it takes what waits for it and is told to stop as
    // well. Come up alone, it would find no service and start one again.
    if (keeperStarting_) LogMessage("Shutdown waits for the keeper being started...");
    while (keeperStarting_) {
      starts_.Pump(true);
      if (keeperStarting_) sys::SleepMilliseconds(kWaitingRetryMs);
    }
    // After everything that waits for the keeper.
    SendCodeToKeeper(state_, kShutServer);
    if (state_.exchange.Drain(sys::DeadlineAfter(kShutdownDrainMs))) {
      sys::SleepMilliseconds(kShutdownKeeperPauseMs);
    } else {
      LogWithValue("Can't tell Keeper about ShutServer: %d", sys::kErrorQueueNoMemory);
    }
  }
  state_.exchange.Clear();
  starts_.Clear();
  pushes_.Clear();
  if (!FileExists(kShutdownMarkerFile)) EnsureFileExists(kShutdownMarkerFile);
  int rc = SendCodeToRole(kShutServer, kRoleReporter, RolePid(kRoleReporter));
  if (rc != 0) LogWithValue("Can't tell Reporter about ShutServer: %d", rc);
  rc = SendCodeToRole(kShutServer, kRolePrinter, 0);
  if (rc != 0) LogWithValue("Can't tell Printer about ShutServer: %d", rc);
  NotifyMonitorList(kShutServer);
  // What their full queues had no room for yet, within a while.
  if (!DrainPeerOutbox(sys::DeadlineAfter(kShutdownDrainMs))) {
    LogWithValue("Can't tell a process about ShutServer: %d", sys::kErrorQueueNoMemory);
  }
}

void RequestLoop::DisconnectClient(uint16_t pid, int32_t realPid) {
  ForgetPeerOutbox(pid);
  pushes_.Forget(pid);
  state_.pool.FreeClientBuffers(pid, realPid);
  // A client that disconnected and ended may have left its id to another
  // process by the time its disconnect is read.
  int32_t holder = 0;
  if (realPid != 0 && sys::RealPidOfProcessId(pid, &holder) == 0 && holder != realPid) return;
  grants_.Forget(pid);
  state_.holders.Forget(pid);
  SendDeRegisterMonitor(state_, pid);
}

void RequestLoop::FollowKeeper() {
  keeper_.Follow();
  // The keeper holds every request it handles and borrows the buffers of
  // every push: it alone is not held to a share of the pool.
  state_.pool.ExemptFromShare(RolePid(kRoleKeeper));
  // The holder watch reports the keeper's end at once, also while it holds
  // no buffer and nothing is sent to it.
  if (keeper_.RealPid() > 0) state_.holders.Watch(keeper_.Pid(), keeper_.RealPid());
}

bool RequestLoop::EnsureKeeper() {
  if (!running_ || keeperStarting_) return false;
  if (!keeper_.HasEnded()) return true;
  LogWithUnsigned("Keeper ended without KeeperFailed, PID: %u", keeper_.Pid());
  // Its buffers come back to the pool; what it had not answered goes to
  // the next keeper.
  state_.pool.FreeClientBuffers(keeper_.Pid(), keeper_.RealPid());
  const bool failed = state_.exchange.KeeperEnded() || !keeperConnected_;
  keeperConnected_ = false;
  StartKeeper(failed);
  return running_ && !keeperStarting_;
}

void RequestLoop::StartKeeper(bool failed) {
  if (keeper_.Restart(failed) != 0) {
    LogWithValue("Keeper keeps failing, restarts: %d", kMostPartnerRestarts);
    ShutDown(false);
    return;
  }
  // Started as the printing program is: the loop serves everyone else
  // while the keeper comes up, and what is for it waits in the exchange.
  keeperStarting_ = true;
  starts_.WhenRunning(
      KeeperRole(), [this](uint16_t pid) { TakeUpKeeper(pid); },
      [this] {
        keeperStarting_ = false;
        if (!running_) return;
        LogWithValue("Can't start keeper again: %d", sys::kErrorQueueNameNotExist);
        ShutDown(false);
      });
}

void RequestLoop::TakeUpKeeper(uint16_t pid) {
  keeperStarting_ = false;
  if (!keeper_.TakeUp(pid)) {
    // Gone as soon as it came: it counts as a keeper that failed.
    if (running_) StartKeeper(true);
    return;
  }
  LogWithUnsigned("Keeper started again, PID: %u", keeper_.Pid());
  FollowKeeper();
  state_.exchange.KeeperStarted();
  // Told where its pushes stand, after any word still on its way (the
  // codes go in order): a hold meant for its predecessor must not outlast
  // the pieces it was for.
  if (!keeperHeldFor_.empty()) SendCodeToKeeper(state_, kResumePushes, 0);
  keeperHeldFor_.clear();
  TellKeeperOfWaitingPieces();
  // It knows no views: every process its predecessor listed as viewing is
  // told to ask for its views again, as one whose pieces were dropped.
  NotifyMonitorList(kAskViewAgain);
  state_.exchange.Pump();
}

void RequestLoop::TellKeeperOfWaitingPieces() {
  if (!running_) return;
  const std::set<uint16_t> waited = pushes_.WaitedFor();
  if (waited == keeperHeldFor_) return;
  for (const uint16_t pid : keeperHeldFor_) {
    if (waited.count(pid) == 0) SendCodeToKeeper(state_, kResumePushes, pid);
  }
  for (const uint16_t pid : waited) {
    if (keeperHeldFor_.count(pid) == 0) SendCodeToKeeper(state_, kHoldPushes, pid);
  }
  keeperHeldFor_ = waited;
}

void RequestLoop::HandleEndedHolders() {
  for (const EndedHolder& ended : state_.holders.TakeEnded()) {
    pushes_.Forget(ended.pid);
    if (ended.realPid == keeper_.RealPid()) {
      EnsureKeeper();
      continue;
    }
    EndHolder(ended);
  }
}

bool RequestLoop::IdTakenByAnother(uint16_t pid, int32_t realPid) {
  int32_t current = 0;
  return sys::RealPidOfProcessId(pid, &current) == 0 && current != realPid;
}

void RequestLoop::EndHolder(const EndedHolder& ended) {
  if (ended.realPid > 0 && ended.realPid == reporter_.RealPid()) {
    LogWithUnsigned("Reporter ended without disconnecting, PID: %u", ended.pid);
  } else {
    LogWithUnsigned("Client ended without disconnecting, PID: %u", ended.pid);
  }
  grants_.Forget(ended.pid);
  ForgetPeerOutbox(ended.pid);
  // What it sent that waits for the stored numbers goes on as though it
  // lived: those buffers become the service's, and are not freed with the
  // rest of what it held.
  const bool waits = numbers_.HoldsFrom(ended.pid);
  if (waits) {
    // Only a buffer the ended instance still holds: one it gave back while
    // its element waited may be lent to another process by now.
    const auto stillLent = [&](int number) {
      const BufferEntry entry = state_.pool.Entry(number);
      return entry.status == kBufferGiven && entry.holderPid == ended.pid &&
             (entry.holderRealPid == 0 || ended.realPid == 0 || entry.holderRealPid == ended.realPid);
    };
    for (const int number : numbers_.SenderEnded(ended, stillLent)) {
      state_.pool.GiveBuffer(number, static_cast<uint16_t>(GetOwnPid()));
    }
  }
  state_.pool.FreeClientBuffers(ended.pid, ended.realPid);
  // A later process may hold the same id by now: its views stay.
  if (IdTakenByAnother(ended.pid, ended.realPid)) return;
  // Its views go once what it sent has gone on (TickNumbers).
  if (!waits) SendDeRegisterMonitor(state_, ended.pid);
  if (ended.realPid > 0 && ended.realPid == reporter_.RealPid()) ReplaceReporter();
}

void RequestLoop::TellChangeNotStored(const Element& e) {
  // The message record, and the record of the note it names when the
  // keeper sent one.
  uint8_t records[2 * kNoteRecordSize] = {};
  if (CopyFromPayload(e.buffer, 0, records, kNoteRecordSize) != 0) return;
  const size_t size = PayloadSize(e.buffer) >= sizeof records &&
                              CopyFromPayload(e.buffer, kNoteRecordSize, records + kNoteRecordSize, kNoteRecordSize) == 0
                          ? sizeof records
                          : kNoteRecordSize;
  const std::string text(FieldText(reinterpret_cast<const char*>(records) + kMessageTextOffset,
                                   kNoteRecordSize - kMessageTextOffset));
  LogMessage(text);
  // Told once, where the person made the change: each change a window sent
  // to that window, which names its note (a note typed and refused is never
  // lost without a word, however many were refused before it). The message
  // is unasked: it goes within the window's share for pushes, so it never
  // takes the buffer of an answer the window waits for, and waits for room
  // there while the window is behind (monitor_pushes.h). Else (the
  // reporter's own answer to a reminder, a change of the service's, a
  // sender that has gone) by the reporter, one box per cause a while: a
  // burst of such changes shows one.
  const uint16_t reporter = RolePid(kRoleReporter);
  const uint16_t asker = state_.exchange.AskerPid(e.tag);
  if (asker != 0 && asker != reporter && asker != GetOwnPid() && !IsKeeperPid(asker) &&
      state_.pool.HolderRealPid(asker) != 0) {
    pushes_.Tell(asker, kRoleClient, records, size);
    return;
  }
  const uint32_t now = NowSeconds();
  if (text != storeFailure_.text || now - storeFailure_.since > kStoreFailureRepeat) {
    storeFailure_.text = text;
    storeFailure_.since = now;
    storeFailure_.reporterTold = false;
  }
  if (reporter == 0 || storeFailure_.reporterTold) return;
  storeFailure_.reporterTold = TellPerson(records, size, reporter, kRoleReporter);
}

bool RequestLoop::TellPerson(const uint8_t* records, size_t size, uint16_t pid, Role role) {
  LentBuffer copy;
  if (LendBuffer(state_.pool, kBufferTypeNotes, static_cast<int64_t>(size / kNoteRecordSize), pid, &copy) == 0) {
    FillPayload(copy, 0, records, size);
    if (WriteLentBuffer(state_.pool, copy, kReporterMessage, kRequestQueue, role, pid) == 0) return true;
  }
  LogWithUnsigned("Can't tell of a change not stored, PID: %u", pid);
  return false;
}

void RequestLoop::FollowReporter() {
  reporter_.Follow();
  // The holder watch reports the reporter's end, also while it holds no
  // buffer.
  if (reporter_.RealPid() > 0) state_.holders.Watch(reporter_.Pid(), reporter_.RealPid());
}

void RequestLoop::ReplaceReporter() {
  // What was posted to it waits again, for the next reporter.
  const int posted = state_.notes.UnpostAll();
  if (!running_ || reporter_.HasLeft()) return;
  const int rc = reporter_.Restart(posted > 0 && !reporter_.HasAnswered());
  if (rc == 0) {
    LogMessage("Reporter started again");
  } else if (rc == kPartnerRestartsSpent) {
    LogWithValue("Reporter keeps failing, restarts: %d", kMostPartnerRestarts);
  } else {
    LogWithValue("Can't start reporter again: %d", rc);
  }
}

void RequestLoop::TakeUpReporter(uint16_t pid) {
  bool takenUp = false;
  {
    // The timer thread posts under the note list's lock through the queue
    // the connection holds.
    NoteListLock lock(state_.notes);
    takenUp = reporter_.TakeUp(pid);
  }
  if (!takenUp) return;
  LogWithUnsigned("Reporter taken up, PID: %u", pid);
  if (reporter_.RealPid() > 0) state_.holders.Watch(reporter_.Pid(), reporter_.RealPid());
  // Reminders due meanwhile go to it now.
  state_.timer.Post();
}

}  // namespace olm
