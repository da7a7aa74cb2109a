// The tools as programs in a temporary installation, against the real
// back end: the service, the keeper and the builder, with olmprobe as the
// reporter ("zorvel -r"). The test process is a client only where it must
// see what the service holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/runtime_dir.h"
#include "tools/tests/tool_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

constexpr char kStarted[] = "Starting OLM Service Process...\r\n\nOLM Service Process started.\r\n";
constexpr char kStoppedAfterWait[] = "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n";

class ToolsEndToEndTest : public testing::ToolRig {
 protected:
  void SetUp() override {
    ToolRig::SetUp();
    InstallTools();
    InstallBackEnd();
  }

  uint32_t Now() const { return static_cast<uint32_t>(sys::Now()); }

  // An appointment whose alarm rings `lead` seconds before its start.
  NoteRecord Appointment(uint32_t start, uint32_t lead) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = 0;
    n.type = kNoteAppointment;
    n.startTime = start;
    n.endTime = start + 3600;
    n.duration = 3600;
    n.backoff = lead;
    n.granularity = 4;
    n.postType = kPostDetailed;
    SetFieldText(n.what, "Dentist");
    return n;
  }
};

TEST_F(ToolsEndToEndTest, StartolmBringsUpTheBackEndAndStopolmWaitEndsEveryQueue) {
  int exitCode = -100;
  EXPECT_EQ(RunTool("startolm", {}, &exitCode), kStarted);
  EXPECT_EQ(exitCode, 0);
  // The service is up with its keeper and its reporter, and the keeper has
  // had the builder create the database.
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMKEEP"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMREP"));
  EXPECT_TRUE(PollUntil([&] { return sys::PathExists(Db() / "NOTE.OLM"); }));
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "Shutdown!", 0));

  EXPECT_EQ(RunTool("startolm", {}), "OLM Service Process already running.\r\n");

  EXPECT_EQ(RunTool("stopolm", {"-w"}, &exitCode), kStoppedAfterWait);
  EXPECT_EQ(exitCode, 0);
  // The wait covered the whole back end: nothing is left to poll for.
  EXPECT_EQ(LiveQueues(), std::vector<std::string>{});
  EXPECT_TRUE(sys::PathExists(Db() / "OLMSHUT.TMP"));
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Shutdown!", 0));

  // Stopped twice: nothing to stop, nothing waited for.
  EXPECT_EQ(RunTool("stopolm", {"-w"}), "No OLM Service Process running.\r\n");
  EXPECT_EQ(RunTool("startolm", {"stop"}), "No OLM Service Process running.\r\n");
}

TEST_F(ToolsEndToEndTest, StartolmStopModeAndTheErrorCodeOfAFailedStart) {
  ASSERT_EQ(RunTool("startolm", {}), kStarted);
  EXPECT_EQ(RunTool("startolm", {"-STOP"}), "OLM Service Process stopped.\r\n");
  EXPECT_TRUE(PollUntil([&] { return LiveQueues().empty(); }));

  // Without the service's program the start fails, -e shows why, and the
  // exit code says it failed (a script or the autostart entry can tell).
  std::filesystem::remove(ProgramDir() + "/olmserve");
  int exitCode = -100;
  EXPECT_EQ(RunTool("startolm", {"-e", "-d"}, &exitCode),
            "Starting OLM Service Process...\r\n\nOLM Service Process will not start!  Error code: 2.\r\n");
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(ProbeRan("zorvel.5."));  // no client after a failed start
}

TEST_F(ToolsEndToEndTest, StopolmInterlockModeOnlyNotifiesWhenNobodyHoldsTheInterlock) {
  ASSERT_EQ(RunTool("startolm", {}), kStarted);
  EXPECT_EQ(RunTool("stopolm", {"-i"}),
            "Stopping OLM Service Process...\r\n\r\nOLM Service Process notified.\r\n");
  // Only notified: the back end runs on.
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMKEEP"));
  EXPECT_EQ(RunTool("stopolm", {"/W"}), kStoppedAfterWait);
  EXPECT_EQ(LiveQueues(), std::vector<std::string>{});
}

