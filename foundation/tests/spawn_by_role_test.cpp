/*
 * Checks how a role number becomes a running program: which file is chosen, where it is looked
 * for, what arguments it gets and what result comes back. Probe programs are installed under the
 * real program names in a scratch program directory; each run leaves a record file named after
 * program and role, and the tests compare those records, the return codes and the log text.
 * Environment variables steer how a probe behaves, and the spawn flags steer which program file
 * stands for a role, so both have to be set before the spawn.
 */
#include "foundation/spawn_by_role.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/tests/probe_rig.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

using testing::PollUntil;
using testing::ReadWholeFile;

class SpawnTest : public testing::ProbeRig {
 protected:
  // A command file that writes its $0, argument count and first three
  // arguments, one per line, to `out`.
  void InstallCommandFile(const std::string& file, const std::string& out) {
    const std::string path = ProgramDir() + "/" + file;
    // The output path stands in single quotes, so it may contain blanks but not a single quote.
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything runs it.
    std::ofstream(path) << "printf '%s\\n' \"$0\" \"$#\" \"$1\" \"$2\" \"$3\" > '" << out << "'\n";
  }
};

TEST_F(SpawnTest, SynchronousProgramsGiveTheirExitCodes) {
  InstallProbe("olmbuild");
  struct {
    const char* exit_code;
    int result;
  } cases[] = {{"0", 0}, {"1", 1}, {"-99", -99}, {"-1", -1}, {"signal", -1}, {"2", 2}, {"3", 3}};
  // Counts the record files expected so far; a retry would leave one more than the loop has made
  // runs.
  size_t runs = 0;
  for (const auto& c : cases) {
    SetEnv("OLMPROBE_EXIT_CODE_OLMBUILD", c.exit_code);
    EXPECT_EQ(SpawnRole(kRoleBuilder), c.result) << c.exit_code;
    // Run exactly once: an exit code of 2 or 3 is the program's answer,
    // not "file not found" to be retried with the bare name.
    EXPECT_EQ(RecordFiles("olmbuild.3.").size(), ++runs) << c.exit_code;
  }
  EXPECT_NE(LogText().find("-99 Synch process exited with non-zero result: %d"), std::string::npos);
  // Only the program killed by a signal ended abnormally.
  const std::string log = LogText();
  // An exit code of -1 and a death by signal both come back as -1, so only this log line tells
  // them apart. It has to appear once over the seven runs.
  const size_t abnormal = log.find("Bad term code for synch process: %d");
  EXPECT_NE(abnormal, std::string::npos);
  EXPECT_EQ(log.find("Bad term code for synch process: %d", abnormal + 1), std::string::npos);
  EXPECT_EQ(LogText().find("Can't spawn session/process"), std::string::npos);

  // The loop left the exit code at 3, which the net builder would return too, since it runs the
  // same olmbuild program, only with -net.
  SetEnv("OLMPROBE_EXIT_CODE_OLMBUILD", "0");
  EXPECT_EQ(SpawnRoleFromDirectory(kRoleNetBuilder, ProgramDir()), 0);
  EXPECT_FALSE(RecordLines("olmbuild.29.", {"args=-net"}).empty());

  InstallProbe("toskkobs");
  SetEnv("OLMPROBE_EXIT_CODE_TOSKKOBS", "5");
  EXPECT_EQ(SpawnRole(kRoleObjectCreator), 5);
}

TEST_F(SpawnTest, AMissingProgramIsLoggedAndTheCurrentDirectoryIsNeverSearched) {
  // A builder lies in the current directory only; PATH names "." too.
  sys::testing::ScratchDirectory current;
  InstallProbe("olmbuild", current.path());
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  // With "." in front, a search through PATH would find the builder in the current directory, so
  // this covers the indirect way there as well as the direct one.
  setenv("PATH", (".:" + old_path).c_str(), 1);
  std::string old_cwd;
  sys::GetCurrentDirectory(&old_cwd);
  ASSERT_EQ(sys::ChangeDirectory(current.path()), 0);
  int rc = SpawnRole(kRoleBuilder);
  // Directory and PATH belong to the whole process, so they are put back before the checks and
  // later tests start from the usual state.
  sys::ChangeDirectory(old_cwd);
  setenv("PATH", old_path.c_str(), 1);

  EXPECT_EQ(rc, sys::kErrorFileNotFound);
  EXPECT_TRUE(RecordFiles("olmbuild.").empty());
  EXPECT_NE(LogText().find("2 Can't spawn session/process: %d"), std::string::npos);
}

TEST_F(SpawnTest, TheFallbackFileStartsWhenThePrimaryIsMissing) {
  // Only olm is installed, so the start can succeed only by moving on from the missing ZORVEL.EXE
  // to the second file name.
  InstallProbe("olm");
  SetEnv("OLMPROBE_MODE_OLM", "exit");
  SetSpawnFlags(0x21);  // the reporter is ZORVEL.EXE, as a session
  EXPECT_EQ(SpawnByRole(kRoleReporter, ProgramDir(), {}), 0);
  EXPECT_TRUE(WaitForRecord("olm.4.", {"start role=4", "args=-r"}));

  // Without 0x40 the printing program is OLMTEXT.EXE only.
  InstallProbe("olmprint");
  SetSpawnFlags(1);
  // olmprint is installed but not olmtext, so the error shows that the other printing program was
  // not tried in its place.
  EXPECT_EQ(SpawnRole(kRolePrinter), sys::kErrorFileNotFound);
  EXPECT_TRUE(RecordFiles("olmprint.").empty());
}

