// The database's turn is the database's: a builder run from another session
// of the user (su, cron, a terminal with a runtime directory of its own) is
// waited for by the organizer's keeper, a run on another database holds it
// up not at all, and a person's run while the keeper has the files open
// says that the organizer runs and how to stop it, and touches nothing.
//
// The real back end serves the test's own connection; the builder run
// "under way" is olmbuild_held, held at a write in the middle of its run
// (the file it writes open and locked) until the test lets it go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/database_turn.h"
#include "foundation/field_text.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/tests/scratch_directory.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/polling.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

// The keeper closes its files for want of requests or, when the last view
// goes (a client that ended, deregistered by the service whenever it
// notices), for want of views; it opens them again for the next request.
constexpr char kSuspendedPrefix[] = "Suspending database due to ";
constexpr char kReopened[] = "Unsuspending database...\n";
constexpr char kWaitingForBuild[] = "A build is running; waiting for it to end...\n";
constexpr char kOpenError[] = "ISAM Error Opening File: %d\n";
constexpr char kRepairSpawned[] = "Call to RebuildISAM... spawning OLMBUILD.\n";
constexpr int kNotes = 3;

int CountSuspensions(const std::vector<testing::LogEntry>& log) {
  int count = 0;
  for (const testing::LogEntry& e : log) count += e.text.rfind(kSuspendedPrefix, 0) == 0 ? 1 : 0;
  return count;
}

// Whether the keeper's files are closed now: its last word on them was a
// suspension, whatever its cause.
bool FilesClosed(const std::vector<testing::LogEntry>& log) {
  for (auto e = log.rbegin(); e != log.rend(); ++e) {
    if (e->text.rfind(kSuspendedPrefix, 0) == 0) return true;
    if (e->text == kReopened) return false;
  }
  return false;
}

class DatabaseTurnTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "olmtestclient"});
    Install("olmprobe", "zorvel");
    ASSERT_EQ(::chmod(otherRuntime_.path().c_str(), 0700), 0);
    held_ = Records().path() + "/builder.held";
    go_ = Records().path() + "/builder.go";
  }

  void TearDown() override {
    LetTheBuilderGo();
    if (builder_.valid() && !builder_.HasEnded()) {
      int ignored = 0;
      builder_.Wait(&ignored, testing::kWaitMilliseconds);
    }
    CloseServiceConnection();
    BackEndRig::TearDown();
  }

  void LetTheBuilderGo() { std::ofstream(go_) << "go\n"; }

  // Connects, stores kNotes notes and fetches the first (the keeper has
  // its files open then). The service tells the keeper of the storing
  // client's end when it notices it, and the keeper then closes its files
  // for want of views: the fetch comes after that.
  void StartWithNotes() {
    ASSERT_EQ(ConnectAsClient(), 0) << LogText();
    first_ = Now() + 5000000;
    ASSERT_EQ(Run("olmtestclient", {"--notes", std::to_string(kNotes), std::to_string(first_)}), 0) << LogText();
    ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kDeRegisterMonitor); })) << LogText();
    NoteRecord note;
    ASSERT_TRUE(testing::FetchStoredNote(first_, &note)) << LogText();
  }

  // How many of the stored notes are fetched, each as it was stored.
  int FetchAll() {
    int fetched = 0;
    for (int i = 0; i < kNotes; ++i) {
      NoteRecord note;
      if (testing::FetchStoredNote(first_ + i, &note) && FieldText(note.what) == "Left behind " + std::to_string(i)) {
        ++fetched;
      }
    }
    return fetched;
  }

  // Starts olmbuild_held on `database` with `runtime` as its runtime
  // directory, held at its third write, and waits until it is held there.
  // A keeper whose files a service request opened in the meantime makes
  // the run end at once, touching nothing: the keeper closes them again
  // when idle, and the run is started anew.
  void StartHeldBuild(const std::string& database, const std::string& runtime) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int suspended = CountSuspensions(Log("OLMKeep.LOG"));
      ASSERT_EQ(sys::StartProgram("/usr/bin/env",
                                  {"ZORVEL_RUNTIME=" + runtime, "ZORVELDB=" + database, OLMBUILD_HELD_PROGRAM, "3", held_,
                                   go_, "-nocompact"},
                                  &builder_),
                0);
      ASSERT_TRUE(PollUntil([&] { return sys::PathExists(held_) || builder_.HasEnded(); })) << LogText();
      if (sys::PathExists(held_)) return;
      ASSERT_TRUE(PollUntil([&] { return CountSuspensions(Log("OLMKeep.LOG")) > suspended; })) << LogText();
    }
    FAIL() << "the builder never found the files closed\n" << LogText();
  }

  sys::testing::ScratchDirectory otherRuntime_;
  std::string held_;
  std::string go_;
  sys::ChildProcess builder_;
  uint32_t first_ = 0;
};