TEST_F(ToolsEndToEndTest, SnoozeThroughStartolmHoldsRemindersUntilItsTime) {
  const uint32_t before = Now();
  const std::string out = RunTool("startolm", {"-s", "45"});
  const uint32_t after = Now();
  EXPECT_EQ(out, "Starting OLM Service Process...\r\n\nSetting snooze...\r\n\nOLM Service Process started.\r\n");

  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
  uint8_t bytes[kContextRecordSize] = {};
  ASSERT_EQ(CopyFromPayload(buffer, 0, bytes, sizeof bytes), 0);
  ContextRecord context = DecodeContextRecord(bytes);
  EXPECT_GE(context.holdUntil, before + 45);
  EXPECT_LE(context.holdUntil, after + 45);

  // An alarm a second ahead comes due inside the hold: the timer wakes for
  // it, posts nothing, and plans its next wake past it.
  const NoteRecord note = Appointment(Now() + 61, 60);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  const uint32_t alarm = note.startTime - 60;
  ASSERT_TRUE(PollUntil([&] {
    if (Now() <= alarm) return false;
    bool scheduled = false;
    for (const testing::LogEntry& e : Log("OLMServe.LOG")) {
      if (e.text == "Request ID: %d" && e.value == kScheduleNote) scheduled = true;
      if (scheduled && e.text == "Timer waits until: %ld" && e.value > alarm) return true;
    }
    return false;
  }));
  EXPECT_TRUE(ProbeElements("zorvel", kPostNote).empty());

  // Rather than sit out the 45 s, bring the end of the hold near: the held
  // reminder reaches the reporter once the hold is over, not before.
  const uint32_t end = Now() + 2;
  context.holdUntil = end;
  EncodeContextRecord(context, bytes);
  ASSERT_EQ(CopyToPayload(buffer, 0, bytes, sizeof bytes), 0);
  ASSERT_EQ(SendBufferToService(kSetContext, buffer, length), 0);
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("zorvel", kPostNote).empty(); }));
  const NoteRecord posted = ProbeElements("zorvel", kPostNote)[0].Note();
  EXPECT_GE(posted.postingTime, end);
  EXPECT_EQ(posted.status, kStatusAlarmPosted);
  EXPECT_EQ(FieldText(posted.what), "Dentist");

  CloseServiceConnection();
  EXPECT_EQ(RunTool("stopolm", {"-w"}), kStoppedAfterWait);
  EXPECT_EQ(LiveQueues(), std::vector<std::string>{});
}

TEST_F(ToolsEndToEndTest, ASnoozeShorterThanTheHoldIsRefused) {
  ASSERT_EQ(RunTool("startolm", {"-s600"}),
            "Starting OLM Service Process...\r\n\nSetting snooze...\r\n\nOLM Service Process started.\r\n");
  ASSERT_EQ(RunTool("stopolm", {"-w"}), kStoppedAfterWait);
  // The keeper kept the hold in the context file; the next start finds it.
  EXPECT_EQ(RunTool("startolm", {"-s=120"}),
            "Starting OLM Service Process...\r\n\nSnooze already set to a later time...\r\n\n"
            "OLM Service Process started.\r\n");
  EXPECT_EQ(RunTool("startolm", {"-s30"}), "OLM Service Process already running.\r\n");
}

// A runtime directory the checks refuse is named as the reason the service
// cannot start, never taken for a running service.
// The service's queue held by a process that is not the service, or by the
// service stopped so that it answers nothing. Before, startolm said
// "already running" and ended with 0, and every request then waited and
// failed; now it says which process holds the queue and ends with 1.
TEST_F(ToolsEndToEndTest, StartolmNamesAHolderOfTheServicesQueueThatDoesNotServe) {
  Install("olmprobe", "olmprobe");
  StartChild("olmprobe", {"--role", "1", "--stand-in", "--mode", "serve"});
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); }));
  const int probe = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  int exitCode = -100;
  std::string printed = RunTool("startolm", {}, &exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(printed, "OLM Service Process will not start!\r\nThe service's queue is held by process " +
                         std::to_string(probe) + " (olmprobe), which is not olmserve.\r\n\r\n");
  EXPECT_TRUE(PollUntil([&] { return ::kill(probe, SIGKILL) == 0; }));
  ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));

  // The service itself, stopped.
  SetEnv("ZorvelResponseWait", "2");
  ASSERT_EQ(RunTool("startolm", {}, &exitCode), kStarted);
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_EQ(::kill(service, SIGSTOP), 0);
  printed = RunTool("startolm", {}, &exitCode);
  ::kill(service, SIGCONT);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(printed.find("The service's queue is held by process " + std::to_string(service) +
                         " (olmserve), which does not answer"),
            std::string::npos)
      << printed;
  // Running again, it is the service that runs.
  EXPECT_EQ(RunTool("startolm", {}, &exitCode), "OLM Service Process already running.\r\n");
  EXPECT_EQ(exitCode, 0);
}

