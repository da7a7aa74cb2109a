// The role table: which program file starts a role, how, and with what.
//
// Any program can start any other by its role. The table gives, per role,
// a primary program file and where one exists a fallback file (each with
// its own way of starting), a session title and the fixed arguments. File
// names are the system's own ("OLMSERVE.EXE"); the platform's program-name
// table maps them to the files of the program directory. The process-wide
// spawn flags steer a few rows (which client program, session or child).
//
// This module only decides; spawn_by_role.h starts.
#ifndef FOUNDATION_SPAWN_ROLE_TABLE_H_
#define FOUNDATION_SPAWN_ROLE_TABLE_H_

#include <string>
#include <vector>

#include "foundation/roles.h"

namespace olm {

// Bits of the process-wide spawn flags word (initially 1).
constexpr unsigned kSpawnSessionKindMask = 0x0F;  // default session kind: odd session, even child
constexpr unsigned kSpawnNeverSession = 0x08;     // no role starts as a session because of the bits below
constexpr unsigned kSpawnClientIsZorvel = 0x10;   // role 5 is ZORVEL.EXE, started as a session
constexpr unsigned kSpawnReporterIsZorvel = 0x20; // role 4 is ZORVEL.EXE, started as a session
constexpr unsigned kSpawnPrinterFirst = 0x40;     // OLMPRINT.EXE first, role 10 as a session

// Ways of starting a child process (exec modes).
constexpr int kExecSynchronous = 0;  // the caller waits and gets the exit code
constexpr int kExecAsynchronous = 1;
constexpr int kExecDetached = 4;

// How one program file is started: exec mode and session kind (0 = the
// low nibble of the spawn flags; odd = independent background session;
// even = child process with the exec mode).
struct SpawnWay {
  int exec_mode = kExecAsynchronous;
  int session_kind = 2;
};

struct RoleSpawnEntry {
  std::string primary_file;   // "OLMSERVE.EXE"
  std::string fallback_file;  // empty when the role has none
  SpawnWay primary;
  SpawnWay fallback;
  std::string title;  // used only for sessions
  std::vector<std::string> arguments;
};

// What the table's decisions depend on besides the role.
struct SpawnCaller {
  unsigned spawn_flags = 1;
  bool is_pm_program = false;  // the caller is a windowed program
  bool is_detached = false;    // the caller runs detached
  std::string program_directory;  // for the arguments of roles 18 and 44
  std::vector<std::string> arguments;  // the caller's, for roles 5, 15 and 41
};

// Fills `entry` for `role`, with the session override of SpawnAsSession
// applied to the primary way. Result 0, or -1 for a role the table does not
// have (the caller logs it).
int LookUpRoleSpawnEntry(Role role, const SpawnCaller& caller, RoleSpawnEntry* entry);

// Whether a role's primary file starts as a session (kind 1, exec mode 1)
// whatever the table says: role 1 when the flags hold 0x20 or 0x40 and the
// caller is not windowed; role 4 with 0x20; role 5 with 0x10; role 10 with
// 0x40; role 12 always; bit 0x08 makes it false for every role.
bool SpawnAsSession(Role role, unsigned spawn_flags, bool caller_is_pm_program);

}  // namespace olm

#endif  // FOUNDATION_SPAWN_ROLE_TABLE_H_
