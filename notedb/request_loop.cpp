#include "notedb/request_loop.h"

#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "notedb/context_forcing.h"
#include "notedb/context_handlers.h"
#include "notedb/item_handlers.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_database.h"
#include "notedb/monitor_table.h"
#include "notedb/note_base_dump.h"
#include "notedb/note_handlers.h"
#include "notedb/note_range_handlers.h"
#include "notedb/note_store.h"
#include "notedb/view_pushes.h"
#include "notedb/view_registration.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace notedb {
namespace {

constexpr int kMaxReadFailures = 60;
constexpr int64_t kReadFailurePauseMs = 1000;
// In the network role the disk buffers are flushed at most this often.
constexpr uint32_t kNetworkFlushInterval = 120;
// Log options StartLogging adds.
constexpr uint32_t kStartLoggingOptions = 0x1C0;

// The note of the request's payload; logs a buffer that does not hold it.
bool TakeNote(const KeeperRequest& r, int index, olm::NoteRecord* note) {
  if (ReadRequestNote(r, index, note) == 0) return true;
  olm::LogMessage("Request buffer too small, request: %d\n", r.id);
  return false;
}

// Runs a handler of one note and writes the note back into the buffer.
template <typename Handler>
void WithNote(KeeperRequest& r, RequestFlags* f, Handler handler) {
  f->returnBuffer = true;
  olm::NoteRecord note;
  if (!TakeNote(r, 0, &note)) return;
  handler(&note);
  WriteRequestNote(r, 0, note);
}

// Only the service speaks to the keeper: it checks who holds a buffer and
// sets the returnee an answer goes to. What any other process writes to
// the keeper's queue is dropped unseen (its buffer is not the keeper's to
// give back: only this process's view of it goes).
bool FromService(const olm::ReceivedElement& e) {
  const int service = olm::GetRolePid(olm::ServiceRoleFor(Keeper().role));
  if (service != 0 && e.sender_pid == service) return true;
  olm::LogMessage("Request not from the service refused, PID: %d\n", e.sender_pid);
  olm::LogMessage("Refused request, code: %d\n", e.id);
  if (e.buffer != nullptr) sys::FreeSharedBuffer(e.buffer);
  return false;
}

void Suspend(const char* why) {
  KeeperState& k = Keeper();
  if (!k.databaseOpen) return;
  olm::LogMessage(why);
  CloseDatabase();
  k.flushPending = false;
  k.databaseOpen = false;
}

void HandleStartLogging() {
  if (olm::IsLogOpen()) return;
  olm::SetLogOptions(olm::GetLogOptions() | kStartLoggingOptions);
  olm::OpenLog(Keeper().role);
  olm::LogMessage("Start logging...\n");
}

void HandleLogStatus() {
  olm::LogWithUnsigned("Current time %ld:\n", CurrentTime());
  olm::LogMessage("Role: %d\n", Keeper().role);
  olm::LogMessage("Current PID: %d\n", olm::GetServiceConnection().own_pid);
  olm::LogMessage("Server PID: %d\n", olm::GetRolePid(olm::kRoleService));
}

}  // namespace

int ChooseRequestWait(const KeeperWaits& waits) {
  const KeeperState& k = Keeper();
  if (!k.databaseOpen) return 0;
  if (CountActiveMonitors() == 0) return waits.idle;
  return k.hold ? waits.hold : waits.idleWithViews;
}

bool RequestNeedsDatabase(olm::RequestId id) {
  switch (id) {
    case olm::kShutServer:
    case olm::kGetContext:
    case olm::kForceContext:
    case olm::kDeRegisterMonitor:
    case olm::kPrintJob:
    case olm::kSystemSave:
    case olm::kIpcTimeoutOkOld:
    case 87:
    case olm::kHoldStarted:
    case olm::kIpcTimeoutOk:
    case olm::kServiceInterlock:
    case olm::kStartLogging:
    case olm::kStopLogging:
    case olm::kLogStatus:
      return false;
    default:
      return true;
  }
}

