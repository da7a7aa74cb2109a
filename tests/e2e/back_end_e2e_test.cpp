// The back end end to end: the start tool, the service, the keeper and the
// builder for real, in a temporary installation with an empty database;
// olmprobe stands in for the client program ("zorvel", which as "zorvel -r"
// is the reporter), and the test process is a client.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::LogEntry;
using testing::PollUntil;
using testing::ReadLogEntries;
using testing::ReadWholeFile;

class BackEndTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "olmtestclient"});
    Install("olmprobe", "zorvel");
  }

  // A note numbered above the service's counter, so it keeps its number.
  NoteRecord Appointment(uint32_t start, int32_t backoff) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = Now() + 1000000 + serial_++;
    n.type = kNoteAppointment;
    n.startTime = start;
    n.endTime = start + 1800;
    n.duration = 1800;
    n.backoff = static_cast<uint32_t>(backoff);
    n.granularity = 4;
    n.postType = kPostDetailed;
    SetFieldText(n.what, "Dentist");
    return n;
  }

  NoteRecord Fetch(uint32_t controlNumber) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    int found = 0;
    EXPECT_EQ(RequestNote(kFetchNote, &found, &n), 0);
    EXPECT_EQ(found, 1) << controlNumber;
    return n;
  }

  ContextRecord GetContext(void** buffer, size_t* length) {
    EXPECT_EQ(RequestServiceBuffer(kGetContext, buffer, length), 0);
    uint8_t bytes[kContextRecordSize] = {};
    CopyFromPayload(*buffer, 0, bytes, sizeof bytes);
    return DecodeContextRecord(bytes);
  }

  // Every queue of the runtime directory that still has an owner.
  std::vector<std::string> LiveQueues() {
    std::vector<std::string> live;
    for (const auto& entry : std::filesystem::directory_iterator(testing::ProcessRuntimeDirectory())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("QUEUES.", 0) != 0 || entry.path().extension() != ".queue") continue;
      std::string name = "\\" + entry.path().stem().string();
      for (char& c : name) c = c == '.' ? '\\' : c;
      const std::string own = "\\QUEUES\\A" + std::to_string(GetOwnPid());
      const std::string ownResponse = "\\QUEUES\\B" + std::to_string(GetOwnPid());
      if (name != own && name != ownResponse && QueueExists(name)) live.push_back(name);
    }
    return live;
  }

  uint32_t serial_ = 0;
};

// A damaged "OLMSERVE.INI" whose version word is in range: before, it was
// taken whole (random bytes held every reminder for years; a purge
// interval of 0 with an age of a second erased every note before today).
// Now each field a setup dialog would refuse takes its default, logged.
TEST_F(BackEndTest, ADamagedContextFileGivesNoFieldADialogWouldRefuse) {
  ContextRecord damaged = MakeDefaultContextRecord();
  damaged.purgeInterval = 0;
  damaged.purgeAge = 1;
  damaged.chimeRepeatMinutes = 61;
  damaged.workdayStart = 90000;
  damaged.linesPerPage = 7;
  damaged.columnsPerPage = 4000;
  damaged.defaultPostType = 77;
  damaged.timeDisplayUnit = 9;
  damaged.holdUntil = 0xFFFFFFF0u;
  damaged.lastPurge = 12;
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(damaged, bytes);
  ASSERT_EQ(sys::ReplaceFileAtomically(Db() / "OLMSERVE.INI", bytes, sizeof bytes), 0);

  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  void* buffer = nullptr;
  size_t length = 0;
  const ContextRecord live = GetContext(&buffer, &length);
  ReturnServiceBuffer(buffer, length);
  const ContextRecord d = MakeDefaultContextRecord();
  EXPECT_EQ(live.purgeInterval, d.purgeInterval);
  EXPECT_EQ(live.purgeAge, d.purgeAge);
  EXPECT_EQ(live.chimeRepeatMinutes, d.chimeRepeatMinutes);
  EXPECT_EQ(live.workdayStart, d.workdayStart);
  EXPECT_EQ(live.workdayEnd, d.workdayEnd);
  EXPECT_EQ(live.linesPerPage, d.linesPerPage);
  EXPECT_EQ(live.columnsPerPage, d.columnsPerPage);
  EXPECT_EQ(live.defaultPostType, d.defaultPostType);
  EXPECT_EQ(live.timeDisplayUnit, d.timeDisplayUnit);
  EXPECT_EQ(live.holdUntil, d.holdUntil);
  EXPECT_EQ(live.lastPurge, d.lastPurge);
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Context field out of range, default taken, offset: %d"), 11);
}

