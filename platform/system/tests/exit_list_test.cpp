#include "platform/system/exit_list.h"

#include <signal.h>

#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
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

// The child registers A, B, B (again), C and D, removes D, and appends each
// routine's letter to DIR/order when it runs.
struct Outcome {
  int exitCode;
  std::string order;
};

Outcome RunChild(const std::string& mode, int signal) {
  ScratchDirectory dir;
  ChildProcess child;
  EXPECT_EQ(StartProgram(TestChildPath(), {"exitlist", dir.path(), mode}, &child), kOk);
  EXPECT_TRUE(PollUntil([&] { return PathExists(dir / "ready"); }));
  if (signal != 0) kill(child.pid(), signal);
  int code = 99;
  EXPECT_EQ(child.Wait(&code, olm::testing::kWaitMilliseconds), kOk);
  return {code, FileText(dir / "order")};
}

TEST(ExitListTest, RoutinesRunNewestFirstAtNormalExit) {
  const Outcome o = RunChild("return", 0);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.order, "CBA");
}

TEST(ExitListTest, RoutinesRunOnTerminatingSignalsAndTheSignalStillEndsTheProcess) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const Outcome o = RunChild("wait", sig);
    EXPECT_EQ(o.exitCode, kExitCodeKilled) << sig;
    EXPECT_EQ(o.order, "CBA") << sig;
  }
}

// A routine run on a signal's behalf that ends the process the normal way,
// or the main thread returning from main meanwhile (as a server does whose
// queue a routine just closed): the process still ends by the signal, so
// that its parent does not take a terminated process for one that exited
// with an error. Before, exit() won and the parent saw exit code 1 (and a
// routine that called exit() skipped the routines after it).
TEST(ExitListTest, AnExitWhileTheRoutinesRunOnASignalsBehalfStillEndsByTheSignal) {
  // The main thread's return races the watcher's end; one run in three
  // lost the race before.
  const std::pair<const char*, int> kModes[] = {{"exit-in-routine", 1}, {"return-in-routines", 20}};
  for (const auto& [mode, rounds] : kModes) {
    for (int round = 0; round < rounds; ++round) {
      const Outcome o = RunChild(mode, SIGTERM);
      EXPECT_EQ(o.exitCode, kExitCodeKilled) << mode << " round " << round;
      EXPECT_EQ(o.order, "CBA") << mode << " round " << round;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(ExitListTest, IgnoredInterruptsLeaveTheProcessAndItsListAlone) {
  // The child ignores interrupts before or after its routines (and with
  // them the signal handlers) are in, raises SIGINT and SIGQUIT, and returns.
  for (const char* mode : {"interrupt", "interrupt-first"}) {
    const Outcome o = RunChild(mode, 0);
    EXPECT_EQ(o.exitCode, 0) << mode;
    EXPECT_EQ(o.order, "CBA") << mode;
  }
}

TEST(ExitListTest, SigkillSkipsTheRoutines) {
  const Outcome viaSelf = RunChild("kill", 0);
  EXPECT_EQ(viaSelf.exitCode, kExitCodeKilled);
  EXPECT_EQ(viaSelf.order, "");
  const Outcome viaOther = RunChild("wait", SIGKILL);
  EXPECT_EQ(viaOther.order, "");
}

TEST(ExitListTest, RemovingAnUnknownRoutineFails) {
  EXPECT_EQ(RemoveExitRoutine(+[] {}), kErrorInvalidParameter);
  EXPECT_EQ(AddExitRoutine(nullptr), kErrorInvalidParameter);
}

}  // namespace
}  // namespace sys