// The holder of the service's queue is named as the kernel knows it, never
// by the process id its files name: that id may have been given up (and
// taken by startolm itself), or never have been held. Before, startolm
// named itself ("process N (startolm)") or "process 0".
TEST_F(ToolsEndToEndTest, StartolmNamesTheQueuesHolderAsTheKernelKnowsIt) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& file, const std::string& text, int probe)> damage;
  };
  const std::vector<Case> cases = {
      {"the holder's process id given up",
       [](const std::filesystem::path& file, const std::string& text, int probe) {
         // "PID.<id>" holds the real pid of the id's holder.
         if (file.filename().string().rfind("PID.", 0) == 0 && std::atoi(text.c_str()) == probe) {
           std::filesystem::remove(file);
         }
       }},
      {"the queue's files naming an id no one holds",
       [](const std::filesystem::path& file, const std::string&, int) {
         if (file.filename().string().find("OLMSERVE.qlock") != std::string::npos) {
           std::ofstream(file, std::ios::trunc) << "4242 1\n";
         }
       }},
  };
  Install("olmprobe", "olmprobe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartChild("olmprobe", {"--role", "1", "--stand-in", "--mode", "serve"});
    ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); }));
    const int probe = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
    ASSERT_GT(probe, 0);
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeDir())) {
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      c.damage(entry.path(), text, probe);
    }
    int exitCode = -100;
    const std::string printed = RunTool("startolm", {}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(printed, "OLM Service Process will not start!\r\nThe service's queue is held by process " +
                           std::to_string(probe) + " (olmprobe), which is not olmserve.\r\n\r\n");
    ASSERT_EQ(::kill(probe, SIGKILL), 0);
    ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));
  }
}

// What stops the service said at once and in one line. Before, each of
// these showed only "OLM Service Process will not start!" after the whole
// start-up wait; the cause was in the logs.
TEST_F(ToolsEndToEndTest, StartolmSaysAtOnceWhatStopsTheService) {
  const std::string file = RecordDirectory() / "a-file";
  std::ofstream(file) << "not a directory";
  const std::string dangling = RecordDirectory() / "dangling";
  ASSERT_EQ(::symlink((RecordDirectory() / "gone").c_str(), dangling.c_str()), 0);
  std::string runtime;
  ASSERT_EQ(sys::RuntimeObjectPath("\\QUEUES\\OLMSERVE", ".queue", &runtime), 0);
  struct Case {
    std::string db;       // ZORVELDB
    bool blockQueueName;  // a directory where the service's queue goes
    std::string reason;
  };
  const std::vector<Case> cases = {
      {RecordDirectory() / "missing", false, "(ZORVELDB) does not exist"},
      {dangling, false, "(ZORVELDB) is a link to \"" + (RecordDirectory() / "gone") + "\", which does not exist"},
      {file, false, "(ZORVELDB) is not a directory"},
      {Db().path(), true, "is blocked by \"" + runtime + "\", which is not the queue's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SetEnv("ZORVELDB", c.db);
    if (c.blockQueueName) ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    int exitCode = -100;
    const std::string printed = RunTool("startolm", {}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(printed.rfind("OLM Service Process will not start!\r\n", 0), 0u) << printed;
    EXPECT_NE(printed.find(c.reason + ".\r\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Starting OLM Service Process"), std::string::npos) << printed;
    EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE"));
    if (c.blockQueueName) ASSERT_EQ(::rmdir(runtime.c_str()), 0);
  }
  // With the causes gone the service starts.
  SetEnv("ZORVELDB", Db().path());
  EXPECT_EQ(RunTool("startolm", {}), kStarted);
}

TEST_F(ToolsEndToEndTest, StartolmSaysWhyARefusedRuntimeDirectoryStopsTheStart) {
  const std::string real = RecordDirectory() / "real";
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  struct Case {
    std::string dir;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {RecordDirectory() / "open", "is open to group or others (mode 0755)"},
      {RecordDirectory() / "link", "is not a directory"},
  };
  ASSERT_EQ(::mkdir(cases[0].dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(cases[0].dir.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(real.c_str(), cases[1].dir.c_str()), 0);

  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"stop"}}) {
      const std::string out = RecordDirectory() / ("refused." + std::to_string(++run));
      std::vector<std::string> shell = {"-c", "ZORVEL_RUNTIME=$1 out=$2; shift 2; exec \"$@\" >\"$out\"", "sh",
                                        c.dir, out, ProgramDir() + "/startolm"};
      shell.insert(shell.end(), arguments.begin(), arguments.end());
      int code = -100;
      ASSERT_EQ(sys::RunProgram("/bin/sh", shell, &code), 0);
      EXPECT_EQ(code, 1);
      const std::string printed = testing::ReadWholeFile(out);
      EXPECT_EQ(printed.find("already running"), std::string::npos) << printed;
      EXPECT_NE(printed.find(arguments.empty() ? "OLM Service Process will not start!"
                                               : "Error communicating with OLM Service Process!"),
                std::string::npos)
          << printed;
      EXPECT_NE(printed.find(c.reason), std::string::npos) << printed;
      bool logged = false;
      for (const testing::LogEntry& e : Log("OLMStart.LOG")) logged |= e.text.find(c.reason) != std::string::npos;
      EXPECT_TRUE(logged);
    }
  }
  // Nothing was started in the directories refused.
  EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE"));
}

}  // namespace
}  // namespace olm
