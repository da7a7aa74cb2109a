/*
 * Checks the start tool at two levels. The StartToolArguments tests call the parser alone and look
 * at the options it returns. The StartToolTest tests run the whole tool in this process through
 * StartToolMain, with a runtime from the rig that records text, sleeps and beeps in output_,
 * sleeps_ and beeps_. Those records grow over a test, so one that runs the tool twice clears what
 * it compares in between. To see what the service itself holds, a test resets the connection
 * state, opens its own connection as a client and reads the live context.
 */
#include "tools/start_tool.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/context_record.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "tools/start_tool_options.h"
#include "tools/tests/tool_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

TEST(StartToolArguments, SnoozeValuesInEveryForm) {
  // Each form must give the same 120, whether the value is attached, follows a colon or equals
  // sign, or stands as the next argument, even after a bare "-s:".
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s:120"}, {"-s=120"}, {"-s120"}, {"-s", "120"}, {"/S120"}, {"-h120"}, {"-s:", "120"}}) {
    StartToolOptions o = ParseStartToolArguments(args, false);
    EXPECT_EQ(o.snoozeSeconds, 120) << args[0];
    EXPECT_FALSE(o.snoozeOutOfRange) << args[0];
    EXPECT_EQ(o.delaySeconds, 0) << args[0];  // a separate value is consumed
  }
  // One second too many, too few, a missing value, a word and a number too large for 32 bits all
  // end alike: the flag is set and the snooze stays 0, so no half-read value gets through.
  for (const char* bad : {"-s30", "-s601", "-s", "-sabc", "-s99999999999"}) {
    StartToolOptions o = ParseStartToolArguments({bad}, false);
    EXPECT_TRUE(o.snoozeOutOfRange) << bad;
    EXPECT_EQ(o.snoozeSeconds, 0) << bad;
  }
  // Both ends of the range are accepted: 45 and 600 pass where 601 above fails.
  EXPECT_EQ(ParseStartToolArguments({"-s45"}, false).snoozeSeconds, 45);
  EXPECT_EQ(ParseStartToolArguments({"-s600"}, false).snoozeSeconds, 600);
}

// "-h" serves both as help and as hold, and a number decides between them. With "-h" "120" it is a
// hold of 120 seconds; with "-h" "-d" the next argument is no number, so it asks for the usage.
// "-s" has no such double meaning: without a value it is a bad snooze, not a help request.
TEST(StartToolArguments, AHelpRequestIsTheUsageButAHoldWithItsNumberStaysAHold) {
  const struct {
    std::vector<std::string> args;
    bool usage;
    int32_t snooze;
  } cases[] = {
      {{"--help"}, true, 0},        {{"-?"}, true, 0},          {{"-h"}, true, 0},
      {{"/H"}, true, 0},            {{"-h", "-d"}, true, 0},    {{"-d", "-h"}, true, 0},
      {{"-h", "120"}, false, 120},  {{"-h120"}, false, 120},    {{"-H:90"}, false, 90},
      {{"-s"}, false, 0},           {{"-c", "stop"}, false, 0},
  };
  for (const auto& c : cases) {
    const StartToolOptions o = ParseStartToolArguments(c.args, false);
    EXPECT_EQ(o.showUsage, c.usage) << c.args[0];
    EXPECT_EQ(o.snoozeSeconds, c.snooze) << c.args[0];
  }
}

