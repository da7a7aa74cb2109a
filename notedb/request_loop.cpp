#include "notedb/request_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/applied_mark.h"
#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "notedb/database_walk.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_database.h"
#include "notedb/monitor_table.h"
#include "notedb/note_store.h"
#include "notedb/person_message.h"
#include "notedb/request_table.h"
#include "notedb/startup_open_report.h"
#include "notedb/view_pushes.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace notedb {
namespace {

constexpr int kMaxReadFailures = 60;
constexpr int64_t kReadFailurePauseMs = 1000;
// In the network role the disk buffers are flushed at most this often.
constexpr uint32_t kNetworkFlushInterval = 120;

// Only the service speaks to the keeper: it checks who holds a buffer and
// sets the returnee an answer goes to. What any other process writes to
// the keeper's queue is dropped unseen (its buffer is not the keeper's to
// give back: only this process's view of it goes). A service started again
// after its predecessor died (startolm after a kill) is another process
// instance, under another process id or under the dead one's: the read
// that brings its first element has followed the service's queue to its
// new owner (transport.h), so the one process that holds that queue is the
// one the keeper serves and answers. Elements the held service wrote before
// it ended are still its own, and handled (a stop's last changes are).
bool FromService(const olm::ReceivedElement& e) {
  if (olm::IsHeldService(e.sender_pid, e.sender_real_pid)) return true;
  olm::LogMessage("Request not from the service refused, PID: %d\n", e.sender_pid);
  olm::LogMessage("Refused request, code: %d\n", e.id);
  if (e.buffer != nullptr) sys::FreeSharedBuffer(e.buffer);
  return false;
}

// Why a write of the engine failed, for the person.
std::string StoreFailureCause(int error) {
  if (error == isam::kWriteFailed && IsDatabaseReadOnly()) {
    return "the database files or their directory cannot be written (read-only)";
  }
  return error == isam::kWriteFailed ? "the disk is full or cannot be written" : "database error " + std::to_string(error);
}

// A change could not be stored: the service is told why (and which note,
// when a note's write failed), and tells the person: the window that sent
// the change, else the reporter.
void ReportStoreFailure(const std::string& cause, const std::optional<olm::NoteRecord>& note) {
  TellPerson("A change could not be stored: " + cause + " (database directory " + DatabaseDirectory() + ")",
             note ? &*note : nullptr);
}

// The walk found damage and marked the file: closed and opened again, the
// database goes to the builder now rather than at the next start, and
// every view is shown afresh from what the builder kept.
void MendDamagedDatabase() {
  KeeperState& k = Keeper();
  // The builder could not write a database the keeper may only read.
  if (IsDatabaseReadOnly()) return;
  SuspendDatabase("Suspending database for the builder...\n");
  if (const int rc = OpenDatabase(k.role, 0)) {
    olm::LogMessage("Can't reopen database: %d\n", rc);
    return;
  }
  k.databaseOpen = true;
  ReportRepairSinceStart(k.role);
  MarkMonitorsForNote(nullptr, true);
  if (const int rc = NotifyMarkedMonitors()) olm::LogMessage("Monitor notification error: %d\n", rc);
}

// The next batch of the pushes under way (view_pushes.h).
void ContinueViewPushes() {
  if (const int rc = ContinuePushes()) olm::LogMessage("Monitor notification error: %d\n", rc);
}

bool AlreadyApplied(const KeeperRequest& r) {
  if (r.number == 0 || !LookUpKeeperRequest(r.id).changes) return false;
  return olm::KeeperAppliedMark(Keeper().role == olm::kRoleNetKeeper).IsApplied(r.service, r.number);
}

}  // namespace

int ChooseRequestWait(const KeeperWaits& waits) {
  const KeeperState& k = Keeper();
  if (!k.databaseOpen) return 0;
  if (CountActiveMonitors() == 0) return waits.idle;
  return k.hold ? waits.hold : waits.idleWithViews;
}

void DispatchRequest(KeeperRequest& r, RequestFlags* f) {
  const KeeperRequestEntry entry = LookUpKeeperRequest(r.id);
  if (entry.released) f->returnBuffer = true;
  if (entry.handle == nullptr) {
    olm::LogMessage("Unknown request ID: %d\n", r.id);
    f->returnBuffer = true;
    return;
  }
  if (entry.needsBuffer && !HasBuffer(r)) {
    olm::LogMessage("Request buffer too small, request: %d\n", r.id);
    f->returnBuffer = true;
    return;
  }
  entry.handle(r, f);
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
  // The change is durable: remember it before the answer says so.
  if (r.number != 0 && !k.flushPending && LookUpKeeperRequest(r.id).changes) {
    olm::KeeperAppliedMark(k.role == olm::kRoleNetKeeper).Record(r.service, r.number);
  }
  // Every buffer that was not handed on goes back to the service; what
  // the handler asked for is what the service expects.
  f.returnBuffer = false;
  if (HasBuffer(r)) {
    if (const int rc = ReturnKeeperBuffer(r.buffer)) olm::LogMessage("Buffer release error: %d\n", rc);
  }
  r.buffer = {};
}

