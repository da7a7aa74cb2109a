// Roles: the byte that names what a process of the organizer is.
//
// A process's role picks its queue names (queue_names.h), its log file, the
// connect and disconnect codes it sends to the service
// (service_connection.h) and, to start it, its program file
// (spawn_role_table.h). Roles 1 and 27 are the service roles: they own the
// pool of shared buffers and talk to the keeper directly; every other
// process talks only to its service, and roles 28, 31, 32 and 40 belong to
// the network service (27) rather than the local one (1).
#ifndef FOUNDATION_ROLES_H_
#define FOUNDATION_ROLES_H_

namespace olm {

// A role number. Only the low byte is carried between processes; callers
// pass it as an int so that values outside the table (the log's 53, a
// corrupt header) can be handled rather than truncated silently.
using Role = int;

constexpr Role kRoleService = 1;
constexpr Role kRoleKeeper = 2;
constexpr Role kRoleBuilder = 3;
constexpr Role kRoleReporter = 4;
constexpr Role kRoleClient = 5;
constexpr Role kRoleStartTool = 6;
constexpr Role kRoleStopTool = 7;
constexpr Role kRoleInstaller = 8;
constexpr Role kRoleNone = 9;  // sender and returnee role of a fresh buffer header
constexpr Role kRolePrinter = 10;
constexpr Role kRoleVio = 11;  // OLMVIO.EXE
constexpr Role kRoleMemoEditor = 12;
constexpr Role kRoleAgent = 14;
constexpr Role kRoleMb = 15;        // OLMMB.EXE
constexpr Role kRoleTaskCmd = 16;   // OLMTASK.CMD
constexpr Role kRoleDownCmd = 18;   // OLMDOWN.CMD
constexpr Role kRoleObjectCreator = 21;  // TOSKKOBS.EXE
constexpr Role kRoleNetService = 27;
constexpr Role kRoleNetKeeper = 28;
constexpr Role kRoleNetBuilder = 29;
constexpr Role kRoleNetClient = 31;
constexpr Role kRoleNetClient2 = 32;
constexpr Role kRoleNetAgent = 40;
constexpr Role kRoleNetMb = 41;
constexpr Role kRoleNetTaskCmd = 42;
constexpr Role kRoleNetDownCmd = 44;
constexpr Role kRoleNetPing = 52;

// Roles 1 and 27.
bool IsServiceRole(Role role);

// The service that a process of `own_role` talks to: 27 for roles 28, 31,
// 32 and 40, else 1.
Role ServiceRoleFor(Role own_role);

// The bare codes a process of `own_role` sends to the service when it
// opens and when it closes its connection: keeper 56/51, reporter 58/53,
// printing program 57/52, agent 68/69, everyone else (the service roles
// included) 55/5.
int ConnectCodeForRole(Role own_role);
int DisconnectCodeForRole(Role own_role);

}  // namespace olm

#endif  // FOUNDATION_ROLES_H_
