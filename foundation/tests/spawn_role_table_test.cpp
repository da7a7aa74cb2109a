/*
 * Looks up what to start for a role number under given flags and compares the resulting file
 * names, arguments, title, exec mode and session kind. LookUp supplies a fixed caller for the
 * comparisons, while the refusal and directory tests call LookUpRoleSpawnEntry directly to see an
 * error or vary the directory. SpawnAsSession, the yes-or-no rule on role and flags, is also
 * checked by itself.
 */
#include "foundation/spawn_role_table.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

using Args = std::vector<std::string>;

RoleSpawnEntry LookUp(Role role, unsigned flags, bool pm = false, bool detached = false) {
  SpawnCaller caller;
  caller.spawn_flags = flags;
  caller.is_pm_program = pm;
  caller.is_detached = detached;
  // The trailing slash lets the rows for roles 18 and 44 show that it is dropped from the
  // directory argument.
  caller.program_directory = "/opt/vexmoor/olm/";
  // Roles 5 and 15 pass these on; the blank inside the second shows that it stays a single
  // argument.
  caller.arguments = {"-N", "x y"};
  RoleSpawnEntry e;
  // A fatal ASSERT needs a function returning void, so a failed lookup is only recorded and the
  // caller's comparisons still run on the returned entry.
  EXPECT_EQ(LookUpRoleSpawnEntry(role, caller, &e), 0) << role;
  return e;
}

TEST(SpawnRoleTable, FilesWaysAndArguments) {
  struct Row {
    Role role;
    unsigned flags;
    const char* primary;
    const char* fallback;
    int exec, kind;
    Args args;
  } rows[] = {
      {1, 2, "OLMSERVE.EXE", "", 4, 0, {}},
      {27, 2, "OLMSERVE.EXE", "", 4, 0, {"-net"}},
      {2, 1, "OLMKEEP.EXE", "", 1, 2, {}},
      {28, 1, "OLMKEEP.EXE", "", 1, 2, {"-net"}},
      {3, 1, "OLMBUILD.EXE", "", 0, 2, {}},
      {29, 1, "OLMBUILD.EXE", "", 0, 2, {"-net"}},
      {4, 1, "OLM.EXE", "", 1, 2, {"-r"}},
      {4, 0x21, "ZORVEL.EXE", "OLM.EXE", 1, 1, {"-r"}},
      {5, 1, "OLM.EXE", "", 4, 0, {"-N", "x y"}},
      {5, 0x11, "ZORVEL.EXE", "", 1, 1, {"-N", "x y"}},
      {10, 1, "OLMTEXT.EXE", "", 1, 2, {}},
      {10, 0x41, "OLMPRINT.EXE", "OLMTEXT.EXE", 1, 1, {}},
      {11, 1, "OLMVIO.EXE", "", 4, 2, {"-f"}},
      {12, 2, "SCRIBAN.EXE", "SCRIBAN1.EXE", 1, 1, {"-d"}},
      {12, 0x08, "SCRIBAN.EXE", "SCRIBAN1.EXE", 4, 1, {"-d"}},  // still a session by its table row
      {14, 1, "OLMAGENT.EXE", "", 1, 2, {"-local"}},
      {40, 1, "OLMAGENT.EXE", "", 4, 2, {"-net"}},
      {15, 1, "OLMMB.EXE", "", 4, 1, {"-N", "x y"}},
      {16, 1, "OLMTASK.CMD", "", 4, 2, {}},
      {42, 1, "OLMTASK.CMD", "", 4, 2, {"-net"}},
      {18, 1, "OLMDOWN.CMD", "", 4, 1, {"-local", "/opt/vexmoor/olm"}},
      {44, 1, "OLMDOWN.CMD", "", 4, 1, {"-net", "/opt/vexmoor/olm"}},
      {21, 1, "TOSKKOBS.EXE", "", 0, 2, {}},
  };
  for (const auto& r : rows) {
    RoleSpawnEntry e = LookUp(r.role, r.flags);
    EXPECT_EQ(e.primary_file, r.primary) << r.role;
    EXPECT_EQ(e.fallback_file, r.fallback) << r.role;
    EXPECT_EQ(e.primary.exec_mode, r.exec) << r.role << " flags " << r.flags;
    EXPECT_EQ(e.primary.session_kind, r.kind) << r.role << " flags " << r.flags;
    EXPECT_EQ(e.arguments, r.args) << r.role;
  }
  EXPECT_EQ(LookUp(1, 2).title, "OLM Service Process");
  EXPECT_EQ(LookUp(2, 1).title, "");
}