// Matching ignores case and takes "-", "/" or, for words such as stop and net, no prefix. A local
// switch after a network one turns network mode off again, a bare number is the delay in seconds,
// and unknown arguments leave the options untouched.
TEST(StartToolArguments, ModesAndTheFirstMatchingTest) {
  struct Case {
    std::vector<std::string> args;
    bool network, stop, client, banner, error;
    int delay;
  } cases[] = {
      {{"stop"}, false, true, false, false, false, 0},
      {{"-STOP"}, false, true, false, false, false, 0},
      {{"/stop"}, false, true, false, false, false, 0},
      {{"net"}, true, false, false, false, false, 0},
      {{"-N"}, true, false, false, false, false, 0},
      {{"net", "-l"}, false, false, false, false, false, 0},
      {{"-n", "LOCAL"}, false, false, false, false, false, 0},
      {{"-d"}, false, false, true, false, false, 0},
      {{"/R"}, false, false, true, false, false, 0},
      {{"-c", "-E"}, false, false, false, true, true, 0},
      {{"60"}, false, false, false, false, false, 60},
      {{"-x", "whatever"}, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    StartToolOptions o = ParseStartToolArguments(c.args, false);
    EXPECT_EQ(o.network, c.network) << c.args[0];
    EXPECT_EQ(o.stop, c.stop) << c.args[0];
    EXPECT_EQ(o.startClient, c.client) << c.args[0];
    EXPECT_EQ(o.banner, c.banner) << c.args[0];
    EXPECT_EQ(o.showErrorCode, c.error) << c.args[0];
    EXPECT_EQ(o.delaySeconds, c.delay) << c.args[0];
  }
  // Either kind of slash ends the directory part, and the case of the name does not matter.
  EXPECT_TRUE(NetworkImpliedByName("/opt/zorvel/startnet"));
  EXPECT_TRUE(NetworkImpliedByName("C:\\OLM\\STARTNET.EXE"));
  EXPECT_FALSE(NetworkImpliedByName("/home/NET/startolm"));  // only the file name counts
  // The second parameter is the network mode implied by the program name; it is only a starting
  // value, which "-l" overrides.
  EXPECT_TRUE(ParseStartToolArguments({}, true).network);
  EXPECT_FALSE(ParseStartToolArguments({"-l"}, true).network);
}

class StartToolTest : public testing::ToolRig {
 protected:
  // Fetches the context the running service holds now, so a connection must be open. The record is
  // copied out before the buffer goes back, since decoding needs the bytes afterwards. The check
  // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  ContextRecord LiveContext() {
    void* buffer = nullptr;
    size_t length = 0;
    ContextRecord c;
    EXPECT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
    uint8_t bytes[kContextRecordSize] = {};
    CopyFromPayload(buffer, 0, bytes, sizeof bytes);
    ReturnServiceBuffer(buffer, length);
    return DecodeContextRecord(bytes);
  }
};

TEST_F(StartToolTest, StartsTheServiceAndSaysSo) {
  InstallServiceWithProbes();
  EXPECT_EQ(StartToolMain({"-c"}, Runtime()), 0);
  // Found at position 0 means the banner comes first. The text between it and the closing bracket
  // is not compared.
  EXPECT_EQ(output_.find("STARTOLM  (Produced at "), 0u);
  EXPECT_NE(output_.find(")\r\n\r\n\nStarting OLM Service Process...\r\n\nOLM Service Process started.\r\n"),
            std::string::npos)
      << output_;
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  // Exactly one sleep is recorded, in milliseconds: half a second.
  EXPECT_EQ(sleeps_, std::vector<int64_t>{500});
  const auto log = Log("OLMStart.LOG");
  EXPECT_TRUE(HasLogEntry(log, "Startup!", 0));
  EXPECT_TRUE(HasLogEntry(log, "OLM Service Process started.", 0));
  EXPECT_TRUE(HasLogEntry(log, "Shutdown!", 0));

  // A second start finds it running.
  output_.clear();
  EXPECT_EQ(StartToolMain({}, Runtime()), 0);
  EXPECT_EQ(output_, "OLM Service Process already running.\r\n");
}

