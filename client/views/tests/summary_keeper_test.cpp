// The summary list against the real service and keeper: the test process
// is an interactive client whose reader thread hands the keeper's pieces to
// ReceiveSummaryList, as the client's background thread does. Pieces made
// by the test itself (in real service buffers) check the stamp and the
// piece rules where the keeper's timing would decide.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "client/views/client_views.h"
#include "client/views/summary_list.h"
#include "client/views/summary_request.h"
#include "client/views/summary_texts.h"
#include "client/toolkit/string_loading.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"
#include "platform/system/clock.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

// One notes buffer as the reader thread saw it. `more` is the header's spare field: 0 on the last
// piece of a delivery, otherwise the piece's place in it, so three pieces carry 1, 2, 0.
struct Piece {
  int id;
  int more;
  int count;
};

// Tests that call StartReader get the keeper's own pieces, received on the reader thread. The
// others leave the reader off and call Deliver, so they alone decide what reaches the list and in
// which order.
class SummaryKeeperTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel"}) Install(program, program);
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(SetFixedTimeZone(), 0);
    LoadStringById(WinInitialize(0), 0);
    ASSERT_EQ(ConnectAsClient(), 0);
    SetRequestWait(1);
    // A week two weeks ahead, clear of anything the clock does meanwhile.
    week_ = TruncateToUnit(kUnitWeek, static_cast<uint32_t>(sys::Now()) + 14 * 86400);
  }
  void TearDown() override {
    // The reader must be joined before the base fixture takes the back end down, since its loop
    // still reads the queue and returns service buffers.
    StopReader();
    BackEndRig::TearDown();
  }

  // The loop looks at `stop_` only between reads, so StopReader waits until the read in progress
  // comes back.
  void StartReader() {
    reader_ = std::thread([this] {
      while (!stop_) {
        ReceivedElement element;
        if (ReadRequestQueue(&element) != 0) continue;
        if (element.id == kMonitorNotes || element.id == kMonitorNotesMore) {
          ServiceBufferHeader header;
          if (ReadServiceBufferHeader(element.buffer, &header) == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Noted before the piece is handed to the list: once a test sees the publish count
            // rise, Pieces() already holds every piece that led to it.
            pieces_.push_back({element.id, header.spare, header.count});
          }
          ReceiveSummaryList(element.buffer, element.length, element.id == kMonitorNotesMore ? 1 : 0);
        }
        // Elements of every kind end here, not only the notes, so each buffer read from the queue
        // is returned once.
        if (element.buffer) ReturnServiceBuffer(element.buffer, element.length);
      }
    });
  }
  void StopReader() {
    stop_ = true;
    // False when the test never started a reader. `stop_` stays true afterwards, so a reader
    // started later in the same test would end at once.
    if (reader_.joinable()) reader_.join();
  }
  std::vector<Piece> Pieces() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pieces_;
  }
  static uint64_t Publishes() { return GetSummaryListStats().publishes; }

  static NoteRecord Appointment(uint32_t start, uint32_t length, const std::string& what) {
    NoteRecord note;
    InitNoteRecord(&note);
    // Set from the clock on the first call only and then counted up, so every note made in this
    // process has its own control number.
    static uint32_t next = static_cast<uint32_t>(sys::Now()) + 1000000;
    note.controlNumber = ++next;
    note.type = 2;
    note.startTime = start;
    note.endTime = start + length;
    note.duration = length;
    note.granularity = kUnitMinute;
    note.postType = 6;
    SetFieldText(note.what, what);
    return note;
  }
  // A failed ASSERT here leaves only this helper; the test records the failure and runs on.
  void Store(const NoteRecord& note) { ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0); }
  NoteRecord WeekSpec() const {
    NoteRecord spec;
    InitNoteRecord(&spec);
    spec.granularity = kUnitWeek;
    spec.startTime = week_;
    spec.endTime = 0;
    return spec;
  }

  // A piece in a real buffer, as the keeper sends it.
  void* MakePiece(uint32_t stamp, uint16_t more, const std::vector<NoteRecord>& notes, size_t* length) {
    void* buffer = nullptr;
    // An empty piece still asks for room for one record. The buffer belongs to the caller, who
    // must give it back with the length set here.
    EXPECT_EQ(RequestServiceBufferOfSize(kGetNoteBuffer, static_cast<uint32_t>(std::max<size_t>(notes.size(), 1)),
                                         &buffer, length),
              0);
    ServiceBufferHeader header;
    EXPECT_EQ(ReadServiceBufferHeader(buffer, &header), 0);
    header.spare = more;
    header.requestValue = stamp;
    header.count = static_cast<int16_t>(notes.size());
    WriteServiceBufferHeader(buffer, header);
    uint8_t bytes[kNoteRecordSize];
    for (size_t i = 0; i < notes.size(); ++i) {
      // Records travel in their encoded form, one every kNoteRecordSize bytes, not as copies of
      // the struct.
      EncodeNoteRecord(notes[i], bytes);
      EXPECT_EQ(CopyToPayload(buffer, i * kNoteRecordSize, bytes, sizeof bytes), 0);
    }
    return buffer;
  }
  void Deliver(int id, uint32_t stamp, uint16_t more, const std::vector<NoteRecord>& notes) {
    size_t length = 0;
    void* buffer = MakePiece(stamp, more, notes, &length);
    // The id is not written into the buffer; it only decides the flag that tells a first piece (0)
    // from a following one (1).
    ReceiveSummaryList(buffer, length, id == kMonitorNotesMore ? 1 : 0);
    ReturnServiceBuffer(buffer, length);
  }
  std::vector<NoteRecord> Notes(int n, uint32_t from) {
    std::vector<NoteRecord> notes;
    // Starts are 60 seconds apart and each note lasts 30, so notes of one call never overlap.
    for (int i = 0; i < n; ++i) notes.push_back(Appointment(from + 60 * i, 30, "n" + std::to_string(i)));
    return notes;
  }

  uint32_t week_ = 0;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  // Guards `pieces_`, which the reader thread fills while the test reads it.
  std::mutex mutex_;
  std::vector<Piece> pieces_;
};

