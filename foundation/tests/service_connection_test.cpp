#include "foundation/service_connection.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/tests/probe_rig.h"
#include "foundation/transport.h"
#include "platform/system/mutex_marker.h"
#include "platform/system/result_codes.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using testing::PollUntil;
using testing::ProbeRig;

std::string Id(int id) { return "element id=" + std::to_string(id) + " "; }
std::string From(int pid) { return "from=" + std::to_string(pid) + " "; }

class WaitSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetServiceConnectionForTesting();
    Clear();
  }
  void TearDown() override {
    Clear();
    ResetServiceConnectionForTesting();
  }
  static void Clear() {
    for (const char* n : {"ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait",
                          "ZORVELRESPONSEWAIT", "zorvelresponsewait"}) {
      unsetenv(n);
    }
  }
};

TEST_F(WaitSettingsTest, EnvironmentValuesFromOneTo599AreTakenAndLocked) {
  struct {
    const char* name;
    const char* value;
    int startup;
  } cases[] = {
      {nullptr, nullptr, 30},           {"ZorvelStartupWait", "45", 45}, {"ZorvelStartupWait", "600", 30},
      {"ZorvelStartupWait", "0", 30},   {"ZorvelStartupWait", "1", 1},   {"ZorvelStartupWait", "599", 599},
      {"ZorvelStartupWait", "x", 30},   {"ZORVELSTARTUPWAIT", "7", 7},   {"zorvelstartupwait", "8", 8},
      {"ZorvelStartupWait", "-5", 30},
  };
  for (const auto& c : cases) {
    ResetServiceConnectionForTesting();
    Clear();
    if (c.name != nullptr) setenv(c.name, c.value, 1);
    ReadWaitEnvironment();
    EXPECT_EQ(GetStartupWait(), c.startup) << (c.name ? c.name : "none") << "=" << (c.value ? c.value : "");
    EXPECT_EQ(GetResponseWait(), 12);
    SetStartupWait(20);
    const bool locked = c.startup != 30;
    EXPECT_EQ(GetStartupWait(), locked ? c.startup : 20) << "a value from the environment is locked";
  }
}

TEST_F(WaitSettingsTest, MixedCaseSpellingWinsAndResponseWaitFollowsTheSameRules) {
  setenv("ZorvelResponseWait", "3", 1);
  setenv("ZORVELRESPONSEWAIT", "4", 1);
  ReadWaitEnvironment();
  EXPECT_EQ(GetResponseWait(), 3);
  SetResponseWait(50);
  EXPECT_EQ(GetResponseWait(), 3);

  ResetServiceConnectionForTesting();
  Clear();
  ReadWaitEnvironment();
  SetResponseWait(0);
  EXPECT_EQ(GetResponseWait(), 12);
  SetResponseWait(-3);
  EXPECT_EQ(GetResponseWait(), 12);
  SetStartupWait(-1);
  EXPECT_EQ(GetStartupWait(), 30);
  SetRequestWait(-5);
  EXPECT_EQ(GetRequestWait(), -5);  // stored unchanged
}

TEST_F(WaitSettingsTest, EnvironmentIsReadOnlyWhileTheWaitHasItsStartValue) {
  SetStartupWait(50);
  setenv("ZorvelStartupWait", "45", 1);
  ReadWaitEnvironment();
  EXPECT_EQ(GetStartupWait(), 50);
}

class ConnectionTest : public ProbeRig {};

TEST_F(ConnectionTest, ClientWithZorvelPresentStartsTheReporterWhichStartsServiceAndKeeper) {
  InstallProbe("zorvel");
  InstallProbe("olmserve");
  InstallProbe("olmkeep");

  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  const int own = GetOwnPid();

  // The reporter, not the service, was started by this process; it started
  // the service, and the service the keeper.
  ASSERT_EQ(RecordFiles("zorvel.4.").size(), 1u);
  EXPECT_FALSE(RecordLines("zorvel.4.", {"start role=4", "args=-r"}).empty());
  EXPECT_TRUE(WaitForRecord("olmserve.1.", {"connect rc=0"}));
  EXPECT_TRUE(WaitForRecord("olmkeep.2.", {"connect rc=0"}));

  // Connect codes of all three reach the service.
  EXPECT_TRUE(WaitForRecord("olmserve.1.", {Id(kClientConnect), From(own), "len=0"}));
  EXPECT_TRUE(WaitForRecord("olmserve.1.", {Id(kReporterConnect)}));
  EXPECT_TRUE(WaitForRecord("olmserve.1.", {Id(kKeeperConnect)}));

  // The service's answer to the connect code arrives on the own request
  // queue.
  SetRequestWait(10);
  ReceivedElement e;
  ASSERT_EQ(ReadRequestQueue(&e), 0);
  EXPECT_EQ(e.id, kIpcTimeoutOk);
  EXPECT_EQ(e.buffer, nullptr);
  EXPECT_EQ(GetRolePid(kRoleService), GetServiceConnection().service.pid);
  EXPECT_NE(GetRolePid(kRoleService), 0);
  EXPECT_EQ(GetRolePid(kRoleClient), own);

  EXPECT_EQ(CloseServiceConnection(), 0);
  EXPECT_TRUE(WaitForRecord("olmserve.1.", {Id(kClientDisconnect), From(own)}));
  // The start-up marker is free again.
  sys::MarkerHandle marker = sys::kNoMarker;
  EXPECT_EQ(sys::CreateMutexMarker(kStartupMarkerName, &marker), 0);
  sys::CloseMutexMarker(marker);
}

