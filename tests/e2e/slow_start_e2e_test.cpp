// A slow start: a database of 30,000 notes whose note file is marked as
// being changed (a keeper killed while it wrote), so that the keeper has
// the builder repair it before it answers anything, with the real back end
// (the real reporter on Qt's offscreen platform). The service asks the
// keeper for the highest numbers stored as it starts, and holds back what
// would number a note or reach the keeper until the answer is in.
//
// The builder is held at its start until the test lets it go (a script
// stands in front of the real one), so that what the test sends reaches
// the service while it waits, on a quiet machine as on a busy one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "notedb/bench/bench_notes.h"
#include "notedb/isam/file_header.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

constexpr int kStoredNotes = 30000;

class SlowStartTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "startolm", "stopolm", "zorvel", "olmtestclient"});
    Install("olmbuild", "olmbuild.real");
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    SetEnv("ZORVEL_SOUND_RECORD", Records().path() + "/sounds.txt");
    held_ = Records().path() + "/builder.held";
    go_ = Records().path() + "/builder.go";
    // The builder as the keeper starts it: it says that it was reached,
    // and goes on as the real one once the test lets it.
    const std::string script = ProgramDir() + "/olmbuild";
    std::ofstream(script) << "#!/bin/bash\n"
                          << "touch '" << held_ << "'\n"
                          << "while [ ! -e '" << go_ << "' ]; do sleep 0.05; done\n"
                          << "exec -a \"$0\" \"$(dirname \"$0\")/olmbuild.real\" \"$@\"\n";
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  }

  void TearDown() override {
    LetTheBuilderGo();
    BackEndRig::TearDown();
  }

  void LetTheBuilderGo() { std::ofstream(go_) << "go\n"; }

  // The benchmark's notes (30,000 unless said), written straight into a
  // new database, and the note file marked as left in the middle of a
  // change.
  void FillDatabaseLeftBeingChanged(int count = kStoredNotes) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Db().path().c_str()), 0);
    notedb::bench::NoteMaker maker(notedb::bench::FiveYearsFirst(), notedb::bench::FiveYearsLast());
    std::vector<notedb::bench::Generated> notes;
    const bool filled = notedb::bench::FillThroughNotesLayer(count, &maker, &notes);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(filled);
    std::fstream file(Db() / "NOTE.OLM", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(isam::header_offsets::kUpdateFlag);
    file.put(static_cast<char>(255));
    ASSERT_TRUE(file.good());
  }

  // Starts the back end with startolm, which waits for the database, and
  // waits until the service runs and asks while the builder is held.
  void StartHeldAtTheRepair() {
    StartChild("startolm", {});
    ASSERT_TRUE(PollUntil([&] { return sys::PathExists(held_); })) << LogText();
    ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Open for requests...", 0); })) << LogText();
    ASSERT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u"), 0);
  }

  std::string held_;
  std::string go_;
};

// A client sends three notes while the service waits for the keeper's
// answer, and ends without disconnecting (a crash, a kill, a logout: a
// window started during a repair looks hung, so a person kills it). Before,
// when the answer came, the service handled the first note, and in doing
// so the end of the client, which freed and unmapped its other buffers
// while the notes that used them were still to be handled: the service
// crashed in the middle of them and kept none or one of the three, each
// answered 0.
TEST_F(SlowStartTest, AClientThatEndsWhileItsNotesWaitLosesNoneAndCrashesNothing) {
  FillDatabaseLeftBeingChanged();
  StartHeldAtTheRepair();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);

  const uint32_t first = Now() + 5000000;
  const std::string ready = Records().path() + "/client.ready";
  ASSERT_EQ(Run("olmtestclient", {"--notes", "3", std::to_string(first), "--ready", ready}), 0) << LogText();
  ASSERT_TRUE(sys::PathExists(ready));
  // The service learns of the end while the notes wait.
  const bool endSeen =
      PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Client ended without disconnecting, PID: %u") > 0; }, 15);
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u"), 0) << "the wait ended too soon";

  LetTheBuilderGo();
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u") == 1; }))
      << LogText();
  ASSERT_TRUE(HasLogEntry(Log("OLMBuild.LOG"), "Data File is corrupt (flag = %d).\n", 255)) << LogText();

  ASSERT_EQ(ConnectAsClient(), 0);
  for (uint32_t i = 0; i < 3; ++i) {
    NoteRecord note;
    ASSERT_TRUE(testing::FetchStoredNote(first + i, &note)) << "note " << i << " lost\n" << LogText();
    EXPECT_EQ(FieldText(note.what), "Left behind " + std::to_string(i));
  }
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), service) << "the service ended";
  EXPECT_TRUE(endSeen) << "the end of the client was not seen while its notes waited";

  CloseServiceConnection();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

