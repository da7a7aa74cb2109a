// The service as a real program, with olmprobe standing in for the keeper
// and the reporter and the test process as a client.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/shared_buffer.h"
#include "service/service_main.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;
using testing::ReadWholeFile;

class ServiceProcessTest : public testing::BackEndRig {
 protected:
  // The clock in the 32 bits that the note times use, so that the two can be compared directly.
  uint32_t Now() const { return static_cast<uint32_t>(sys::Now()); }

  // ShutServer to the service's queue, as the tools send it.
  int SendShutServer() {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    // Opens a handle of its own, so it also works in a test that never called ConnectAsClient. If
    // the open fails there is nothing to close; after it, the queue is closed whether or not the
    // write succeeded.
    int rc = sys::OpenQueue("\\QUEUES\\OLMSERVE", &q, &owner);
    if (rc != 0) return rc;
    rc = sys::WriteQueue(q, kShutServer, 0, nullptr, 15);
    sys::CloseQueue(q);
    return rc;
  }

  // Sends a note the way the client does, in a buffer from the service.
  void SendNote(RequestId id, const NoteRecord& note) { ASSERT_EQ(SendNotes(id, 1, &note), 0); }

  // An appointment of one hour whose alarm falls backoff seconds before its start; with a backoff
  // of 0 the two coincide. endTime and duration state the same hour and have to change together.
  NoteRecord Appointment(uint32_t start, int32_t backoff) {
    NoteRecord n;
    InitNoteRecord(&n);
    // Not numbered yet: the alarm test checks that the note has a number other than 0 by the time
    // the keeper gets it.
    n.controlNumber = 0;
    n.type = kNoteAppointment;
    n.startTime = start;
    n.endTime = start + 3600;
    n.duration = 3600;
    n.backoff = static_cast<uint32_t>(backoff);
    n.granularity = 4;
    n.postType = kPostDetailed;
    SetFieldText(n.what, "Dentist");
    return n;
  }

  std::string RunAndWaitForExit(const std::vector<std::string>& args, int* exitCode) {
    sys::ChildProcess child;
    EXPECT_EQ(sys::StartProgram(ProgramDir() + "/olmserve", args, &child), 0);
    EXPECT_EQ(child.Wait(exitCode, olm::testing::kWaitMilliseconds), 0);
    return std::string();
  }
};

TEST_F(ServiceProcessTest, AClientStartsTheReporterWhichStartsTheServiceWhichStartsTheKeeper) {
  InstallServiceWithProbes();
  // The connection is made as soon as the service's queue exists; the
  // service then starts its partners.
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMKEEP"); }));
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
  // The reporter got the context at once, with the service level.
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("zorvel", kSetContext).empty(); }));
  // The element holds a context, but Note() reads its bytes as a note record, so the field is
  // checked through the note field at the same offset.
  NoteRecord asNote = ProbeElements("zorvel", kSetContext)[0].Note();
  EXPECT_EQ(asNote.generalFlags, 222);  // offset 2 of the context record

  auto log = ServiceLog();
  EXPECT_TRUE(HasLogEntry(log, "Startup!", 0));
  EXPECT_TRUE(HasLogEntry(log, "Context open error: %d; Using default Context.", 2));

  // The four internal notes are listed before the first request is read.
  ASSERT_EQ(SendCodeToService(kDumpNoteList), 0);
  // The service writes the dump in its own time, so the log is read afresh on each try until all
  // four entries are there. The text is compared with its line end, as it stands in the log.
  ASSERT_TRUE(PollUntil([&] {
    int internal = 0;
    for (const auto& e : ServiceLog()) internal += e.text == "Type\n" && e.value == kNoteInternal ? 1 : 0;
    return internal == 4;
  }));
}