TEST(SpawnRoleTable, ServiceWayDependsOnTheCaller) {
  // A windowed or detached caller starts the service as a child.
  RoleSpawnEntry pm = LookUp(1, 2, /*pm=*/true);
  // With neither pm nor detached set, the same role and flags give mode 4 and kind 0 in the table
  // above.
  EXPECT_EQ(pm.primary.exec_mode, 1);
  EXPECT_EQ(pm.primary.session_kind, 2);
  RoleSpawnEntry detached = LookUp(1, 2, false, /*detached=*/true);
  EXPECT_EQ(detached.primary.session_kind, 2);
  // A text-mode caller with the reporter bit starts it as a session, a
  // windowed one does not.
  EXPECT_EQ(LookUp(1, 0x22).primary.session_kind, 1);
  EXPECT_EQ(LookUp(1, 0x22, true).primary.session_kind, 2);
  EXPECT_EQ(LookUp(1, 0x2A).primary.session_kind, 0);  // 0x08 forbids the override
}

TEST(SpawnRoleTable, UnknownRolesAreRefused) {
  SpawnCaller caller;
  RoleSpawnEntry e;
  for (Role r : {0, 6, 7, 8, 9, 13, 52, 99, 255}) EXPECT_EQ(LookUpRoleSpawnEntry(r, caller, &e), -1) << r;
}

TEST(SpawnRoleTable, SpawnAsSessionRules) {
  EXPECT_TRUE(SpawnAsSession(1, 0x20, false));
  EXPECT_TRUE(SpawnAsSession(1, 0x40, false));
  EXPECT_FALSE(SpawnAsSession(1, 0x40, true));
  EXPECT_FALSE(SpawnAsSession(1, 0x10, false));
  EXPECT_TRUE(SpawnAsSession(4, 0x20, true));
  EXPECT_FALSE(SpawnAsSession(4, 0x10, false));
  EXPECT_TRUE(SpawnAsSession(5, 0x10, false));
  EXPECT_TRUE(SpawnAsSession(10, 0x40, false));
  EXPECT_TRUE(SpawnAsSession(12, 0, false));
  EXPECT_FALSE(SpawnAsSession(12, 0x08, false));
  // The mask is 0x77, the low seven bits without 0x08, so role 27 is turned down without the help
  // of the 0x08 veto.
  EXPECT_FALSE(SpawnAsSession(27, 0x7F & ~0x08u, false));
  // 0x28 is 0x20 plus 0x08: the veto wins over the bit that grants role 4 a session.
  EXPECT_FALSE(SpawnAsSession(4, 0x28, false));
}

TEST(SpawnRoleTable, CommandFileDirectoryLosesTrailingSlashesButNotTheRoot) {
  SpawnCaller caller;
  RoleSpawnEntry e;
  caller.program_directory = "/";
  LookUpRoleSpawnEntry(18, caller, &e);
  EXPECT_EQ(e.arguments, (Args{"-local", "/"}));
  caller.program_directory = "/olm//";
  // The same entry is filled again, so the lookup has to replace the list; appending would leave
  // four arguments.
  LookUpRoleSpawnEntry(18, caller, &e);
  EXPECT_EQ(e.arguments, (Args{"-local", "/olm"}));
}

}  // namespace
}  // namespace olm