// The service killed alone while its keeper has the builder repair the
// database at the start. Before, startolm said "started" and ended with 0
// once the keeper reported the open, with no service running.
TEST_F(SlowStartTest, AServiceThatEndsDuringTheStartIsNotSaidStarted) {
  FillDatabaseLeftBeingChanged(300);
  std::future<Ran> start = std::async(std::launch::async, [this] { return RunCapturing("startolm", {}); });
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(held_); })) << LogText();
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Open for requests...", 0); })) << LogText();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(service, 0);
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(service), 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  ASSERT_TRUE(PollUntil([&] { return watch.HasEnded(); }));
  // A client that comes meanwhile finds no service, and its reporter left
  // behind. Before, its connection started a second service beside the
  // start under way (which took up that reporter, and so the start's
  // keeper waited for the repair beside a keeper of its own).
  SetEnv("ZorvelStartupWait", "1");
  EXPECT_NE(Run("olmtestclient", {"--disconnect"}), 0) << "the client found a service";
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), 0) << "a second service started beside the start";
  LetTheBuilderGo();

  const Ran started = start.get();
  EXPECT_NE(started.exitCode, 0) << started.out;
  EXPECT_EQ(started.out.find("OLM Service Process started."), std::string::npos) << started.out;
  EXPECT_NE(started.out.find("OLM Service Process will not start!"), std::string::npos) << started.out;
  EXPECT_NE(started.out.find("The service ended during its start"), std::string::npos) << started.out;
}

// A keeper killed while the builder it ran repairs the database (the keeper
// alone, with SIGKILL): the builder goes on without it, and the service
// starts the next keeper at once. Before, that keeper found the files held
// and ran a builder of its own beside the first, which could not open the
// note file (error 12): the keeper failed, the service shut down as after
// KeeperFailed, and the notes it had taken meanwhile, each answered 0, were
// lost. Or it found the builder between two files, holding none, opened
// the database in the middle of its repair and served it so, and the
// builder failed at the next file, which the keeper held then. The next
// keeper now waits for the builder under way to end and serves what it
// left; nothing is repaired twice at once.
//
// Each wait has an end: the builder killed alone while the next keeper
// waits for it (that keeper then has the builder mend what the killed one
// left), and the waiting keeper killed alone (the one after it waits in
// its turn).
struct RepairMoment {
  const char* name;
  // Where the builder started by the keeper that is killed is held
  // (olmbuild_held): right at its start (nullptr: before it has touched
  // anything), in the middle of the note file's repair (the file held), or
  // between two steps, its files mended and closed, before it checks the
  // repeating notes' chains (none held, none marked).
  const char* heldAt;
  bool holdsNoteFile = false;
  // What the builder's log says last when it is held there.
  const char* builderSays = nullptr;
  // After the kill: the builder under way is killed too, or the keeper
  // that waits for it.
  bool killBuilder = false;
  bool killWaitingKeeper = false;
};

void PrintTo(const RepairMoment& moment, std::ostream* out) { *out << moment.name; }

// Every run of the builder is held at its start (the script), then at a
// point of its run (olmbuild_held): where HeldAt says, by default at the
// third write of the engine's file layer, in the middle of the note file's
// repair.
class HeldRepairTest : public SlowStartTest {
 protected:
  virtual const char* HeldAt() const { return "3"; }

  void SetUp() override {
    SlowStartTest::SetUp();
    InstallFile(OLMBUILD_HELD_PROGRAM, "olmbuild.held");
    writeHeld_ = Records().path() + "/builder.write.held";
    writeGo_ = Records().path() + "/builder.write.go";
    const char* heldAt = HeldAt();
    const std::string script = ProgramDir() + "/olmbuild";
    std::ofstream(script) << "#!/bin/bash\n"
                          << "touch '" << held_ << "'\n"
                          << "while [ ! -e '" << go_ << "' ]; do sleep 0.05; done\n"
                          << "exec -a \"$0\" \"$(dirname \"$0\")/olmbuild.held\" " << heldAt << " '" << writeHeld_
                          << "' '" << writeGo_ << "' \"$@\"\n";
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  }

  void TearDown() override {
    LetTheRepairGo();
    SlowStartTest::TearDown();
  }

  void LetTheRepairGo() { std::ofstream(writeGo_) << "go\n"; }

