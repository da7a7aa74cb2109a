#include "tools/stop_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/request_ids.h"
#include "platform/system/mutex_marker.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "tools/service_control.h"
#include "tools/server_interlock.h"
#include "tools/stop_tool_options.h"
#include "tools/tests/tool_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;

TEST(StopToolArguments, EveryArgumentIsTestedAgainstEveryOption) {
  struct Case {
    std::vector<std::string> args;
    Role role;
    bool wait, interlock;
    int banners;
  } cases[] = {
      {{}, kRoleService, false, false, 0},
      {{"-w"}, kRoleService, true, false, 0},
      {{"-P"}, kRoleService, true, false, 0},
      {{"-I"}, kRoleService, false, true, 0},
      {{"/v"}, kRoleService, false, true, 0},
      {{"-V"}, kRoleService, false, true, 0},
      {{"-n"}, kRoleNetService, false, false, 0},
      {{"NET"}, kRoleNetService, false, false, 0},
      {{"-c", "-C", "-w"}, kRoleService, true, false, 2},
  };
  for (const Case& c : cases) {
    StopToolOptions o = ParseStopToolArguments(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.serviceRole, c.role) << what;
    EXPECT_EQ(o.wait, c.wait) << what;
    EXPECT_EQ(o.interlock, c.interlock) << what;
    EXPECT_EQ(o.banners, c.banners) << what;
  }
}

class StopToolTest : public testing::ToolRig {
 protected:
  // A queue by the service's name, owned by the test, to see what the tool
  // sends.
  void FakeService() { ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMSERVE", &service_), 0); }
  void EndFakeService() {
    if (service_ != sys::kNoQueue) sys::CloseQueue(service_);
    service_ = sys::kNoQueue;
  }
  void TearDown() override {
    EndFakeService();
    if (interlock_ != sys::kNoMarker) sys::CloseMutexMarker(interlock_);
    ToolRig::TearDown();
  }
  std::vector<uint32_t> Received() {
    std::vector<uint32_t> ids;
    sys::QueueElement e;
    while (sys::ReadQueue(service_, &e, 0) == 0) ids.push_back(e.requestId);
    return ids;
  }
  void HoldInterlock() { ASSERT_EQ(sys::CreateMutexMarker(kServerInterlockName, &interlock_), 0); }

  sys::QueueHandle service_ = sys::kNoQueue;
  sys::MarkerHandle interlock_ = sys::kNoMarker;
};

TEST_F(StopToolTest, WithoutAServiceItSaysSoAndWaitsForNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-w"}, {"-i"}}) {
    output_.clear();
    sleeps_.clear();
    EXPECT_EQ(StopToolMain(args, Runtime()), 0);
    EXPECT_EQ(output_, "No OLM Service Process running.\r\n");
    EXPECT_EQ(sleeps_, std::vector<int64_t>{500});
  }
  output_.clear();
  EXPECT_EQ(StopToolMain({"net"}, Runtime()), 0);
  EXPECT_EQ(output_, "No Zorvel Net Server running.\r\n");
}

TEST_F(StopToolTest, ShutServerIsSentAndTheStopReported) {
  FakeService();
  EXPECT_EQ(StopToolMain({"-c"}, Runtime()), 0);
  EXPECT_EQ(Received(), std::vector<uint32_t>{kShutServer});
  EXPECT_EQ(output_.find("STOPOLM  (Produced at "), 0u);
  EXPECT_EQ(output_.substr(output_.size() - 30), "OLM Service Process stopped.\r\n");
  const auto log = Log("OLMShut.LOG");
  EXPECT_TRUE(HasLogEntry(log, "Startup!", 0));
  EXPECT_TRUE(HasLogEntry(log, "Shutdown!", 0));
}