// olmbuild run on the organizer's own database from another session, while
// the keeper has closed its files for want of requests: the keeper's
// reopen for the next fetches waits for the run to end, and every fetch
// succeeds. Before, the turn was kept per runtime directory: the keeper
// opened the files in the middle of the run: its reopens were refused
// (error 12) and fetches failed, or it found a file half-made and ran a
// repair of its own beside the other run.
TEST_F(DatabaseTurnTest, FetchesWaitForABuildFromAnotherSession) {
  SetEnv("ZORVEL_KEEPER_WAITS", "1,1,1");
  StartWithNotes();
  ASSERT_TRUE(PollUntil([&] { return FilesClosed(Log("OLMKeep.LOG")); })) << LogText();
  StartHeldBuild(Db().path(), otherRuntime_.path());
  const int openErrors = CountLogEntries(Log("OLMKeep.LOG"), kOpenError);
  const int repairs = CountLogEntries(Log("OLMKeep.LOG"), kRepairSpawned);

  std::atomic<int> fetched{-1};
  std::thread window([&] { fetched = FetchAll(); });
  const bool waited = PollUntil([&] { return HasLogEntry(Log("OLMKeep.LOG"), kWaitingForBuild, 0); });
  LetTheBuilderGo();
  window.join();
  EXPECT_TRUE(waited) << "the keeper did not wait for the build\n" << LogText();
  EXPECT_EQ(fetched.load(), kNotes) << LogText();
  int exitCode = -1000;
  ASSERT_EQ(builder_.Wait(&exitCode, testing::kWaitMilliseconds), 0);
  EXPECT_EQ(exitCode, 0) << LogText();
  // The keeper never met the files in the middle of the run: no open of
  // them failed (error 12 where the run held a file, 15 where it had left
  // one half-made), and no repair of its own ran beside the other.
  EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), kOpenError), openErrors) << LogText();
  EXPECT_EQ(CountLogEntries(Log("OLMKeep.LOG"), kRepairSpawned), repairs) << LogText();
  EXPECT_EQ(FetchAll(), kNotes) << LogText();
}

// A build of another database does not hold the organizer's keeper up:
// its reopen goes on at once while that run is held. Before, the turn was
// one for every database of the runtime directory, and the fetch waited
// for the other run.
TEST_F(DatabaseTurnTest, ABuildOfAnotherDatabaseHoldsNothingUp) {
  SetEnv("ZORVEL_KEEPER_WAITS", "1,1,1");
  StartWithNotes();
  sys::testing::ScratchDirectory other;
  int made = -1000;
  ASSERT_EQ(sys::RunProgram("/usr/bin/env", {"ZORVELDB=" + other.path(), ProgramDir() + "/olmbuild"}, &made), 0);
  ASSERT_EQ(made, 0);
  ASSERT_TRUE(PollUntil([&] { return FilesClosed(Log("OLMKeep.LOG")); })) << LogText();
  StartHeldBuild(other.path(), RuntimeDir());

  EXPECT_EQ(FetchAll(), kNotes) << LogText();
  EXPECT_FALSE(builder_.HasEnded());
  EXPECT_FALSE(HasLogEntry(Log("OLMKeep.LOG"), kWaitingForBuild, 0)) << LogText();
  LetTheBuilderGo();
  int exitCode = -1000;
  ASSERT_EQ(builder_.Wait(&exitCode, testing::kWaitMilliseconds), 0);
  EXPECT_EQ(exitCode, 0) << LogText();
}

