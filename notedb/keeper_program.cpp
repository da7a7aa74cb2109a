#include "notedb/keeper_program.h"

#include <csignal>
#include <string>

#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_notices.h"
#include "notedb/keeper_options.h"
#include "notedb/keeper_state.h"
#include "notedb/monitor_table.h"
#include "notedb/owner_lists.h"
#include "notedb/request_loop.h"
#include "notedb/startup_open_report.h"
#include "platform/system/process_id.h"

namespace notedb {
namespace {

constexpr int kFatalExitCode = 1;
// ChangeToDatabaseDirectory: from ZORVELDB, following WHERE.OLM.
constexpr unsigned kDatabaseDirectoryFlags = olm::kDatabaseDirFromEnvironment | olm::kDatabaseDirFollowWhere;

void MarkViews(const olm::NoteRecord* note) { MarkMonitorsForNote(note, false); }

// Ends after a fatal failure once the connection stands: closing it tells
// the service KeeperFailed (the keeper's disconnect code).
int EndConnected() {
  olm::CloseServiceConnection();
  olm::CloseLog();
  return kFatalExitCode;
}

int FailConnected(const char* text, int code) {
  olm::LogMessage(text, code);
  return EndConnected();
}

}  // namespace

int KeeperMain(int argc, const char* const* argv) {
  // A file that may grow no further (a size limit) makes a write fail like
  // a full disk: the change is refused and said, the keeper lives on.
  std::signal(SIGXFSZ, SIG_IGN);
  olm::SetFixedTimeZone();
  KeeperState& k = Keeper();
  k.role = ParseKeeperCommandLine(argc, argv);
  sys::ProcessId ownId = 0;
  sys::AcquireProcessId(&ownId);

  olm::OpenLog(k.role);
  olm::LogMessage("Startup!\n");
  if (k.role == olm::kRoleNetKeeper) {
    olm::LogMessage("Running as network keeper...\n");
    SetNetworkRole(true);
  }
  if (const int rc = olm::ChangeToDatabaseDirectory(kDatabaseDirectoryFlags)) {
    olm::LogMessage("FATAL ERROR! Can't change to home directory: %d\n", rc);
    return kFatalExitCode;
  }
  // A settings file that cannot be used is told with the open's report.
  std::string settings;
  if (const int rc = olm::ReadContextFile(&settings)) {
    olm::LogMessage("FATAL ERROR! Can't set context: %d\n", rc);
    return kFatalExitCode;
  }
  // Whoever started the organizer waits for the open once the keeper's
  // queue is there (startup_open_report.h).
  ReportStartupOpening(k.role);
  olm::LogMessage("Opening service connection...\n");
  if (const int rc = olm::OpenServiceConnection(k.role)) {
    olm::LogMessage("FATAL ERROR! No service connection: %d\n", rc);
    return kFatalExitCode;
  }

  KeeperNotices notices;
  notices.markViews = MarkViews;
  SetKeeperNotices(notices);

  olm::LogMessage("Opening database...\n");
  const int opened = OpenDatabase(k.role, 0);
  ReportStartupOpen(k.role, opened, settings);
  if (opened != 0) return FailConnected("FATAL ERROR! Can't open database: %d\n", opened);
  k.databaseOpen = true;
  AllocateMonitorTable();
  if (MonitorTableSize() == 0) {
    CloseDatabase();
    return FailConnected("FATAL ERROR! Can't allocate monitor space: %d\n", 0);
  }

  olm::LogMessage("Waiting for requests...\n");
  RunRequestLoop(ReadKeeperWaits());

  if (k.databaseOpen) {
    olm::LogMessage("Closing database...\n");
    CloseDatabase();
    k.databaseOpen = false;
  }
  olm::CloseServiceConnection();
  olm::LogMessage("Shutdown!\n");
  olm::CloseLog();
  return 0;
}

}  // namespace notedb
