/*
 * Tells for a request id its name, its route and two flags. The rows are written as a plain list;
 * the first lookup spreads them over an array of 256 entries indexed by id, and later lookups just
 * read that array. An id without a row still gets an entry, with its id filled in and the other
 * fields left as initialized. RouteTargetRole turns a route into the role to forward to, for the
 * routes that lead to one fixed partner.
 */
#include "service/request_catalogue.h"

#include <array>

namespace olm {

namespace {

using R = RequestRoute;

// One line of the list below. The flags follow the route in part: sets_returnee is true in every
// row to the reporter or the printer, differs from row to row for the keeper, and is false
// elsewhere. The released flag is true only in kHere rows, and ConfigParam is the one kHere row
// without it. A name doesn't identify an id, since several ids share one: kClearReminderLock, for
// instance, carries "SetReminderLock".
struct Row {
  RequestId id;
  const char* name;
  RequestRoute route;
  bool sets_returnee;
  bool released;
};

// Every id the service has a case for. Ids that only other processes
// handle (12, 26, 67, 102, 103, 108, ...) are absent on purpose: at the
// service they are unknown.
constexpr Row kRows[] = {
    {kDumpBufferList, "DumpBufferList", R::kHere, false, true},
    {kDumpNoteList, "DumpNoteList", R::kHere, false, true},
    {kDumpNoteBase, "DumpNoteBase", R::kHere, false, true},
    {kShutServer, "ShutServer", R::kShutdown, false, false},
    {kClientDisconnect, "ClientDisconnect", R::kHere, false, true},
    {kGetBuffer, "GetBuffer", R::kHere, false, true},
    {kGetBufferToo, "GetBuffer", R::kHere, false, true},
    {kGetNoteBufferType1, "GetNoteBuffer", R::kHere, false, true},
    {kGetNoteBuffer, "GetNoteBuffer", R::kHere, false, true},
    {kReturnBuffer, "ReturnBuffer", R::kHere, false, true},
    {kScheduleNote, "ScheduleNote", R::kToKeeper, false, false},
    {kCloseNote, "CloseNote", R::kToKeeper, false, false},
    {kDeferNote, "DeferNote", R::kToKeeper, false, false},
    {kResetNote, "ResetNote", R::kToKeeper, false, false},
    {kKillNote, "KillNote", R::kToKeeper, false, false},
    {kKillNoteRange, "KillNoteRange", R::kToKeeper, false, false},
    {kGetContext, "GetContext", R::kHere, false, true},
    {kSetContext, "SetContext", R::kHere, false, true},
    {kForceContext, "ForceContext", R::kHere, false, true},
    {kFetchNote, "FetchNote", R::kToKeeper, true, false},
    {kRetrieveNotes, "RetrieveNotes", R::kToKeeper, true, false},
    {kNoteReply, "NoteReply", R::kToReturneeResponse, false, false},
    {kActivateNote, "ActivateNote", R::kHere, false, true},
    {kRegisterMonitor, "RegisterMonitor", R::kToKeeper, true, false},
    {kDeRegisterMonitor, "DeRegisterMonitor", R::kToKeeper, true, false},
    {kPrintJob, "PrintJob", R::kToPrinter, true, false},
    {kMonitorNotes, "MonitorNotes", R::kToReturneeRequest, false, false},
    {kMonitorNotesMore, "MonitorNotes", R::kToReturneeRequest, false, false},
    {kAddItem, "AddItem", R::kToKeeper, false, false},
    {kUpdateItem, "UpdateItem", R::kToKeeper, false, false},
    {kDeleteItem, "DeleteItem", R::kToKeeper, false, false},
    {kReadItem, "ReadItem", R::kToKeeper, true, false},
    {kMatchItem, "MatchItem", R::kToKeeper, true, false},
    {kReporterMessage, "ReporterMessage", R::kToReporter, true, false},
    {kLargeBuffer, "LargeBuffer", R::kHere, false, true},
    {kItemReply, "ItemReply", R::kToReturneeResponse, false, false},
    {kItemReplyMarked, "ItemReply", R::kToReturneeResponse, false, false},
    {kRefreshReminders, "RefreshReminders", R::kHere, false, true},
    // 45 and 46 reach the reporter as a checked copy in a fresh buffer
    // (ForwardClipboardFileRequest), never in the sender's.
    {kFileToClipboard, "FileToClipboard", R::kToReporter, true, false},
    {kClipboardToFile, "ClipboardToFile", R::kToReporter, true, false},
    {kReporterState, "ReporterState", R::kToReporter, true, false},
    {kCancelPostNote, "CancelPostNote", R::kHere, false, true},
    {kDeactivateNote, "DeactivateNote", R::kHere, false, true},
    {kSystemSave, "SystemSave", R::kHere, false, true},
    {kKeeperFailed, "KeeperFailed", R::kShutdown, false, false},
    {kPrinterDisconnect, "PrinterDisconnect", R::kHere, false, true},
    {kReporterDisconnect, "ReporterDisconnect", R::kHere, false, true},
    {kClientConnect, "ClientConnect", R::kHere, false, true},
    {kKeeperConnect, "KeeperConnect", R::kHere, false, true},
    {kPrinterConnect, "PrinterConnect", R::kHere, false, true},
    {kReporterConnect, "ReporterConnect", R::kHere, false, true},
    {kServerInfo, "ServerInfo", R::kHere, false, true},
    {kReporterResume, "ReporterResume", R::kToReporter, true, false},
    {kSetMonitorList, "SetMonitorList", R::kHere, false, true},
    {kHoldEnded, "HoldEnded", R::kHere, false, true},
    {kHoldStarted, "HoldStarted", R::kHere, false, true},
    {kGetTwoNoteBuffer, "GetNoteBuffer", R::kHere, false, true},
    {kGetThreeNoteBuffer, "GetNoteBuffer", R::kHere, false, true},
    {81, "", R::kToKeeper, true, false},
    {kSetNameList, "SetNameList", R::kToReturneeRequest, false, false},
    {96, "", R::kToReturneeResponse, false, false},
    {kSetReminderLock, "SetReminderLock", R::kHere, false, true},
    {kClearReminderLock, "SetReminderLock", R::kHere, false, true},
    {kPrintJobPart106, "", R::kToPrinter, true, false},
    {kPrintJobPart107, "", R::kToPrinter, true, false},
    {kPrintJobPart109, "", R::kToPrinter, true, false},
    {kNotifyListed, "NotifyListed", R::kHere, false, true},
    {kConfigParam, "ConfigParam", R::kHere, false, false},
    {kServiceInterlock, "ServiceInterlock", R::kToKeeper, false, false},
    {kStartLogging, "StartLogging", R::kHere, false, true},
    {kStopLogging, "StopLogging", R::kHere, false, true},
    {kLogStatus, "LogStatus", R::kHere, false, true},
};

// The table indexed by id, built once.
std::array<RequestEntry, 256> BuildIndex() {
  std::array<RequestEntry, 256> index{};
  // Every entry gets its id before the rows are applied, so a lookup of an id that has no row
  // still says which id was asked for.
  for (int id = 0; id < 256; ++id) index[id].id = static_cast<RequestId>(id);
  for (const Row& row : kRows) {
    // The row's id is the position in the array: the row for 81 fills index[81] with the route to
    // the keeper, sets_returnee true and released false. The order of the rows doesn't matter as
    // long as each id appears once; a second row for the same id would silently replace the first.
    RequestEntry& e = index[row.id];
    e.name = row.name;
    e.route = row.route;
    e.sets_returnee = row.sets_returnee;
    e.released = row.released;
  }
  return index;
}

}  // namespace

// The array is built during the first call, and the language makes that initialization happen once
// even if several threads call at the same time. The entry is returned by value, so a caller that
// changes its copy leaves the table as it was.
RequestEntry LookUpRequest(RequestId id) {
  static const std::array<RequestEntry, 256> index = BuildIndex();
  return index[id];
}

// Gives 0 for kHere, kShutdown and the two returnee routes, none of which names a fixed role; a
// caller has to handle these before it uses the result as a target. PrintJob, routed kToPrinter,
// gives kRolePrinter, while NoteReply, routed kToReturneeResponse, gives 0. A new route to a fixed
// partner needs its own case here, or it falls to the default and gives 0 as well.
Role RouteTargetRole(RequestRoute route) {
  switch (route) {
    case RequestRoute::kToKeeper:
      return kRoleKeeper;
    case RequestRoute::kToReporter:
      return kRoleReporter;
    case RequestRoute::kToPrinter:
      return kRolePrinter;
    default:
      return 0;
  }
}

}  // namespace olm