TEST_F(BackEndTest, StartolmBringsUpTheBackEndAndStopolmStopsAllOfIt) {
  EXPECT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMKEEP"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMREP"));
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process started.", 0));
  // The keeper found no database and had the builder make one.
  EXPECT_TRUE(sys::PathExists(Db() / "OLM.DEF"));
  EXPECT_TRUE(sys::PathExists(Db() / "NOTE.OLM"));
  EXPECT_TRUE(sys::PathExists(Db() / "ITEM.OLM"));
  EXPECT_TRUE(sys::PathExists(Logs() / "OLMBuild.LOG"));
  EXPECT_TRUE(HasLogEntry(Log("OLMKeep.LOG"), "Waiting for requests...\n", 0));

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(HasLogEntry(Log("OLMShut.LOG"), "Shutdown!", 0));
  EXPECT_TRUE(PollUntil([&] { return LiveQueues().empty(); })) << LiveQueues().front();
  EXPECT_TRUE(sys::PathExists(Db() / "OLMSHUT.TMP"));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Shutdown!", 0); }));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kShutServer); }));
}

TEST_F(BackEndTest, RemindersReachTheReporterAndItsCloseReachesTheKeeper) {
  ScriptFor("zorvel", "12 send 13\n");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);

  // One note with an alarm two seconds ahead, one that starts in two.
  const uint32_t now = Now();
  NoteRecord alarmed = Appointment(now + 62, 60);
  NoteRecord starting = Appointment(now + 2, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &alarmed), 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &starting), 0);

  ASSERT_TRUE(PollUntil([&] { return ProbeElements("zorvel", kPostNote).size() >= 2; }));
  for (const testing::ProbeElement& e : ProbeElements("zorvel", kPostNote)) {
    const NoteRecord posted = e.Note();
    if (posted.controlNumber == alarmed.controlNumber) {
      EXPECT_EQ(posted.status, kStatusAlarmPosted);
    } else {
      EXPECT_EQ(posted.controlNumber, starting.controlNumber);
      EXPECT_EQ(posted.status, kStatusStartPosted);
    }
    EXPECT_GE(posted.postingTime, now + 2);
  }
  // The reporter's CloseNote reached the keeper: as a reset for the alarm
  // (its start is still to come), as a close for the started note.
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kResetNote) && KeeperReceived(kCloseNote); }));
  EXPECT_EQ(Fetch(alarmed.controlNumber).status, kStatusStartPending);
  EXPECT_EQ(Fetch(starting.controlNumber).status, kStatusClosed);
}

TEST_F(BackEndTest, ADeferralFromTheReporterIsStoredByTheKeeper) {
  ScriptFor("zorvel", "12 send 14\n");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord note = Appointment(Now() + 2, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kDeferNote); }));
  const NoteRecord stored = Fetch(note.controlNumber);
  EXPECT_EQ(stored.status, kStatusDeferred);
  EXPECT_GT(stored.deferTime, note.startTime);
}

TEST_F(BackEndTest, AHandedBackReminderNeverReachesTheKeeper) {
  ScriptFor("zorvel", "12 send 48\n");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord note = Appointment(Now() + 1, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kCancelPostNote); }));
  // The reporter would hand it back at once again: hold the reminders now.
  void* buffer = nullptr;
  size_t length = 0;
  ContextRecord context = GetContext(&buffer, &length);
  context.holdUntil = Now() + 600;
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(context, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  ASSERT_EQ(SendBufferToService(kSetContext, buffer, length), 0);
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kSetContext); }));
  EXPECT_FALSE(KeeperReceived(kCancelPostNote));
  EXPECT_EQ(Fetch(note.controlNumber).status, kStatusStartPending);
}