TEST_F(ConnectionTest, OfTwoClientsStartingAtOnceOnlyOneStartsTheReporter) {
  InstallProbe("zorvel");
  InstallProbe("olmserve");
  InstallProbe("olmkeep");
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "5", "--mode", "connect-close"});
  StartProbe("olmprobe", {"--role", "5", "--mode", "connect-close"});

  ASSERT_TRUE(PollUntil([&] { return RecordLines("olmprobe.5.", {"exit code=0"}).size() == 2; }));
  EXPECT_EQ(RecordLines("olmprobe.5.", {"connect rc=0"}).size(), 2u);
  // One reporter ran (a second one could only have failed to create its
  // queue), and one service.
  // (The reporter finds the service's queue on its own next poll.)
  EXPECT_TRUE(PollUntil([&] { return RecordLines("zorvel.4.", {"connect rc=0"}).size() == 1; }));
  EXPECT_EQ(RecordFiles("olmserve.1.").size(), 1u);
  // The service reads them once it has its keeper.
  EXPECT_TRUE(PollUntil([&] { return RecordLines("olmserve.1.", {Id(kClientConnect)}).size() == 2; }));
  EXPECT_TRUE(PollUntil([&] { return RecordLines("olmserve.1.", {Id(kClientDisconnect)}).size() == 2; }));
}

TEST_F(ConnectionTest, AServiceThatNeverAppearsIsPolledForTheShortenedWait) {
  // A service program that never creates its queue.
  InstallProbe("olmserve");
  SetEnv("OLMPROBE_MODE", "idle");
  SetEnv("ZorvelStartupWait", "2");
  // With OLMSERVE.EXE in the current directory there is no extended pass:
  // polls at 0 s and 1 s, sleeps of 1 s and 2 s.
  std::string old_cwd;
  sys::GetCurrentDirectory(&old_cwd);
  ASSERT_EQ(sys::ChangeDirectory(ProgramDir()), 0);
  const auto start = std::chrono::steady_clock::now();
  int rc = OpenServiceConnection(kRoleClient);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  sys::ChangeDirectory(old_cwd);
  EXPECT_EQ(rc, sys::kErrorQueueNameNotExist);
  // At least the schedule's naps; the extended pass's absence is the
  // startup poll's own test (a time bound here would also fail a machine
  // busy with other work).
  EXPECT_GE(elapsed, 3000);
  EXPECT_LT(elapsed, testing::kWaitMilliseconds);
  EXPECT_EQ(RecordFiles("olmserve.1.").size(), 1u);  // started once
  EXPECT_NE(LogText().find("343 Can't open connection -- queue open error: %d"), std::string::npos);
  EXPECT_NE(LogText().find("343 Server not responding: %d"), std::string::npos);
}

TEST_F(ConnectionTest, WithoutTheServiceProgramInTheCurrentDirectoryAnExtendedPassFollows) {
  InstallProbe("olmserve");
  SetEnv("OLMPROBE_MODE", "idle");
  SetEnv("ZorvelStartupWait", "1");
  // One poll with a sleep of 1 s, then one extended poll with 4 s.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenServiceConnection(kRoleClient), sys::kErrorQueueNameNotExist);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, 5000);  // the extended pass was waited for
  EXPECT_LT(elapsed, testing::kWaitMilliseconds);
}

