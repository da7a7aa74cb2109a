/*
 * Checks what a process can find out about itself: its id, names cut from that id, thread ids, its
 * process type and where its program lies. The detached case runs this same test binary a second
 * time: the parent names a result file in the environment, starts the binary detached with a
 * filter for the child test, waits for it and reads the type it wrote. Environment variables, the
 * set process type and the program directory belong to the whole process, so a value left behind
 * reaches the tests that follow.
 */
#include "foundation/process_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

TEST(ProcessInfo, PidIsTheSystemsOwnId) {
  sys::testing::ScratchDirectory dir;
  setenv("ZORVEL_RUNTIME", (dir / "run").c_str(), 1);
  uint16_t id = 0;
  EXPECT_EQ(GetOwnPid(&id), 0);
  EXPECT_NE(id, 0);
  EXPECT_EQ(id, GetOwnPid());
  EXPECT_EQ(id, sys::OwnProcessId());
}

TEST(ProcessInfo, PidSuffixedNames) {
  // The number is the pid modulo 1000 without leading zeros: 1234 gives 234, 77 stays 77, and 1000
  // leaves 0, hence "OLM0". Pids 1000 apart therefore share a name.
  const struct {
    unsigned pid;
    const char* expected;
  } cases[] = {{1234, "OLM234"}, {77, "OLM77"}, {1000, "OLM0"}, {999, "OLM999"}, {65535, "OLM535"}};
  for (const auto& c : cases) EXPECT_EQ(MakePidSuffixedName("OLM", c.pid), c.expected);
}

TEST(ProcessInfo, ThreadIds) {
  EXPECT_EQ(GetOwnTid(), 1u);  // tests run on the main thread
  uint32_t other = 0;
  uint32_t again = 0;
  std::thread([&] {
    other = GetOwnTid();
    GetOwnTid(&again);
  }).join();
  // Both values are read only after the join, when the thread has written them.
  EXPECT_GT(other, 1u);
  EXPECT_EQ(other, again);
}

TEST(ProcessInfo, ProcessTypes) {
  int type = -1;
  EXPECT_EQ(GetProcessType(&type), 0);
  EXPECT_EQ(type, kProcessWindowedText);  // the test runs in its starter's session
  EXPECT_TRUE(IsWindowedVioProcess());
  EXPECT_FALSE(IsDetachedProcess());
  // A set type takes the place of the detected one until -1 is set; kProcessPm left in place would
  // reach later tests.
  SetProcessType(kProcessPm);
  EXPECT_TRUE(IsPmProcess());
  EXPECT_FALSE(IsWindowedVioProcess());
  SetProcessType(-1);
  EXPECT_TRUE(IsWindowedVioProcess());
}

// Run as a detached program by the test below: writes its process type to
// the file named in OLM_TEST_TYPE_FILE.
TEST(ProcessInfoChild, WriteProcessType) {
  const char* file = getenv("OLM_TEST_TYPE_FILE");
  if (file == nullptr) GTEST_SKIP() << "only run as a child";
  int type = -1;
  GetProcessType(&type);
  std::ofstream(std::string(file) + ".tmp") << type;
  // The unnamed stream closes at the end of its statement, so the number is complete before the
  // rename gives the file the name the parent reads.
  std::filesystem::rename(std::string(file) + ".tmp", file);
}

TEST(ProcessInfo, DetachedProgramKnowsItIsDetached) {
  sys::testing::ScratchDirectory dir;
  const std::string result = dir / "type";
  setenv("OLM_TEST_TYPE_FILE", result.c_str(), 1);
  sys::ChildProcess child;
  ASSERT_EQ(sys::StartDetachedProgram(GetExecutablePath(), {"--gtest_filter=ProcessInfoChild.WriteProcessType"},
                                      &child),
            0);
  // If it stayed set, the child test would no longer skip itself when it runs in this process.
  unsetenv("OLM_TEST_TYPE_FILE");
  int exitCode = -1;
  EXPECT_EQ(child.Wait(&exitCode, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(exitCode, 0);
  std::ifstream in(result);
  int type = -1;
  in >> type;
  EXPECT_EQ(type, kProcessDetached);
}

TEST(ProcessInfo, ProgramLocation) {
  const std::string path = GetExecutablePath();
  EXPECT_FALSE(path.empty());
  EXPECT_EQ(GetProgramDirectory(), sys::DirectoryOf(path));
  sys::SetProgramDirectoryForTesting("/opt/zorvel");
  EXPECT_EQ(GetProgramDirectory(), "/opt/zorvel");
  sys::SetProgramDirectoryForTesting("");
  EXPECT_FALSE(IsProgramOnRemoteDrive());
}

}  // namespace
}  // namespace olm