TEST_F(SummaryKeeperTest, AWeekOf120NotesArrivesInThreePiecesAndIsPublishedOnce) {
  // The last note starts 119 * 600 s after 9:00, which is 4:50 the next morning, so all 120 stay
  // inside the week.
  for (int i = 0; i < 120; ++i) Store(Appointment(week_ + 86400 + 9 * 3600 + 600 * i, 300, "Call " + std::to_string(i)));
  StartReader();
  const uint64_t before = Publishes();
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  ASSERT_TRUE(PollUntil([&] { return Publishes() > before; }));
  EXPECT_EQ(GetSummaryEntryCount(), 120);
  // One publish for three pieces (50 + 50 + 20): those with a nonzero `more` are gathered without
  // showing a partial list.
  EXPECT_EQ(Publishes(), before + 1);
  const std::vector<Piece> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].id, kMonitorNotes);
  EXPECT_EQ(pieces[0].more, 1);
  EXPECT_EQ(pieces[0].count, 50);
  EXPECT_EQ(pieces[1].id, kMonitorNotesMore);
  EXPECT_EQ(pieces[1].more, 2);
  EXPECT_EQ(pieces[2].more, 0);
  EXPECT_EQ(pieces[2].count, 20);
  EXPECT_FALSE(IsSummaryUpdatePending());
  EXPECT_EQ(GetSummaryCountText(), "120 Notes");
  EXPECT_EQ(GetSummaryEntryStart(1), week_ + 86400 + 9 * 3600);
  EXPECT_NE(GetSummaryEntryText(120).find("Call 119"), std::string::npos);
  EXPECT_EQ(GetSummaryTitle(nullptr, 0), "Weekly Schedule");
}

