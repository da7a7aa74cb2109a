// The back end against a hostile program of the same user: raw elements
// written straight to the queues of the real service and keeper, carrying
// buffers that cannot be mapped or naming another process's id, and
// requests whose fields ask for far more work than any dialog does. Neither
// program may stall, stop or act for the process named; each logs what it
// dropped, and one request costs a bounded work and log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/queue_drop_log.h"
#include "foundation/service_buffer_header.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/raw_queue_writer.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::LogEntry;
using testing::PollUntil;
using testing::RawElement;
using testing::SealedMemory;
using testing::SendRawElement;

constexpr char kServiceQueue[] = "\\QUEUES\\OLMSERVE";
constexpr char kKeeperQueue[] = "\\QUEUES\\OLMKEEP";

class HostileWriterTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "olmtestclient"}) {
      Install(program, program);
    }
    Install("olmprobe", "zorvel");
    int code = -100;
    ASSERT_EQ(sys::RunProgram(ProgramDir() + "/startolm", {}, &code), 0);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(ConnectAsClient(), 0);
  }

  int LogCount(const std::string& file, const std::string& text) const { return CountLogEntries(Log(file), text); }

  // A note stored and fetched back through the service and the keeper.
  void StoreAndFetch(uint32_t controlNumber) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    n.type = kNoteAppointment;
    n.startTime = static_cast<uint32_t>(sys::Now()) + 86400;
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    SetFieldText(n.what, "Still here");
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    // The fetch follows the schedule through the same queues.
    NoteRecord back;
    InitNoteRecord(&back);
    back.controlNumber = controlNumber;
    int found = 0;
    ASSERT_EQ(RequestNote(kFetchNote, &found, &back), 0);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(FieldText(back.what), "Still here");
  }
};

TEST_F(HostileWriterTest, BuffersThatCannotBeMappedNeitherStallNorStopTheBackEnd) {
  const int writeSealed = SealedMemory(kOneNoteBufferSize, true);
  const int huge = SealedMemory(int64_t{8} << 40, false);  // 8 TB, sparse
  ASSERT_GE(writeSealed, 0);
  ASSERT_GE(huge, 0);
  // More than the keeper's limit of failed reads in a row.
  for (int i = 0; i < 70; ++i) {
    const RawElement e{kFetchNote, static_cast<uint32_t>(kOneNoteBufferSize), static_cast<uint16_t>(GetOwnPid()), 0,
                       i % 2 == 0 ? writeSealed : huge};
    ASSERT_EQ(SendRawElement(kKeeperQueue, e), 0) << i;
  }
  for (int i = 0; i < 20; ++i) {
    const RawElement e{kScheduleNote, static_cast<uint32_t>(kOneNoteBufferSize), static_cast<uint16_t>(GetOwnPid()),
                       0, i % 2 == 0 ? writeSealed : huge};
    ASSERT_EQ(SendRawElement(kServiceQueue, e), 0) << i;
  }
  close(writeSealed);
  close(huge);

  StoreAndFetch(static_cast<uint32_t>(sys::Now()) + 5000000);
  EXPECT_EQ(LogCount("OLMKeep.LOG", "Error getting request: %d\n"), 0);
  EXPECT_EQ(LogCount("OLMKeep.LOG", "FATAL ERROR! Too many server request errors\n"), 0);
  EXPECT_EQ(LogCount("OLMServe.LOG", "Server queue read error: %d"), 0);
  // Each program logged its drops, no more than ten a minute.
  for (const char* log : {"OLMKeep.LOG", "OLMServe.LOG"}) {
    const int logged = LogCount(log, "Queue element with a bad buffer dropped, writer PID: %d");
    EXPECT_GE(logged, 1) << log;
    EXPECT_LE(logged, kLoggedDropsPerMinute) << log;
  }
}

TEST_F(HostileWriterTest, ADisconnectNamingAnotherLiveClientFreesNothingOfIt) {
  const std::string ready = Records() / "victim.ready";
  StartChild("olmtestclient", {"--buffers", "6", "--ready", ready});
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(ready); }));
  unsigned victim = 0;
  std::ifstream(ready) >> victim;
  ASSERT_NE(victim, 0u);
  ASSERT_EQ(LentBuffersInDump(), 6);

  ASSERT_EQ(SendRawElement(kServiceQueue, RawElement{kClientDisconnect, 0, static_cast<uint16_t>(victim)}), 0);
  ASSERT_TRUE(PollUntil([&] {
    return LogCount("OLMServe.LOG", "Queue element naming another process dropped, writer PID: %d") == 1;
  }));
  EXPECT_EQ(LentBuffersInDump(), 6);
  // The test process's own disconnect, named truly, is taken as its own:
  // the victim's buffers stay lent all the same.
  // (Its disconnect lends the keeper a buffer for a moment.)
  ASSERT_EQ(SendRawElement(kServiceQueue, RawElement{kClientDisconnect, 0, static_cast<uint16_t>(GetOwnPid())}), 0);
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() == 6; }));
}