  // Whether a process holds the database file `name` open exclusively.
  bool DatabaseFileHeld(const std::string& name) {
    const int fd = ::open((Db() / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }

  // Kills the process with real pid `real` and waits for its end.
  void KillAndWait(int real) {
    sys::ProcessWatch watch;
    ASSERT_EQ(watch.WatchRealPid(real), 0);
    ASSERT_EQ(::kill(real, SIGKILL), 0);
    ASSERT_TRUE(PollUntil([&] { return watch.HasEnded(); }));
  }

  // Waits until a keeper other than `old` holds the keeper's queue and has
  // come to its open of the database (its log begins afresh before its
  // queue exists); gives its real pid.
  int NextKeeperOpening(int old) {
    int next = 0;
    EXPECT_TRUE(PollUntil([&] {
      next = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
      return next > 0 && next != old;
    })) << LogText();
    EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMKeep.LOG"), "Opening database...\n", 0); })) << LogText();
    return next;
  }

  bool KeeperWaitsForTheBuild() {
    return PollUntil([&] { return HasLogEntry(Log("OLMKeep.LOG"), "A build is running; waiting for it to end...\n", 0); });
  }

  NoteRecord QuietNote(uint32_t number, const std::string& what) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = number;
    note.type = kNoteAppointment;
    note.startTime = number;
    note.endTime = note.startTime + 1800;
    note.duration = 1800;
    note.granularity = 4;
    note.postType = kPostNever;
    SetFieldText(note.what, what.c_str());
    return note;
  }

  // The real pid of the builder run held at its point, once it is there;
  // the mark it left is taken away, so that the next run held there makes
  // it again.
  int HeldBuilder() {
    std::string said;
    EXPECT_TRUE(PollUntil([&] {
      said = testing::ReadWholeFile(writeHeld_);
      return !said.empty() && said.back() == '\n';
    })) << LogText();
    if (said.empty()) return 0;
    EXPECT_EQ(::unlink(writeHeld_.c_str()), 0);
    return std::stoi(said);
  }

  std::string writeHeld_;
  std::string writeGo_;
};

class KilledRepairTest : public HeldRepairTest, public ::testing::WithParamInterface<RepairMoment> {
 protected:
  const char* HeldAt() const override { return GetParam().heldAt != nullptr ? GetParam().heldAt : "3"; }
};

TEST_P(KilledRepairTest, TheNextKeeperServesAndKeepsEveryStore) {
  const RepairMoment& moment = GetParam();
  FillDatabaseLeftBeingChanged(300);
  StartHeldAtTheRepair();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(service, 0);
  ASSERT_GT(keeper, 0);
  ASSERT_EQ(ConnectAsClient(), 0);

  // Stores taken while the service waits for the keeper's stored numbers:
  // two before the kill, two after it.
  const uint32_t first = Now() + 5000000;
  std::vector<NoteRecord> stored;
  for (int i = 0; i < 2; ++i) {
    stored.push_back(QuietNote(first + i, "Before the kill " + std::to_string(i)));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &stored.back()), 0);
  }

  const bool underWay = moment.heldAt != nullptr;
  if (underWay) {
    LetTheBuilderGo();
    ASSERT_TRUE(PollUntil([&] { return sys::PathExists(writeHeld_); })) << LogText();
    ASSERT_EQ(DatabaseFileHeld("NOTE.OLM"), moment.holdsNoteFile) << "the builder is not where it was to be held";
    if (moment.builderSays != nullptr) {
      const std::vector<testing::LogEntry> said = Log("OLMBuild.LOG");
      ASSERT_FALSE(said.empty());
      ASSERT_EQ(said.back().text, moment.builderSays) << "the builder is not where it was to be held";
    }
  }
  ASSERT_NO_FATAL_FAILURE(KillAndWait(keeper));
  int waiting = NextKeeperOpening(keeper);
  for (int i = 0; i < 2; ++i) {
    stored.push_back(QuietNote(first + 2 + i, "After the kill " + std::to_string(i)));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &stored.back()), 0);
  }

  if (underWay) {
    // The next keeper leaves the repair under way to finish.
    ASSERT_TRUE(KeeperWaitsForTheBuild()) << LogText();
    if (moment.killWaitingKeeper) {
      ASSERT_NO_FATAL_FAILURE(KillAndWait(waiting));
      waiting = NextKeeperOpening(waiting);
      ASSERT_TRUE(KeeperWaitsForTheBuild()) << LogText();
    }
    if (moment.killBuilder) {
      // The builder under way ends half-way: the keeper that waited for it
      // has the builder mend what it left, and that one is held at the
      // same point in its turn.
      const int builder = HeldBuilder();
      ASSERT_GT(builder, 0);
      ASSERT_NO_FATAL_FAILURE(KillAndWait(builder));
      ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMKeep.LOG"), "Call to RebuildISAM... spawning OLMBUILD.\n", 0); }))
          << LogText();
      ASSERT_TRUE(PollUntil([&] { return sys::PathExists(writeHeld_); })) << LogText();
    }
  } else {
    // The next keeper found the files marked and runs a builder of its
    // own: two builders now, one of which goes first and is held in the
    // middle of its repair.
    LetTheBuilderGo();
    ASSERT_TRUE(PollUntil([&] { return sys::PathExists(writeHeld_); })) << LogText();
  }
  LetTheRepairGo();
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u") == 1; }))
      << LogText();
  for (const NoteRecord& note : stored) {
    NoteRecord kept;
    ASSERT_TRUE(testing::FetchStoredNote(note.controlNumber, &kept)) << FieldText(note.what) << " lost\n" << LogText();
    EXPECT_EQ(FieldText(kept.what), FieldText(note.what));
  }
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), service) << "the service ended";
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), waiting) << "the keeper that waited ended";
  EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), "Rebuild failed: %d\n"), 0) << LogText();
  if (underWay) {
    // The run under way made its whole repair (or, killed, the run after
    // it did): none failed at a file that a keeper held. (A run that has
    // not started yet when the next keeper has opened the files fails at
    // the first one, harmlessly, as any run beside a keeper does.)
    ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMBuild.LOG"), "Build Shutdown!\n", 0); })) << LogText();
    EXPECT_EQ(CountLogEntries(Log("OLMBuild.LOG"), "Index rebuild failed: %d\n"), 0) << LogText();
    EXPECT_EQ(CountLogEntries(Log("OLMBuild.LOG"), "Can't open the database to check its chains: %d\n"), 0)
        << LogText();
  }

  // A store after it all is kept as well.
  const NoteRecord later = QuietNote(first + 10, "After the repair");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &later), 0);
  NoteRecord kept;
  ASSERT_TRUE(testing::FetchStoredNote(later.controlNumber, &kept)) << LogText();
  EXPECT_EQ(FieldText(kept.what), "After the repair");

  CloseServiceConnection();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(KeeperKilled, KilledRepairTest,
                         ::testing::Values(RepairMoment{"starting", nullptr},
                                           RepairMoment{"repairing", "3", true},
                                           RepairMoment{"between_steps", "open:OLM.DEF:4", false,
                                                        "Checking repeating note chains...\n"},
                                           RepairMoment{"repairing_builder_killed", "3", true, nullptr, true},
                                           RepairMoment{"repairing_waiting_keeper_killed", "3", true, nullptr, false,
                                                        true}),
                         [](const ::testing::TestParamInfo<RepairMoment>& info) { return std::string(info.param.name); });