int RunRequestLoop(const KeeperWaits& waits) {
  KeeperState& k = Keeper();
  // While the database walk has work left, the queue is only looked at
  // between its slices. The wait that ends a hold is counted from the last
  // request all the same; the suspension of an idle database waits for the
  // walk's end (a walk longer than the wait would else start again after
  // every reopen and never end).
  int64_t idleSince = sys::MonotonicMilliseconds();
  while (k.running) {
    const int wait = ChooseRequestWait(waits);
    olm::SetRequestWait(wait);
    olm::ReceivedElement e;
    int rc;
    if (!k.databaseOpen && PushesMayGo()) {
      // A push needs the database as a request does.
      olm::LogMessage("Unsuspending database...\n");
      if (const int opened = OpenDatabase(k.role, 0)) {
        olm::LogMessage("Can't reopen database: %d\n", opened);
        DropPushes();
      } else {
        k.databaseOpen = true;
      }
    }
    if (k.databaseOpen && PushesMayGo()) {
      // A view's push goes on between requests, a batch of pieces at a
      // time: the queue is only looked at, and what waits goes first.
      rc = olm::ReadRequestQueueFor(0, &e);
      if (rc == sys::kErrorTimeout) {
        ContinueViewPushes();
        continue;
      }
    } else if (k.databaseOpen && DatabaseWalkPending()) {
      rc = olm::ReadRequestQueueFor(0, &e);
      const bool waited =
          wait != 0 && sys::MonotonicMilliseconds() - idleSince >= static_cast<int64_t>(wait) * 1000;
      if (rc == sys::kErrorTimeout && !(waited && k.hold)) {
        if (WalkDatabase(kDatabaseWalkSlice)) MendDamagedDatabase();
        continue;
      }
    } else {
      rc = olm::ReadRequestQueue(&e);
    }
    if (rc == sys::kErrorTimeout) {
      idleSince = sys::MonotonicMilliseconds();
      if (k.hold) {
        NotifyAllMonitors();
        k.hold = false;
      } else {
        SuspendDatabase("Suspending database due to no requests...\n");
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
    olm::LogRoutine("Request received, code: %d\n", e.id);
    SetKeeperRequestTag(e.tag);
    KeeperRequest r;
    r.id = e.id;
    r.buffer = e.View();
    r.number = e.tag;
    r.service = e.sender_real_pid;
    if (HasBuffer(r) && olm::ReadServiceBufferHeader(r.buffer, &r.header) != 0) {
      olm::LogMessage("Bad request buffer, request: %d\n", r.id);
      ReturnKeeperBuffer(r.buffer);
      continue;
    }
    if (AlreadyApplied(r)) {
      // A keeper before this one applied it and ended before it could
      // answer: the answer is all that is missing.
      olm::LogMessage("Change already applied, request: %d\n", r.id);
      if (HasBuffer(r)) ReturnKeeperBuffer(r.buffer);
      SetKeeperRequestTag(0);
      continue;
    }
    int notReopened = 0;
    if (!k.databaseOpen && LookUpKeeperRequest(r.id).needsDatabase) {
      olm::LogMessage("Unsuspending database...\n");
      if (const int opened = OpenDatabase(k.role, 0)) {
        // It may open again later (a directory made writable, a disk with
        // room again): the keeper goes on, each request tries again, a read
        // finds nothing and a change is refused, and said.
        olm::LogMessage("Can't reopen database: %d\n", opened);
        notReopened = opened;
      } else {
        k.databaseOpen = true;
      }
    }
    RequestFlags flags;
    k.storeError = 0;
    k.storeRefusal = nullptr;
    k.noteNotStored.reset();
    DispatchRequest(r, &flags);
    // Told before the request is answered, while the service still knows
    // who sent it.
    if (LookUpKeeperRequest(r.id).changes) {
      if (notReopened != 0) {
        ReportStoreFailure("the database cannot be opened (error " + std::to_string(notReopened) + ")",
                           k.noteNotStored);
      } else if (k.storeError != 0) {
        ReportStoreFailure(StoreFailureCause(k.storeError), k.noteNotStored);
      } else if (k.storeRefusal != nullptr) {
        ReportStoreFailure(k.storeRefusal, k.noteNotStored);
      }
    }
    FinishRequest(r, flags);
    SetKeeperRequestTag(0);
    idleSince = sys::MonotonicMilliseconds();
    // A push under way goes on after each request, also while requests
    // keep coming.
    if (k.running && k.databaseOpen && PushesMayGo()) ContinueViewPushes();
  }
  DropPushes();
  return 0;
}

}  // namespace notedb
