/*
 * Turns a request id into the work it stands for: thin adapters unpack the request's buffer, call
 * the function that does the work and, for most single-note requests, write the note back for the
 * service to see. The request loop looks up the same entry several times for one request: to skip
 * a change already applied, to decide on reopening the database, to run the handler, and to record
 * the change afterwards. Adapters steer what follows through RequestFlags and through the shared
 * KeeperState, whose running and hold fields the loop reads. Closing the database also lives here,
 * since both the adapters and the loop do it; reopening is left to the loop.
 */
#include "notedb/request_table.h"

#include "foundation/diagnostic_log.h"
#include "foundation/service_connection.h"
#include "foundation/stored_numbers.h"
#include "foundation/transport.h"
#include "notedb/context_forcing.h"
#include "notedb/context_handlers.h"
#include "notedb/item_handlers.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/monitor_table.h"
#include "notedb/note_base_dump.h"
#include "notedb/note_handlers.h"
#include "notedb/note_range_handlers.h"
#include "notedb/note_store.h"
#include "notedb/view_pushes.h"
#include "notedb/view_registration.h"

namespace notedb {
namespace {

// Log options StartLogging adds.
constexpr uint32_t kStartLoggingOptions = 0x1C0;
// The ids that reach the keeper without a handler or a name of their own.
constexpr olm::RequestId kUnnamed87 = 87;
// These two share ItemQuery with kReadItem and kMatchItem; the request passed on carries its id,
// which tells them apart.
constexpr olm::RequestId kMatchItemForwards = 37;
constexpr olm::RequestId kMatchItemBackwards = 38;

// The note of the request's payload; logs a buffer that does not hold it.
// A text that runs to its field's end is cut there, as the windows cut
// what is typed: the note is kept as it would be stored, never stored as
// damage and removed by the next walk.
bool TakeNote(const KeeperRequest& r, int index, olm::NoteRecord* note) {
  if (ReadRequestNote(r, index, note) != 0) {
    olm::LogMessage("Request buffer too small, request: %d\n", r.id);
    return false;
  }
  if (olm::EndNoteTexts(note)) olm::LogMessage("Note text without its end cut, request: %d\n", r.id);
  return true;
}

// Runs a handler of one note and writes the note back into the buffer.
template <typename Handler>
void WithNote(KeeperRequest& r, Handler handler) {
  // The handler works on a local copy, so its changes reach the service by the write-back alone.
  // When the buffer holds no whole note, the handler does not run, nothing is written, and
  // FinishRequest still gives the buffer back.
  olm::NoteRecord note;
  if (!TakeNote(r, 0, &note)) return;
  handler(&note);
  WriteRequestNote(r, 0, note);
}

void DumpNoteBase(KeeperRequest&, RequestFlags*) { HandleDumpNoteBase(); }

// Takes effect after this request is finished: the loop tests the flag at its next turn, so the
// flush and the return of the buffer still happen.
void ShutServer(KeeperRequest&, RequestFlags*) { Keeper().running = false; }

void ScheduleNote(KeeperRequest& r, RequestFlags* f) {
  WithNote(r, [&](olm::NoteRecord* n) { HandleScheduleNote(n, f); });
}

// Serves close, defer and reset alike; r.id tells the handler which of them is meant.
void ChangeNote(KeeperRequest& r, RequestFlags* f) {
  WithNote(r, [&](olm::NoteRecord* n) { HandleNoteChange(r.id, n, f); });
}

void KillNote(KeeperRequest& r, RequestFlags* f) {
  WithNote(r, [&](olm::NoteRecord* n) { HandleKillNote(n, f); });
}

void KillNoteRange(KeeperRequest& r, RequestFlags* f) {
  WithNote(r, [&](olm::NoteRecord* n) { HandleKillNoteRange(*n, f); });
}

// The buffer goes back as it came (the service answers with the context).
void GetContext(KeeperRequest&, RequestFlags*) {}

void SetContext(KeeperRequest& r, RequestFlags* f) { HandleSetContextRequest(r, f); }

void ForceContext(KeeperRequest&, RequestFlags*) { HandleForceContext(); }

// The note is read here as a check and the copy dropped: the handler gets the request itself,
// because its buffer becomes the reply. If the check fails, the buffer stays in the request and
// FinishRequest returns it.
void FetchNote(KeeperRequest& r, RequestFlags*) {
  olm::NoteRecord n;
  if (TakeNote(r, 0, &n)) HandleFetchNote(r);
}

// The payload holds two notes, the template at index 0 and the change at index 1. Both must be
// readable before anything is changed, so a buffer with just the first leaves the database and the
// views as they were.
void ChangeNoteRange(KeeperRequest& r, RequestFlags* f) {
  olm::NoteRecord templ, change;
  if (TakeNote(r, 0, &templ) && TakeNote(r, 1, &change)) {
    HandleChangeNoteRange(templ, change);
    NotifyUnlessHold(f);
  }
}

void RetrieveNotes(KeeperRequest& r, RequestFlags*) {
  const olm::ServiceBufferHeader& h = r.header;
  WithNote(r, [&](olm::NoteRecord* n) {
    HandleRetrieveNotes(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam, *n);
  });
}

void GetActiveNotes(KeeperRequest& r, RequestFlags*) {
  WithNote(r, [&](olm::NoteRecord* n) { HandleGetActiveNotes(n); });
}

// The view is described by the same four header fields that DeRegisterMonitor passes on, with the
// role narrowed to 8 bits in both places.
void RegisterMonitor(KeeperRequest& r, RequestFlags*) {
  const olm::ServiceBufferHeader& h = r.header;
  WithNote(r, [&](olm::NoteRecord* n) {
    HandleRegisterMonitor(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam, *n);
  });
}

void DeRegisterMonitor(KeeperRequest& r, RequestFlags*) {
  const olm::ServiceBufferHeader& h = r.header;
  HandleDeRegisterMonitor(h.returneePid, static_cast<uint8_t>(h.returneeRole), h.requestValue, h.requestParam);
  // Counted after the removal, so 0 means the view just removed was the last, or that there was
  // none. The pushes must go as well as the files: the loop reopens a closed database as soon as
  // PushesMayGo says so.
  if (CountActiveMonitors() == 0) {
    // No view is left to push to, and the database may rest.
    DropPushes();
    SuspendDatabase("Suspending database due to no monitors...\n");
  }
}

// The item handlers take the whole request and deal with its buffer themselves, so no note is
// unpacked or written back here.
void AddItem(KeeperRequest& r, RequestFlags* f) { HandleAddItem(r, f); }
void UpdateItem(KeeperRequest& r, RequestFlags* f) { HandleUpdateItem(r, f); }
void DeleteItem(KeeperRequest& r, RequestFlags* f) { HandleDeleteItem(r, f); }
void ItemQuery(KeeperRequest& r, RequestFlags*) { HandleItemQuery(r); }

// The service's counters for new notes and items begin above these.
void StoredNumbers(KeeperRequest& r, RequestFlags*) {
  uint8_t numbers[olm::kStoredNumbersSize];
  olm::EncodeStoredNumbers({HighestNoteControlNumber(), HighestItemControlNumber()}, numbers);
  if (olm::CopyToPayload(r.buffer, 0, numbers, sizeof numbers) != 0) {
    olm::LogMessage("Request buffer too small, request: %d\n", r.id);
  }
}

// Listed as needing no database, so a save that finds it suspended does not open it just to close
// it again.
void SystemSave(KeeperRequest&, RequestFlags*) { SuspendDatabase("Suspending database due to SystemSave...\n"); }

// With both flags set, FinishRequest marks the monitors for a full refresh and notifies them in
// the same step.
void HoldEnded(KeeperRequest&, RequestFlags* f) {
  Keeper().hold = false;
  f->notify = true;
  f->fullRefresh = true;
}

// While the hold lasts and views exist, the loop waits waits.hold seconds for a request. If that
// runs out it notifies all monitors and clears the hold itself, so a HoldEnded that fails to come
// does not keep the views stale.
void HoldStarted(KeeperRequest&, RequestFlags* f) {
  Keeper().hold = true;
  f->notify = false;
}

// The process whose pushes are held (or resumed) comes as the element's
// tag (0 on a resume: every process).
void HoldViewPushes(KeeperRequest& r, RequestFlags*) { HoldPushesTo(static_cast<uint16_t>(r.number), true); }

// Here r.number is a process id and not the number of a change. As the entry is not marked
// kChanges, neither AlreadyApplied nor the applied mark looks at it.
void ResumeViewPushes(KeeperRequest& r, RequestFlags*) { HoldPushesTo(static_cast<uint16_t>(r.number), false); }

void IpcTimeoutOk(KeeperRequest&, RequestFlags*) {
  olm::LogMessage("Allowing IPC timeout...\n");
  olm::SetUseQueueSemaphores(true);
}

void StartLogging(KeeperRequest&, RequestFlags*) {
  // A log already open keeps its options; they are widened just before a new one is opened.
  if (olm::IsLogOpen()) return;
  olm::SetLogOptions(olm::GetLogOptions() | kStartLoggingOptions);
  olm::OpenLog(Keeper().role);
  olm::LogMessage("Start logging...\n");
}

void StopLogging(KeeperRequest&, RequestFlags*) {
  olm::LogMessage("Stop logging...\n");
  olm::CloseLog();
}

void LogStatus(KeeperRequest&, RequestFlags*) {
  olm::LogWithUnsigned("Current time %ld:\n", CurrentTime());
  olm::LogMessage("Role: %d\n", Keeper().role);
  olm::LogMessage("Current PID: %d\n", olm::GetServiceConnection().own_pid);
  olm::LogMessage("Server PID: %d\n", olm::GetRolePid(olm::kRoleService));
}

// Columns: id, handler, needs the database, needs a buffer, released,
// changes the database.
constexpr bool kDb = true;
constexpr bool kNoDb = false;
constexpr bool kBuffer = true;
constexpr bool kAny = false;
constexpr bool kReleased = true;
constexpr bool kHandedOn = false;
// A row that leaves this column out gets false, the default in KeeperRequestEntry. A new request
// that alters the database must set it: without it a resend would be applied a second time, and a
// failed store would not be reported to the person.
constexpr bool kChanges = true;

// Example: kCloseNote arrives while the database is suspended. kDb makes the loop reopen it,
// kBuffer makes DispatchRequest refuse a bare code, ChangeNote runs, and kChanges lets
// FinishRequest record the request's number, if not 0, once no flush is pending.
constexpr KeeperRequestEntry kEntries[] = {
    {olm::kDumpNoteBase, DumpNoteBase, kDb, kAny, kReleased},
    {olm::kShutServer, ShutServer, kNoDb, kAny, kReleased},
    {olm::kScheduleNote, ScheduleNote, kDb, kBuffer, kReleased, kChanges},
    {olm::kCloseNote, ChangeNote, kDb, kBuffer, kReleased, kChanges},
    {olm::kDeferNote, ChangeNote, kDb, kBuffer, kReleased, kChanges},
    {olm::kResetNote, ChangeNote, kDb, kBuffer, kReleased, kChanges},
    {olm::kKillNote, KillNote, kDb, kBuffer, kReleased, kChanges},
    {olm::kKillNoteRange, KillNoteRange, kDb, kBuffer, kReleased, kChanges},
    {olm::kGetContext, GetContext, kNoDb, kAny, kReleased},
    {olm::kSetContext, SetContext, kDb, kBuffer, kReleased, kChanges},
    {olm::kForceContext, ForceContext, kNoDb, kAny, kReleased},
    {olm::kFetchNote, FetchNote, kDb, kBuffer, kHandedOn},
    {olm::kChangeNoteRange, ChangeNoteRange, kDb, kBuffer, kReleased, kChanges},
    {olm::kRetrieveNotes, RetrieveNotes, kDb, kBuffer, kReleased},
    {olm::kGetActiveNotes, GetActiveNotes, kDb, kBuffer, kReleased},
    {olm::kRegisterMonitor, RegisterMonitor, kDb, kBuffer, kReleased},
    {olm::kDeRegisterMonitor, DeRegisterMonitor, kNoDb, kBuffer, kReleased},
    {olm::kPrintJob, nullptr, kNoDb, kAny, kReleased},
    {olm::kAddItem, AddItem, kDb, kBuffer, kReleased, kChanges},
    {olm::kUpdateItem, UpdateItem, kDb, kBuffer, kReleased, kChanges},
    {olm::kDeleteItem, DeleteItem, kDb, kBuffer, kReleased, kChanges},
    {olm::kReadItem, ItemQuery, kDb, kBuffer, kHandedOn},
    {olm::kMatchItem, ItemQuery, kDb, kBuffer, kHandedOn},
    {kMatchItemForwards, ItemQuery, kDb, kBuffer, kHandedOn},
    {kMatchItemBackwards, ItemQuery, kDb, kBuffer, kHandedOn},
    {olm::kSystemSave, SystemSave, kNoDb, kAny, kReleased},
    {olm::kIpcTimeoutOkOld, nullptr, kNoDb, kAny, kReleased},
    {olm::kHoldEnded, HoldEnded, kDb, kAny, kReleased},
    {olm::kHoldStarted, HoldStarted, kNoDb, kAny, kReleased},
    {kUnnamed87, nullptr, kNoDb, kAny, kReleased},
    {olm::kIpcTimeoutOk, IpcTimeoutOk, kNoDb, kAny, kReleased},
    {olm::kServiceInterlock, nullptr, kNoDb, kAny, kReleased},
    {olm::kStoredNumbers, StoredNumbers, kDb, kBuffer, kReleased},
    {olm::kHoldPushes, HoldViewPushes, kNoDb, kAny, kReleased},
    {olm::kResumePushes, ResumeViewPushes, kNoDb, kAny, kReleased},
    {olm::kStartLogging, StartLogging, kNoDb, kAny, kReleased},
    {olm::kStopLogging, StopLogging, kNoDb, kAny, kReleased},
    {olm::kLogStatus, LogStatus, kNoDb, kAny, kReleased},
};

}  // namespace

// The first matching row wins, so an id must be listed once; a second row for it would have no
// effect.
KeeperRequestEntry LookUpKeeperRequest(olm::RequestId id) {
  for (const KeeperRequestEntry& e : kEntries) {
    if (e.id == id) return e;
  }
  KeeperRequestEntry unknown;
  unknown.id = id;
  return unknown;
}

void SuspendDatabase(const char* why) {
  KeeperState& k = Keeper();
  if (!k.databaseOpen) return;
  olm::LogMessage(why);
  CloseDatabase();
  // A flush still pending has no open files to work on. Left set, the flag would also keep
  // FinishRequest from recording applied changes.
  k.flushPending = false;
  k.databaseOpen = false;
}

}  // namespace notedb
