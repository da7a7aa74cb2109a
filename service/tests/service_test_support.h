// Support for the service's tests: the shared runtime directory of the test
// process, polling and log reading (tests/support), a log directory per
// test with the service's log open, and an idle process of the runtime
// directory.
#ifndef SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_
#define SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/log_entries.h"
#include "tests/support/polling.h"

namespace olm::testing {

// The program directory of the build (olmserve, olmprobe, ...).
inline std::string BuildProgram(const std::string& file) { return std::string(OLM_PROGRAM_BINARY_DIR) + "/" + file; }

// A process of the runtime directory that does nothing: olmprobe idling,
// with a 16-bit id of its own. Killed when the object goes.
class IdleProcess {
 public:
  IdleProcess() {
    EXPECT_EQ(sys::StartProgram(BuildProgram("olmprobe"), {"--mode", "idle", "--lifetime", "60"}, &child_), 0);
    EXPECT_TRUE(PollUntil([&] { return sys::ProcessIdOfRealPid(child_.pid(), &id_) == 0; }));
  }
  ~IdleProcess() { Kill(); }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  uint16_t id() const { return id_; }
  int realPid() const { return child_.pid(); }
  void Kill() {
    if (!child_.valid()) return;
    child_.Kill();
    int code = 0;
    child_.Wait(&code, 5000);
  }

 private:
  sys::ChildProcess child_;
  sys::ProcessId id_ = 0;
};

// A test with the process's runtime directory, a log directory of its own
// and the service's log open in it.
class ServiceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    CloseLog();
    OpenLog(1);
  }
  void TearDown() override {
    CloseLog();
    sys::SetNowSource(nullptr);
    unsetenv("ZORVEL_LOGDIR");
  }
  std::vector<LogEntry> Log() const { return ReadLogEntries(logs_ / "OLMServe.LOG"); }

  sys::testing::ScratchDirectory logs_;
};

}  // namespace olm::testing

#endif  // SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_
