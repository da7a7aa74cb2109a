// A database that cannot be written: with the real service, keeper and
// builder (olmprobe as the reporter, recording what it gets) and the test
// process as the client, which registers a view and sends changes. The
// back end is started so that it obeys file modes even when the test runs
// as root; the database is made read-only by the modes of its directory
// and files.
//
// The organizer keeps running on it: every stored note is shown, a change
// is refused and said once (to the reporter and to the client that sent
// it), nothing stored is lost, and once the database can be written again
// the keeper writes at its next open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/log_entries.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::FetchStoredNote;
using testing::PollUntil;

class ReadOnlyDatabaseTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm"});
    Install("olmprobe", "zorvel");
    // Far enough ahead that nothing is due while the test runs.
    periodStart_ = Now() + 60 * 86400;
    // Numbers the service keeps (it numbers a note anew below them).
    base_ = Now() + 1000000;
  }

  void TearDown() override {
    MakeReadOnly(false);
    BackEndRig::TearDown();
  }

  // Note `i` of the test.
  NoteRecord Note(uint32_t i) {
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, periodStart_ + i % 1000 * 3600, 1800, "Read-only",
                                              "note " + std::to_string(i));
    n.controlNumber = base_ + i;
    return n;
  }

  bool Stored(uint32_t i) {
    NoteRecord n;
    return FetchStoredNote(base_ + i, &n);
  }

  // Modes that let nobody write the database directory and its files, or
  // the usual ones again.
  void MakeReadOnly(bool readOnly) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(Db().path())) {
      chmod(entry.path().c_str(), readOnly ? 0444 : 0644);
    }
    chmod(Db().path().c_str(), readOnly ? 0555 : 0755);
  }

  // Stores notes `from` to `to` (each answered before the next is sent).
  void StoreNotes(uint32_t from, uint32_t to) {
    for (uint32_t number = from; number <= to; ++number) {
      const NoteRecord n = Note(number);
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    }
    ASSERT_TRUE(Stored(to));
  }

  // Registers the 30 days as this process's view, stamped `stamp`, and
  // gives the notes (i of Note(i)) the keeper pushes for it. Reporter
  // messages that come meanwhile are kept in messages_.
  std::set<uint32_t> View(uint32_t stamp) {
    NoteRecord t;
    InitNoteRecord(&t);
    t.controlNumber = 0;
    t.type = 0;
    t.priority = 0;
    t.granularity = 0;
    t.status = 0;
    t.startTime = periodStart_;
    t.endTime = periodStart_ + 30 * 86400;
    void* buffer = nullptr;
    size_t length = 0;
    std::set<uint32_t> numbers;
    EXPECT_EQ(RequestServiceBuffer(kGetBuffer, &buffer, &length), 0);
    if (buffer == nullptr) return numbers;
    ServiceBufferHeader h;
    EXPECT_EQ(ReadServiceBufferHeader(buffer, &h), 0);
    h.requestValue = stamp;
    h.count = 1;
    WriteServiceBufferHeader(buffer, h);
    uint8_t bytes[kNoteRecordSize];
    EncodeNoteRecord(t, bytes);
    CopyToPayload(buffer, 0, bytes, sizeof bytes);
    EXPECT_EQ(SendBufferToService(kRegisterMonitor, buffer, length), 0);
    bool complete = false;
    while (!complete && ReadOne(stamp, &numbers, &complete)) {
    }
    EXPECT_TRUE(complete) << "no complete push for view " << stamp;
    return numbers;
  }

  // The reporter messages that reached this client, read off its queue.
  std::vector<std::string> MessagesToUs() {
    while (ReadOne(0, nullptr, nullptr, 0)) {
    }
    return messages_;
  }

  // Reads one element of this client's queue, waiting up to `waitMs`:
  // notes of a push stamped `stamp` go to *numbers, reporter messages to
  // messages_. False when nothing came.
  bool ReadOne(uint32_t stamp, std::set<uint32_t>* numbers, bool* complete,
               int64_t waitMs = testing::kWaitSeconds * 1000) {
    ReceivedElement e;
    if (ReadRequestQueueFor(waitMs, &e) != 0) return false;
    if (e.buffer == nullptr) return true;
    ServiceBufferHeader h;
    if ((e.id == kMonitorNotes || e.id == kMonitorNotesMore) && numbers != nullptr &&
        ReadServiceBufferHeader(e.buffer, &h) == 0 && h.requestValue == stamp) {
      if (e.id == kMonitorNotes) numbers->clear();
      const int count = CountRecordsThatFit(h, e.length);
      for (int i = 0; i < count; ++i) {
        uint8_t bytes[kNoteRecordSize];
        if (CopyFromPayload(e.buffer, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes) != 0) break;
        numbers->insert(DecodeNoteRecord(bytes).controlNumber - base_);
      }
      *complete = h.spare == 0;
    } else if (e.id == kReporterMessage) {
      char text[kNoteRecordSize - 144 + 1] = {};
      CopyFromPayload(e.buffer, 144, text, sizeof text - 1);
      messages_.push_back(text);
    }
    ReturnServiceBuffer(e.buffer, e.length);
    return true;
  }

  int Suspensions() { return CountLogEntries(Log("OLMKeep.LOG"), "Suspending database due to no monitors...\n"); }

  // The last view goes: this client disconnects, and the keeper closes the
  // database; the client connects again.
  void LeaveAndComeBack() {
    const int before = Suspensions();
    CloseServiceConnection();
    ASSERT_TRUE(PollUntil([&] { return Suspensions() > before; }));
    ASSERT_EQ(ConnectAsClient(), 0);
  }

  std::set<uint32_t> Numbers(uint32_t from, uint32_t to) {
    std::set<uint32_t> numbers;
    for (uint32_t n = from; n <= to; ++n) numbers.insert(n);
    return numbers;
  }

  // With the database read-only: the view shows notes 1 to `stored`, each
  // of a store, a change and a delete is refused and said to this client,
  // and the same keeper serves throughout.
  void ExpectReadOnlyService(uint32_t stored, uint32_t stamp) {
    const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
    ASSERT_GT(keeper, 0);
    EXPECT_EQ(View(stamp), Numbers(1, stored));

    const NoteRecord added = Note(500);
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &added), 0);
    NoteRecord changed = Note(1);
    SetFieldText(changed.what, "changed");
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &changed), 0);
    const NoteRecord killed = Note(2);
    ASSERT_EQ(SendNotes(kKillNote, 1, &killed), 0);
    // Answered after every change before it: all have been tried.
    EXPECT_FALSE(Stored(500));
    NoteRecord first;
    ASSERT_TRUE(FetchStoredNote(base_ + 1, &first));
    EXPECT_EQ(FieldText(first.what), "note 1");
    EXPECT_TRUE(Stored(2));

    // Each refused change is told to this client that sent it, not a
    // second time by the reporter.
    ASSERT_TRUE(PollUntil([&] { return MessagesToUs().size() >= 3; }));
    const std::vector<std::string> told = MessagesToUs();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(ProbeElements("zorvel", kReporterMessage).empty());
    for (const std::string& text : told) {
      EXPECT_NE(text.find("A change could not be stored: the database files or their directory cannot be written"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find(Db().path()), std::string::npos) << text;
    }

    // Nothing lost, nobody ended.
    EXPECT_EQ(View(stamp + 1), Numbers(1, stored));
    EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), keeper);
    EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  }

  // Writable again: at its next open the keeper stores what it is sent
  // (a number above those sent before, as the service wants).
  void ExpectWritingTakenUp(uint32_t stored, uint32_t stamp) {
    MakeReadOnly(false);
    LeaveAndComeBack();
    StoreNotes(600, 600);
    std::set<uint32_t> expected = Numbers(1, stored);
    expected.insert(600);
    EXPECT_EQ(View(stamp), expected);
  }

  uint32_t periodStart_ = 0;
  uint32_t base_ = 0;
  std::vector<std::string> messages_;
};