// A person's olmbuild, from another session, while the keeper has the
// files open: it says that the organizer runs and how to stop it, and
// changes nothing; the organizer goes on serving. Before, it said that
// the database "could not be repaired: NOTE.OLM cannot be examined
// (error 12)" although nothing was wrong.
TEST_F(DatabaseTurnTest, APersonsBuildWhileTheOrganizerHasTheFilesOpenSaysSo) {
  StartWithNotes();
  const std::string said = Records().path() + "/said.txt";
  int exitCode = -1000;
  ASSERT_EQ(sys::RunProgram("/bin/sh",
                            {"-c", "ZORVEL_RUNTIME=\"$1\" exec \"$0\" 2>\"$2\"", ProgramDir() + "/olmbuild",
                             otherRuntime_.path(), said},
                            &exitCode),
            0);
  const std::string text = testing::ReadWholeFile(said);
  EXPECT_EQ(exitCode, 32) << text;
  EXPECT_NE(text.find("the organizer is running"), std::string::npos) << text;
  EXPECT_NE(text.find("\"stopolm -w\""), std::string::npos) << text;
  EXPECT_NE(text.find(Db().path()), std::string::npos) << text;
  EXPECT_EQ(text.find("could not be repaired"), std::string::npos) << text;
  EXPECT_TRUE(HasLogEntry(Log("OLMBuild.LOG"), "Database is open in a keeper; nothing done.\n", 0)) << LogText();
  EXPECT_FALSE(HasLogEntry(Log("OLMBuild.LOG"), "Full database check...\n", 0)) << LogText();
  EXPECT_EQ(FetchAll(), kNotes) << LogText();
}

// An organizer started from another session on the same database while the
// first has its files open: its keeper's open is refused (the files are in
// use), and its builder, finding them open in a keeper, touches nothing.
// startolm says that another organizer has the database open and that it
// is to be stopped first, in its own session; not that the builder could
// not repair a database that is sound, nor to run olmbuild. The first
// organizer goes on serving.
TEST_F(DatabaseTurnTest, ASecondOrganizerOnTheSameDatabaseSaysAnotherHasItOpen) {
  StartWithNotes();
  sys::testing::ScratchDirectory otherLogs;
  const std::string said = Records().path() + "/started.txt";
  int exitCode = -1000;
  ASSERT_EQ(sys::RunProgram("/bin/sh",
                            {"-c", "ZORVEL_RUNTIME=\"$1\" ZORVEL_LOGDIR=\"$2\" exec \"$0\" >\"$3\" 2>&1",
                             ProgramDir() + "/startolm", otherRuntime_.path(), otherLogs.path(), said},
                            &exitCode),
            0);
  const std::string text = testing::ReadWholeFile(said);
  EXPECT_NE(exitCode, 0) << text;
  EXPECT_NE(text.find("cannot be opened: another organizer, started in another session, has it open"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"stopolm -w\" in that session"), std::string::npos) << text;
  EXPECT_NE(text.find(Db().path()), std::string::npos) << text;
  EXPECT_EQ(text.find("could not repair"), std::string::npos) << text;
  EXPECT_EQ(text.find("run olmbuild"), std::string::npos) << text;
  EXPECT_EQ(FetchAll(), kNotes) << LogText();
}

}  // namespace
}  // namespace olm