TEST_F(BackEndTest, BuffersComeBackWhenClientsDisconnectOrAreKilled) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));

  const std::string ready = Records() / "killed.ready";
  sys::ChildProcess killed;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmtestclient", {"--buffers", "6", "--ready", ready}, &killed), 0);
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(ready); }));
  EXPECT_EQ(LentBuffersInDump(), 6);
  killed.Kill();
  int code = 0;
  killed.Wait(&code, 5000);
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));

  const std::string ready2 = Records() / "orderly.ready";
  ASSERT_EQ(Run("olmtestclient", {"--buffers", "4", "--ready", ready2, "--disconnect"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));
  // The keeper was asked to drop the views of both (and of startolm).
  EXPECT_TRUE(PollUntil([&] {
    int dropped = 0;
    for (const LogEntry& e : Log("OLMKeep.LOG")) {
      dropped += e.text == "Request received, code: %d\n" && e.value == kDeRegisterMonitor ? 1 : 0;
    }
    return dropped >= 3;
  }));
}

TEST_F(BackEndTest, ASnoozeFromStartolmHoldsRemindersUntilItEnds) {
  ScriptFor("zorvel", "12 send 13\n");
  const uint32_t before = Now();
  ASSERT_EQ(Run("startolm", {"-s45"}), 0);
  ASSERT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "Setting snooze...\r\n\n", 0));
  ASSERT_EQ(ConnectAsClient(), 0);
  void* buffer = nullptr;
  size_t length = 0;
  ContextRecord context = GetContext(&buffer, &length);
  EXPECT_GE(context.holdUntil, before + 45);

  NoteRecord note = Appointment(Now() + 1, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  // The timer woke at the note's start and went back to sleep without
  // posting it: after the request, a wait that ends past the start.
  ASSERT_TRUE(PollUntil([&] {
    const std::vector<LogEntry> log = Log("OLMServe.LOG");
    bool scheduled = false;
    for (const LogEntry& e : log) {
      if (e.text == "Request ID: %d" && e.value == kScheduleNote) scheduled = true;
      if (scheduled && e.text == "Timer waits until: %ld" && e.value > note.startTime) return true;
    }
    return false;
  }));
  EXPECT_TRUE(ProbeElements("zorvel", kPostNote).empty());

  // Bring the end of the hold near (rather than waiting out the 45 s):
  // the reminder comes when it ends, and the keeper hears of the end.
  const uint32_t end = Now() + 2;
  context.holdUntil = end;
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(context, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  ASSERT_EQ(SendBufferToService(kSetContext, buffer, length), 0);
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("zorvel", kPostNote).empty(); }));
  EXPECT_GE(ProbeElements("zorvel", kPostNote)[0].Note().postingTime, end);
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kHoldEnded); }));
}

// A deferral without a defer time moves the note on from its start in its
// own unit, and a closed repeating note moves on by its period: from 1980
// in seconds that is over a billion steps, which must not hold up the
// service's one request loop.
TEST_F(BackEndTest, ShortStepsFromLongAgoLeaveTheServiceAnswering) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord note = Appointment(kFirstValidTime + 7, 0);
  note.granularity = kUnitSecond;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  note.deferTime = 0;
  note.status = kStatusStartPosted;
  ASSERT_EQ(SendNotes(kDeferNote, 1, &note), 0);
  void* buffer = nullptr;
  size_t length = 0;
  // Answered within the response wait, after the deferral was handled.
  ASSERT_EQ(RequestServiceBuffer(kServerInfo, &buffer, &length), 0);
  ReturnServiceBuffer(buffer, length);
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kDeferNote); }));
  const NoteRecord stored = Fetch(note.controlNumber);
  EXPECT_GE(stored.deferTime, Now() - 60);
  EXPECT_LE(stored.deferTime, Now() + 1);

  // The same for a closed reminder of a note that repeats every other
  // second since 1980: its next instance is computed, not walked to.
  NoteRecord repeating = Appointment(kFirstValidTime + 7, 0);
  repeating.period = 1;
  repeating.periodMask = 2 << 8;  // every second period
  repeating.status = kStatusStartPosted;
  ASSERT_EQ(SendNotes(kCloseNote, 1, &repeating), 0);
  ASSERT_EQ(RequestServiceBuffer(kServerInfo, &buffer, &length), 0);
  ReturnServiceBuffer(buffer, length);
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kCloseNote); }));
}