// The builder killed alone in the middle of the repair at the start (by a
// person, by the system short of memory), while a client's stores wait for
// the keeper. Before, the keeper took the builder's end for its answer
// ("Rebuild failed: -1") and ended; the service shut down with it, the
// stores answered 0 were dropped without a word, and startolm said the
// intact database could not be opened (error -1). A run cut off so is one
// failed attempt: the keeper runs the builder again and serves, every
// store kept. Only when every run of a repair is cut off does the start
// fail, saying so, and the stores that waited are said not stored to
// their sender; the next start repairs the database.
class KilledBuilderTest : public HeldRepairTest, public ::testing::WithParamInterface<int> {
 protected:
  // The keeper's runs of the builder for one repair, each ended by a kill.
  static constexpr int kMostRuns = 3;

  // The texts of the messages that reached the test's own request queue.
  std::vector<std::string> MessagesToUs() {
    std::vector<std::string> texts;
    for (;;) {
      sys::QueueElement e;
      if (sys::ReadQueue(GetServiceConnection().request_queue.handle, &e, 0) != 0) break;
      if ((e.requestId & 0xFF) != kReporterMessage || e.buffer == nullptr) continue;
      char text[kNoteRecordSize - kNoteWhatOffset + 1] = {};
      CopyFromPayload(e.buffer, kNoteWhatOffset, text, sizeof text - 1);
      texts.push_back(text);
      ReturnServiceBuffer(e.buffer, e.bufferSize);
    }
    return texts;
  }
};

