// Pushes of a view's notes, in the keeper's process with a stand-in for
// the service that hands out used buffers: pieces of at most 50 notes,
// slots that are not filled come out zero, both periods of a template, and
// the template walk's periods.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_options.h"
#include "notedb/monitor_table.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/template_walk.h"
#include "notedb/tests/keeper_test_support.h"
#include "notedb/view_pushes.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_layer.h"
#include "platform/system/shared_buffer.h"

namespace notedb::testing {
namespace {

// A service whose buffers carry what earlier users left in them.
struct UsedBufferService {
  // Holds copies of the header and payload, because KeepSent frees the buffer before a test looks
  // at what was sent.
  struct Sent {
    olm::RequestId id;
    olm::ServiceBufferHeader header;
    std::vector<uint8_t> payload;
  };
  std::vector<Sent> sent;
  // Runs inside a buffer request. By then the push has read the notes of its batch and one note
  // beyond, so a change made here shows which notes were already in hand.
  std::function<void()> onRequest;
  // Counted before onRequest runs, so the hook sees 1 during the first request.
  int requests = 0;
  int returned = 0;
  int failSendAt = 0;  // the n-th send fails (its buffer is gone all the same)
};
// The channel takes plain functions, which reach the running test's service through this pointer.
// SetUp sets it and TearDown clears it.
UsedBufferService* g_service = nullptr;

// Plays the service's side of a buffer request: it makes a buffer with room for the wanted notes,
// fills the payload with 0xAB and gives it a fresh header. The caller owns the buffer until it
// sends or returns it.
int RequestUsedBuffer(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  ++g_service->requests;
  if (g_service->onRequest) g_service->onRequest();
  const uint32_t notes = id == olm::kGetBuffer ? 1 : wanted;
  *length = olm::kServiceBufferHeaderSize + notes * olm::kNoteRecordSize;
  if (sys::AllocateSharedBuffer(*length, buffer) != 0) return 8;
  const std::vector<uint8_t> stale(*length, 0xAB);
  // The fill leaves out the header's length, since the copy starts at the payload. A slot that the
  // push neither fills nor zeroes would reach the test as 0xAB bytes.
  olm::CopyToPayload(*buffer, 0, stale.data(), *length - olm::kServiceBufferHeaderSize);
  // The push reads this header back and changes some of its fields before sending, so the buffer
  // has to carry a complete one.
  olm::WriteServiceBufferHeader(*buffer, olm::MakeFreshServiceBufferHeader(3, olm::kBufferTypeNotes,
                                                                           static_cast<uint32_t>(*length), 1));
  return 0;
}

// Takes over the buffer whether the send succeeds or fails, which is why SendPiece forgets its
// buffer after either result. A successful send is recorded in order, and the tests index that
// record by piece.
int KeepSent(olm::RequestId id, void* buffer, size_t length) {
  // A failed send is not recorded, so the size plus one is the number of the send at hand. With
  // failSendAt 2, one piece is recorded when the second send arrives, and 1 + 1 matches.
  if (g_service->failSendAt != 0 && static_cast<int>(g_service->sent.size()) + 1 == g_service->failSendAt) {
    // Without this the next send would fail too, because the record has not grown.
    g_service->failSendAt = 0;
    sys::FreeSharedBuffer(buffer);
    return 33;
  }
  UsedBufferService::Sent s;
  s.id = id;
  olm::ReadServiceBufferHeader(buffer, &s.header);
  s.payload.resize(length - olm::kServiceBufferHeaderSize);
  olm::CopyFromPayload(buffer, 0, s.payload.data(), s.payload.size());
  g_service->sent.push_back(s);
  sys::FreeSharedBuffer(buffer);
  return 0;
}

// Counts buffers given back unsent, apart from those a send consumed, so a test can account for
// all the buffers it saw requested.
int DropBuffer(void* buffer, size_t) {
  ++g_service->returned;
  return sys::FreeSharedBuffer(buffer);
}

class ViewPushesTest : public KeeperDbTest {
 protected:
  // The service pointer is set before the channel that uses it is installed, and the monitor table
  // is emptied and allocated anew so that a test's first view gets a fresh table.
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
    g_service = &service_;
    KeeperChannel channel;
    channel.requestBuffer = RequestUsedBuffer;
    channel.sendToService = KeepSent;
    channel.replyToService = KeepSent;
    channel.returnBuffer = DropBuffer;
    SetKeeperChannel(channel);
    ResetMonitorTableForTesting();
    AllocateMonitorTable();
  }
  void TearDown() override {
    // The channel's functions use g_service, so they are taken out before the pointer is cleared.
    SetKeeperChannel(KeeperChannel{});
    ResetMonitorTableForTesting();
    g_service = nullptr;
    KeeperDbTest::TearDown();
  }