TEST_F(SpawnTest, TheServiceAndTheReporterNeedTheServiceProgram) {
  InstallProbe("zorvel");
  SetEnv("OLMPROBE_MODE", "exit");
  // zorvel is installed and olmserve is not, so both roles fail with file not found and zorvel
  // leaves no record of a run.
  EXPECT_EQ(SpawnRole(kRoleReporter), sys::kErrorFileNotFound);
  EXPECT_EQ(SpawnRole(kRoleService), sys::kErrorFileNotFound);
  EXPECT_TRUE(RecordFiles("zorvel.").empty());
}

TEST_F(SpawnTest, CommandFilesRunThroughTheShellWithSeparateArguments) {
  const std::string task_out = RecordDir() + "/task.out";
  const std::string down_out = RecordDir() + "/down.out";
  InstallCommandFile("olmtask.cmd", task_out);
  InstallCommandFile("olmdown.cmd", down_out);

  EXPECT_EQ(SpawnRole(kRoleTaskCmd), 0);
  // The spawn returns without waiting for the command file, and the shell creates the output file
  // before printf fills it, so the test polls for content rather than for the file.
  ASSERT_TRUE(PollUntil([&] { return ReadWholeFile(task_out).find('\n') != std::string::npos; }));
  // With no arguments the count is 0 and the three argument lines stay empty.
  EXPECT_EQ(ReadWholeFile(task_out), ProgramDir() + "/olmtask.cmd\n0\n\n\n\n");

  // The program directory (with its blank) is one argument.
  EXPECT_EQ(SpawnRole(kRoleDownCmd), 0);
  ASSERT_TRUE(PollUntil([&] { return ReadWholeFile(down_out).size() > 0; }));
  // The count of 2 is the proof: a directory split at its blank would raise it to 3 or more.
  EXPECT_EQ(ReadWholeFile(down_out), ProgramDir() + "/olmdown.cmd\n2\n-local\n" + ProgramDir() + "\n\n");

  // Arguments are never read by a shell.
  const std::string probe_out = RecordDir() + "/probe.out";
  InstallCommandFile("probe.cmd", probe_out);
  // This file would appear if the $(touch ...) argument were expanded instead of handed over as
  // text.
  const std::string marker = RecordDir() + "/injected";
  // A synchronous start returns after the command file has ended, so its output can be read at
  // once without polling.
  EXPECT_EQ(StartProgramFile("", ProgramDir() + "/probe.cmd", {"a b", "$(touch " + marker + ")", ";echo x"},
                             kExecSynchronous, 2),
            0);
  EXPECT_EQ(ReadWholeFile(probe_out),
            ProgramDir() + "/probe.cmd\n3\na b\n$(touch " + marker + ")\n;echo x\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SpawnTest, RolesOutsideTheTableAreRefused) {
  // A role with no table entry gives -1, not the file-not-found code that a known role with a
  // missing program gives.
  EXPECT_EQ(SpawnRole(kRoleStopTool), -1);
  EXPECT_EQ(SpawnByRole(99, ProgramDir(), {}), -1);
  EXPECT_NE(LogText().find("7 Bad Role to SpawnByRole: %d"), std::string::npos);
}

TEST_F(SpawnTest, SpawnFlagsFromTheContextFollowTheClientProgram) {
  // The first value picks the kind in the low bits: 0x100 gives 1 and 0 gives 2. The 0x6000 has no
  // effect while zorvel is missing.
  SetSpawnFlagsFromContext(0x100, 0x6000);
  EXPECT_EQ(GetSpawnFlags(), 1u);  // no client program: only the kind
  SetSpawnFlagsFromContext(0, 0x6000);
  EXPECT_EQ(GetSpawnFlags(), 2u);

  InstallProbe("zorvel");
  // The same call now gives 0x71, so the client program is looked for on each call and not
  // remembered from the first one.
  SetSpawnFlagsFromContext(0x100, 0x6000);
  EXPECT_EQ(GetSpawnFlags(), 0x71u);
  // Without 0x2000 in the second value the 0x40 flag is gone: 0x32 is kind 2 with 0x10 and 0x20.
  SetSpawnFlagsFromContext(0, 0x4000);
  EXPECT_EQ(GetSpawnFlags(), 0x32u);
  EXPECT_EQ(GetSpawnSessionKind(), 2u);
  // 0x32 without 0x10 is 0x22, and adding 0x40 makes 0x62; the kind and 0x20 are kept.
  MergeSpawnFlags(0x40);
  EXPECT_EQ(GetSpawnFlags(), 0x62u);  // 0x10 cleared first
  EXPECT_TRUE(ClientProgramPresent());
  EXPECT_FALSE(AltClientProgramPresent());
  EXPECT_FALSE(ServiceProgramPresent());
}

}  // namespace
}  // namespace olm