TEST_F(StartToolTest, SnoozeHoldsRemindersUntilItsTime) {
  InstallServiceWithProbes();
  const uint32_t before = static_cast<uint32_t>(sys::Now());
  EXPECT_EQ(StartToolMain({"-s", "120"}, Runtime()), 0);
  EXPECT_NE(output_.find("Setting snooze...\r\n\nOLM Service Process started."), std::string::npos) << output_;
  ResetServiceConnectionForTesting();
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  const uint32_t hold = LiveContext().holdUntil;
  // The hold is the tool's current time plus 120, taken somewhere between the two clock readings,
  // so it is checked against a window and not one value.
  EXPECT_GE(hold, before + 120);
  EXPECT_LE(hold, static_cast<uint32_t>(sys::Now()) + 120);

  // With the service running there is nothing to start and no snooze.
  output_.clear();
  EXPECT_EQ(StartToolMain({"-s60"}, Runtime()), 0);
  EXPECT_EQ(output_, "OLM Service Process already running.\r\n");
  EXPECT_EQ(LiveContext().holdUntil, hold);
}

TEST_F(StartToolTest, ASnoozeOutOfRangeIsRefusedButTheServiceStarts) {
  InstallServiceWithProbes();
  EXPECT_EQ(StartToolMain({"-s30"}, Runtime()), 0);
  EXPECT_NE(output_.find("Sorry, snooze must be between 45 and 600 seconds.\r\n\nOLM Service Process started."),
            std::string::npos)
      << output_;
  // The refusal costs a beep but not the start: the exit code is 0 and the hold keeps its default.
  EXPECT_EQ(beeps_, 1);
  ResetServiceConnectionForTesting();
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  EXPECT_EQ(LiveContext().holdUntil, MakeDefaultContextRecord().holdUntil);
}

TEST_F(StartToolTest, ASnoozeShorterThanTheHoldLeavesTheHold) {
  InstallServiceWithProbes();
  // The context is written to the database before the service starts, so the service comes up with
  // a hold 1000 seconds ahead. A snooze of 60 would end sooner, and a snooze may only lengthen a
  // hold.
  ContextRecord stored = MakeDefaultContextRecord();
  const uint32_t far = static_cast<uint32_t>(sys::Now()) + 1000;
  stored.holdUntil = far;
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(stored, bytes);
  std::ofstream(Db() / "OLMSERVE.INI", std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  EXPECT_EQ(StartToolMain({"-s60"}, Runtime()), 0);
  EXPECT_NE(output_.find("Snooze already set to a later time...\r\n\nOLM Service Process started."),
            std::string::npos)
      << output_;
  ResetServiceConnectionForTesting();
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  EXPECT_EQ(LiveContext().holdUntil, far);
  // The context buffer went back to the service.
  CloseServiceConnection();
  ResetServiceConnectionForTesting();
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));
}

TEST_F(StartToolTest, StopModeStopsARunningServiceAndReportsAMissingOne) {
  EXPECT_EQ(StartToolMain({"stop"}, Runtime()), 0);
  EXPECT_EQ(output_, "No OLM Service Process running.\r\n");
  InstallServiceWithProbes();
  // Installing does not start the service; opening a connection does, which gives the stop below
  // something to stop.
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  CloseServiceConnection();
  output_.clear();
  sleeps_.clear();
  EXPECT_EQ(StartToolMain({"-STOP", "7"}, Runtime()), 0);
  EXPECT_EQ(output_, "Waiting to stop OLM Service Process...\r\nOLM Service Process stopped.\r\n");
  // The bare 7 is a delay in stop mode too: 7 seconds, so the first sleep is 7000.
  EXPECT_EQ(sleeps_.front(), 7000);
  EXPECT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));
}

TEST_F(StartToolTest, ADelayWaitsBeforeAnything) {
  // Nothing installed: after the delay the start fails, and says so.
  EXPECT_EQ(StartToolMain({"60"}, Runtime()), kStartToolFailed);
  EXPECT_EQ(sleeps_.front(), 60000);
  EXPECT_EQ(output_.find("Waiting to start OLM Service Process...\r\nStarting OLM Service Process..."), 0u) << output_;
  // The log entry carries a number beside its text: the delay of 60 here, and the error code 2 for
  // the failed start below.
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "Waiting to start OLM Service Process...\r\n", 60));
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process will not start!", 2));
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "Shutdown!", 2));
}