  static olm::NoteRecord Week() {
    olm::NoteRecord t;
    t.startTime = Day(1998, 3, 1);
    t.endTime = Day(1998, 3, 8);
    return t;
  }

  // `n` notes of the week from Monday 08:00, `apart` seconds apart.
  void AddNotes(uint32_t first, int n, uint32_t apart = 600) {
    for (int i = 0; i < n; ++i) {
      // Start times rise with the control numbers, so a push in order of time must deliver
      // consecutive numbers.
      const uint32_t start = Day(1998, 3, 2, 8) + i * apart;
      ASSERT_EQ(AddNote(MakeNote(first + i, start, start + 300)), 0);
    }
  }

  // Pushes the view whole, as the keeper does a batch at a time between
  // requests.
  static int Push(MonitorEntry& entry) {
    // This just queues the push; the pieces go out in FinishPushes, which joins the codes of all
    // batches with a bitwise or. With one push queued, a failing send's code comes back unchanged.
    NotifyMonitor(entry);
    return FinishPushes();
  }

  // The viewer's process 4321, role 5, request value 66 and view id 2 differ from one another, so
  // a piece header with two of them swapped would be noticed.
  MonitorEntry& Register(const olm::NoteRecord& templ) {
    int index = -1;
    AddMonitorEntry(4321, 5, 66, 2, 0, templ, &index);
    return MonitorAt(index);
  }

  UsedBufferService service_;
};

TEST_F(ViewPushesTest, PiecesHoldAtMostFiftyNotesAndNameTheViewer) {
  AddNotes(1000, 101);
  ASSERT_EQ(Push(Register(Week())), 0);
  ASSERT_EQ(service_.sent.size(), 3u);
  // 101 notes make pieces of 50, 50 and 1. The header's spare word numbers the pieces from 1, but
  // the last carries 0, which is how the end of a push is told.
  const int counts[] = {50, 50, 1}, words[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const auto& s = service_.sent[i];
    EXPECT_EQ(s.id, i == 0 ? olm::kMonitorNotes : olm::kMonitorNotesMore);
    EXPECT_EQ(s.header.count, counts[i]);
    EXPECT_EQ(s.header.spare, words[i]);
    EXPECT_EQ(s.header.returneePid, 4321);
    EXPECT_EQ(s.header.returneeRole, 5);
    EXPECT_EQ(s.header.requestValue, 66u);
    EXPECT_EQ(s.header.requestParam, 2);
    for (int slot = 0; slot < counts[i]; ++slot) {
      // Numbering runs on across pieces: slot 0 of the third piece holds 1000 + 2 * 50 = 1100.
      EXPECT_EQ(olm::DecodeNoteRecord(s.payload.data() + slot * 480).controlNumber, 1000u + i * 50 + slot);
    }
  }
}

TEST_F(ViewPushesTest, TheNotesCountedAreTheNotesSentWithoutReadingThemAgain) {
  AddNotes(1000, 3);
  // Nothing can change between counting and sending in the keeper; were a
  // note to go, the push would still send what it counted.
  service_.onRequest = [] { DeleteNoteByNumber(1001); };
  ASSERT_EQ(Push(Register(Week())), 0);
  ASSERT_EQ(service_.sent.size(), 1u);
  const auto& piece = service_.sent[0];
  ASSERT_EQ(piece.header.count, 3);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(olm::DecodeNoteRecord(piece.payload.data() + slot * 480).controlNumber, 1000u + slot);
  }
}

// Counts the engine's reads of whole notes (480 bytes: index nodes are 512).
class NoteReadCounter : public isam::FileLayer {
 public:
  int ReadAt(sys::FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done) override {
    if (size == olm::kNoteRecordSize) ++noteReads;
    return FileLayer::ReadAt(handle, offset, buffer, size, done);
  }
  int noteReads = 0;
};