// Wait mode looks for the service's queue at once after the stop, and then
// every tenth of a second: a service that has ended by the first look after
// the stop is seen then, not after a fixed wait of seconds. (Before, the
// first look came after 3 s, so `stopolm -w` took 3.5 s and more when
// everything had ended after 1 s.)
TEST_F(StopToolTest, WaitModeLooksOftenFromTheStartUntilTheQueueIsGone) {
  FakeService();
  onSleep_ = [&](int n) {
    if (n == 1) EndFakeService();
  };
  EXPECT_EQ(StopToolMain({"-w"}, Runtime()), 0);
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{100, 500}));

  FakeService();
  ClearCaught();
  onSleep_ = [&](int n) {
    if (n == 7) EndFakeService();
  };
  EXPECT_EQ(StopToolMain({"-w"}, Runtime()), 0);
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{100, 100, 100, 100, 100, 100, 100, 500}));

  // A queue that never goes: 30 s of naps, and the tool does not claim a
  // stop it could not see.
  FakeService();
  ClearCaught();
  EXPECT_EQ(StopToolMain({"-P"}, Runtime()), kStopToolFailed);
  int64_t napped = 0;
  for (size_t i = 0; i + 1 < sleeps_.size(); ++i) {
    EXPECT_EQ(sleeps_[i], 100) << "nap " << i;
    napped += sleeps_[i];
  }
  EXPECT_EQ(napped, 30000);
  EXPECT_EQ(sleeps_.back(), 500);
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\nOLM Service Process is still running!\r\n");
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Service still running after wait: %d", kRoleService));
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Shutdown!", sys::kErrorTimeout));
}

TEST_F(StopToolTest, WaitModeAlsoWaitsForTheKeeperAndTheReporterTheServiceStopped) {
  FakeService();
  sys::QueueHandle keeper = sys::kNoQueue, reporter = sys::kNoQueue;
  ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMKEEP", &keeper), 0);
  ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMREP", &reporter), 0);
  onSleep_ = [&](int n) {
    if (n == 1) EndFakeService();
    if (n == 2) sys::CloseQueue(reporter);
    if (n == 4) sys::CloseQueue(keeper);
  };
  EXPECT_EQ(StopToolMain({"-w"}, Runtime()), 0);
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{100, 100, 100, 100, 500}));
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");

  // A keeper that outlives the wait: the service did stop, but the
  // organizer did not, and the tool says what still runs. Before, it said
  // only "stopped" and exited 0.
  FakeService();
  ASSERT_EQ(sys::CreateQueue("\\QUEUES\\OLMKEEP", &keeper), 0);
  ClearCaught();
  onSleep_ = [&](int n) {
    if (n == 1) EndFakeService();
  };
  EXPECT_EQ(StopToolMain({"-w"}, Runtime()), kStopToolFailed);
  EXPECT_EQ(sleeps_.size(), 301u);  // 30 s of naps and the final pause
  const std::string said = "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n"
                           "The keeper is still running (process " + std::to_string(getpid()) + ", ";
  EXPECT_EQ(output_.substr(0, said.size()), said) << output_;
  EXPECT_EQ(output_.substr(output_.size() - 4), ")!\r\n") << output_;
  EXPECT_EQ(output_.find("reporter"), std::string::npos) << output_;
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Keeper or reporter still running after wait: %d", kRoleService));
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Keeper still running after wait, PID: %d", getpid()));
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Shutdown!", sys::kErrorTimeout));
  sys::CloseQueue(keeper);
}

TEST_F(StopToolTest, InterlockModeWithTheInterlockFreeOnlyNotifiesAndSaysSo) {
  FakeService();
  EXPECT_EQ(StopToolMain({"-i"}, Runtime()), 0);
  EXPECT_EQ(Received(), (std::vector<uint32_t>{kServiceInterlock, kNotifyListed}));
  // No ShutServer went out, so the service is not reported stopped.
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\nOLM Service Process notified.\r\n");
  EXPECT_EQ(sleeps_, std::vector<int64_t>{500});
}

TEST_F(StopToolTest, InterlockHeldThroughoutStopsTheServiceAnyway) {
  FakeService();
  HoldInterlock();
  EXPECT_EQ(StopToolMain({"-v", "-w"}, Runtime()), 0);
  EXPECT_EQ(Received(), (std::vector<uint32_t>{kServiceInterlock, kNotifyListed, kShutServer}));
  // The stopping text once, for the wait; the interlock wait adds a line end.
  EXPECT_EQ(output_, "Stopping OLM Service Process...\r\n\r\n\r\n\r\nOLM Service Process stopped.\r\n");
  int interlockWaits = 0;
  for (int64_t ms : sleeps_) interlockWaits += ms == 1000 ? 1 : 0;
  EXPECT_EQ(interlockWaits, 60);
  const auto log = Log("OLMShut.LOG");
  EXPECT_TRUE(HasLogEntry(log, "Service interlock never cleared: %d", sys::kErrorDuplicateName));
  EXPECT_TRUE(HasLogEntry(log, "Shutdown!", sys::kErrorDuplicateName));
}

