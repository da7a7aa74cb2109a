/*
 * Starts the programs behind the roles and keeps the process-wide flags that influence how they
 * are started. A role is turned into a table entry naming a primary and a fallback file, and each
 * file is tried by its path and then by its bare name. Each attempt runs either as a background
 * session or as a child process, depending on the session kind. Start errors and exit codes travel
 * separately inside and are merged into one result only at the outer functions. The flags should
 * be set before a role is spawned, because they are read anew at each spawn.
 */
#include "foundation/spawn_by_role.h"

#include <atomic>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/program_names.h"
#include "platform/system/result_codes.h"
#include "platform/system/session_end_notice.h"

namespace olm {

namespace {

// Shared by the whole process. The full value goes to the role table through ThisCaller, and its
// session-kind bits decide for callers that pass session kind 0.
std::atomic<unsigned> g_spawn_flags{1};

bool IsNotFound(int rc) {
  return rc == sys::kErrorFileNotFound || rc == sys::kErrorPathNotFound;
}

// Starting a program and the program's own exit code are kept apart: a
// synchronous program that exits with 2 must not read as "file not found"
// and be run a second time from the bare name.
// *signal receives the signal that ended a synchronous program that did
// not end by itself (0 otherwise).
int StartChild(const std::string& program, const std::vector<std::string>& arguments, int exec_mode,
               int* exit_code, int* signal) {
  *exit_code = 0;
  *signal = 0;
  // A negative mode means the caller has no preference, so the program is started without waiting
  // for it.
  if (exec_mode < 0) exec_mode = kExecAsynchronous;
  int rc;
  int killed_by_signal = 0;
  if (exec_mode == kExecSynchronous) {
    rc = sys::RunProgram(program, arguments, exit_code, &killed_by_signal);
  } else if (exec_mode == kExecDetached) {
    rc = sys::StartDetachedProgram(program, arguments, nullptr);
  } else {
    rc = sys::StartProgram(program, arguments, nullptr);
  }
  // This must come before the exit code is looked at: after a failed start there is no exit code
  // to judge.
  if (rc != 0) {
    LogWithValue("Can't start process: %d", rc);
    return rc;
  }
  if (killed_by_signal != 0) {
    // The program did not end by itself: the platform's "termination
    // code" is not normal exit.
    LogWithValue("Bad term code for synch process: %d", killed_by_signal);
    *exit_code = -1;
    *signal = killed_by_signal;
    // The start itself succeeded, so 0 is returned and no other file is tried; the caller learns
    // of the kill from the exit code -1 and the signal.
    return 0;
  }
  // Only a synchronous run can get here with a non-zero value; the other two modes leave the exit
  // code at 0.
  if (*exit_code != 0) LogWithValue("Synch process exited with non-zero result: %d", *exit_code);
  return 0;
}

int StartFile(const std::string& title, const std::string& program, const std::vector<std::string>& arguments,
              int exec_mode, int session_kind, int* exit_code, int* signal) {
  *exit_code = 0;
  *signal = 0;
  // Kind 0 defers to the spawn flags. With kind 1 the program becomes a session, and exec_mode,
  // exit_code and signal play no part; with kind 2 it becomes a child process started as exec_mode
  // says.
  if (session_kind == 0) session_kind = static_cast<int>(GetSpawnSessionKind());
  if (session_kind % 2 == 1) return StartSessionInBackground(title, program, arguments);
  return StartChild(program, arguments, exec_mode, exit_code, signal);
}

// Starts the file at `path` and, when it is not there, the bare name
// (searched in the program directory, then PATH). *missing tells whether
// the first attempt found no file.
int StartWithBareNameRetry(const RoleSpawnEntry& entry, const std::string& path, const std::string& file,
                           const SpawnWay& way, int* exit_code, int* signal, bool* missing) {
  int rc = StartFile(entry.title, path, entry.arguments, way.exec_mode, way.session_kind, exit_code, signal);
  *missing = IsNotFound(rc);
  // The second result replaces the first, while *missing keeps describing the path attempt, which
  // is what decides about the fallback file.
  if (*missing) rc = StartFile(entry.title, file, entry.arguments, way.exec_mode, way.session_kind, exit_code, signal);
  return rc;
}

// This process as the role table sees a caller.
SpawnCaller ThisCaller(const std::vector<std::string>& arguments) {
  SpawnCaller caller;
  caller.spawn_flags = g_spawn_flags;
  caller.is_pm_program = IsPmProcess();
  caller.is_detached = IsDetachedProcess();
  caller.program_directory = GetProgramDirectory();
  caller.arguments = arguments;
  return caller;
}

}  // namespace

int SpawnRoleWithArgsNotingSignal(Role role, const std::vector<std::string>& arguments, int* signal) {
  *signal = 0;
  // Both roles need the service program in the program directory. Without it the call ends here,
  // before the role table is consulted and without a log entry. SpawnByRole and
  // SpawnRoleFromDirectory do not make this check.
  if ((role == kRoleService || role == kRoleReporter) && !ServiceProgramPresent()) return sys::kErrorFileNotFound;
  return SpawnByRoleNotingSignal(role, GetProgramDirectory(), arguments, signal);
}

unsigned GetSpawnFlags() { return g_spawn_flags; }
void SetSpawnFlags(unsigned flags) { g_spawn_flags = flags; }
unsigned GetSpawnSessionKind() { return g_spawn_flags & kSpawnSessionKindMask; }

// The client bit is cleared first, so it survives only if `bits` carries it; the other flags
// already set stay set.
void MergeSpawnFlags(unsigned bits) { g_spawn_flags = (g_spawn_flags & ~kSpawnClientIsZorvel) | bits; }

// Bit 0x100 of `flags` chooses kind 1, otherwise 2. The bits of `flags2` count only when the
// client program is present: flags 0x100 with flags2 0x2000 gives 1 plus the printer and client
// bits when it is there, and plain 1 when it is not.
unsigned SpawnFlagsFromContext(unsigned flags, unsigned flags2) {
  unsigned result = (flags & 0x100) ? 1 : 2;
  if (ClientProgramPresent()) {
    if (flags2 & 0x4000) result |= kSpawnReporterIsZorvel;
    if (flags2 & 0x2000) result |= kSpawnPrinterFirst;
    result |= kSpawnClientIsZorvel;
  }
  return result;
}

void SetSpawnFlagsFromContext(unsigned flags, unsigned flags2) { g_spawn_flags = SpawnFlagsFromContext(flags, flags2); }

bool ClientProgramPresent() { return sys::ProgramExistsInProgramDirectory("ZORVEL.EXE"); }
bool AltClientProgramPresent() { return sys::ProgramExistsInProgramDirectory("OLM.EXE"); }
bool ServiceProgramPresent() { return sys::ProgramExistsInProgramDirectory("OLMSERVE.EXE"); }

// A current directory that cannot be read counts as the program not being there.
bool ServiceProgramInCurrentDirectory() {
  std::string current;
  if (sys::GetCurrentDirectory(&current) != 0) return false;
  return sys::ProgramExistsIn(current, "OLMSERVE.EXE");
}

int SpawnRole(Role role) { return SpawnRoleWithArgs(role, {}); }

int SpawnRoleWithArgs(Role role, const std::vector<std::string>& arguments) {
  int signal = 0;
  return SpawnRoleWithArgsNotingSignal(role, arguments, &signal);
}

int SpawnRoleFromDirectory(Role role, const std::string& directory) { return SpawnByRole(role, directory, {}); }

// Looks the role up with the given flags in place of the process's own, so a caller can ask about
// a setting without changing it. Nothing is started, and either the primary or the fallback file
// is enough. An unknown role gives false.
bool RoleProgramPresent(Role role, unsigned spawnFlags) {
  SpawnCaller caller = ThisCaller({});
  caller.spawn_flags = spawnFlags;
  RoleSpawnEntry entry;
  if (LookUpRoleSpawnEntry(role, caller, &entry) != 0) return false;
  std::string path;
  for (const std::string& file : {entry.primary_file, entry.fallback_file}) {
    if (!file.empty() && sys::FindProgramFile(file, &path) == 0) return true;
  }
  return false;
}

int SpawnByRole(Role role, const std::string& directory, const std::vector<std::string>& arguments) {
  int signal = 0;
  return SpawnByRoleNotingSignal(role, directory, arguments, &signal);
}

int SpawnRoleNotingSignal(Role role, int* signal) { return SpawnRoleWithArgsNotingSignal(role, {}, signal); }

// The result mixes three things: a start error, a synchronous program's exit code, and -1 for an
// unknown role or a program ended by a signal. A non-zero *signal marks that last case.
int SpawnByRoleNotingSignal(Role role, const std::string& directory, const std::vector<std::string>& arguments,
                            int* signal) {
  *signal = 0;
  RoleSpawnEntry entry;
  if (LookUpRoleSpawnEntry(role, ThisCaller(arguments), &entry) != 0) {
    LogWithValue("Bad Role to SpawnByRole: %d", role);
    return -1;
  }

  int exit_code = 0;
  bool missing = false;
  int rc = StartWithBareNameRetry(entry, sys::ProgramPathIn(directory, entry.primary_file), entry.primary_file,
                                  entry.primary, &exit_code, signal, &missing);
  if (rc == 0) return exit_code;
  // A primary file that is there but fails to start is the answer; one that
  // is missing (by its path, then by its bare name) gives way to the
  // fallback file.
  if (!missing) return rc;
  if (!entry.fallback_file.empty()) {
    // From here on rc is the fallback's result, so the log entry and return value below speak of
    // the fallback when there is one, and of the primary otherwise.
    rc = StartWithBareNameRetry(entry, sys::ProgramPathIn(directory, entry.fallback_file), entry.fallback_file,
                                entry.fallback, &exit_code, signal, &missing);
    if (rc == 0) return exit_code;
  }
  LogWithValue("Can't spawn session/process: %d", rc);
  return rc;
}

// Makes a single attempt with the file as given, with no role table and no fallback. Session kind
// 0 still follows the spawn flags.
int StartProgramFile(const std::string& title, const std::string& program, const std::vector<std::string>& arguments,
                     int exec_mode, int session_kind) {
  int exit_code = 0;
  int signal = 0;
  int rc = StartFile(title, program, arguments, exec_mode, session_kind, &exit_code, &signal);
  return rc != 0 ? rc : exit_code;
}

int StartSessionInBackground(const std::string& title, const std::string& program,
                             const std::vector<std::string>& arguments) {
  int session_id = 0;
  return StartSessionWithPathSearch(title, program, arguments, &session_id, std::string());
}

int StartSessionWithPathSearch(const std::string& /*title*/, const std::string& program,
                               const std::vector<std::string>& arguments, int* session_id,
                               const std::string& termination_queue) {
  sys::ProgramEndHook on_end;
  // The hook is set only for a named queue, which is then told when the program ends; with an
  // empty name on_end stays empty.
  if (!termination_queue.empty()) on_end = sys::NotifyQueueOnEnd(termination_queue);
  sys::ChildProcess child;
  int rc = sys::StartSessionProgram(program, arguments, on_end, &child);
  if (rc != 0) {
    LogWithValue("Can't start session: %d", rc);
    *session_id = 0;
    return rc;
  }
  *session_id = child.pid();
  // The session id handed back is the child's process id, and 0 after a failed start.
  return 0;
}

// Always starts a child process, whatever the spawn flags say about sessions. A non-zero result
// may be a start error or the program's own exit code, and -1 also stands for a program ended by a
// signal.
int ExecProgram(const std::string& program, const std::vector<std::string>& arguments, int exec_mode) {
  int exit_code = 0;
  int signal = 0;
  int rc = StartChild(program, arguments, exec_mode, &exit_code, &signal);
  return rc != 0 ? rc : exit_code;
}

}  // namespace olm