TEST_F(ViewPushesTest, APushOfThousandsOfNotesReadsEachNoteOnce) {
  // 9000 notes fill 180 pieces, sent in 23 batches of up to 400 notes. At 30 seconds apart they
  // take a little over three days and stay within the week.
  constexpr int kNotes = 9000;
  SetDeferredCommit(true);
  for (int i = 0; i < kNotes; ++i) {
    const uint32_t start = Day(1998, 3, 2, 8) + i * 30;
    ASSERT_EQ(AddNote(MakeNote(10000 + i, start, start + 15)), 0);
  }
  SetDeferredCommit(false);
  // Without the record cache every note the push takes is a read.
  Close();
  isam::SetRecordCacheBudget(0);
  Open();
  NoteReadCounter counter;
  isam::FileLayer* previous = isam::SetIsamFileLayer(&counter);
  // The result is kept and checked later: a failed ASSERT leaves the function at once, and the
  // engine would go on using a counter that no longer exists.
  const int rc = Push(Register(Week()));
  isam::SetIsamFileLayer(previous);
  isam::SetRecordCacheBudget(isam::kDefaultRecordCacheBudget);
  ASSERT_EQ(rc, 0);
  // The note read beyond a batch is kept and opens the next one. Reading it again there would add
  // a read for each batch after the first.
  EXPECT_EQ(counter.noteReads, kNotes);
  // Rounds up: (9000 + 49) / 50 is 180.
  ASSERT_EQ(service_.sent.size(), static_cast<size_t>((kNotes + kNotesPerPiece - 1) / kNotesPerPiece));
  uint32_t expected = 10000;
  for (size_t i = 0; i < service_.sent.size(); ++i) {
    const auto& piece = service_.sent[i];
    const bool last = i + 1 == service_.sent.size();
    ASSERT_EQ(piece.header.count, last ? kNotes - static_cast<int>(i) * kNotesPerPiece : kNotesPerPiece);
    ASSERT_EQ(piece.header.spare, last ? 0 : i + 1);
    ASSERT_EQ(piece.payload.size(), static_cast<size_t>(piece.header.count) * 480);
    for (int slot = 0; slot < piece.header.count; ++slot) {
      ASSERT_EQ(olm::DecodeNoteRecord(piece.payload.data() + slot * 480).controlNumber, expected++);
    }
  }
}

TEST_F(ViewPushesTest, ANoteGoneBeforeItsPieceWasReadIsNotSentAndLeavesNoHole) {
  // The notes of a few pieces are read before their buffers are asked for;
  // a note that goes before its own turn was never read, so the push sends
  // the notes that are there, every piece but the last full.
  constexpr int kNotes = 1200;
  SetDeferredCommit(true);
  for (int i = 0; i < kNotes; ++i) {
    const uint32_t start = Day(1998, 3, 2, 8) + i * 60;
    ASSERT_EQ(AddNote(MakeNote(10000 + i, start, start + 30)), 0);
  }
  SetDeferredCommit(false);
  service_.onRequest = [&] {
    // The 1200 notes make three batches of 400. At the first request the push has read 401 notes,
    // so the last one, 11199, is deleted long before its turn.
    if (service_.requests == 1) DeleteNoteByNumber(10000 + kNotes - 1);
  };
  ASSERT_EQ(Push(Register(Week())), 0);
  std::vector<uint32_t> sent;
  for (size_t i = 0; i < service_.sent.size(); ++i) {
    const auto& piece = service_.sent[i];
    const bool last = i + 1 == service_.sent.size();
    if (!last) {
      EXPECT_EQ(piece.header.count, kNotesPerPiece);
    }
    EXPECT_EQ(piece.header.spare, last ? 0 : i + 1);
    ASSERT_EQ(piece.payload.size(), static_cast<size_t>(piece.header.count) * 480);
    for (int slot = 0; slot < piece.header.count; ++slot) {
      sent.push_back(olm::DecodeNoteRecord(piece.payload.data() + slot * 480).controlNumber);
    }
  }
  // The last piece's count is not checked in the loop, but this total fixes it: 23 full pieces
  // hold 1150 notes, which leaves 49.
  ASSERT_EQ(sent.size(), static_cast<size_t>(kNotes - 1));
  for (int i = 0; i < kNotes - 1; ++i) ASSERT_EQ(sent[i], 10000u + i);
  EXPECT_EQ(LogText().find("Error in find for copy to notify buffer"), std::string::npos);
}