TEST_F(StopToolTest, InterlockReleasedWhileWaiting) {
  FakeService();
  HoldInterlock();
  onSleep_ = [&](int n) {
    if (n == 3) {
      sys::CloseMutexMarker(interlock_);
      interlock_ = sys::kNoMarker;
    }
  };
  EXPECT_EQ(StopToolMain({"-I"}, Runtime()), 0);
  EXPECT_EQ(Received(), (std::vector<uint32_t>{kServiceInterlock, kNotifyListed}));
  EXPECT_EQ(output_.substr(output_.size() - 31), "OLM Service Process notified.\r\n");
  const auto log = Log("OLMShut.LOG");
  EXPECT_TRUE(HasLogEntry(log, "Waiting for server interlock to clear...", 0));
  EXPECT_TRUE(HasLogEntry(log, "Server interlock cleared...", 0));
  // The interlock is free again afterwards: the tool does not keep it.
  sys::MarkerHandle probe = sys::kNoMarker;
  EXPECT_EQ(sys::CreateMutexMarker(kServerInterlockName, &probe), 0);
  sys::CloseMutexMarker(probe);
}

TEST_F(StopToolTest, WaitServerInterlockLimits) {
  HoldInterlock();
  ToolRuntime r = Runtime();
  EXPECT_EQ(WaitServerInterlock(3, r), sys::kErrorDuplicateName);
  EXPECT_EQ(sleeps_.size(), 3u);
  sleeps_.clear();
  EXPECT_EQ(WaitServerInterlock(0, r), sys::kErrorDuplicateName);  // 0 means 30 s
  EXPECT_EQ(sleeps_.size(), 30u);
  sleeps_.clear();
  EXPECT_EQ(WaitServerInterlock(1000, r), sys::kErrorDuplicateName);
  EXPECT_EQ(sleeps_.size(), 30u);
}

// Only a queue that opens says its program runs. One that cannot be opened
// for another cause says nothing of the kind: here the runtime directory is
// refused (open to others), so no program of ours can run with it.
TEST_F(StopToolTest, OnlyAQueueThatOpensSaysItsProgramRuns) {
  FakeService();
  EXPECT_TRUE(IsRoleQueuePresent(kRoleService));
  EXPECT_FALSE(IsRoleQueuePresent(kRoleKeeper));
  const std::string open = RecordDirectory().path() + "/open-runtime";
  std::filesystem::create_directories(open);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  SetEnv("ZORVEL_RUNTIME", open);
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  const int rc = sys::OpenQueue("\\QUEUES\\OLMSERVE", &queue, &owner);
  ASSERT_NE(rc, 0);
  ASSERT_NE(rc, sys::kErrorQueueNameNotExist) << "the case needs another cause";
  for (const Role role : {kRoleService, kRoleKeeper, kRoleReporter}) {
    EXPECT_FALSE(IsRoleQueuePresent(role)) << "role " << static_cast<int>(role);
  }
  EXPECT_FALSE(IsServiceRunning(kRoleService));
}

TEST_F(StopToolTest, ServiceControlSendersReportWhetherTheServiceRuns) {
  int running = 7;
  EXPECT_EQ(SendShutServer(kRoleService, &running), 0);
  EXPECT_EQ(running, 0);
  EXPECT_FALSE(IsServiceRunning(kRoleService));
  EXPECT_EQ(SendShutServer(kRoleService, nullptr), 0);
  FakeService();
  EXPECT_TRUE(IsServiceRunning(kRoleService));
  EXPECT_FALSE(IsServiceRunning(kRoleNetService));
  EXPECT_EQ(SendServiceNotification(kNotifyListed, kRoleService, &running), 0);
  EXPECT_EQ(running, 1);
  sys::QueueElement e;
  ASSERT_EQ(sys::ReadQueue(service_, &e, 0), 0);
  EXPECT_EQ(e.requestId, kNotifyListed);
  EXPECT_EQ(e.priority, 15);
  EXPECT_EQ(e.length, 0u);
}

}  // namespace
}  // namespace olm