TEST_F(ServiceProcessTest, ShutServerEndsTheBackEndAndLeavesTheMarker) {
  InstallServiceWithProbes();
  ASSERT_EQ(ConnectAsClient(), 0);
  int keeperPid = 0;
  // The stop is sent once the keeper's queue is open, so that there is a keeper to pass it on to.
  ASSERT_TRUE(PollUntil([&] { return (keeperPid = QueueOwnerRealPid("\\QUEUES\\OLMKEEP")) != 0; }));
  ASSERT_EQ(SendCodeToService(kShutServer), 0);
  ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));
  ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMKEEP") && !QueueExists("\\QUEUES\\OLMREP"); }));
  // Checked without polling: the marker has to be in place by the time the queues are gone.
  EXPECT_TRUE(sys::PathExists(Db() / "OLMSHUT.TMP"));
  // The log's last words come after the queue has gone.
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(ServiceLog(), "Shutdown!", 0); }));
  EXPECT_TRUE(HasLogEntry(ServiceLog(), "Timer shutdown!", 0));
  // Both partners were told to stop, and nothing was sent to them after that.
  EXPECT_EQ(ProbeIds("olmkeep").back(), kShutServer);
  EXPECT_EQ(ProbeIds("zorvel").back(), kShutServer);
  // A new start deletes the marker.
  CloseServiceConnection();
  // The client side still holds the state of its connection to the service that ended. It is
  // dropped here so that ConnectAsClient makes a new connection and starts the programs again.
  ResetServiceConnectionForTesting();
  ASSERT_EQ(ConnectAsClient(), 0);
  EXPECT_FALSE(sys::PathExists(Db() / "OLMSHUT.TMP"));
}

TEST_F(ServiceProcessTest, StartedFromAConsoleTheServiceRestartsDetached) {
  // Without the client program the service does not run as a session.
  Install("olmserve", "olmserve");
  // One probe program plays both partners, installed under the name of each.
  Install("olmprobe", "olmkeep");
  Install("olmprobe", "olm");  // the reporter by its other name
  sys::ChildProcess console;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmserve", {}, &console), 0);
  // A value the service is not expected to return, so that an exit code that was never filled in
  // cannot pass for 0.
  int code = -5;
  ASSERT_EQ(console.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); }));
  const int detached = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  // The first process has ended with 0, and the queue belongs to another one: the service started
  // itself again and did not merely carry on.
  EXPECT_NE(detached, console.pid());
  // The detached copy opened the log afresh.
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(ServiceLog(), "Running detached...", 0); }));
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Running as session....", 0));
}

TEST_F(ServiceProcessTest, WithSessionFlagsTheServiceKeepsItsConsole) {
  InstallServiceWithProbes();  // the client program is present: flags 0x20
  sys::ChildProcess console;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmserve", {}, &console), 0);
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); }));
  // The process that was started owns the queue itself, so there was no second copy.
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), console.pid());
  EXPECT_TRUE(HasLogEntry(ServiceLog(), "Running as session....", 0));
  EXPECT_FALSE(HasLogEntry(ServiceLog(), "Restarting as detached process...", 0));
  // This service stays a child of the test, so it is stopped here and its exit code can be waited
  // for.
  ASSERT_EQ(SendShutServer(), 0);
  int code = -5;
  ASSERT_EQ(console.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 0);
}

TEST_F(ServiceProcessTest, ARuntimeDirectoryOthersMayEnterIsRefused) {
  InstallServiceWithProbes();
  sys::testing::ScratchDirectory open;
  const std::string shared = open / "shared";
  std::filesystem::create_directory(shared);
  // Opens the directory to group and others as well, which is what the service must refuse.
  std::filesystem::permissions(shared, std::filesystem::perms::all);
  // Has to be set before the start, since the child takes its environment from this process.
  SetEnv("ZORVEL_RUNTIME", shared);
  sys::ChildProcess console;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmserve", {}, &console), 0);
  int code = -5;
  ASSERT_EQ(console.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(HasLogEntry(ServiceLog(), "FATAL ERROR! Runtime directory refused: %d", 5));
  // The environment belongs to the whole test process, so the variable is put back to the shared
  // runtime directory before the test ends.
  setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1);
}

TEST_F(ServiceProcessTest, AnAlarmReachesTheReporterAndItsCloseTheKeeperAsAReset) {
  InstallServiceWithProbes();
  // Makes the reporter's probe answer the posted alarm with a close. The script is written before
  // ConnectAsClient, which sets off the start of the probes.
  ScriptFor("zorvel", "12 send 13\n");
  ASSERT_EQ(ConnectAsClient(), 0);
  // With a backoff of 60 the alarm is due at now + 2 and the start at now + 62, which leaves a
  // minute for the close to arrive before the start.
  const uint32_t start = Now() + 62;
  SendNote(kScheduleNote, Appointment(start, 60));  // alarm two seconds ahead
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("olmkeep", kScheduleNote).empty(); }));
  const NoteRecord scheduled = ProbeElements("olmkeep", kScheduleNote)[0].Note();
  EXPECT_EQ(scheduled.status, kStatusAlarmPending);
  EXPECT_EQ(scheduled.alarmTime, start - 60);
  EXPECT_NE(scheduled.controlNumber, 0u);

  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("zorvel", kPostNote).empty(); }));
  // Only a lower bound: the alarm must not come early, but polling may notice it late.
  EXPECT_GE(Now(), start - 60);
  const NoteRecord posted = ProbeElements("zorvel", kPostNote)[0].Note();
  EXPECT_EQ(posted.status, kStatusAlarmPosted);
  // The keeper and the reporter must see the same number, since it is what ties the later close to
  // the stored note.
  EXPECT_EQ(posted.controlNumber, scheduled.controlNumber);
  // CloseNote of an alarm: the start is still to come, so the keeper is told
  // to reset the note.
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("olmkeep", kResetNote).empty(); }));
  EXPECT_EQ(ProbeElements("olmkeep", kResetNote)[0].Note().status, kStatusStartPending);
  // The close was turned into the reset and not passed on beside it.
  EXPECT_TRUE(ProbeElements("olmkeep", kCloseNote).empty());
}

