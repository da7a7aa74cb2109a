// The service and the keeper killed outright (SIGKILL: no shutdown, no
// exit routines), with the real reporter and client left running, on Qt's
// offscreen platform in a temporary installation. The next startolm must
// bring the back end up again at once, with the reporter that outlived it;
// the processes that talked to the old service take up the new one: the
// reporter's answers reach it, a client's writes reach it, and the client
// window registers its view with the new keeper.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/lock_file.h"
#include "platform/system/process_id.h"
#include "platform/system/runtime_dir.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

class KilledServiceTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel", "olmtestclient"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    sounds_ = Records().path() + "/sounds.txt";
    SetEnv("ZORVEL_SOUND_RECORD", sounds_);
    views_ = Records().path() + "/views.txt";
    SetEnv("ZORVEL_VIEW_RECORD", views_);
  }

  void StartBackEnd() {
    ASSERT_EQ(Run("startolm", {}), 0);
    ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
    ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background startup!", 0); }));
  }

  // SIGKILL to the service and the keeper; waits until both have ended
  // (by their kernel handles: an ended child not yet reaped still answers
  // kill()). The service goes first: one killed after its keeper may have
  // started a keeper again in between, which finds no service and starts
  // one itself, so that the back end is up before the test's startolm.
  void KillServiceAndKeeper() {
    const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
    const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
    ASSERT_GT(service, 0);
    ASSERT_GT(keeper, 0);
    sys::ProcessWatch serviceWatch, keeperWatch;
    ASSERT_EQ(serviceWatch.WatchRealPid(service), 0);
    ASSERT_EQ(keeperWatch.WatchRealPid(keeper), 0);
    ASSERT_EQ(::kill(service, SIGKILL), 0);
    ASSERT_EQ(::kill(keeper, SIGKILL), 0);
    ASSERT_TRUE(PollUntil([&] { return serviceWatch.HasEnded() && keeperWatch.HasEnded(); }));
  }

  // A note of today that is never posted, so that no reminder interferes.
  NoteRecord QuietNote(uint32_t number, const char* what) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = number;
    note.type = kNoteAppointment;
    note.startTime = TruncateToUnit(kUnitDay, Now()) + 12 * 3600;
    note.endTime = note.startTime + 1800;
    note.duration = 1800;
    note.granularity = 4;
    note.postType = kPostNever;
    SetFieldText(note.what, what);
    return note;
  }

  // The keeper's copy of note `number`; *found 1 when it has one.
  NoteRecord Fetch(uint32_t number, int* found) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = number;
    *found = 0;
    EXPECT_EQ(RequestNote(kFetchNote, found, &note), 0);
    return note;
  }

  // Makes the next process that takes an id after one more take `id`:
  // every free id below it but the lowest is held by the test until the
  // descriptors given back are closed. A service started again, with the
  // one starter that takes the lowest id before it, then takes the id of
  // the service that was killed, as it mostly does on a quiet desktop.
  std::vector<int> LeaveIdToTheNextButOne(sys::ProcessId id) {
    std::string runtime;
    EXPECT_EQ(sys::GetRuntimeDirectory(&runtime), 0);
    std::vector<int> held;
    for (int n = 1; n < id; ++n) {
      int fd = -1;
      if (sys::AcquireLockFile(runtime + "/PID." + std::to_string(n), &fd) == 0) held.push_back(fd);
    }
    if (!held.empty()) {
      ::close(held.front());
      held.erase(held.begin());
    }
    return held;
  }

  // The 16-bit id of the owner of `queue` (0 when none).
  sys::ProcessId QueueOwnerId(const std::string& queue) {
    sys::ProcessId id = 0;
    const int real = QueueOwnerRealPid(queue);
    if (real <= 0 || sys::ProcessIdOfRealPid(real, &id) != 0) return 0;
    return id;
  }

  // The lines of the client's view record.
  std::vector<std::string> ShownViews() const {
    std::vector<std::string> lines;
    std::ifstream in(views_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string sounds_;
  std::string views_;
};

// The reporter outlives its service. Before, the next start tried to start
// a second reporter, which could never take the first one's queue, and
// gave up after the whole start-up wait: no reminders, no client, until
// someone found and killed the old reporter by hand.
TEST_F(KilledServiceTest, TheNextStartTakesUpTheReporterThatOutlivedItsService) {
  // A start-up wait of 60 s: a start that went the old way would still be
  // waiting when the checks below give up.
  SetEnv("ZorvelStartupWait", "60");
  StartBackEnd();
  ASSERT_EQ(ConnectAsClient(), 0);
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  const NoteRecord before = QuietNote(Now() + 3000000, "Stored before");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  int stored = 0;
  Fetch(before.controlNumber, &stored);
  ASSERT_EQ(stored, 1);

  KillServiceAndKeeper();
  ASSERT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter) << "the reporter outlives the kill";

  ASSERT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process started.", 0)) << LogText();
  EXPECT_EQ(CountLogEntries(Log("OLMStart.LOG"), "Reporter running without service, PID: %d"), 1);
  // The same reporter, taken up by the new service: no second one.
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter);
  EXPECT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMPost.LOG"), "Service started again, PID: %d") == 1; }));

  // The kill left the note file marked as being changed: the new keeper
  // had the builder repair it before it answered.
  EXPECT_TRUE(HasLogEntry(Log("OLMBuild.LOG"), "Data File is corrupt (flag = %d).\n", 255)) << LogText();

  // This process's own connection still names the old service: its first
  // request takes up the new one.
  int found = 0;
  const NoteRecord kept = Fetch(before.controlNumber, &found);
  ASSERT_EQ(found, 1) << "a note stored before the kill is gone";
  EXPECT_EQ(FieldText(kept.what), "Stored before");

  // A reminder due now reaches the old reporter through the new service,
  // and the reporter's answer reaches the new service.
  const uint32_t now = Now();
  NoteRecord due;
  InitNoteRecord(&due);
  due.controlNumber = now + 4000000;
  due.type = kNoteAppointment;
  due.startTime = now + 62;
  due.endTime = due.startTime + 1800;
  due.duration = 1800;
  due.backoff = 60;
  due.granularity = 4;
  due.postType = kPostChimeOnly;
  due.chimeKind = 2;
  SetFieldText(due.chimeTone, "T1800C");
  SetFieldText(due.what, "After the kill");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "About to post note: %ld", due.controlNumber); }));
  // The chime player writes its line a moment after the post is logged.
  EXPECT_TRUE(PollUntil([&] { return !testing::ReadWholeFile(sounds_).empty(); }));
  EXPECT_EQ(testing::ReadWholeFile(sounds_), "tone 523 28\n");
  // Its answer, CloseNote, is passed on to the keeper as a reset (the
  // start is still ahead); the keeper that logs it is the new one.
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kResetNote); }));
  EXPECT_EQ(CountLogEntries(Log("OLMPost.LOG"), "PostNote result forward error: %d"), 0);

  // A clean stop ends everything, the old reporter included.
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// Only the service killed, the reporter left running: the next service
// takes the reporter up and lends it buffers (the context, reminders)
// before the reporter has written anything to it. Before, the reporter gave
// each back to the queue of the service that had ended ("Buffer release
// error: 343"), and the new service kept it as lent for as long as the
// reporter ran: a share of its pool gone with every restart.
TEST_F(KilledServiceTest, TheReporterGivesBackWhatTheNextServiceLendsIt) {
  StartBackEnd();
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);
  sys::ProcessWatch serviceWatch;
  ASSERT_EQ(serviceWatch.WatchRealPid(service), 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  ASSERT_TRUE(PollUntil([&] { return serviceWatch.HasEnded(); }));

  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter) << "the reporter outlives the kill";
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMPost.LOG"), "Service started again, PID: %d") == 1; }))
      << LogText();

  // Every buffer the new service lent comes back to it: the reporter holds
  // none while nothing is shown.
  ASSERT_EQ(ConnectAsClient(), 0);
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == 0; })) << LogText();
  EXPECT_EQ(CountLogEntries(Log("OLMPost.LOG"), "Buffer release error: %d"), 0) << LogText();

  CloseServiceConnection();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// The service starts a keeper again when its keeper ends; a service killed