TEST_F(ConnectionTest, ConnectAndDisconnectCodesByRole) {
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  struct {
    int role, connect, disconnect;
  } roles[] = {{2, 56, 51}, {4, 58, 53}, {10, 57, 52}, {14, 68, 69}, {6, 55, 5}};
  for (const auto& r : roles) {
    const std::string prefix = "olmprobe." + std::to_string(r.role) + ".";
    StartProbe("olmprobe", {"--role", std::to_string(r.role), "--mode", "connect-close"});
    ASSERT_TRUE(WaitForRecord(prefix, {"exit code=0"})) << r.role;
    std::string pid = RecordLines(prefix, {"start"}).at(0);
    pid = pid.substr(pid.find(" pid=") + 5);
    pid = pid.substr(0, pid.find(' '));
    EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(r.connect), "from=" + pid + " "})) << r.role;
    EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(r.disconnect), "from=" + pid + " "})) << r.role;
  }
}

TEST_F(ConnectionTest, AProcessEndedBySigtermStillDisconnects) {
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  InstallProbe("olmkeep");
  sys::ChildProcess keeper;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmkeep", {}, &keeper), 0);
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {Id(kKeeperConnect)}));
  ASSERT_TRUE(WaitForRecord("olmkeep.2.", {Id(kIpcTimeoutOk)}));
  keeper.Terminate();
  int code = 0;
  EXPECT_EQ(keeper.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, sys::kExitCodeKilled);
  // The exit routine sent the keeper's disconnect code and freed its queue.
  EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(kKeeperFailed)}));
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  EXPECT_EQ(sys::OpenQueue("\\QUEUES\\OLMKEEP", &queue, &owner), sys::kErrorQueueNameNotExist);
}

TEST_F(ConnectionTest, ServiceWithoutAKeeperTellsItsReporterToShutDown) {
  InstallProbe("olmserve");
  InstallProbe("olm");  // the reporter's program without the 0x20 flag
  StartProbe("olmserve", {});
  ASSERT_TRUE(WaitForRecord("olmserve.1.", {"connect rc=2"}));
  EXPECT_TRUE(WaitForRecord("olm.4.", {Id(kShutServer)}));
  EXPECT_TRUE(WaitForRecord("olm.4.", {"exit code=0"}));
}