TEST_F(ViewPushesTest, BuffersAskedForAheadGoBackWhenAPieceCannotBeSent) {
  AddNotes(1000, 120);
  // 120 notes make pieces of 50, 50 and 20 in one batch. The first is sent, the second is lost in
  // the failing send, and the third is still waiting when the batch is given up.
  service_.failSendAt = 2;
  // A push that fails is not queued again, so FinishPushes ends here instead of trying the same
  // piece forever.
  EXPECT_EQ(Push(Register(Week())), 33);
  EXPECT_EQ(service_.sent.size(), 1u);
  EXPECT_EQ(service_.requests, 3);  // the three pieces' buffers, asked for together
  EXPECT_EQ(service_.returned, 1);  // the third piece's
  EXPECT_NE(LogText().find("33 Can't send buffer of notes to client: %d"), std::string::npos);
  // Pushed again, the view gets all its notes.
  ASSERT_EQ(Push(MonitorAt(0)), 0);
  // The piece sent before the failure and the three of the new push, which begins again with the
  // first note.
  ASSERT_EQ(service_.sent.size(), 4u);
  EXPECT_EQ(service_.sent[3].header.count, 20);
  EXPECT_EQ(service_.sent[3].header.spare, 0);
}

TEST_F(ViewPushesTest, AnEmptyViewGetsOneEmptyPieceWithNothingInIt) {
  ASSERT_EQ(Push(Register(Week())), 0);
  ASSERT_EQ(service_.sent.size(), 1u);
  EXPECT_EQ(service_.sent[0].id, olm::kMonitorNotes);
  EXPECT_EQ(service_.sent[0].header.count, 0);
  EXPECT_EQ(service_.sent[0].header.spare, 0);
  // Even an empty piece has a buffer with room for one note. It arrived full of 0xAB, so zeros
  // here prove that the push cleared it.
  for (uint8_t b : service_.sent[0].payload) ASSERT_EQ(b, 0);
}

TEST_F(ViewPushesTest, BothPeriodsAreSentTheLaterFirst) {
  AddNotes(1000, 2);
  ASSERT_EQ(AddNote(MakeNote(2000, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending)), 0);
  olm::NoteRecord t = Week();
  // spareA and spareB bound the template's second period, here the first day of the time scale,
  // and instance gives that period its status. Note 2000 lies in it.
  t.spareA = 0;
  t.spareB = 86400;
  t.instance = 9;
  ASSERT_EQ(Push(Register(t)), 0);
  ASSERT_EQ(service_.sent.size(), 1u);
  const auto& piece = service_.sent[0];
  // The second period goes on in the same piece. Note 2000 comes last although it starts earliest,
  // because the later period is walked first.
  ASSERT_EQ(piece.header.count, 3);
  EXPECT_EQ(olm::DecodeNoteRecord(piece.payload.data()).controlNumber, 1000u);
  EXPECT_EQ(olm::DecodeNoteRecord(piece.payload.data() + 480).controlNumber, 1001u);
  EXPECT_EQ(olm::DecodeNoteRecord(piece.payload.data() + 960).controlNumber, 2000u);
}

TEST_F(ViewPushesTest, OnlyMarkedViewsArePushed) {
  AddNotes(1000, 1);
  Register(Week());
  int index = -1;
  olm::NoteRecord later = Week();
  later.startTime = Day(1998, 6, 1);
  later.endTime = Day(1998, 6, 8);
  AddMonitorEntry(4400, 5, 0, 0, 0, later, &index);
  olm::NoteRecord note = MakeNote(1000, Day(1998, 3, 2, 8), Day(1998, 3, 2, 9));
  // The note lies in the March week and not in the June one, so one of the two views is marked.
  MarkMonitorsForNote(&note, false);
  EXPECT_EQ(NotifyMarkedMonitors(), 0);
  EXPECT_EQ(FinishPushes(), 0);
  ASSERT_EQ(service_.sent.size(), 1u);
  EXPECT_EQ(service_.sent[0].header.returneePid, 4321);
  EXPECT_EQ(NotifyMarkedMonitors(), 0);
  EXPECT_EQ(FinishPushes(), 0);
  EXPECT_EQ(service_.sent.size(), 1u) << "the mark was cleared by the push";
  // This takes both views, marked or not. The June view has no notes but still gets its empty
  // piece, so the count goes from 1 to 3.
  EXPECT_EQ(NotifyAllMonitors(), 0);
  EXPECT_EQ(FinishPushes(), 0);
  EXPECT_EQ(service_.sent.size(), 3u);
}

