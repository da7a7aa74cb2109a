#include "installer/install_run.h"

#include "foundation/diagnostic_log.h"
#include "foundation/file_checks.h"
#include "foundation/port_paths.h"
#include "foundation/roles.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"
#include "installer/desktop_entry.h"
#include "installer/install_config.h"
#include "installer/install_files.h"
#include "installer/install_log.h"
#include "installer/install_paths.h"
#include "installer/install_progress.h"
#include "installer/install_strings.h"
#include "installer/install_worker.h"
#include "installer/list_file.h"
#include "installer/startup_script.h"
#include "installer/status_line.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/program_names.h"
#include "platform/system/result_codes.h"
#include "tools/service_control.h"

namespace olm {

namespace {

constexpr uint64_t kDefaultSpaceNeeded = 1500000;
constexpr uint64_t kDefaultSpaceNeededSameDirectory = 300000;
constexpr int64_t kServiceEndWaitMs = 30000;
constexpr int64_t kServiceEndPollMs = 200;

RunValues g_values;
RunNotes g_notes;

bool Unattended() { return Settings().unattendedMode; }

void Status(int stringId) {
  PostStatusText(InstallString(stringId));
  ReportCidMessage(InstallString(stringId), 0);
}

// A failure that ends the run: in the wizard an error box and the wizard
// again; unattended the text, the exit code and the end of the run. A
// `cause` (what failed, naming its file) follows the text on a line of
// its own.
int Fail(WorkerBlock* block, int stringId, int32_t value, int exitCode, int result, const std::string& cause = "") {
  const std::string text = InstallString(stringId);
  if (Unattended()) {
    ReportInstallMessage(text, value);
    if (!cause.empty()) ReportInstallMessage(cause, value);
    block->state = kWorkerGoOn;
    Settings().exitCode = exitCode;
  } else {
    LogWithValue(text, value);
    if (!cause.empty()) LogWithValue(cause, value);
    block->state = kWorkerRestart;
    block->message = cause.empty() ? text : text + "\n" + cause;
    if (block->clientWindow) {
      WinPostMsg(block->clientWindow, UM_INSTALL_ERROR, MPFROMP(block->message.c_str()), MPFROMP(block));
    }
  }
  return result;
}

// A failure after which an unattended run goes on (the start-up script,
// the service start): the files are in place and the remaining steps
// still help, but the run does not count as a success: its exit code says
// that it failed.
void GoOnAfterFailure(int stringId, int32_t value) {
  ReportInstallMessage(InstallString(stringId), value);
  Settings().exitCode = kExitFailed;
}

// The wizard's yes-or-no question; false when the user said no.
bool Ask(WorkerBlock* block, int stringId) {
  return AskMainWindow(block, UM_INSTALL_CONFIRM, InstallString(stringId)) != kWorkerRestart;
}

// After ShutServer the keeper may still hold the database, and a reporter
// still on its way out would stand in the way of the new start: wait for
// the service and its partners to go before touching the target.
void WaitForServiceToEnd() {
  const int64_t deadline = sys::DeadlineAfter(kServiceEndWaitMs);
  while (sys::MonotonicMilliseconds() < deadline) {
    if (!IsServiceRunning(kRoleService) && !IsRoleQueuePresent(kRoleKeeper) && !IsRoleQueuePresent(kRoleReporter)) {
      return;
    }
    sys::SleepMilliseconds(kServiceEndPollMs);
  }
  LogWithValue("Service still running after wait: %d", kRoleService);
}

uint64_t NeededBytes(bool sameDirectory) {
  const uint64_t configured =
      ConfigNumber(GetConfigLine(sameDirectory ? kConfigSpaceNeededSameDirectory : kConfigSpaceNeeded));
  if (configured) return configured;
  return sameDirectory ? kDefaultSpaceNeededSameDirectory : kDefaultSpaceNeeded;
}

// Runs a program of the target directory and waits for it.
int RunTargetProgram(const std::string& target, const char* program, int* exitCode) {
  const std::string path = sys::ProgramPathIn(target, program);
  if (!sys::PathExists(path)) return sys::kErrorFileNotFound;
  *exitCode = ExecProgram(path, {}, kExecSynchronous);
  return 0;
}

}  // namespace

RunValues& WizardValues() { return g_values; }
RunNotes& LastRunNotes() { return g_notes; }

std::string CompleteDirectory(const std::string& directory) {
  std::string path = directory;
  if (IsDrivePath(path)) {
    std::string mapped;
    if (MapDrivePath(path, &mapped) == 0) path = mapped;
  } else if (path.size() >= 2 && path[0] != '/') {
    LogWithValue("Adding drive to ToPathName.", 0);
    std::string current;
    sys::GetCurrentDirectory(&current);
    path = sys::JoinPath(current, path);
  }
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

int32_t ExistingDatabaseWeight(uint64_t noteFileBytes) {
  if (noteFileBytes == 0) return 10;
  return static_cast<int32_t>(10 + (noteFileBytes / 50) * 35 / 1000);
}

int RunInstallation(WorkerBlock* block) {
  g_notes = RunNotes{};
  InstallSettings& settings = Settings();

  // 1. Stop a running service.
  int running = 0;
  SendShutServer(kRoleService, &running);
  if (running) WaitForServiceToEnd();

  // 2. The directories.
  const std::string source = CompleteDirectory(g_values.source.empty() ? sys::ProgramDirectory() : g_values.source);
  if (HasControlCharacter(g_values.target) || g_values.target.empty()) {
    return Fail(block, IDS_ERROR_DIRECTORY, sys::kErrorInvalidParameter, kExitFailed, -1);
  }
  const std::string target = CompleteDirectory(g_values.target);

  // 3. The same directory, by canonical paths (case counts here).
  const bool sameDirectory = CanonicalPath(source) == CanonicalPath(target);
  if (sameDirectory) {
    if (!Unattended()) {
      if (!Ask(block, IDS_ASK_SAME_DIRECTORY)) return -1;
    } else if (GetResponseValue(kResponseAllowSameAsSource) == "1") {
      ReportCidMessage(InstallString(IDS_CID_SAME_DIRECTORY), 0);
    } else {
      return Fail(block, IDS_CID_SAME_DIRECTORY_REFUSED, -1, kExitFailed, -1);
    }
  }

  // 4 to 6. Drive and free space.
  Status(IDS_STATUS_CHECKING);
  int rc = CheckFreeSpace(target, NeededBytes(sameDirectory));
  if (rc == sys::kErrorInvalidDrive) return Fail(block, IDS_ERROR_NO_DRIVE, rc, kExitNoDrive, rc);
  if (rc != 0) {
    if (!Unattended()) {
      if (!Ask(block, IDS_ASK_LOW_SPACE)) return -1;
    } else if (GetResponseValue(kResponseAllowLowSpace) == "1") {
      ReportCidMessage(InstallString(IDS_CID_LOW_SPACE), 0);
    } else {
      return Fail(block, IDS_ERROR_NO_SPACE, rc, kExitNoSpace, rc);
    }
  }

  // 7. The target directory.
  rc = CreateTargetPath(target);
  if (rc != 0) return Fail(block, IDS_ERROR_DIRECTORY, rc, kExitFailed, rc);

  // 8. An existing copy.
  const std::string definition = sys::JoinPath(target, "OLM.DEF");
  if (settings.updateMode) {
    const bool haveDefinition = FileExists(definition);
    LogWithValue("File update check: %d", haveDefinition ? 1 : 0);
    const bool haveClient = haveDefinition && sys::ProgramExistsIn(target, "ZORVEL.EXE");
    if (haveDefinition) LogWithValue("Invalid update check: %d", haveClient ? 1 : 0);
    if (!haveClient) {
      LogPair("Target:", target);
      LogWithValue("Can't find updatable copy!", -1);
      return Fail(block, IDS_ERROR_NO_UPDATE_COPY, -1, kExitFailed, -1);
    }
  } else if (FileExists(definition)) {
    const int question = sys::ProgramExistsIn(target, "OLM.EXE") ? IDS_ASK_OVERWRITE_OLM : IDS_ASK_OVERWRITE;
    const std::string noteFile = sys::JoinPath(target, "NOTE.OLM");
    const int32_t weight = ExistingDatabaseWeight(FileExists(noteFile) ? GetFileLength(noteFile) : 0);
    if (!Unattended()) {
      if (!Ask(block, question)) return -1;
      SetProgressBase(weight);
    } else if (GetResponseValue(kResponseAllowUpdate) == "1") {
      ReportCidMessage(InstallString(IDS_CID_OVERWRITE), 0);
    } else {
      return Fail(block, IDS_CID_OVERWRITE_REFUSED, -1, kExitFailed, -1);
    }
  }

  // 9 and 10. The files.
  const std::string listName = GetConfigLine(kConfigListFile).empty() ? "ZNET.LST" : GetConfigLine(kConfigListFile);
  const bool copyList = settings.disketteMode && !sameDirectory;
  std::string cause;
  rc = copyList ? CopyInstallFile(listName, source, target) : 0;
  if (rc != 0) cause = "Cannot copy the list file \"" + listName + "\" (error " + std::to_string(rc) + ")";
  if (rc == 0) rc = ProcessListFile(block, listName, source, target, &cause);
  if (copyList) DeleteInstallFile(listName, target);
  if (rc != 0) return Fail(block, IDS_ERROR_COPY, rc, kExitFailed, rc, cause);

  // 11. The database.
  if (settings.optionBits & kOptionBuildDatabase) {
    Status(IDS_STATUS_DATABASE);
    int exitCode = 0;
    rc = RunTargetProgram(target, "OLMBUILD.EXE", &exitCode);
    if (rc == 0) rc = exitCode;
    if (rc != 0) return Fail(block, IDS_ERROR_DATABASE, rc, kExitFailed, rc);
  }

  // 12. The start-up script and the service.
  if (!g_values.skipStartupUpdate) {
    if ((settings.optionBits & kOptionStartupUpdate) &&
        (g_values.existingInstallation.empty() ||
         CanonicalPath(g_values.existingInstallation) != CanonicalPath(target))) {
      Status(IDS_STATUS_STARTUP);
      rc = UpdateStartupCmdFile(target);
      if (rc != 0) {
        if (!Unattended()) return Fail(block, IDS_ERROR_STARTUP, rc, kExitFailed, rc);
        GoOnAfterFailure(IDS_ERROR_STARTUP, rc);
      }
    }
    if (settings.optionBits & kOptionStartService) {
      Status(IDS_STATUS_SERVICE);
      // The installed start tool starts the service as it will at login
      // (and the reporter with it when the client is installed).
      // The start tool says in its exit code whether the service runs.
      int exitCode = 0;
      rc = RunTargetProgram(target, "STARTOLM.EXE", &exitCode);
      if (rc == 0) rc = exitCode;
      if (rc == 0 && !IsServiceRunning(kRoleService)) rc = -1;
      if (rc != 0) {
        LogWithValue("Can't run server via reporter", rc);
        if (!Unattended()) return Fail(block, IDS_ERROR_SERVICE, rc, kExitFailed, rc);
        GoOnAfterFailure(IDS_ERROR_SERVICE, rc);
      }
    }
  }

  // 13. The desktop entry; its result is not used.
  if (settings.optionBits & kOptionProgramObject) {
    Status(settings.desktopIconWording ? IDS_STATUS_DESKTOP_ICON : IDS_STATUS_PROGRAM_OBJECT);
    CreateProgramObject(target);
  }

  // 14. The desktop objects (option bit 0x80, set by default): the Linux
  // desktop has none beyond the entry of step 13, so there is nothing to
  // run and the run goes on.

  // 15.
  g_notes.succeeded = true;
  block->state = kWorkerGoOn;
  return 0;
}

}  // namespace olm