TEST_F(SummaryKeeperTest, ANoteStoredByAnotherClientComesIntoTheListWithoutAnyAction) {
  Store(Appointment(week_ + 3 * 86400 + 10 * 3600, 3600, "Dentist"));
  StartReader();
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  ASSERT_TRUE(PollUntil([&] { return !IsSummaryUpdatePending() && GetSummaryEntryCount() == 1; }));
  const uint32_t stamp = GetSummaryStamp();
  // Two overlapping appointments change the view; the keeper pushes it again.
  Store(Appointment(week_ + 3 * 86400 + 10 * 3600 + 1800, 3600, "Plumber"));
  ASSERT_TRUE(PollUntil([&] { return GetSummaryEntryCount() == 2; }));
  // A push belongs to the request that opened the view and carries its stamp; only a new
  // RequestSummary changes it.
  EXPECT_EQ(GetSummaryStamp(), stamp);
  // 10:00-11:00 and 10:30-11:30 count as one overlap.
  EXPECT_EQ(GetSummaryOverlapCount(), 1);
  EXPECT_EQ(GetSummaryEntryText(1).rfind("~* ", 0), 0u);
  EXPECT_NE(GetSummaryEntryText(2).find("Plumber"), std::string::npos);
  // A note outside the week is not pushed.
  const uint64_t publishes = Publishes();
  Store(Appointment(week_ + 9 * 86400, 600, "Next week"));
  // This note marks the end of the wait: once it shows, a push for the note nine days on would
  // have made the publish count rise by two.
  Store(Appointment(week_ + 5 * 86400, 600, "Friday"));
  ASSERT_TRUE(PollUntil([&] { return GetSummaryEntryCount() == 3; }));
  EXPECT_EQ(Publishes(), publishes + 1);
}

TEST_F(SummaryKeeperTest, AnEmptyViewPublishesAnEmptyList) {
  StartReader();
  const uint64_t before = Publishes();
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  // Waits on the publish count because an entry count of 0 could not tell an empty list that
  // arrived from one still on its way.
  ASSERT_TRUE(PollUntil([&] { return Publishes() > before; }));
  EXPECT_EQ(GetSummaryEntryCount(), 0);
  EXPECT_EQ(GetSummaryCountText(), "No Notes");
  EXPECT_EQ(WaitForSummaryUpdate(500), 0);
}

TEST_F(SummaryKeeperTest, PiecesOfAnEarlierRequestAreIgnored) {
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  const uint32_t first = GetSummaryStamp();
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  const uint32_t second = GetSummaryStamp();
  EXPECT_GT(second, first);
  const uint64_t before = Publishes();
  // Although marked as the last piece, it carries the older stamp, so it neither publishes nor
  // ends the wait for the second request.
  Deliver(kMonitorNotes, first, 0, Notes(3, week_ + 86400));
  EXPECT_EQ(Publishes(), before);
  EXPECT_TRUE(IsSummaryUpdatePending());
  Deliver(kMonitorNotes, second, 0, Notes(2, week_ + 86400));
  EXPECT_EQ(Publishes(), before + 1);
  EXPECT_EQ(GetSummaryEntryCount(), 2);
}

TEST_F(SummaryKeeperTest, AFirstPieceAfterAnInterruptedDeliveryStartsANewList) {
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  const uint32_t stamp = GetSummaryStamp();
  Deliver(kMonitorNotes, stamp, 1, Notes(50, week_ + 86400));  // its rest never comes
  // Same stamp, but a first piece again: the 50 notes held so far are dropped, giving 50 + 7 = 57
  // and not 107.
  Deliver(kMonitorNotes, stamp, 1, Notes(50, week_ + 86400));
  Deliver(kMonitorNotesMore, stamp, 0, Notes(7, week_ + 2 * 86400));
  EXPECT_EQ(GetSummaryEntryCount(), 57);
}

TEST_F(SummaryKeeperTest, MoreThan9999NotesPublish9999AndSayTooMany) {
  ASSERT_EQ(RequestSummary(WeekSpec(), kSummarySchedule), 0);
  const uint32_t stamp = GetSummaryStamp();
  const std::vector<NoteRecord> piece = Notes(2000, week_ + 86400);
  Deliver(kMonitorNotes, stamp, 1, piece);
  // With the first piece this makes 5 * 2000 = 10000 notes, and the closing piece adds one more.
  // The same records are sent each time, so the list must count repeated control numbers
  // separately to reach its limit.
  for (uint16_t more = 2; more <= 5; ++more) Deliver(kMonitorNotesMore, stamp, more, piece);
  Deliver(kMonitorNotesMore, stamp, 0, Notes(1, week_ + 86400));
  EXPECT_EQ(GetSummaryEntryCount(), 9999);
  EXPECT_EQ(GetSummaryCountText(), "Too Many Notes");
  EXPECT_EQ(CollectSummaryNoteIds().size(), ValueListSize(9999, kValueListIds));
}

}  // namespace
}  // namespace olm