// The control numbers of the notes of every piece sent from `from` on.
std::vector<uint32_t> NumbersSent(const UsedBufferService& service, size_t from = 0) {
  std::vector<uint32_t> numbers;
  for (size_t i = from; i < service.sent.size(); ++i) {
    const auto& piece = service.sent[i];
    // The count decides, not the payload's size: an empty piece still has room for one note.
    for (int slot = 0; slot < piece.header.count; ++slot) {
      numbers.push_back(olm::DecodeNoteRecord(piece.payload.data() + slot * 480).controlNumber);
    }
  }
  return numbers;
}

// A push goes a batch of pieces at a time; other searches of the same
// index and changes of notes between its batches leave its place alone.
TEST_F(ViewPushesTest, APushGoesABatchAtATimeAndOtherWorkBetweenLeavesItsPlace) {
  // At 300 seconds apart the 1000 notes end on Thursday; the default 600 would run past the end of
  // the week. They make 20 pieces, sent in batches of 8, 8 and 4.
  AddNotes(1000, 1000, 300);
  NotifyMonitor(Register(Week()));
  EXPECT_TRUE(PushesUnderWay());
  EXPECT_TRUE(service_.sent.empty()) << "nothing is sent before the keeper goes on";
  ASSERT_EQ(ContinuePushes(), 0);
  EXPECT_EQ(service_.sent.size(), 8u);
  EXPECT_TRUE(PushesUnderWay());
  // A request between the batches walks the same index from its start,
  // and another stores a note of the week.
  olm::NoteRecord found;
  ASSERT_EQ(FindNoteOverlapRange(Day(1998, 3, 1), Day(1998, 3, 8), 0, &found, nullptr), 0);
  ASSERT_EQ(FindNoteOverlapRange(Day(1998, 3, 1), Day(1998, 3, 8), kSearchContinue, &found, nullptr), 0);
  // This note starts before all the others, behind the place the push has reached, so the push is
  // expected to go on without it.
  ASSERT_EQ(AddNote(MakeNote(5000, Day(1998, 3, 1, 7), Day(1998, 3, 1, 8))), 0);
  ASSERT_EQ(ContinuePushes(), 0);
  EXPECT_EQ(service_.sent.size(), 16u);
  ASSERT_EQ(ContinuePushes(), 0);
  // The look beyond the last batch found no further note, so the push ends with that batch and
  // needs no extra call.
  EXPECT_FALSE(PushesUnderWay());
  ASSERT_EQ(service_.sent.size(), 20u);
  EXPECT_EQ(service_.sent.back().header.spare, 0);
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < 1000; ++i) expected.push_back(1000 + i);
  EXPECT_EQ(NumbersSent(service_), expected) << "each note once, in order";
}

// A view pushed again while its push is under way starts afresh; a view
// deregistered meanwhile is sent no more; pushes of two views take turns.
TEST_F(ViewPushesTest, APushStartsAfreshWhenItsViewIsPushedAgainAndEndsWithItsView) {
  AddNotes(1000, 1000, 300);
  MonitorEntry& view = Register(Week());
  NotifyMonitor(view);
  ASSERT_EQ(ContinuePushes(), 0);
  // Replaces the push that stood at piece 8. The next batch therefore starts with kMonitorNotes
  // and piece number 1 again, as sent[8] shows.
  NotifyMonitor(view);
  ASSERT_EQ(ContinuePushes(), 0);
  ASSERT_EQ(service_.sent.size(), 16u);
  EXPECT_EQ(service_.sent[8].id, olm::kMonitorNotes);
  EXPECT_EQ(service_.sent[8].header.spare, 1);
  EXPECT_EQ(FinishPushes(), 0);
  // 8 pieces of the abandoned push and all 20 of the new one.
  ASSERT_EQ(service_.sent.size(), 28u);
  EXPECT_EQ(NumbersSent(service_, 8).size(), 1000u);

  int other = -1;
  AddMonitorEntry(4400, 5, 0, 9, 0, Week(), &other);
  NotifyMonitor(MonitorAt(other));
  NotifyMonitor(view);
  service_.sent.clear();
  // A push that is not done goes to the back of the queue after its batch, so the two calls serve
  // 4400 and then 4321.
  ASSERT_EQ(ContinuePushes(), 0);
  ASSERT_EQ(ContinuePushes(), 0);
  ASSERT_EQ(service_.sent.size(), 16u);
  EXPECT_EQ(service_.sent[0].header.returneePid, 4400);
  EXPECT_EQ(service_.sent[8].header.returneePid, 4321);
  // The push for 4400 is still queued with 12 pieces to go. It is dropped when it comes up,
  // because its registration is no longer in the table.
  RemoveMonitorEntries(4400, 5, 0, 9, 0);
  EXPECT_EQ(FinishPushes(), 0);
  EXPECT_FALSE(PushesUnderWay());
  for (size_t i = 16; i < service_.sent.size(); ++i) EXPECT_EQ(service_.sent[i].header.returneePid, 4321) << i;
  // The 16 pieces before the removal and the 12 that 4321 still had to get.
  EXPECT_EQ(service_.sent.size(), 28u);
}

