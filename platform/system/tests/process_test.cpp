/*
 * Starts a small child program under several names and checks both what the starter learns of it
 * and what the child itself sees: exit codes, start failures, arguments, open descriptors, its
 * session and the notice of its end. Links to the child go into programs_, where names without a
 * directory are looked up. The child reports through files in work_, which a test reads once the
 * child has ended, or polls for as a sign that a waiting child is running.
 */
#include "platform/system/process.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"
#include "platform/system/tests/test_child.h"
#include "tests/support/polling.h"

namespace sys {
namespace {

using testing::FileText;
using testing::PollUntil;
using testing::ScratchDirectory;
using testing::TestChildPath;

// Each test has a program directory of its own; the child program is
// linked into it under the names the test starts.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDirectoryForTesting(programs_.path()); }
  void TearDown() override { SetProgramDirectoryForTesting(""); }

  // `file` is the mapped name, lower case and without .EXE: starting OLMBUILD.EXE needs a link
  // called olmbuild. A failed ASSERT in here ends only this helper, not the test that called it.
  void InstallChildAs(const std::string& file) {
    ASSERT_EQ(symlink(TestChildPath().c_str(), (programs_ / file).c_str()), 0) << file;
  }

  ScratchDirectory programs_;
  ScratchDirectory work_;
};

// What a child started with "session FILE" found: the lines before its
// handles, and what each of its descriptors refers to.
struct SessionFacts {
  std::string streams;                 // "leader=..\nstdin=..\nstdout=..\nstderr=..\n"
  std::map<int, std::string> handles;  // descriptor -> link target
};

SessionFacts ReadSessionFacts(const std::string& file) {
  SessionFacts facts;
  std::istringstream in(FileText(file));
  std::string line;
  while (std::getline(in, line)) {
    int fd = -1;
    char target[4096] = "";
    // sscanf returns the number of values it read, so a handle line without a target still counts
    // with 1 and is kept with an empty target. Any other line gives less than 1 and goes to
    // streams. The width 4095 leaves room for the closing null in target.
    if (sscanf(line.c_str(), "handle %d %4095[^\n]", &fd, target) >= 1) {
      facts.handles[fd] = target;
    } else {
      facts.streams += line + "\n";
    }
  }
  return facts;
}

// A pipe the starting process holds open without close-on-exec, as a
// program may inherit or leak one; its ends are known by what
// /proc/<pid>/fd names them ("pipe:[inode]").
class LeakedPipe {
 public:
  LeakedPipe() {
    // After a failed pipe() both ends are -1, so ok() is false and the destructor closes nothing.
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~LeakedPipe() {
    for (int end : ends_)
      if (end >= 0) close(end);
  }
  bool ok() const { return ends_[0] >= 0; }
  // Both ends of a pipe have the same inode, so asking one end is enough: inode 4711 gives
  // "pipe:[4711]" for either.
  std::string Target() const {
    struct stat st;
    return fstat(ends_[0], &st) == 0 ? "pipe:[" + std::to_string(st.st_ino) + "]" : "";
  }

 private:
  int ends_[2];
};

// The child holds its standard three and nothing of the starter's. It may
// hold descriptors it opened itself as it loaded (a preloaded library's
// own file, as libfaketime keeps); those are none of the starter's.
void ExpectOnlyStandardHandlesOfTheStarter(const SessionFacts& facts, const LeakedPipe& leak) {
  for (int fd : {0, 1, 2}) EXPECT_EQ(facts.handles.count(fd), 1u) << fd;
  // Targets are compared, not numbers, so the pipe is found even if the child holds it under
  // another descriptor number.
  for (const auto& [fd, target] : facts.handles) EXPECT_NE(target, leak.Target()) << "descriptor " << fd;
}

TEST_F(ProcessTest, SynchronousStartGivesSignedExitCodes) {
  InstallChildAs("olmbuild");
  // An exit status keeps eight bits, and they are read back as a signed number: -99 leaves 157,
  // and 157 - 256 is -99 again. So 127 stays 127, while 128 comes back as -128. A child ended by a
  // signal gives kExitCodeKilled instead.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"exit", "0"}, 0},    {{"exit", "1"}, 1},   {{"exit", "-99"}, -99}, {{"exit", "-1"}, -1},
      {{"exit", "127"}, 127}, {{"exit", "128"}, -128}, {{"kill"}, kExitCodeKilled},
  };
  for (const auto& c : cases) {
    // No case expects this value, so a run that leaves the code unset is noticed.
    int code = 12345;
    ASSERT_EQ(RunProgram("OLMBUILD.EXE", c.arguments, &code), kOk) << c.arguments[0];
    EXPECT_EQ(code, c.exitCode) << c.arguments.back();
  }
}

TEST_F(ProcessTest, StartFailuresAreReported) {
  int code = 7;
  // No link was installed in this test, so the name is not found. The code is still cleared, from
  // 7 to 0, although nothing ran.
  EXPECT_EQ(RunProgram("OLMBUILD.EXE", {}, &code), kErrorFileNotFound);
  EXPECT_EQ(code, 0);
  // A missing directory is told apart from a missing file.
  EXPECT_EQ(RunProgram(work_ / "none/olmbuild", {}, &code), kErrorPathNotFound);
  // Executable, but not a program.
  std::ofstream(work_ / "garbage") << "\x01\x02\x03 not a program";
  chmod((work_ / "garbage").c_str(), 0755);
  EXPECT_EQ(RunProgram(work_ / "garbage", {}, &code), kErrorFileNotExecutable);
  ChildProcess child;
  EXPECT_EQ(StartProgram("OLMSERVE.EXE", {}, &child), kErrorFileNotFound);
  EXPECT_FALSE(child.valid());
  // After a failed start the object holds no process, so waiting on it is an error and does not
  // block.
  EXPECT_EQ(child.Wait(&code), kErrorInvalidHandle);
  EXPECT_EQ(StartSessionProgram("OLMSERVE.EXE", {}, [](int, int) { FAIL() << "no program, no end"; }, &child),
            kErrorFileNotFound);
}

TEST_F(ProcessTest, ArgumentsReachTheProgramUntouched) {
  InstallChildAs("olmkeep");
  // A shell or a joined command line on the way would spoil these: "two words" would split,
  // "$(touch pwned)" would run and the empty argument at the end would vanish.
  const std::vector<std::string> tricky = {"-net", "two words", "$(touch pwned)", "; rm -rf /", "\"quoted\"", "'", ""};
  std::vector<std::string> arguments = {"args", work_ / "args.txt"};
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());
  int code = -5;
  ASSERT_EQ(RunProgram("OLMKEEP.EXE", arguments, &code), kOk);
  EXPECT_EQ(code, 0);
  std::string expected;
  for (const auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(FileText(work_ / "args.txt"), expected);
  EXPECT_FALSE(PathExists(work_ / "pwned"));
}

TEST_F(ProcessTest, CommandFilesRunThroughTheShellWithSeparateArguments) {
  // Not executable: a command file is read by /bin/sh.
  std::ofstream(programs_ / "olmtask.cmd") << "out=$1\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n"
                                            << "exit 3\n";
  chmod((programs_ / "olmtask.cmd").c_str(), 0644);
  int code = 0;
  // The script takes out.txt as $1 and shifts it away, so its loop prints the four arguments left,
  // one on each line. "a b" stays whole, "$(id)" stays text, and the script's exit 3 becomes the
  // code.
  ASSERT_EQ(RunProgram("OLMTASK.CMD", {work_ / "out.txt", "-net", "a b", "$(id)", "x;y"}, &code), kOk);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(FileText(work_ / "out.txt"), "-net\na b\n$(id)\nx;y\n");
}

TEST_F(ProcessTest, AsynchronousChildIsWaitedLaterAndReaped) {
  InstallChildAs("olmkeep");
  ChildProcess ending;
  ASSERT_EQ(StartProgram("OLMKEEP.EXE", {"exit", "-99"}, &ending), kOk);
  ChildProcess waiting;
  ASSERT_EQ(StartProgram("OLMKEEP.EXE", {"wait", work_.path()}, &waiting), kOk);
  // The file shows that the waiting child is up, so the synchronous start below really runs beside
  // it.
  ASSERT_TRUE(PollUntil([&] { return PathExists(work_ / "ready"); }));

  // A synchronous start meanwhile waits for its own child only.
  int code = 0;
  ASSERT_EQ(RunProgram("OLMKEEP.EXE", {"exit", "4"}, &code), kOk);
  EXPECT_EQ(code, 4);

  // This child may have ended long ago; its exit code must still be there, not taken by the
  // synchronous start in between.
  ASSERT_EQ(ending.Wait(&code), kOk);
  EXPECT_EQ(code, -99);
  EXPECT_TRUE(ending.HasEnded());
  // Reaped: no zombie is left behind.
  const std::string proc = "/proc/" + std::to_string(ending.pid());
  EXPECT_TRUE(PollUntil([&] { return !PathExists(proc); }));

  EXPECT_FALSE(waiting.HasEnded());
  // A timeout of 0 only asks; a child still running gives kErrorTimeout and remains to be waited
  // for.
  EXPECT_EQ(waiting.Wait(&code, 0), kErrorTimeout);
  EXPECT_EQ(waiting.Terminate(), kOk);
  ASSERT_EQ(waiting.Wait(&code, olm::testing::kWaitMilliseconds), kOk);
  // Terminate() leads to the same code as Kill() does in the session test below.
  EXPECT_EQ(code, kExitCodeKilled);
  EXPECT_EQ(waiting.Kill(), kOk);  // ended: nothing is signalled
}

TEST_F(ProcessTest, ChildGetsNoOtherOpenHandleOfTheStarter) {
  InstallChildAs("olmkeep");
  LeakedPipe leak;
  ASSERT_TRUE(leak.ok());
  int code = 0;
  ASSERT_EQ(RunProgram("OLMKEEP.EXE", {"session", work_ / "child.txt"}, &code), kOk);
  const SessionFacts facts = ReadSessionFacts(work_ / "child.txt");
  // rfind with position 0 tests only the beginning of the text. The child leads no session here,
  // unlike those of the next test; its stream lines are not compared.
  EXPECT_EQ(facts.streams.rfind("leader=0\n", 0), 0u) << facts.streams;
  ExpectOnlyStandardHandlesOfTheStarter(facts, leak);
}

TEST_F(ProcessTest, DetachedAndSessionProgramsRunInASessionOfTheirOwn) {
  InstallChildAs("olmserve");
  LeakedPipe leak;
  ASSERT_TRUE(leak.ok());
  // Both ways of starting must give the same facts, and a session program may be started with a
  // null callback.
  for (bool session : {false, true}) {
    const std::string out = work_ / (session ? "session.txt" : "detached.txt");
    ChildProcess child;
    ASSERT_EQ(session ? StartSessionProgram("OLMSERVE.EXE", {"session", out}, nullptr, &child)
                      : StartDetachedProgram("OLMSERVE.EXE", {"session", out}, &child),
              kOk);
    int code = 9;
    // The child's report is complete only after its end, so the wait comes before the reading.
    ASSERT_EQ(child.Wait(&code, olm::testing::kWaitMilliseconds), kOk);
    EXPECT_EQ(code, 0);
    const SessionFacts facts = ReadSessionFacts(out);
    EXPECT_EQ(facts.streams, "leader=1\nstdin=/dev/null\nstdout=/dev/null\nstderr=/dev/null\n");
    ExpectOnlyStandardHandlesOfTheStarter(facts, leak);
  }
}

TEST_F(ProcessTest, SessionEndIsReportedOnceWithTheExitCode) {
  InstallChildAs("scriban");
  std::mutex mutex;
  std::vector<int> ends;
  // `ends` is shared by the callback and the test body, so both reach it under the mutex.
  auto record = [&](int, int code) {
    std::lock_guard<std::mutex> lock(mutex);
    ends.push_back(code);
  };
  auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return ends.size();
  };
  // Without a ChildProcess to wait on, the callback is the only word of this child's end.
  ASSERT_EQ(StartSessionProgram("SCRIBAN.EXE", {"exit", "5"}, record, nullptr), kOk);
  // Seeing the first end before the second start fixes the order of the codes compared at the
  // bottom.
  ASSERT_TRUE(PollUntil([&] { return count() == 1; }));

  ChildProcess waiting;
  ASSERT_EQ(StartSessionProgram("SCRIBAN.EXE", {"wait", work_.path()}, record, &waiting), kOk);
  ASSERT_TRUE(PollUntil([&] { return PathExists(work_ / "ready"); }));
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(waiting.Kill(), kOk);
  ASSERT_TRUE(PollUntil([&] { return count() == 2; }));
  int code = 0;
  // The end was already reported to the callback, yet Wait() must still succeed: the notice does
  // not use up the child's result.
  ASSERT_EQ(waiting.Wait(&code), kOk);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(ends, (std::vector<int>{5, kExitCodeKilled}));
}

}  // namespace
}  // namespace sys
