// A printing program that starts but never opens its queue (hung at its
// start, or a program that is none): the real back end brought up by
// startolm with the real reporter, olmprobe idling as the printing program,
// and the test process as a client that prints and adds notes.
//
// The service starts the printing program for the first print request.
// Waiting there for its queue would leave every other request unanswered
// for as long as the start-up poll lasts; the notes a client adds
// meanwhile are answered, the program is started once however many print
// requests come while it starts, the failure is logged once when the
// start-up wait runs out, and the print requests' buffers go back to the
// pool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::FetchStoredNote;
using testing::PollUntil;

class SilentPrinterTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    // Whichever file the printing program is started from, it idles
    // without a connection.
    for (const std::string name : {"olmprint", "olmtext"}) {
      Install("olmprobe", name);
      SetEnv("OLMPROBE_MODE_" + std::string(name == "olmprint" ? "OLMPRINT" : "OLMTEXT"), "idle");
    }
    // A start-up poll of 10 s and its extended pass (23 s in all): longer
    // than a client waits for an answer, shorter than the default minute.
    SetEnv("ZorvelStartupWait", "10");
  }

  // Printing programs started (each probe records its start).
  int PrintersStarted() const {
    int n = 0;
    for (const auto& file : std::filesystem::directory_iterator(Records().path())) {
      const std::string name = file.path().filename().string();
      if (name.rfind("olmprint.10.", 0) == 0 || name.rfind("olmtext.10.", 0) == 0) ++n;
    }
    return n;
  }
};

TEST_F(SilentPrinterTest, APrintingProgramThatNeverOpensItsQueueHoldsUpNoRequestAndIsReportedOnce) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const int lentBefore = LentBuffersInDump();
  ASSERT_GE(lentBefore, 0);

  NoteRecord job[2];
  InitNoteRecord(&job[0]);
  InitNoteRecord(&job[1]);
  ASSERT_EQ(SendNotes(kPrintJob, 2, job), 0);
  ASSERT_TRUE(PollUntil([&] { return PrintersStarted() == 1; }));

  // While it starts, notes are added and fetched.
  const uint32_t base = Now() + 4000000;
  const uint32_t from = Now() + 60 * 86400;  // nothing falls due meanwhile
  for (uint32_t i = 1; i <= 5; ++i) {
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, from + i * 3600, 600, "Printing", "meanwhile");
    n.controlNumber = base + i;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0) << "add " << i;
    NoteRecord got;
    ASSERT_TRUE(FetchStoredNote(n.controlNumber, &got)) << "fetch " << i;
  }
  // A second job while it starts starts no second program.
  ASSERT_EQ(SendNotes(kPrintJob, 2, job), 0);

  // Given up once, when the start-up wait has run out.
  ASSERT_TRUE(PollUntil(
      [&] { return CountLogEntries(ServiceLog(), "Can't open connection -- queue open error: %d") >= 1; }));
  EXPECT_EQ(CountLogEntries(ServiceLog(), "Can't open connection -- queue open error: %d"), 1);
  EXPECT_EQ(CountLogEntries(ServiceLog(), "Connection not responding, Role: %d"), 1);
  EXPECT_EQ(PrintersStarted(), 1);
  // The jobs' buffers are back in the pool.
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == lentBefore; })) << LentBuffersInDump();
  // And the service still answers.
  NoteRecord got;
  EXPECT_TRUE(FetchStoredNote(base + 1, &got));
  // No failure of the stop was logged over and over.
  EXPECT_LT(LogBytes(), testing::kMostLogBytesOfAStop);
}

}  // namespace
}  // namespace olm