TEST(TemplateWalkTest, APeriodNeverWrapsPastTheLargestTime) {
  // An end before the start is replaced by the start plus the third argument, 100 + 20; an end
  // after the start is kept as it is.
  EXPECT_EQ(TemplateEnd(100, 50, 20), 120u);
  EXPECT_EQ(TemplateEnd(100, 500, 20), 500u);
  // The sum, 5000000000, does not fit 32 bits and would wrap to 705032704, a time before the
  // start. It is held at the largest value instead.
  EXPECT_EQ(TemplateEnd(4000000000u, 0, 1000000000u), 0xFFFFFFFFu);
}

TEST(TemplateWalkTest, PeriodsComeLaterFirstWithTheirStatusWords) {
  olm::NoteRecord t;
  t.startTime = 1000;
  t.endTime = 2000;
  t.status = 0;
  t.spareA = 0;
  t.spareB = 500;
  t.instance = 9;
  TemplatePeriod periods[2];
  ASSERT_EQ(TemplatePeriods(t, periods), 2);
  EXPECT_EQ(periods[0].from, 1000u);
  EXPECT_EQ(periods[1].to, 500u);
  olm::NoteRecord searched;
  // Bit 0x8000 of the returned flags tells that the status acts as a threshold. The second period
  // takes its status from instance, the first from status, which is 0 here and sets no threshold.
  EXPECT_EQ(TemplateForPeriod(t, periods[1], &searched) & 0x8000, 0x8000u) << "status 9 filters";
  EXPECT_EQ(searched.status, 9);
  EXPECT_EQ(TemplateForPeriod(t, periods[0], &searched) & 0x8000, 0u);
  t.generalFlags = 0x1000;  // exact status: no threshold
  EXPECT_EQ(TemplateForPeriod(t, periods[1], &searched) & 0x8000, 0u);
  t.spareA = 1000;  // the same start: one period
  EXPECT_EQ(TemplatePeriods(t, periods), 1);
}

TEST(KeeperOptionsTest, CommandLineSelectsTheRoleByExactSpelling) {
  // The first argument is the program's name. The cases show that a switch counts in all lower or
  // all upper case, with either prefix, that the last one given wins and that unknown words are
  // passed over.
  struct Case {
    std::vector<const char*> args;
    olm::Role role;
  } cases[] = {
      {{"olmkeep"}, 2},
      {{"olmkeep", "-net"}, 28},
      {{"olmkeep", "/NET"}, 28},
      {{"olmkeep", "-Net"}, 2},
      {{"olmkeep", "-local", "-net"}, 28},
      {{"olmkeep", "-net", "/LOCAL"}, 2},
      {{"olmkeep", "whatever", "-NET"}, 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeeperCommandLine(static_cast<int>(c.args.size()), c.args.data()), c.role) << c.args.back();
  }
}

TEST(KeeperOptionsTest, WaitsAreTheDefaultsUnlessGivenExactly) {
  KeeperWaits waits;
  EXPECT_EQ(waits.idle, 90);
  EXPECT_EQ(waits.idleWithViews, 180);
  EXPECT_EQ(waits.hold, 30);
  // Too few or too many numbers, a zero, an empty field, a letter, trailing text and a number that
  // is too large are each refused.
  for (const char* bad : {"", "1,2", "1,2,3,4", "0,2,3", "1,,3", "a,2,3", "1,2,3x", "1,2,9999"}) {
    EXPECT_FALSE(ParseKeeperWaits(bad, &waits)) << bad;
  }
  // A refused string must leave the waits alone even when its first number is readable: 1,2,3x
  // would otherwise have set idle to 1.
  EXPECT_EQ(waits.idle, 90);
  EXPECT_TRUE(ParseKeeperWaits("1,2,3", &waits));
  EXPECT_EQ(waits.idle, 1);
  EXPECT_EQ(waits.idleWithViews, 2);
  EXPECT_EQ(waits.hold, 3);
}

}  // namespace
}  // namespace notedb::testing