// a moment after it did leaves that keeper to come up without a service,
// and the keeper starts one itself, with the reporter that outlived the
// old one. The back end is up again before anyone runs startolm: the client
// window takes it up by itself, and startolm finds it running and starts
// nothing more.
TEST_F(KilledServiceTest, ABackEndUpAgainBeforeStartolmIsTakenUpByTheClientWindow) {
  StartBackEnd();
  StartChild("zorvel", {});
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kRegisterMonitor); }));
  const int reporter = QueueOwnerRealPid("\\QUEUES\\OLMREP");

  KillServiceAndKeeper();
  // The keeper the service started just before its end.
  StartChild("olmkeep", {});
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); })) << LogText();
  EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), "Reporter running without service, PID: %d"), 1) << LogText();

  // Before any startolm, the client window has registered its view with
  // the new keeper: a note stored now is pushed to its pane.
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord after = QuietNote(Now() + 9000000, "Stored after");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &after), 0);
  EXPECT_TRUE(PollUntil([&] {
    const auto views = ShownViews();
    return !views.empty() && views.back().find(std::to_string(after.controlNumber)) != std::string::npos;
  })) << testing::ReadWholeFile(views_) << LogText();

  ASSERT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(HasLogEntry(Log("OLMStart.LOG"), "OLM Service Process already running.", 0)) << LogText();
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMREP"), reporter) << "a second reporter was started";

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// Only the service killed: the keeper outlives it and the next startolm's
// service takes it up (its queue is there), under another process id. The
// keeper serves the service that holds the service's queue now; before, it
// refused every request of the new one as not from its service, and no note
// could be stored or read until the keeper was killed by hand.
TEST_F(KilledServiceTest, TheKeeperThatOutlivedItsServiceServesTheNextOne) {
  StartBackEnd();
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = QuietNote(Now() + 7000000, "Stored before");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  int stored = 0;
  Fetch(before.controlNumber, &stored);
  ASSERT_EQ(stored, 1);

  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);
  sys::ProcessId serviceId = 0;
  ASSERT_EQ(sys::ProcessIdOfRealPid(service, &serviceId), 0);
  sys::ProcessWatch serviceWatch;
  ASSERT_EQ(serviceWatch.WatchRealPid(service), 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  ASSERT_TRUE(PollUntil([&] { return serviceWatch.HasEnded(); }));
  // The dead service's process id is taken by another process meanwhile,
  // as on a busy desktop: the next service gets another one.
  std::string runtime;
  ASSERT_EQ(sys::GetRuntimeDirectory(&runtime), 0);
  int heldId = -1;
  ASSERT_EQ(sys::AcquireLockFile(runtime + "/PID." + std::to_string(serviceId), &heldId), 0);

  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  ASSERT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), keeper) << "the keeper outlives the kill";

  int found = 0;
  const NoteRecord kept = Fetch(before.controlNumber, &found);
  EXPECT_EQ(found, 1) << LogText();
  EXPECT_EQ(FieldText(kept.what), "Stored before");
  const NoteRecord after = QuietNote(Now() + 8000000, "Stored after");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &after), 0);
  found = 0;
  EXPECT_EQ(FieldText(Fetch(after.controlNumber, &found).what), "Stored after");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), "Request not from the service refused, PID: %d\n"), 0) << LogText();

  sys::ProcessId nextId = 0;
  EXPECT_EQ(sys::ProcessIdOfRealPid(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), &nextId), 0);
  EXPECT_NE(nextId, serviceId) << "the next service took the old one's process id: nothing was tried";

  ::close(heldId);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// Only the service killed, and the next one taking its 16-bit id, as it