TEST_P(KilledBuilderTest, ARunCutOffIsRunAgainAndNoStoreIsLostUnsaid) {
  const int kills = GetParam();
  FillDatabaseLeftBeingChanged(300);
  std::future<Ran> start = std::async(std::launch::async, [this] { return RunCapturing("startolm", {}); });
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(held_); })) << LogText();
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Open for requests...", 0); })) << LogText();
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(service, 0);
  ASSERT_GT(keeper, 0);
  ASSERT_EQ(ConnectAsClient(), 0);

  // Stores taken while the service waits for the keeper, before each kill
  // and after the last one but the repair's end (after that, the service
  // may have ended already, and a store's send fail, which its sender
  // learns from the send).
  const uint32_t first = Now() + 5000000;
  std::vector<NoteRecord> stored;
  const auto store = [&](const std::string& what) {
    stored.push_back(QuietNote(first + static_cast<uint32_t>(stored.size()), what));
    return SendNotes(kScheduleNote, 1, &stored.back());
  };
  ASSERT_EQ(store("Before the kill"), 0);
  LetTheBuilderGo();
  for (int kill = 1; kill <= kills; ++kill) {
    const int builder = HeldBuilder();
    ASSERT_GT(builder, 0);
    ASSERT_EQ(store("Before kill " + std::to_string(kill)), 0);
    ASSERT_NO_FATAL_FAILURE(KillAndWait(builder));
    if (kill < kMostRuns) ASSERT_EQ(store("After kill " + std::to_string(kill)), 0);
  }
  if (kills < kMostRuns) {
    // The run after the last kill is held in its turn, then finishes.
    ASSERT_GT(HeldBuilder(), 0);
    LetTheRepairGo();
  }
  const Ran started = start.get();

  if (kills < kMostRuns) {
    EXPECT_EQ(started.exitCode, 0) << started.out << LogText();
    EXPECT_NE(started.out.find("OLM Service Process started."), std::string::npos) << started.out;
    EXPECT_NE(started.out.find("was damaged and has been repaired"), std::string::npos) << started.out;
    ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log("OLMServe.LOG"), "Note numbers begin at: %u") == 1; }))
        << LogText();
    for (const NoteRecord& note : stored) {
      NoteRecord kept;
      ASSERT_TRUE(testing::FetchStoredNote(note.controlNumber, &kept)) << FieldText(note.what) << " lost\n"
                                                                       << LogText();
      EXPECT_EQ(FieldText(kept.what), FieldText(note.what));
    }
    EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMSERVE"), service) << "the service ended";
    EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), keeper) << "the keeper ended";
    EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), "Rebuild failed: %d\n"), 0) << LogText();
    EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), "Running the builder again...\n"), kills) << LogText();
    EXPECT_TRUE(MessagesToUs().empty());
  } else {
    // The start says what happened, and that a new one repairs it.
    EXPECT_NE(started.exitCode, 0) << started.out;
    EXPECT_NE(started.out.find("OLM Service Process will not start!"), std::string::npos) << started.out;
    EXPECT_NE(started.out.find("was not repaired: the builder was ended by signal 9 before it finished"),
              std::string::npos)
        << started.out;
    EXPECT_NE(started.out.find("Starting the organizer again repairs it."), std::string::npos) << started.out;
    EXPECT_EQ(started.out.find("cannot be opened"), std::string::npos) << started.out;
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); })) << LogText();
    // Each store that waited was said not stored, to its sender.
    std::vector<std::string> told = MessagesToUs();
    ASSERT_FALSE(told.empty()) << "the stores were dropped unsaid\n" << LogText();
    EXPECT_NE(told.front().find("not stored"), std::string::npos) << told.front();
    CloseServiceConnection();

    // The next start repairs it.
    LetTheRepairGo();
    const Ran again = RunCapturing("startolm", {});
    EXPECT_EQ(again.exitCode, 0) << again.out << LogText();
    EXPECT_NE(again.out.find("was damaged and has been repaired"), std::string::npos) << again.out;
    ASSERT_EQ(ConnectAsClient(), 0);
    stored.clear();
  }

  // A store after it all is kept as well.
  const NoteRecord later = QuietNote(first + 100, "After the repair");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &later), 0);
  NoteRecord kept;
  ASSERT_TRUE(testing::FetchStoredNote(later.controlNumber, &kept)) << LogText();
  EXPECT_EQ(FieldText(kept.what), "After the repair");

  CloseServiceConnection();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledBuilderTest, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace olm