TEST_F(ServiceProcessTest, DeferAndCancelFromTheReporter) {
  InstallServiceWithProbes();
  ScriptFor("zorvel", "12 send 14\n");
  ASSERT_EQ(ConnectAsClient(), 0);
  // No backoff, so the alarm falls on the start itself, one second ahead.
  SendNote(kScheduleNote, Appointment(Now() + 1, 0));
  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("olmkeep", kDeferNote).empty(); }));
  const NoteRecord deferred = ProbeElements("olmkeep", kDeferNote)[0].Note();
  EXPECT_EQ(deferred.status, kStatusDeferred);
  // The clock is read after the note has arrived, so the bound allows for a second having passed
  // since the deferral.
  EXPECT_GE(deferred.deferTime, Now() - 1);
}

TEST_F(ServiceProcessTest, ABorrowerKilledOrDisconnectedGivesItsBuffersBack) {
  InstallServiceWithProbes();
  Install("olmtestclient", "olmtestclient");
  ASSERT_EQ(ConnectAsClient(), 0);
  // Starts from zero, so that the buffers counted later are the test client's alone and not left
  // over from connecting.
  ASSERT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));

  const std::string ready = Records() / "client.ready";
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmtestclient", {"--buffers", "7", "--ready", ready}, &client), 0);
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(ready); }));
  // The ready file holds the client's id, the one that the log entry and the keeper's element are
  // matched against below.
  const int clientId = std::atoi(ReadWholeFile(ready).c_str());
  EXPECT_EQ(LentBuffersInDump(), 7);
  client.Kill();
  int code = 0;
  // Collects the killed process; its exit code says nothing here and is not checked.
  client.Wait(&code, 5000);
  ASSERT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));
  EXPECT_TRUE(HasLogEntry(ServiceLog(), "Client ended without disconnecting, PID: %u", clientId));
  // The service deregisters the dead client at the keeper on its behalf. The loop looks for the
  // client's id, since the keeper may have got such elements for others too.
  ASSERT_TRUE(PollUntil([&] {
    for (const auto& e : ProbeElements("olmkeep", kDeRegisterMonitor)) {
      if (e.returneePid == clientId) return true;
    }
    return false;
  }));

  const std::string ready2 = Records() / "client2.ready";
  sys::ChildProcess orderly;
  // The second client disconnects by itself and exits normally, so its three buffers come back by
  // the orderly way and not through the detection of a dead process.
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmtestclient",
                              {"--buffers", "3", "--ready", ready2, "--disconnect"}, &orderly),
            0);
  ASSERT_EQ(orderly.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));
}

TEST_F(ServiceProcessTest, FetchNoteTravelsToTheKeeperAndTheReplyBackToTheAsker) {
  InstallServiceWithProbes();
  // The keeper's probe answers the fetch with a note whose text is "Found", which the test can
  // tell from the empty record it sends.
  ScriptFor("olmkeep", "21 reply 24 what Found\n");
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord wanted;
  InitNoteRecord(&wanted);
  wanted.controlNumber = 4242;
  int found = 0;
  // Returns once the reply is there; the reply is written over the record that carried the
  // request.
  ASSERT_EQ(RequestNote(kFetchNote, &found, &wanted), 0);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(wanted.what, "Found");
  const auto atKeeper = ProbeElements("olmkeep", kFetchNote);
  ASSERT_EQ(atKeeper.size(), 1u);
  // The element names the asking client and not the service that passed it on, so the reply can
  // find its way back to the asker.
  EXPECT_EQ(atKeeper[0].returneePid, GetOwnPid());
  // Neither the request nor the reply may leave a buffer lent out.
  ASSERT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; }));
}

}  // namespace
}  // namespace olm
