/*
 * Decides which program file starts a role and in what way, without starting anything.
 * LookUpRoleSpawnEntry fills a row by role, letting the caller's spawn flags and its windowed or
 * detached state choose between variants, then asks SpawnAsSession whether the primary way must
 * become a session. The fallback way is never overridden, so one role can have a session for its
 * first file and a child process for its second.
 */
#include "foundation/spawn_role_table.h"

namespace olm {

namespace {

// The directory handed to the shutdown-marker command file: without
// trailing separators, except that a root stays a root.
std::string DirectoryForCommandFile(const std::string& directory) {
  // The length test keeps back() off an empty string and saves a lone separator: "/db//" gives
  // "/db" and "///" gives "/".
  std::string result = directory;
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace

bool SpawnAsSession(Role role, unsigned spawn_flags, bool caller_is_pm_program) {
  // 0x08 also lies inside the session kind mask, so setting it changes the default for rows of
  // kind 0 as well.
  if (spawn_flags & kSpawnNeverSession) return false;
  switch (role) {
    case kRoleService:
      return (spawn_flags & (kSpawnReporterIsZorvel | kSpawnPrinterFirst)) != 0 &&
             !caller_is_pm_program;
    case kRoleReporter:
      return (spawn_flags & kSpawnReporterIsZorvel) != 0;
    case kRoleClient:
      return (spawn_flags & kSpawnClientIsZorvel) != 0;
    case kRolePrinter:
      return (spawn_flags & kSpawnPrinterFirst) != 0;
    case kRoleMemoEditor:
      return true;
    default:
      return false;
  }
}

int LookUpRoleSpawnEntry(Role role, const SpawnCaller& caller, RoleSpawnEntry* entry) {
  // Filled locally, so a role outside the table leaves the caller's entry untouched.
  RoleSpawnEntry e;
  const unsigned flags = caller.spawn_flags;
  switch (role) {
    case kRoleService:
    case kRoleNetService:
      e.primary_file = "OLMSERVE.EXE";
      if (caller.is_pm_program || caller.is_detached) {
        e.primary = {kExecAsynchronous, 2};
      } else {
        // Kind 0 defers to the flags' low nibble: 1 gives a background session, 2 a detached
        // child.
        e.primary = {kExecDetached, 0};
      }
      e.title = "OLM Service Process";
      // The session override names kRoleService alone, so the net role keeps the way chosen above
      // even with 0x20 or 0x40 set.
      if (role == kRoleNetService) e.arguments = {"-net"};
      break;
    case kRoleKeeper:
    case kRoleNetKeeper:
      e.primary_file = "OLMKEEP.EXE";
      e.primary = {kExecAsynchronous, 2};
      if (role == kRoleNetKeeper) e.arguments = {"-net"};
      break;
    case kRoleBuilder:
    case kRoleNetBuilder:
      e.primary_file = "OLMBUILD.EXE";
      e.primary = {kExecSynchronous, 2};
      if (role == kRoleNetBuilder) e.arguments = {"-net"};
      break;
    case kRoleReporter:
      if (flags & kSpawnReporterIsZorvel) {
        e.primary_file = "ZORVEL.EXE";
        e.fallback_file = "OLM.EXE";
      } else {
        e.primary_file = "OLM.EXE";
      }
      e.primary = {kExecAsynchronous, 2};
      e.fallback = {kExecAsynchronous, 2};
      e.arguments = {"-r"};
      break;
    case kRoleClient:
      e.primary_file = (flags & kSpawnClientIsZorvel) ? "ZORVEL.EXE" : "OLM.EXE";
      // With flags 0x11 the override below replaces this way by a session; with 0x18 it does not
      // apply, and the nibble 8, being even, gives a detached child.
      e.primary = {kExecDetached, 0};
      e.arguments = caller.arguments;
      break;
    case kRolePrinter:
      if (flags & kSpawnPrinterFirst) {
        e.primary_file = "OLMPRINT.EXE";
        e.fallback_file = "OLMTEXT.EXE";
      } else {
        e.primary_file = "OLMTEXT.EXE";
      }
      e.primary = {kExecAsynchronous, 2};
      e.fallback = {kExecAsynchronous, 2};
      break;
    case kRoleVio:
      e.primary_file = "OLMVIO.EXE";
      e.primary = {kExecDetached, 2};
      e.arguments = {"-f"};
      break;
    case kRoleMemoEditor:
      e.primary_file = "SCRIBAN.EXE";
      e.fallback_file = "SCRIBAN1.EXE";
      // Kind 1 is a session already, so 0x08 does not turn the editor into a child process.
      e.primary = {kExecDetached, 1};
      e.fallback = {kExecDetached, 1};
      e.arguments = {"-d"};
      break;
    case kRoleAgent:
      e.primary_file = "OLMAGENT.EXE";
      e.primary = {kExecAsynchronous, 2};
      e.arguments = {"-local"};
      break;
    case kRoleNetAgent:
      e.primary_file = "OLMAGENT.EXE";
      e.primary = {kExecDetached, 2};
      e.arguments = {"-net"};
      break;
    case kRoleMb:
    case kRoleNetMb:
      e.primary_file = "OLMMB.EXE";
      e.primary = {kExecDetached, 1};
      e.arguments = caller.arguments;
      break;
    case kRoleTaskCmd:
    case kRoleNetTaskCmd:
      e.primary_file = "OLMTASK.CMD";
      e.primary = {kExecDetached, 2};
      if (role == kRoleNetTaskCmd) e.arguments = {"-net"};
      break;
    case kRoleDownCmd:
    case kRoleNetDownCmd:
      // The command file gets its mode and the program directory as two
      // separate arguments (no drive letter and no quoting: arguments
      // travel as a vector and never through a command interpreter).
      e.primary_file = "OLMDOWN.CMD";
      e.primary = {kExecDetached, 1};
      e.arguments = {role == kRoleDownCmd ? "-local" : "-net",
                     DirectoryForCommandFile(caller.program_directory)};
      break;
    case kRoleObjectCreator:
      e.primary_file = "TOSKKOBS.EXE";
      e.primary = {kExecSynchronous, 2};
      break;
    default:
      return -1;
  }
  // Must follow the switch, which would overwrite it. Flags 0x21 turn the reporter's primary way
  // from {1, 2} into {1, 1}.
  if (SpawnAsSession(role, flags, caller.is_pm_program)) e.primary = {kExecAsynchronous, 1};
  *entry = std::move(e);
  return 0;
}

}  // namespace olm