// Every program answers a help request with its usage and does nothing else:
// no queue, no log, no database.
TEST_F(BackEndTest, EveryProgramAnswersAHelpRequestWithItsUsageAlone) {
  const struct {
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"olmserve", {"--help"}}, {"olmserve", {"-h"}},     {"olmkeep", {"--help"}},  {"olmkeep", {"-h"}},
      {"olmbuild", {"--help"}}, {"olmbuild", {"-?"}},     {"startolm", {"--help"}}, {"startolm", {"-h"}},
      {"stopolm", {"--help"}},  {"stopolm", {"-h"}},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    const std::string out = Records() / ("help." + std::to_string(++run));
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", out,
                                      ProgramDir() + "/" + c.program};
    shell.insert(shell.end(), c.args.begin(), c.args.end());
    int code = -100;
    ASSERT_EQ(sys::RunProgram("/bin/sh", shell, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(out).rfind(std::string("Usage: ") + c.program, 0), 0u) << ReadWholeFile(out);
  }
  EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(std::filesystem::is_empty(Db().path()));
  for (const char* log : {"OLMServe.LOG", "OLMKeep.LOG", "OLMBuild.LOG", "OLMStart.LOG", "OLMShut.LOG"}) {
    EXPECT_FALSE(sys::PathExists(Logs() / log)) << log;
  }
}

// The builder run by hand says on the terminal why it cannot work in the
// database directory, not only in its log.
TEST_F(BackEndTest, TheBuilderSaysOnTheTerminalThatTheDatabaseDirectoryIsMissing) {
  const std::string missing = Records() / "no-such-db";
  const std::string err = Records() / "olmbuild.err";
  int code = -100;
  ASSERT_EQ(sys::RunProgram("/bin/sh",
                            {"-c", "ZORVELDB=$1 exec \"$2\" 2>\"$3\"", "sh", missing, ProgramDir() + "/olmbuild", err},
                            &code),
            0);
  EXPECT_EQ(code, 1);
  const std::string said = ReadWholeFile(err);
  EXPECT_NE(said.find("can't enter the database directory " + missing), std::string::npos) << said;
}

// Kills the keeper outright (no exit routine runs, so it never says
// KeeperFailed) and waits until it has ended.
void KillProcess(int realPid) {
  ASSERT_GT(realPid, 0);
  ASSERT_EQ(::kill(realPid, SIGKILL), 0);
  EXPECT_TRUE(testing::PollUntil([&] { return ::kill(realPid, 0) != 0; }));
}

TEST_F(BackEndTest, AKilledKeeperIsStartedAgainAndTheNextNoteIsStored) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord first = Appointment(Now() + 7200, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &first), 0);
  EXPECT_EQ(Fetch(first.controlNumber).controlNumber, first.controlNumber);

  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  KillProcess(keeper);
  // At once, before the service can have noticed the end on its own.
  NoteRecord second = Appointment(Now() + 7200, 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &second), 0);
  EXPECT_EQ(Fetch(second.controlNumber).controlNumber, second.controlNumber);
  EXPECT_EQ(Fetch(first.controlNumber).controlNumber, first.controlNumber);
  const int restarted = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  EXPECT_GT(restarted, 0);
  EXPECT_NE(restarted, keeper);
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Keeper ended without KeeperFailed, PID: %u"), 1);

  // An idle keeper that dies is noticed without any request.
  KillProcess(restarted);
  EXPECT_TRUE(PollUntil([&] {
    const int now = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
    return now > 0 && now != restarted;
  }));
  EXPECT_EQ(Fetch(second.controlNumber).controlNumber, second.controlNumber);
}

TEST_F(BackEndTest, AKeeperThatCannotStartAgainShutsTheServiceDownSoStartolmWorks) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_EQ(sys::DeleteFile(ProgramDir() + "/olmkeep"), 0);
  KillProcess(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"));

  // The service gives up and goes: a note sent now fails at the sender
  // (or, sent in the moment before, is counted by no one as stored).
  EXPECT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Shutdown!", 0); }));
  EXPECT_TRUE(sys::PathExists(Db() / "OLMSHUT.TMP"));
  NoteRecord note = Appointment(Now() + 7200, 0);
  EXPECT_NE(SendNotes(kScheduleNote, 1, &note), 0);

  CloseServiceConnection();
  Install("olmkeep", "olmkeep");
  ASSERT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process started.", 0));
  EXPECT_FALSE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process already running.", 0));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMKEEP"));
}

}  // namespace
}  // namespace olm