// Before, the keeper could not open the database again once the last view
// had gone ("Can't reopen database: 12"): every view came back empty.
TEST_F(ReadOnlyDatabaseTest, ADatabaseMadeReadOnlyUnderARunningOrganizerIsStillShownAndRefusesChanges) {
  ASSERT_EQ(RunObeyingFileModes("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  StoreNotes(1, 5);
  EXPECT_EQ(View(1), Numbers(1, 5));

  MakeReadOnly(true);
  // The keeper still has its files open for writing: what it is sent now
  // is stored.
  StoreNotes(6, 6);
  LeaveAndComeBack();
  ExpectReadOnlyService(6, 10);
  ExpectWritingTakenUp(6, 20);
}

// Before, startolm refused to start on a read-only database directory.
TEST_F(ReadOnlyDatabaseTest, ADatabaseReadOnlyFromTheStartIsShownAndRefusesChanges) {
  ASSERT_EQ(RunObeyingFileModes("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  StoreNotes(1, 4);
  CloseServiceConnection();
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);

  MakeReadOnly(true);
  ASSERT_EQ(RunObeyingFileModes("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  ExpectReadOnlyService(4, 10);
  ExpectWritingTakenUp(4, 20);
}

// Before, the keeper logged "Error writing context block" and nobody was
// told: the change lasted only until the back end stopped.
TEST_F(ReadOnlyDatabaseTest, ASetupChangeThatCannotBeWrittenIsSaidNamingTheCauseAndTheDirectory) {
  ASSERT_EQ(RunObeyingFileModes("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  MakeReadOnly(true);

  // As Setup's OK sends it: the whole context back, one setting changed.
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
  uint8_t bytes[kContextRecordSize] = {};
  ASSERT_EQ(CopyFromPayload(buffer, 0, bytes, sizeof bytes), 0);
  ContextRecord context = DecodeContextRecord(bytes);
  context.holdUntil = Now() + 3600;
  EncodeContextRecord(context, bytes);
  ASSERT_EQ(CopyToPayload(buffer, 0, bytes, sizeof bytes), 0);
  ASSERT_EQ(SendBufferToService(kSetContext, buffer, length), 0);

  std::string told;
  ASSERT_TRUE(PollUntil([&] {
    for (const testing::ProbeElement& e : ProbeElements("zorvel", kReporterMessage)) {
      if (e.MessageText().find("Setup change") != std::string::npos) told = e.MessageText();
    }
    return !told.empty();
  }));
  EXPECT_NE(told.find("A Setup change could not be stored: OLMSERVE.INI in the database directory " + Db().path() +
                      " cannot be written (it or the directory is read-only)"),
            std::string::npos)
      << told;
}

}  // namespace
}  // namespace olm