void DispatchRequest(KeeperRequest& r, RequestFlags* f) {
  KeeperState& k = Keeper();
  const olm::ServiceBufferHeader& h = r.header;
  switch (r.id) {
    case olm::kDumpNoteBase:
      HandleDumpNoteBase();
      f->returnBuffer = true;
      break;
    case olm::kShutServer:
      k.running = false;
      break;
    case olm::kScheduleNote:
      WithNote(r, f, [&](olm::NoteRecord* n) { HandleScheduleNote(n, f); });
      break;
    case olm::kCloseNote:
    case olm::kDeferNote:
    case olm::kResetNote:
      WithNote(r, f, [&](olm::NoteRecord* n) { HandleNoteChange(r.id, n, f); });
      break;
    case olm::kKillNote:
      WithNote(r, f, [&](olm::NoteRecord* n) { HandleKillNote(n, f); });
      break;
    case olm::kKillNoteRange:
      WithNote(r, f, [&](olm::NoteRecord* n) { HandleKillNoteRange(*n, f); });
      break;
    case olm::kGetContext:
      f->returnBuffer = true;
      break;
    case olm::kSetContext:
      HandleSetContextRequest(r, f);
      break;
    case olm::kForceContext:
      HandleForceContext();
      f->returnBuffer = true;
      break;
    case olm::kFetchNote: {
      olm::NoteRecord n;
      if (TakeNote(r, 0, &n)) HandleFetchNote(r);
      break;
    }
    case olm::kChangeNoteRange: {
      f->returnBuffer = true;
      olm::NoteRecord templ, change;
      if (TakeNote(r, 0, &templ) && TakeNote(r, 1, &change)) {
        HandleChangeNoteRange(templ, change);
        NotifyUnlessHold(f);
      }
      break;
    }
    case olm::kRetrieveNotes:
      WithNote(r, f, [&](olm::NoteRecord* n) {
        HandleRetrieveNotes(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam, *n);
      });
      break;
    case olm::kGetActiveNotes:
      WithNote(r, f, [&](olm::NoteRecord* n) { HandleGetActiveNotes(n); });
      break;
    case olm::kRegisterMonitor:
      WithNote(r, f, [&](olm::NoteRecord* n) {
        HandleRegisterMonitor(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam, *n);
      });
      break;
    case olm::kDeRegisterMonitor:
      f->returnBuffer = true;
      if (r.buffer == nullptr) {
        olm::LogMessage("Request buffer too small, request: %d\n", r.id);
        break;
      }
      HandleDeRegisterMonitor(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam);
      if (CountActiveMonitors() == 0) Suspend("Suspending database due to no monitors...\n");
      break;
    case olm::kAddItem:
      HandleAddItem(r, f);
      break;
    case olm::kUpdateItem:
      HandleUpdateItem(r, f);
      break;
    case olm::kDeleteItem:
      HandleDeleteItem(r, f);
      break;
    case olm::kReadItem:
    case olm::kMatchItem:
    case 37:
    case 38:
      if (r.buffer != nullptr) {
        HandleItemQuery(r);
      } else {
        olm::LogMessage("Request buffer too small, request: %d\n", r.id);
      }
      break;
    case olm::kSystemSave:
      Suspend("Suspending database due to SystemSave...\n");
      f->returnBuffer = true;
      break;
    case olm::kHoldEnded:
      k.hold = false;
      f->notify = true;
      f->fullRefresh = true;
      f->returnBuffer = true;
      break;
    case olm::kHoldStarted:
      k.hold = true;
      f->notify = false;
      f->returnBuffer = true;
      break;
    case olm::kIpcTimeoutOk:
      olm::LogMessage("Allowing IPC timeout...\n");
      olm::SetUseQueueSemaphores(true);
      f->returnBuffer = true;
      break;
    case olm::kStartLogging:
      HandleStartLogging();
      f->returnBuffer = true;
      break;
    case olm::kStopLogging:
      olm::LogMessage("Stop logging...\n");
      olm::CloseLog();
      f->returnBuffer = true;
      break;
    case olm::kLogStatus:
      HandleLogStatus();
      f->returnBuffer = true;
      break;
    default:
      olm::LogMessage("Unknown request ID: %d\n", r.id);
      f->returnBuffer = true;
      break;
  }
}

void FinishRequest(KeeperRequest& r, RequestFlags& f) {
  KeeperState& k = Keeper();
  if (f.noteToMark) {
    MarkMonitorsForNote(&*f.noteToMark, false);
  } else if (f.notify && !f.skipMark) {
    MarkMonitorsForNote(nullptr, f.fullRefresh);
  }
  f.skipMark = false;
  f.fullRefresh = false;
  if (f.notify) {
    f.notify = false;
    if (const int rc = NotifyMarkedMonitors()) olm::LogMessage("Monitor notification error: %d\n", rc);
  }
  const uint32_t now = CurrentTime();
  if (k.flushPending && k.databaseOpen &&
      (k.role == olm::kRoleKeeper || now > k.lastFlush + kNetworkFlushInterval)) {
    k.flushPending = false;
    FlushDiskBuffers();
    k.lastFlush = now;
  }
  // Every buffer that was not handed on goes back to the service; what
  // the handler asked for is what the service expects.
  f.returnBuffer = false;
  if (r.buffer != nullptr && r.length > 0) {
    if (const int rc = ReturnKeeperBuffer(r.buffer, r.length)) olm::LogMessage("Buffer release error: %d\n", rc);
  }
  r.buffer = nullptr;
}

int RunRequestLoop(const KeeperWaits& waits) {
  KeeperState& k = Keeper();
  while (k.running) {
    olm::SetRequestWait(ChooseRequestWait(waits));
    olm::ReceivedElement e;
    const int rc = olm::ReadRequestQueue(&e);
    if (rc == sys::kErrorTimeout) {
      if (k.hold) {
        NotifyAllMonitors();
        k.hold = false;
      } else {
        Suspend("Suspending database due to no requests...\n");
      }
      continue;
    }
    if (rc != 0) {
      olm::LogMessage("Error getting request: %d\n", rc);
      sys::SleepMilliseconds(kReadFailurePauseMs);
      if (++k.readFailures > kMaxReadFailures) {
        olm::LogMessage("FATAL ERROR! Too many server request errors\n");
        break;
      }
      continue;
    }
    k.readFailures = 0;
    if (!FromService(e)) continue;
    olm::LogMessage("Request received, code: %d\n", e.id);
    KeeperRequest r;
    r.id = e.id;
    r.buffer = e.buffer;
    r.length = e.length;
    if (r.buffer != nullptr && olm::ReadServiceBufferHeader(r.buffer, &r.header) != 0) {
      olm::LogMessage("Bad request buffer, request: %d\n", r.id);
      ReturnKeeperBuffer(r.buffer, r.length);
      continue;
    }
    if (!k.databaseOpen && RequestNeedsDatabase(r.id)) {
      olm::LogMessage("Unsuspending database...\n");
      if (const int opened = OpenDatabase(k.role, 0)) {
        olm::LogMessage("FATAL ERROR! Can't reopen database: %d\n", opened);
        if (r.buffer != nullptr) ReturnKeeperBuffer(r.buffer, r.length);
        return 1;
      }
      k.databaseOpen = true;
    }
    RequestFlags flags;
    DispatchRequest(r, &flags);
    FinishRequest(r, flags);
  }
  return 0;
}

}  // namespace notedb
