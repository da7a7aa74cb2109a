// Starting programs by role.
//
// Any program of the system can start any other by its role: the service
// connection starts a missing service, keeper, reporter or printing
// program; the keeper runs the builder and waits for its exit code; the
// service runs the shutdown-marker command file; the client starts the
// memo editor and further clients. The role table (spawn_role_table.h)
// names the files and ways of starting; this module finds and starts them.
//
// Search order: the file in the given directory, then the bare name (the
// program directory, then PATH; never the current directory, which is the
// database directory), then the same for the role's fallback file.
// Programs start with an argument vector, never through a shell; a command
// file ("X.CMD") runs as /bin/sh FILE ARGS... with each argument separate.
//
// Results: 0, the exit code of a synchronous program (signed 8-bit; -1
// when it died by a signal), a platform result code, or -1.
#ifndef FOUNDATION_SPAWN_BY_ROLE_H_
#define FOUNDATION_SPAWN_BY_ROLE_H_

#include <string>
#include <vector>

#include "foundation/roles.h"
#include "foundation/spawn_role_table.h"

namespace olm {

// The process-wide spawn flags word (initially 1).
unsigned GetSpawnFlags();
void SetSpawnFlags(unsigned flags);
unsigned GetSpawnSessionKind();  // the low nibble
// Clears 0x10, then ors `bits` in.
void MergeSpawnFlags(unsigned bits);
// Builds the flags from the context's flag words (offsets 4 and 234):
// session kind 1 when `flags` has 0x100, else 2; when the client program is
// in the program directory, 0x20 with flags2 0x4000, 0x40 with flags2
// 0x2000, and always 0x10.
void SetSpawnFlagsFromContext(unsigned flags, unsigned flags2);
// The flags SetSpawnFlagsFromContext would set, without setting them: what
// the service, which sets its flags from the context, starts programs by.
unsigned SpawnFlagsFromContext(unsigned flags, unsigned flags2);

// Presence of the system's programs: ZORVEL.EXE, OLM.EXE and OLMSERVE.EXE
// in the program directory; OLMSERVE.EXE in the current directory.
bool ClientProgramPresent();
bool AltClientProgramPresent();
bool ServiceProgramPresent();
bool ServiceProgramInCurrentDirectory();

// True when a program file that starts `role` for a caller with
// `spawnFlags` can be found: the role table's primary or fallback file, in
// the program directory or on PATH.
bool RoleProgramPresent(Role role, unsigned spawnFlags);

// SpawnRoleWithArgs with no arguments.
int SpawnRole(Role role);
// Roles 1 and 4 give 2 (file not found) at once when OLMSERVE.EXE is not in
// the program directory; otherwise SpawnByRole from the program directory.
int SpawnRoleWithArgs(Role role, const std::vector<std::string>& arguments);
// SpawnByRole from `directory` with no arguments.
int SpawnRoleFromDirectory(Role role, const std::string& directory);
// Starts the role's program from `directory` as the role table says. A role
// the table does not have logs "Bad Role to SpawnByRole: %d" and gives -1.
int SpawnByRole(Role role, const std::string& directory, const std::vector<std::string>& arguments);
// As SpawnRole and SpawnByRole; *signal receives the signal that ended a
// synchronous program that did not end by itself, else 0. Its -1 is then
// no answer of the program (which may give -1 itself): it was cut off.
int SpawnRoleNotingSignal(Role role, int* signal);
int SpawnRoleWithArgsNotingSignal(Role role, const std::vector<std::string>& arguments, int* signal);
int SpawnByRoleNotingSignal(Role role, const std::string& directory, const std::vector<std::string>& arguments,
                            int* signal);

// Starts one program file: session kind 0 takes the spawn flags' low
// nibble; an odd kind starts an independent background session, an even
// kind a child process with `exec_mode`.
int StartProgramFile(const std::string& title, const std::string& program, const std::vector<std::string>& arguments,
                     int exec_mode, int session_kind);

// An independent background session.
int StartSessionInBackground(const std::string& title, const std::string& program,
                             const std::vector<std::string>& arguments);

// A session; the program is searched as described above. When
// `termination_queue` names a queue of this process, the session's end is
// reported there (platform/system/session_end_notice.h). `session_id`
// receives the session's process id. Failures log "Can't start session: %d".
int StartSessionWithPathSearch(const std::string& title, const std::string& program,
                               const std::vector<std::string>& arguments, int* session_id,
                               const std::string& termination_queue);

// A child process: exec mode 0 waits and gives the exit code (a non-zero
// code is logged), 1 starts it alongside, 4 detached; a negative mode
// counts as 1. Failures log "Can't start process: %d".
int ExecProgram(const std::string& program, const std::vector<std::string>& arguments, int exec_mode);

}  // namespace olm

#endif  // FOUNDATION_SPAWN_BY_ROLE_H_