// A repeating note whose every repeat field is at its most and that asks
// for 65,535 occurrences (no dialog asks for more than 9,999), scheduled and
// then deferred: the keeper expanded and logged every occurrence, 65,535
// lines and a second of its time per request, while the requests behind
// waited. Each request now keeps at most 9,999 occurrences and logs a few
// lines, and a fetch behind them is answered.
// A program of the user's that fills a text to its field's last byte:
// the note is kept, with that text cut to the field less one byte, and it
// is still there, sound, after the back end has stopped and started again.
// Before, the note was stored as sent and fetched back, then the keeper's
// walk found it damaged and the builder set it aside.
TEST_F(HostileWriterTest, ANoteWhoseTextFillsItsFieldIsKeptForGood) {
  NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, static_cast<uint32_t>(sys::Now()) + 86400, 1800,
                                            "Full", "");
  n.controlNumber = static_cast<uint32_t>(sys::Now()) + 4500000;
  std::memset(n.what, 'w', sizeof n.what);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
  const std::string cut(sizeof n.what - 1, 'w');
  auto fetchedWhat = [&]() -> std::string {
    NoteRecord back;
    InitNoteRecord(&back);
    back.controlNumber = n.controlNumber;
    int found = 0;
    if (RequestNote(kFetchNote, &found, &back) != 0 || found != 1) return "(not found)";
    return std::string(FieldText(back.what));
  };
  EXPECT_EQ(fetchedWhat(), cut);
  // The keeper walks its database while nothing comes.
  ASSERT_TRUE(PollUntil([&] { return LogCount("OLMKeep.LOG", "Database walked through: sound.\n") > 0; },
                        testing::kWaitSeconds * 2));
  const auto noDamageTold = [&](const char* when) {
    const std::string logs = LogText();
    for (const char* word : {"is damaged", "Damaged database", "was damaged"}) {
      EXPECT_EQ(logs.find(word), std::string::npos) << when << ": " << word << "\n" << logs;
    }
  };
  noDamageTold("before the restart");
  CloseServiceConnection();
  int code = -100;
  ASSERT_EQ(sys::RunProgram(ProgramDir() + "/stopolm", {"-w"}, &code), 0);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(sys::RunProgram(ProgramDir() + "/startolm", {}, &code), 0);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  EXPECT_EQ(fetchedWhat(), cut);
  noDamageTold("after the restart");
  EXPECT_FALSE(std::filesystem::exists(Db().path() + "/NOTE.OLM.BAD"));
}

TEST_F(HostileWriterTest, ARepeatingNoteAskingForEveryOccurrenceThereIsCostsABoundedWorkAndLog) {
  const uint32_t start = static_cast<uint32_t>(sys::Now()) + 7 * 86400;
  NoteRecord series = testing::ScheduledTestNote(kNoteMeeting, start, 1800, "Every", "occurrence there is");
  // Below the note stored after it: a number above the service's counter
  // moves the counter past it.
  series.controlNumber = static_cast<uint32_t>(sys::Now()) + 4000000;
  series.instance = 0xFFFF;
  series.period = 0xFFFFFFFF;
  series.periodMask = 0xFFFF;
  series.periodFlags = 0xFFFF;
  series.periodCutoff = 0xFFFFFFFF;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &series), 0);
  NoteRecord deferred = series;
  deferred.deferTime = start + 3600;
  ASSERT_EQ(SendNotes(kDeferNote, 1, &deferred), 0);
  // A request behind them is answered.
  StoreAndFetch(static_cast<uint32_t>(sys::Now()) + 5000000);

  NoteRecord stored;
  ASSERT_TRUE(testing::FetchStoredNote(series.controlNumber, &stored));
  EXPECT_LE(stored.instance, 9999);
  // The keeper's log, with what it moved aside when it grew large.
  std::vector<LogEntry> keeper = Log("OLMKeep.LOG.1");
  for (const LogEntry& e : Log("OLMKeep.LOG")) keeper.push_back(e);
  EXPECT_LE(CountLogEntries(keeper, "... instance time: %ld\n"), 2 * 10);
  EXPECT_LT(keeper.size(), 2000u) << "lines in the keeper's log";
}

}  // namespace
}  // namespace olm
