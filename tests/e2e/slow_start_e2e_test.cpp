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
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "notedb/bench/bench_notes.h"
#include "notedb/isam/file_header.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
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

  // The benchmark's 30,000 notes, written straight into a new database,
  // and the note file marked as left in the middle of a change.
  void FillDatabaseLeftBeingChanged() {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Db().path().c_str()), 0);
    notedb::bench::NoteMaker maker(notedb::bench::FiveYearsFirst(), notedb::bench::FiveYearsLast());
    std::vector<notedb::bench::Generated> notes;
    const bool filled = notedb::bench::FillThroughNotesLayer(kStoredNotes, &maker, &notes);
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

}  // namespace
}  // namespace olm