// A service killed outright: the client's connection still holds the
// queue of a process that is gone. It notices the end, takes up the
// service started after it (announcing itself again), and sends bare
// codes there; a buffer the old service lent is never sent on to the new
// one (it would drop it as not its own), and the send fails instead.
TEST_F(ConnectionTest, AClientTakesUpTheServiceStartedAfterItsServiceWasKilled) {
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  const int own = GetOwnPid();
  void* lent = nullptr;
  size_t lentLength = 0;
  ASSERT_EQ(RequestServiceBuffer(kGetBuffer, &lent, &lentLength), 0);
  EXPECT_FALSE(ServiceHasEnded());

  const int first = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(first), 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_EQ(watch.WaitForEnd(olm::testing::kWaitMilliseconds), 0);
  EXPECT_TRUE(ServiceHasEnded());
  // No service runs: nothing is taken up, and nothing started.
  EXPECT_EQ(ReopenServiceQueue(), sys::kErrorQueueNameNotExist);
  EXPECT_EQ(SendCodeToService(kLogStatus), sys::kErrorQueueNameNotExist);
  EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_EQ(ServiceReconnections(), 0u);

  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(PollUntil([&] { return RecordLines("olmprobe.1.", {"connect rc=0"}).size() == 2; }));
  const std::string second = "olmprobe.1." + std::to_string(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"));
  ASSERT_EQ(RecordFiles(second).size(), 1u);

  EXPECT_NE(SendBufferToService(kScheduleNote, lent, lentLength), 0);
  EXPECT_EQ(ServiceReconnections(), 1u);
  EXPECT_FALSE(ServiceHasEnded());
  EXPECT_EQ(SendCodeToService(kLogStatus), 0);
  EXPECT_TRUE(WaitForRecord(second, {Id(kClientConnect), From(own)}));
  EXPECT_TRUE(WaitForRecord(second, {Id(kLogStatus), From(own)}));
  EXPECT_TRUE(RecordLines(second, {Id(kScheduleNote)}).empty());
  // Taken up once: a live service is left as it is.
  EXPECT_EQ(ReopenServiceQueue(), 0);
  EXPECT_EQ(ServiceReconnections(), 1u);
  EXPECT_EQ(CloseServiceConnection(), 0);
}

// A service killed outright, and the next one lending this process a
// buffer before this process has written to it (a reporter handed a
// context or a reminder by the service that took it up). The element is
// read first: the service that sent it is taken up then, so the buffer
// goes back to the service that lent it. Before, it went to the queue of
// the one that ended ("Queue write error 343", "Buffer release error
// 343") and stayed lent until this process ended.
TEST_F(ConnectionTest, ABufferLentByTheNextServiceGoesBackToIt) {
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  const int own = GetOwnPid();
  const int first = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(first), 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_EQ(watch.WaitForEnd(olm::testing::kWaitMilliseconds), 0);

  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(PollUntil([&] { return RecordLines("olmprobe.1.", {"connect rc=0"}).size() == 2; }));
  const std::string second = "olmprobe.1." + std::to_string(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"));
  // The next service lends this process a buffer of its own accord: asked
  // past this process's connection, which still holds the old service.
  sys::QueueHandle next = sys::kNoQueue;
  sys::ProcessId owner = 0;
  ASSERT_EQ(sys::OpenQueue("\\QUEUES\\OLMSERVE", &next, &owner), 0);
  ASSERT_EQ(sys::WriteQueue(next, kGetBuffer | (0xbeefu << 8), 0, nullptr, kBareCodePriority), 0);
  sys::CloseQueue(next);
  EXPECT_EQ(ServiceReconnections(), 0u);

  ReceivedElement lent;
  ASSERT_EQ(ReadReplyTagged(0xbeef, &lent), 0);
  ASSERT_NE(lent.buffer, nullptr);
  EXPECT_EQ(ServiceReconnections(), 1u) << "the service that lent the buffer was not taken up";
  EXPECT_EQ(ReturnServiceBuffer(lent.buffer, lent.length), 0);
  EXPECT_TRUE(WaitForRecord(second, {Id(kReturnBuffer), From(own)}));
  EXPECT_TRUE(WaitForRecord(second, {Id(kClientConnect), From(own)}));
  EXPECT_EQ(LogText().find("Buffer release error"), std::string::npos) << LogText();
  EXPECT_EQ(CloseServiceConnection(), 0);
}

// An answer never comes from a service that has ended: a wait for one ends
// as soon as the end is seen, not after the whole response wait (a keeper
// sending a page of due notes to a service that was stopping waited out
// its response wait for each).
TEST_F(ConnectionTest, AWaitForAnAnswerEndsWhenTheServiceEnds) {
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  SetResponseWait(2 * olm::testing::kWaitSeconds);
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);
  // Killed with a request on its way: the answer never comes.
  ASSERT_EQ(SendCodeToService(kLogStatus), 0);
  ASSERT_EQ(kill(service, SIGKILL), 0);
  const auto start = std::chrono::steady_clock::now();
  ReceivedElement e;
  EXPECT_EQ(ReadReplyTagged(0xfeed, &e), sys::kErrorInvalidProcessId);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(olm::testing::kWaitSeconds));
  EXPECT_EQ(e.buffer, nullptr);
  EXPECT_EQ(CloseServiceConnection(), 0);
}

TEST_F(ConnectionTest, RolesWithoutAProgramAreNotStarted) {
  std::string name;
  sys::QueueHandle handle = sys::kNoQueue;
  int pid = -1;
  for (Role role : {kRoleMemoEditor, kRoleClient, kRoleBuilder}) {
    EXPECT_EQ(OpenRoleQueue(role, &name, &handle, &pid), sys::kErrorQueueNameNotExist) << role;
  }
  EXPECT_EQ(LogText().find("spawn"), std::string::npos);
}

TEST_F(ConnectionTest, GetRolePidStartsThePrintingProgramAndGivesItsQueueOwner) {
  InstallProbe("olmtext");
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  const int printer = GetRolePid(kRolePrinter);
  ASSERT_NE(printer, 0);
  EXPECT_FALSE(RecordLines("olmtext.10.", {"start role=10 pid=" + std::to_string(printer) + " "}).empty());
  EXPECT_EQ(GetRolePid(kRolePrinter), printer);  // found running the second time
  EXPECT_EQ(RecordFiles("olmtext.10.").size(), 1u);
}

TEST_F(ConnectionTest, PrepareConnectionLeavesTheProgramRunning) {
  InstallProbe("olmkeep");
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in"});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  EXPECT_EQ(PrepareConnection(kRoleKeeper), 0);
  EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(kKeeperConnect)}));
  EXPECT_NE(PrepareConnection(kRoleAgent), 0);  // no agent program
  EXPECT_NE(LogText().find("Can't prepare connection: %d"), std::string::npos);
}

}  // namespace
}  // namespace olm