// The exact comparison also shows that "-d" starts no client once the service has failed.
TEST_F(StartToolTest, AServiceThatWillNotStartIsReportedWithItsErrorCode) {
  // An empty program directory: nothing to start.
  EXPECT_EQ(StartToolMain({"-e", "-d"}, Runtime()), kStartToolFailed);
  EXPECT_EQ(output_, "Starting OLM Service Process...\r\n\nOLM Service Process will not start!  Error code: 2.\r\n");
  EXPECT_EQ(beeps_, 1);
}

TEST_F(StartToolTest, ThePauseWhileTheSystemIsUnavailable) {
  std::ofstream(ProgramDir() + "/OLMDOWN.TXT") << "maintenance\n";
  // Removing the file during the second sleep ends the waiting, so the pause text appears exactly
  // twice. Each pause is one minute.
  onSleep_ = [&](int n) {
    if (n == 2) std::filesystem::remove(ProgramDir() + "/OLMDOWN.TXT");
  };
  // The start goes on after the pause (and fails: nothing is installed).
  EXPECT_EQ(StartToolMain({}, Runtime()), kStartToolFailed);
  EXPECT_EQ(CountOf("Pausing while Zorvel software is unavailable...\r\n"), 2);
  EXPECT_EQ(sleeps_[0], 60000);
  EXPECT_NE(output_.find("Starting OLM Service Process..."), std::string::npos);

  // Still there after thirty pauses: nothing is started.
  std::ofstream(ProgramDir() + "/OLMDOWN.TXT") << "maintenance\n";
  output_.clear();
  sleeps_.clear();
  beeps_ = 0;
  // Without the hook the file stays for the whole run, and the tool gives up after its thirtieth
  // pause.
  onSleep_ = nullptr;
  EXPECT_EQ(StartToolMain({"-d"}, Runtime()), kStartToolFailed);
  EXPECT_EQ(CountOf("Pausing while"), 30);
  const std::string last = "Pausing while Zorvel software is unavailable...\r\nZorvel software is unavailable!\r\n";
  EXPECT_EQ(output_.substr(output_.size() - last.size()), last);
  EXPECT_EQ(beeps_, 1);
  // Neither the service nor the client asked for with "-d" is started, as both announce themselves
  // with this word.
  EXPECT_EQ(output_.find("Starting"), std::string::npos);
}

TEST_F(StartToolTest, StartClientStartsTheClientProgramEvenWhenTheServiceRuns) {
  InstallServiceWithProbes();
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  CloseServiceConnection();
  ResetServiceConnectionForTesting();
  EXPECT_EQ(StartToolMain({"-d"}, Runtime()), 0);
  EXPECT_EQ(output_, "OLM Service Process already running.\r\n\nStarting Zorvel...\r\n");
  // The client program (a probe) came up as an interactive client.
  EXPECT_TRUE(PollUntil([&] { return ProbeRan("zorvel.5."); }));
}

TEST_F(StartToolTest, NetworkModeByNameAndItsTexts) {
  EXPECT_EQ(StartToolMain({"stop"}, Runtime("/opt/zorvel/startnet")), 0);
  EXPECT_EQ(output_, "No Zorvel Net Server running.\r\n");
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "Network implied from name...", 0));
  output_.clear();
  // "-l" beats the mode implied by the name, and the message names the local service again.
  // Stopping what is not running still returns 0 in both modes.
  EXPECT_EQ(StartToolMain({"stop", "-l"}, Runtime("/opt/zorvel/startnet")), 0);
  EXPECT_EQ(output_, "No OLM Service Process running.\r\n");
}

}  // namespace
}  // namespace olm