// mostly does: startolm, a client, or a keeper (one started just as the
// service died; the one that lived on is then killed too) starts it. The
// keeper answered the new service's first question, for the highest
// numbers stored, as if it came from the service that died: to the dead
// one's queue. The new service waited for that answer for good, and held
// meanwhile every request for the keeper and the shutdown itself: every
// fetch failed after the whole response wait, a note stored was answered 0
// and lost, and stopolm -w gave up with the service still running.
class ServiceKilledAloneTest : public KilledServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServiceKilledAloneTest, TheNextServiceAnswersEveryFetchAndStoreAndStops) {
  const std::string starter = GetParam();
  StartBackEnd();
  ASSERT_EQ(ConnectAsClient(), 0);
  std::vector<NoteRecord> before;
  for (int i = 0; i < 5; ++i) {
    before.push_back(QuietNote(Now() + 7000000 + i, ("Stored before " + std::to_string(i)).c_str()));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &before.back()), 0);
    int stored = 0;
    Fetch(before.back().controlNumber, &stored);
    ASSERT_EQ(stored, 1) << i;
  }

  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  const sys::ProcessId serviceId = QueueOwnerId("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);
  ASSERT_NE(serviceId, 0);
  sys::ProcessWatch serviceWatch, keeperWatch;
  ASSERT_EQ(serviceWatch.WatchRealPid(service), 0);
  ASSERT_EQ(keeperWatch.WatchRealPid(keeper), 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  ASSERT_TRUE(PollUntil([&] { return serviceWatch.HasEnded(); }));
  if (starter == "keeper") {
    ASSERT_EQ(::kill(keeper, SIGKILL), 0);
    ASSERT_TRUE(PollUntil([&] { return keeperWatch.HasEnded(); }));
  }

  std::vector<int> held = LeaveIdToTheNextButOne(serviceId);
  if (starter == "startolm") {
    ASSERT_EQ(Run("startolm", {}), 0);
  } else if (starter == "client") {
    ASSERT_EQ(Run("olmtestclient", {"--disconnect"}), 0);
  } else {
    StartChild("olmkeep", {});
  }
  ASSERT_TRUE(PollUntil([&] {
    const int now = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
    return now > 0 && now != service;
  })) << LogText();
  for (const int fd : held) ::close(fd);
  ASSERT_EQ(QueueOwnerId("\\QUEUES\\OLMSERVE"), serviceId) << "the next service took another id: nothing was tried";
  if (starter != "keeper") {
    EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), keeper) << "the keeper outlives the kill";
  }

  for (const NoteRecord& note : before) {
    int found = 0;
    const NoteRecord kept = Fetch(note.controlNumber, &found);
    ASSERT_EQ(found, 1) << note.controlNumber << "\n" << LogText();
    EXPECT_EQ(FieldText(kept.what), FieldText(note.what));
  }
  const NoteRecord after = QuietNote(Now() + 8000000, "Stored after");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &after), 0);
  int found = 0;
  EXPECT_EQ(FieldText(Fetch(after.controlNumber, &found).what), "Stored after");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u"), 1) << LogText();

  CloseServiceConnection();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(StartedBy, ServiceKilledAloneTest, ::testing::Values("startolm", "client", "keeper"));

// The client window (role 5) lost its view at the keeper with the service;
// once a service runs again it registers the view anew, and the pane shows
// the notes the new keeper holds.
TEST_F(KilledServiceTest, TheClientWindowRegistersItsViewAgainWithTheNextService) {
  StartBackEnd();
  StartChild("zorvel", {});
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kRegisterMonitor); }));
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord note = QuietNote(Now() + 5000000, "Seen in the pane");
  const std::string number = std::to_string(note.controlNumber);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  ASSERT_TRUE(PollUntil([&] {
    const auto views = ShownViews();
    return !views.empty() && views.back().find(number) != std::string::npos;
  })) << testing::ReadWholeFile(views_) << LogText();

  KillServiceAndKeeper();
  const size_t viewsAfterKill = ShownViews().size();
  ASSERT_EQ(Run("startolm", {}), 0);

  // Pushed again by the new keeper, with the note stored before the kill.
  ASSERT_TRUE(PollUntil([&] { return ShownViews().size() > viewsAfterKill; })) << LogText();
  EXPECT_NE(ShownViews().back().find(number), std::string::npos) << ShownViews().back();

  // And it goes on: a note stored now is pushed to it.
  const NoteRecord later = QuietNote(Now() + 6000000, "Stored after");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &later), 0);
  EXPECT_TRUE(PollUntil([&] { return ShownViews().back().find(std::to_string(later.controlNumber)) != std::string::npos; }));

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

}  // namespace
}  // namespace olm
