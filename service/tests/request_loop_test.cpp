#include "service/request_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "platform/system/byte_codec.h"
#include "platform/system/runtime_dir.h"
#include "platform/system/shared_buffer.h"
#include "service/server_info_record.h"
#include "service/tests/in_process_service.h"

namespace olm {
namespace {

using testing::Got;
using testing::HasLogEntry;
using testing::IdleProcess;
using testing::PollUntil;

class RequestLoopTest : public testing::InProcessService {
 protected:
  void SetUp() override {
    InProcessService::SetUp();
    StartLoop();
  }

  NoteRecord Note(uint32_t controlNumber, uint32_t start) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    n.type = kNoteAppointment;
    n.startTime = start;
    return n;
  }

  uint32_t Now() const { return static_cast<uint32_t>(sys::Now()); }

  ServerInfoRecord AskServerInfo() {
    Send(kServerInfo);
    Got g = Read(response_);
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.id, kServerInfo);
    ServerInfoRecord r;
    r.version = sys::LoadU16(g.Payload());
    r.serviceLevel = sys::LoadU16(g.Payload() + 2);
    r.infoLevel = sys::LoadU16(g.Payload() + 4);
    r.flags = sys::LoadU16(g.Payload() + 6);
    r.nextNoteNumber = sys::LoadU32(g.Payload() + 8);
    r.nextItemNumber = sys::LoadU32(g.Payload() + 12);
    r.startTime = sys::LoadU32(g.Payload() + 36);
    return r;
  }
};

TEST_F(RequestLoopTest, ServerInfoReportsCountersThatMoveByOne) {
  ServerInfoRecord first = AskServerInfo();
  ServerInfoRecord second = AskServerInfo();
  EXPECT_EQ(first.version, 206);
  EXPECT_EQ(first.serviceLevel, 222);
  EXPECT_EQ(first.infoLevel, 64);
  EXPECT_EQ(first.flags, 2);
  EXPECT_EQ(second.nextNoteNumber, first.nextNoteNumber + 1);
  EXPECT_EQ(second.nextItemNumber, first.nextItemNumber + 1);
  EXPECT_EQ(first.startTime, state_->startTime);
  EXPECT_EQ(second.startTime, first.startTime);
}

// The loop asks the keeper for the highest numbers stored before it
// numbers anything: the server information and a note sent meanwhile wait
// for the answer (a buffer is granted at once), and their numbers then lie
// above what is stored, however far the clock lies below it. Before, the
// counters began at the clock and handed out numbers the database held.
class NumberWaitTest : public RequestLoopTest {
 protected:
  void SetUp() override {
    InProcessService::SetUp();
    StartLoop(false);
  }
};

TEST_F(NumberWaitTest, NumberingWaitsForTheKeepersAnswerAndBeginsAboveWhatIsStored) {
  const uint32_t storedNote = Now() + 5000000;
  const uint32_t storedItem = Now() + 7000000;
  Send(kServerInfo);
  LentBuffer note = LendNote(Note(0, Now() + 600));
  Send(kScheduleNote, &note);
  Send(kGetBuffer);
  Got granted = Read(response_);
  ASSERT_EQ(granted.rc, 0);
  EXPECT_EQ(granted.id, kGetBuffer);
  EXPECT_TRUE(Quiet(response_));

  AnswerStoredNumbers(storedNote, storedItem);
  Got info = Read(response_);
  ASSERT_EQ(info.rc, 0);
  ASSERT_EQ(info.id, kServerInfo);
  const uint32_t issuedNote = sys::LoadU32(info.Payload() + 8);
  EXPECT_GT(issuedNote, storedNote);
  EXPECT_GT(sys::LoadU32(info.Payload() + 12), storedItem);
  Got scheduled = Read(keeper_);
  ASSERT_EQ(scheduled.rc, 0);
  ASSERT_EQ(scheduled.id, kScheduleNote);
  EXPECT_GT(scheduled.Note().controlNumber, storedNote);
  EXPECT_NE(scheduled.Note().controlNumber, issuedNote);
}

// The keeper lost the question (it answered into the queue of a service
// that had gone, or refused it): it is asked again, and its answer to the
// second question ends the wait. A late answer to the first moves nothing
// back.
TEST_F(NumberWaitTest, AQuestionWithoutAnAnswerIsAskedAgain) {
  const uint32_t storedNote = Now() + 5000000;
  Got lost = Read(keeper_);
  ASSERT_EQ(lost.rc, 0);
  ASSERT_EQ(lost.id, kStoredNumbers);
  Send(kServerInfo);
  EXPECT_TRUE(Quiet(response_));

  AnswerStoredNumbers(storedNote, storedNote);
  Got info = Read(response_);
  ASSERT_EQ(info.rc, 0);
  ASSERT_EQ(info.id, kServerInfo);
  const uint32_t issued = sys::LoadU32(info.Payload() + 8);
  EXPECT_GT(issued, storedNote);
  EXPECT_EQ(CountLogEntries(Log(), "Stored numbers asked again, questions: %d"), 1);

  uint8_t numbers[kStoredNumbersSize];
  EncodeStoredNumbers({0, 0}, numbers);
  ASSERT_EQ(CopyToPayload(lost.buffer, 0, numbers, sizeof numbers), 0);
  LentBuffer same{lost.header.bufferNumber, lost.buffer, lost.size};
  Send(kReturnBuffer, &same, lost.tag);
  EXPECT_GT(AskServerInfo().nextNoteNumber, issued);
}

// A keeper that never answers (stopped, hung) holds nothing for good that
// needs no number: once the wait's span has run out, a read goes on. What
// numbers a note or item (the server information, a new note) waits on,
// with what its sender sent after it, until an answer comes: the clock's
// numbers may be numbers the database holds. Before, everything went on
// with the clock's numbers, and a new note could replace a stored one.
class ShortNumberWaitTest : public RequestLoopTest {
 protected:
  void SetUp() override {
    InProcessService::SetUp();
    // Four start-up waits of a second each.
    SetStartupWait(1);
    StartLoop(false);
  }
};

TEST_F(ShortNumberWaitTest, PastTheSpanOnlyNumberingWaitsAndALateAnswerNumbersAboveWhatIsStored) {
  const uint32_t storedNote = Now() + 5000000;
  Got question = Read(keeper_);
  ASSERT_EQ(question.rc, 0);
  ASSERT_EQ(question.id, kStoredNumbers);
  LentBuffer fetch = LendNote(Note(4242, 0));
  Send(kFetchNote, &fetch);
  LentBuffer note = LendNote(Note(0, Now() + 600));
  Send(kScheduleNote, &note);
  Send(kServerInfo);
  Got fetched = Read(keeper_);
  ASSERT_EQ(fetched.rc, 0);
  EXPECT_EQ(fetched.id, kFetchNote);
  ASSERT_TRUE(PollUntil([&] {
    return CountLogEntries(Log(), "No stored numbers from the keeper, numbering waits for them after ms: %d") == 1;
  }));
  EXPECT_TRUE(Quiet(response_)) << "the server information hands out numbers";
  EXPECT_TRUE(Quiet(keeper_)) << "a new note is numbered";

  uint8_t numbers[kStoredNumbersSize];
  EncodeStoredNumbers({storedNote, storedNote}, numbers);
  ASSERT_EQ(CopyToPayload(question.buffer, 0, numbers, sizeof numbers), 0);
  LentBuffer same{question.header.bufferNumber, question.buffer, question.size};
  Send(kReturnBuffer, &same, question.tag);
  Got scheduled = Read(keeper_);
  ASSERT_EQ(scheduled.rc, 0);
  ASSERT_EQ(scheduled.id, kScheduleNote);
  EXPECT_GT(scheduled.Note().controlNumber, storedNote);
  Got info = Read(response_);
  ASSERT_EQ(info.rc, 0);
  ASSERT_EQ(info.id, kServerInfo);
  EXPECT_GT(sys::LoadU32(info.Payload() + 8), storedNote);
  EXPECT_TRUE(HasLogEntry(Log(), "Note numbers begin at: %u", storedNote + 1));
}

// A stop that comes while numbering waits past the span ends the service
// within a few seconds, after what came before it.
TEST_F(ShortNumberWaitTest, AStopPastTheSpanIsHeldAWhileAtMost) {
  Got question = Read(keeper_);
  ASSERT_EQ(question.rc, 0);
  ASSERT_EQ(question.id, kStoredNumbers);
  ASSERT_TRUE(PollUntil([&] {
    return CountLogEntries(Log(), "No stored numbers from the keeper, numbering waits for them after ms: %d") == 1;
  }));
  Send(kServerInfo);
  Send(kShutServer);
  Got stop = Read(keeper_);
  ASSERT_EQ(stop.rc, 0);
  EXPECT_EQ(stop.id, kShutServer);
  thread_.join();
}

// A note held for the numbers whose sender gave its buffer back meanwhile
// (and the buffer lent to another process, which wrote its own note in
// it): when the wait ends, the held element is dropped, as it would have
// been had it arrived then. Before, the other process's note went to the
// keeper under the first sender's request, and its buffer with it.
TEST_F(NumberWaitTest, AHeldNoteWhoseBufferWentBackMeanwhileIsDropped) {
  const uint32_t number = Now() + 900000;
  LentBuffer note = LendNote(Note(number, Now() + 600));
  Send(kScheduleNote, &note);
  Send(kReturnBuffer, &note);
  ASSERT_TRUE(PollUntil([&] { return state_->pool.Entry(note.number).status == kBufferFree; }));
  IdleProcess other;
  LentBuffer again;
  ASSERT_EQ(state_->pool.FindAndGiveBuffer(kBufferTypeRecord, 1, other.id(), &again), 0);
  ASSERT_EQ(again.number, note.number);
  FillNote(again, Note(number + 1, Now() + 1200));

  AnswerStoredNumbers(0, 0);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer not held by its sender, PID: %u", own_));
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_EQ(state_->pool.Entry(again.number).status, kBufferGiven);
  EXPECT_EQ(state_->pool.Entry(again.number).holderPid, other.id());
  EXPECT_FALSE(state_->notes.FindActiveNote(number));
  EXPECT_FALSE(state_->notes.FindActiveNote(number + 1));
}

// A stop that comes while the answer is awaited is not held for it: it
// ends the service within a few seconds, after what came before it.
TEST_F(NumberWaitTest, AStopIsHeldAWhileAtMostForTheNumbers) {
  Got question = Read(keeper_);
  ASSERT_EQ(question.rc, 0);
  ASSERT_EQ(question.id, kStoredNumbers);
  const uint32_t number = Now() + 900000;
  LentBuffer note = LendNote(Note(number, Now() + 600));
  Send(kScheduleNote, &note);
  Send(kShutServer);
  Got scheduled = Read(keeper_);
  ASSERT_EQ(scheduled.rc, 0);
  EXPECT_EQ(scheduled.id, kScheduleNote);
  EXPECT_EQ(scheduled.Note().controlNumber, number);
  Got stop = Read(keeper_);
  ASSERT_EQ(stop.rc, 0);
  EXPECT_EQ(stop.id, kShutServer);
  thread_.join();
  EXPECT_EQ(CountLogEntries(Log(), "Stored numbers asked again, questions: %d"), 0);
}

TEST_F(RequestLoopTest, ScheduleNoteNumbersTheNoteFromTheCounterAndForwardsIt) {
  // The number the server information reported is the asker's: a note of
  // unknown number gets the one after it.
  ServerInfoRecord info = AskServerInfo();
  LentBuffer low = LendNote(Note(5, Now() + 600));
  Send(kScheduleNote, &low);
  Got g = Read(keeper_);
  ASSERT_EQ(g.rc, 0);
  EXPECT_EQ(g.id, kScheduleNote);
  EXPECT_EQ(g.Note().controlNumber, info.nextNoteNumber + 1);
  EXPECT_EQ(g.Note().status, kStatusStartPending);
  EXPECT_EQ(g.header.holderPid, own_);  // given to the keeper
  EXPECT_TRUE(state_->notes.FindActiveNote(info.nextNoteNumber + 1));

  // A number above the counter is kept and moves the counter past it.
  const uint32_t high = info.nextNoteNumber + 1000;
  LentBuffer above = LendNote(Note(high, Now() + 600));
  Send(kScheduleNote, &above);
  g = Read(keeper_);
  EXPECT_EQ(g.Note().controlNumber, high);
  EXPECT_EQ(AskServerInfo().nextNoteNumber, high + 2);  // the counter, then ServerInfo's own step
}

// A note whose texts run to their fields' ends is cut where it enters,
// as the windows cut what is typed: the keeper stores, and the reminders
// show, the same note, and nothing of it is damage.
TEST_F(RequestLoopTest, ANoteWhoseTextsHaveNoEndIsCutBeforeItGoesOn) {
  for (RequestId id : {kScheduleNote, kResetNote}) {
    NoteRecord n = Note(0, Now() + 600);
    std::memset(n.what, 'w', sizeof n.what);
    std::memset(n.who, 'p', sizeof n.who);
    SetFieldText(n.where, "Here");
    LentBuffer b = LendNote(n);
    Send(id, &b);
    Got g = Read(keeper_);
    ASSERT_EQ(g.rc, 0);
    ASSERT_EQ(g.id, id);
    const NoteRecord forwarded = g.Note();
    EXPECT_TRUE(NoteTextsEndInTheirFields(forwarded)) << id;
    EXPECT_EQ(FieldText(forwarded.what), std::string(sizeof n.what - 1, 'w')) << id;
    EXPECT_EQ(FieldText(forwarded.who), std::string(sizeof n.who - 1, 'p')) << id;
    EXPECT_EQ(FieldText(forwarded.where), "Here") << id;
    NoteRecord active;
    ASSERT_TRUE(state_->notes.CopyActiveNote(forwarded.controlNumber, &active)) << id;
    EXPECT_TRUE(NoteTextsEndInTheirFields(active)) << id;
  }
  EXPECT_TRUE(HasLogEntry(Log(), "Note text without its end cut, request: %d", kScheduleNote));
}

TEST_F(RequestLoopTest, ANoteKeepsTheNumberIssuedForItWhateverCameBetween) {
  // A client numbers a new note from the server information, and before
  // the note arrives the counters move on: another ServerInfo (its memo's
  // number), another note. The note keeps its number, once; nothing else
  // is ever given that number.
  const uint32_t mine = AskServerInfo().nextNoteNumber;
  const uint32_t memoAsk = AskServerInfo().nextNoteNumber;
  LentBuffer other = LendNote(Note(0, Now() + 600));
  Send(kScheduleNote, &other);
  const uint32_t otherNumber = Read(keeper_).Note().controlNumber;
  EXPECT_NE(otherNumber, mine);
  EXPECT_NE(otherNumber, memoAsk);

  LentBuffer note = LendNote(Note(mine, Now() + 600));
  Send(kScheduleNote, &note);
  EXPECT_EQ(Read(keeper_).Note().controlNumber, mine);
  // Stored again under the same number, it is a note of unknown origin.
  LentBuffer again = LendNote(Note(mine, Now() + 600));
  Send(kScheduleNote, &again);
  const uint32_t renumbered = Read(keeper_).Note().controlNumber;
  EXPECT_NE(renumbered, mine);
  EXPECT_NE(renumbered, memoAsk);
  EXPECT_NE(renumbered, otherNumber);
  // The reminder's close of a note that has none is numbered the same way.
  LentBuffer closed = LendNote(Note(0, Now() + 600));
  Send(kCloseNote, &closed);
  const uint32_t closeNumber = Read(keeper_).Note().controlNumber;
  EXPECT_NE(closeNumber, memoAsk);
  EXPECT_GT(closeNumber, renumbered);
}

TEST_F(RequestLoopTest, ItemsAreNumberedFromTheItemCounter) {
  ServerInfoRecord info = AskServerInfo();
  auto item = [&](uint32_t number) {
    LentBuffer b = Lend();
    uint8_t fixed[kItemFixedPartSize] = {};
    sys::StoreU16(fixed + kItemVersionOffset, 84);
    sys::StoreU32(fixed + kItemControlNumberOffset, number);
    FillPayload(b, 0, fixed, sizeof fixed);
    return b;
  };
  // The reported number is kept for its asker (below), so others get the
  // ones after it.
  LentBuffer add = item(0);
  Send(kAddItem, &add);
  Got g = Read(keeper_);
  EXPECT_EQ(g.id, kAddItem);
  EXPECT_EQ(sys::LoadU32(g.Payload() + kItemControlNumberOffset), info.nextItemNumber + 1);
  LentBuffer update = item(42);  // an update keeps the number it has
  Send(kUpdateItem, &update);
  g = Read(keeper_);
  EXPECT_EQ(sys::LoadU32(g.Payload() + kItemControlNumberOffset), 42u);
  LentBuffer fresh = item(0);
  Send(kUpdateItem, &fresh);
  g = Read(keeper_);
  EXPECT_EQ(sys::LoadU32(g.Payload() + kItemControlNumberOffset), info.nextItemNumber + 2);
  LentBuffer mine = item(info.nextItemNumber);
  Send(kAddItem, &mine);
  g = Read(keeper_);
  EXPECT_EQ(sys::LoadU32(g.Payload() + kItemControlNumberOffset), info.nextItemNumber);
}

TEST_F(RequestLoopTest, BufferGrantsByRequest) {
  struct Case {
    RequestId ask;
    int64_t count;  // written into a request buffer's header; -1: bare request
    uint32_t largeSize;
    RequestId answer;
    uint16_t type;
    size_t atLeast;
  } cases[] = {
      {kGetBuffer, -1, 0, kGetBuffer, kBufferTypeRecord, 520},
      {kGetBufferToo, -1, 0, kGetBufferToo, kBufferTypeRecord, 520},
      {kGetNoteBufferType1, -1, 0, kGetNoteBufferType1, kBufferTypeNote, 520},
      {kGetTwoNoteBuffer, -1, 0, kGetNoteBuffer, kBufferTypeNotes, 40 + 2 * 480},
      {kGetThreeNoteBuffer, -1, 0, kGetNoteBuffer, kBufferTypeNotes, 40 + 3 * 480},
      {kGetNoteBuffer, 50, 0, kGetNoteBuffer, kBufferTypeNotes, 24040},
      {kLargeBuffer, 33000 - 32768, 0, kLargeBuffer, kBufferTypeNotes, 0},
      {kLargeBuffer, 32000, 20000, kLargeBuffer, kBufferTypeNotes, 32000 + 40 + 22},
      {kLargeBuffer, 32000, 40000, kLargeBuffer, kBufferTypeNotes, 40000 + 40 + 22},
  };
  for (const Case& c : cases) {
    if (c.count < 0) {
      Send(c.ask);
    } else {
      LentBuffer request = Lend();
      SetHeader(request, [&](ServiceBufferHeader* h) {
        h->count = static_cast<int16_t>(c.count);
        h->largeSize = c.largeSize;
      });
      Send(c.ask, &request);
    }
    Got g = Read(response_);
    ASSERT_EQ(g.rc, 0) << static_cast<int>(c.ask);
    EXPECT_EQ(g.id, c.answer) << static_cast<int>(c.ask);
    EXPECT_EQ(g.header.bufferType, c.type) << static_cast<int>(c.ask);
    EXPECT_GE(g.size, c.atLeast) << static_cast<int>(c.ask);
    EXPECT_EQ(g.header.holderPid, own_);
    NoteRecord fresh = g.Note();
    EXPECT_EQ(fresh.version, kNoteRecordVersion);  // an initialised note
  }
  Settle();
  // Every request buffer went back to the pool; every grant is still lent.
  EXPECT_EQ(state_->pool.FreeCount(), 100 - static_cast<int>(std::size(cases)));
}

TEST_F(RequestLoopTest, ARequestForABufferWaitsUntilOneComesBack) {
  // Every entry lent: the request is not refused but answered as soon as
  // a buffer is given back.
  std::vector<LentBuffer> all;
  while (state_->pool.FreeCount() > 0) all.push_back(Lend());
  Send(kGetBuffer);
  EXPECT_TRUE(Quiet(response_));
  Send(kReturnBuffer, &all.back());
  all.pop_back();
  Got g = Read(response_);
  ASSERT_EQ(g.rc, 0);
  EXPECT_EQ(g.id, kGetBuffer);
  EXPECT_EQ(g.header.holderPid, own_);
  EXPECT_EQ(state_->pool.FreeCount(), 0);
  EXPECT_FALSE(HasLogEntry(Log(), "Buffer list full!", -1));
}

TEST_F(RequestLoopTest, ClosingAPostedAlarmReachesTheKeeperAsReset) {
  NoteRecord n = Note(0, Now() + 1800);
  n.backoff = 1800;
  n.status = kStatusAlarmPosted;
  n.absolute = Now();
  LentBuffer b = LendNote(n);
  Send(kCloseNote, &b);
  Got g = Read(keeper_);
  ASSERT_EQ(g.rc, 0);
  EXPECT_EQ(g.id, kResetNote);
  EXPECT_EQ(g.Note().status, kStatusStartPending);  // as the service changed it
  EXPECT_NE(g.Note().controlNumber, 0u);           // numbered when it had none

  NoteRecord done = Note(99, Now() - 60);
  done.status = kStatusStartPosted;
  LentBuffer d = LendNote(done);
  Send(kCloseNote, &d);
  g = Read(keeper_);
  EXPECT_EQ(g.id, kCloseNote);
  EXPECT_EQ(g.Note().status, kStatusClosed);
}

TEST_F(RequestLoopTest, CancelPostNoteStaysWithTheServiceAndReleasesTheBuffer) {
  NoteRecord n = Note(77, Now() - 5);
  n.status = kStatusStartPosted;
  n.absolute = Now() - 5;
  LentBuffer b = LendNote(n);
  Send(kCancelPostNote, &b);
  Settle();
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree);
  NoteRecord listed;
  ASSERT_TRUE(state_->notes.CopyActiveNote(77, &listed));
  EXPECT_EQ(listed.status, kStatusStartPending);
}

// The keeper sends a page of due notes a buffer at a time: every note the
// header counts is listed, and no more than the buffer holds.
TEST_F(RequestLoopTest, ActivateNoteListsEveryNoteItsBufferCarries) {
  const auto send = [&](const std::vector<uint32_t>& numbers, int16_t count) {
    LentBuffer b = Lend(kBufferTypeNotes, static_cast<int64_t>(numbers.size()));
    for (size_t i = 0; i < numbers.size(); ++i) {
      NoteRecord n = Note(numbers[i], Now() + 3600 + static_cast<uint32_t>(i) * 60);
      n.status = kStatusStartPending;
      n.absolute = n.startTime;
      uint8_t bytes[kNoteRecordSize];
      EncodeNoteRecord(n, bytes);
      ASSERT_EQ(FillPayload(b, i * kNoteRecordSize, bytes, sizeof bytes), 0);
    }
    SetHeader(b, [&](ServiceBufferHeader* h) { h->count = count; });
    Send(kActivateNote, &b);
    Settle();
    EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree);
  };
  const auto listed = [&](uint32_t number) {
    NoteRecord n;
    return state_->notes.CopyActiveNote(number, &n);
  };

  send({501, 502, 503}, 3);
  EXPECT_TRUE(listed(501) && listed(502) && listed(503));
  // A count beyond the buffer: the notes it holds.
  send({601, 602}, 500);
  EXPECT_TRUE(listed(601) && listed(602));
  // A one-note buffer counting none is still its note.
  send({701}, 0);
  EXPECT_TRUE(listed(701));
  EXPECT_TRUE(Quiet(keeper_));
}

TEST_F(RequestLoopTest, UnknownIdsAreLoggedAndTheirBuffersReleased) {
  for (RequestId id : {RequestId{22}, RequestId{37}, RequestId{12}, RequestId{200}}) {
    LentBuffer b = Lend();
    Send(id, &b);
    Settle();
    EXPECT_TRUE(HasLogEntry(Log(), "Unknown request ID: %d", id));
    EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree);
  }
  // The holder watch's notice counts only from the service itself.
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_TRUE(Quiet(response_));
}

TEST_F(RequestLoopTest, ABufferOfAnUnknownVersionIsNotTouched) {
  LentBuffer b = Lend();
  sys::StoreU16(static_cast<uint8_t*>(b.address), 300);
  sys::WriteQueue(service_, kScheduleNote, static_cast<uint32_t>(b.size), b.address, 0);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer version too high: %d", 300));
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferGiven);
  sys::StoreU16(static_cast<uint8_t*>(b.address), 83);
  sys::WriteQueue(service_, kReturnBuffer, static_cast<uint32_t>(b.size), b.address, 0);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer version too low: %d", 83));
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferGiven);
}

TEST_F(RequestLoopTest, ABufferThatIsNotThePoolsIsRefusedAndDropped) {
  void* foreign = nullptr;
  ASSERT_EQ(sys::AllocateSharedBuffer(520, &foreign), 0);
  WriteServiceBufferHeader(foreign, MakeFreshServiceBufferHeader(7, kBufferTypeRecord, 520, 1));
  Send(kReturnBuffer);  // warm up: the loop is reading
  Settle();
  const size_t views = sys::SharedBufferViewCount();
  ASSERT_EQ(sys::WriteQueue(service_, kReturnBuffer, 520, foreign, 0), 0);
  sys::FreeSharedBuffer(foreign);  // the test's own view
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer not lent by the service, PID: %u", own_));
  // The service kept no view of it.
  EXPECT_EQ(sys::SharedBufferViewCount(), views - 1);
}

TEST_F(RequestLoopTest, ABufferLentToAnotherProcessIsNeitherReleasedNorForwarded) {
  IdleProcess other;
  LentBuffer b = Lend();
  ASSERT_EQ(state_->pool.TakeAndGiveBuffer(b.number, other.id()), 0);
  Send(kReturnBuffer, &b);
  Send(kScheduleNote, &b);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer not held by its sender, PID: %u", own_));
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferGiven);
  EXPECT_EQ(state_->pool.Entry(b.number).holderPid, other.id());
  EXPECT_TRUE(Quiet(keeper_));
}

TEST_F(RequestLoopTest, ABufferNumberThatDoesNotMatchIsCorrectedBeforeRelease) {
  LentBuffer mine = Lend();
  LentBuffer other = Lend();
  // The header claims the other buffer's number: the entry of the buffer
  // itself is released, the other stays lent.
  SetHeader(mine, [&](ServiceBufferHeader* h) { h->bufferNumber = static_cast<uint16_t>(other.number); });
  Send(kReturnBuffer, &mine);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer number corrected: %d", other.number));
  EXPECT_EQ(state_->pool.Entry(mine.number).status, kBufferFree);
  EXPECT_EQ(state_->pool.Entry(other.number).status, kBufferGiven);
}

// The keeper's answer carries the number the service gave the request;
// the asker gets it with the tag it asked with, and the service keeps the
// request no longer.
TEST_F(RequestLoopTest, TheKeepersAnswerReachesTheAskerWithItsTagAndEndsTheKeeping) {
  LentBuffer b = LendNote(Note(4242, 0));
  Send(kFetchNote, &b, 0x5A5A5A);
  Got atKeeper = Read(keeper_);
  ASSERT_EQ(atKeeper.rc, 0);
  ASSERT_EQ(atKeeper.id, kFetchNote);
  EXPECT_NE(atKeeper.tag, 0u);
  EXPECT_NE(atKeeper.tag, 0x5A5A5Au);
  EXPECT_EQ(state_->exchange.Kept(), 1u);
  LentBuffer same{b.number, b.address, b.size};
  Send(kNoteReply, &same, atKeeper.tag);
  Got reply = Read(response_);
  ASSERT_EQ(reply.rc, 0);
  EXPECT_EQ(reply.id, kNoteReply);
  EXPECT_EQ(reply.tag, 0x5A5A5Au);
  EXPECT_EQ(state_->exchange.Kept(), 0u);

  // A change is kept until the keeper gives its buffer back.
  LentBuffer change = LendNote(Note(Now() + 9000000, 0));
  Send(kScheduleNote, &change);
  Got stored = Read(keeper_);
  ASSERT_EQ(stored.rc, 0);
  EXPECT_EQ(state_->exchange.Kept(), 1u);
  LentBuffer back{change.number, change.address, change.size};
  Send(kReturnBuffer, &back, stored.tag + 1);  // not its number: nothing answered
  Settle();
  EXPECT_EQ(state_->exchange.Kept(), 1u);
}

TEST_F(RequestLoopTest, AnswersFindTheAskerThroughTheReturnee) {
  LentBuffer b = LendNote(Note(12345, 0));
  Send(kFetchNote, &b);
  Got atKeeper = Read(keeper_);
  ASSERT_EQ(atKeeper.rc, 0);
  EXPECT_EQ(atKeeper.id, kFetchNote);
  EXPECT_EQ(atKeeper.header.returneePid, own_);
  EXPECT_EQ(atKeeper.header.returneeRole, kRoleClient);
  // The keeper answers with the same buffer; the service hands it on to the
  // returnee's response queue.
  LentBuffer same{b.number, b.address, b.size};
  Send(kNoteReply, &same);
  Got reply = Read(response_);
  ASSERT_EQ(reply.rc, 0);
  EXPECT_EQ(reply.id, kNoteReply);
  EXPECT_EQ(reply.Note().controlNumber, 12345u);

  // 43 marks the payload word at offset 2 with the service level.
  LentBuffer item = Lend();
  SetHeader(item, [&](ServiceBufferHeader* h) {
    h->returneePid = own_;
    h->returneeRole = kRoleClient;
  });
  Send(kItemReplyMarked, &item);
  reply = Read(response_);
  EXPECT_EQ(reply.id, kItemReplyMarked);
  EXPECT_EQ(sys::LoadU16(reply.Payload() + 2), 222);

  // Pushes of view notes go to the request queue.
  LentBuffer push = Lend();
  SetHeader(push, [&](ServiceBufferHeader* h) {
    h->returneePid = own_;
    h->returneeRole = kRoleClient;
  });
  Send(kMonitorNotes, &push);
  Got pushed = Read(request_);
  EXPECT_EQ(pushed.id, kMonitorNotes);
}

TEST_F(RequestLoopTest, PrintRequestsAreAnnouncedUntilThePrinterConnects) {
  LentBuffer job = Lend();
  Send(kPrintJob, &job);
  Got first = Read(printer_);
  EXPECT_EQ(first.id, kIpcTimeoutOk);
  EXPECT_EQ(first.priority, 15);
  Got forwarded = Read(printer_);
  EXPECT_EQ(forwarded.id, kPrintJob);
  EXPECT_EQ(forwarded.header.returneePid, own_);

  Send(kPrinterConnect);
  EXPECT_EQ(Read(printer_).id, kIpcTimeoutOk);  // the answer to 57
  LentBuffer part = Lend();
  Send(kPrintJobPart106, &part);
  EXPECT_EQ(Read(printer_).id, kPrintJobPart106);

  Send(kPrinterDisconnect);
  Settle();  // the disconnect frees every buffer the test (as printer) holds
  LentBuffer again = Lend();
  Send(kPrintJobPart107, &again);
  EXPECT_EQ(Read(printer_).id, kIpcTimeoutOk);
  EXPECT_EQ(Read(printer_).id, kPrintJobPart107);
}

// With no printing program to take them, print requests' buffers go back
// to the pool: none is left lent to nobody.
TEST_F(RequestLoopTest, APrintRequestNobodyCanTakeGivesItsBufferBack) {
  sys::CloseQueue(printer_);
  printer_ = sys::kNoQueue;
  for (RequestId id : {kPrintJob, kPrintJobPart106, kPrintJobPart107}) {
    LentBuffer b = Lend();
    Send(id, &b);
    Settle();
    EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree) << "request " << id;
  }
  EXPECT_EQ(state_->pool.FreeCount(), state_->pool.Capacity());
}

TEST_F(RequestLoopTest, ContextIsServedWithTheServiceLevelAndChangesArePassedOn) {
  Send(kGetContext);
  Got g = Read(response_);
  ASSERT_EQ(g.id, kGetContext);
  EXPECT_EQ(sys::LoadU16(g.Payload() + kContextServiceLevelOffset), 222);
  EXPECT_EQ(sys::LoadI16(g.Payload() + kContextVersionOffset), kContextRecordVersion);

  ContextRecord changed = MakeDefaultContextRecord();
  changed.holdUntil = 123456789;
  changed.serviceLevel = 222;
  LentBuffer b = Lend(kBufferTypeContext);
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(changed, bytes);
  FillPayload(b, 0, bytes, sizeof bytes);
  Send(kSetContext, &b);
  Got toReporter = Read(reporter_);
  Got toKeeper = Read(keeper_);
  ASSERT_EQ(toReporter.id, kSetContext);
  ASSERT_EQ(toKeeper.id, kSetContext);
  EXPECT_EQ(sys::LoadU16(toReporter.Payload() + kContextServiceLevelOffset), 222);
  EXPECT_EQ(sys::LoadU16(toKeeper.Payload() + kContextServiceLevelOffset), 0);
  EXPECT_EQ(sys::LoadU32(toKeeper.Payload() + kContextHoldUntilOffset), 123456789u);
  EXPECT_EQ(state_->context.HoldUntil(), 123456789u);
  EXPECT_EQ(state_->context.Get().serviceLevel, 0);
}

TEST_F(RequestLoopTest, AContextOfAnUnknownVersionIsRefused) {
  ContextRecord bad = MakeDefaultContextRecord();
  bad.version = 300;
  bad.holdUntil = 99;
  LentBuffer b = Lend(kBufferTypeContext);
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(bad, bytes);
  FillPayload(b, 0, bytes, sizeof bytes);
  Send(kSetContext, &b);
  Settle();
  EXPECT_TRUE(HasLogEntry(Log(), "Context version error: %d; Context not changed.", 300));
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_TRUE(Quiet(reporter_));
  EXPECT_EQ(state_->context.HoldUntil(), MakeDefaultContextRecord().holdUntil);
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree);

  // An older record is upgraded, as a file read does.
  ContextRecord old = MakeDefaultContextRecord();
  old.version = 104;
  old.holdUntil = 77;
  EncodeContextRecord(old, bytes);
  LentBuffer o = Lend(kBufferTypeContext);
  FillPayload(o, 0, bytes, sizeof bytes);
  Send(kSetContext, &o);
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kSetContext);
  EXPECT_EQ(sys::LoadI16(g.Payload() + kContextVersionOffset), kContextRecordVersion);
  EXPECT_EQ(state_->context.HoldUntil(), 77u);
}

TEST_F(RequestLoopTest, ForceContextPushesTheContextToTheNamedProcess) {
  LentBuffer b = Lend();
  SetHeader(b, [&](ServiceBufferHeader* h) {
    h->returneePid = own_;
    h->returneeRole = kRoleClient;
  });
  Send(kForceContext, &b);
  Got g = Read(request_);
  ASSERT_EQ(g.id, kSetContext);
  EXPECT_EQ(sys::LoadU16(g.Payload() + kContextServiceLevelOffset), 222);
}

TEST_F(RequestLoopTest, ClipboardFilesMustLieInTheRuntimeDirectory) {
  std::string runtime;
  ASSERT_EQ(sys::GetRuntimeDirectory(&runtime), 0);
  struct Case {
    std::string file;
    bool passes;
  } cases[] = {
      {runtime + "/ZORVEL.TXT", true},
      {"/etc/passwd", false},
      {runtime + "/../escape.txt", false},
      {"ZORVEL.TXT", false},
      {"", false},
  };
  for (RequestId id : {kFileToClipboard, kClipboardToFile}) {
    for (const Case& c : cases) {
      NoteRecord n = Note(1, 0);
      SetFieldText(n.where, c.file);
      LentBuffer b = LendNote(n);
      Send(id, &b);
      Settle();
      if (c.passes) {
        Got g = Read(reporter_);
        EXPECT_EQ(g.id, id) << c.file;
        // A copy in a buffer of the service's own: nothing the sender
        // writes into its buffer later can reach the reporter.
        EXPECT_NE(g.header.bufferNumber, b.number) << c.file;
        EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree) << c.file;
        EXPECT_EQ(FieldText(g.Note().where), c.file);
        EXPECT_EQ(g.header.returneePid, GetOwnPid());
      } else {
        EXPECT_TRUE(Quiet(reporter_, 100)) << c.file;
        EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferFree) << c.file;
      }
    }
  }
  EXPECT_TRUE(HasLogEntry(Log(), "File outside the runtime directory refused, request: %d", kFileToClipboard));

  // A name that fills its field without its zero runs on, for a reader of
  // zero-terminated text, into the next field.
  NoteRecord n = Note(1, 0);
  std::string inside = runtime + "/";
  inside.resize(sizeof n.where, 'a');
  std::memcpy(n.where, inside.data(), sizeof n.where);
  SetFieldText(n.comment, "/../../../etc/passwd");
  LentBuffer b = LendNote(n);
  Send(kFileToClipboard, &b);
  Settle();
  EXPECT_TRUE(Quiet(reporter_, 100));
}

TEST_F(RequestLoopTest, ConfigParamComesBackClearedToTheAsker) {
  LentBuffer b = Lend();
  uint8_t ones[480];
  std::fill(std::begin(ones), std::end(ones), 0xFF);
  FillPayload(b, 0, ones, sizeof ones);
  Send(kConfigParam, &b);
  Got g = Read(response_);
  ASSERT_EQ(g.id, kConfigParam);
  EXPECT_EQ(g.Payload()[144], 0);
  EXPECT_EQ(g.Payload()[143], 0xFF);
  EXPECT_EQ(state_->pool.Entry(b.number).status, kBufferGiven);
}

TEST_F(RequestLoopTest, ListedProcessesAreNotifiedFromTheMonitorList) {
  LentBuffer list = Lend();
  uint8_t bytes[480] = {};
  bytes[1] = 1;
  sys::StoreU16(bytes + 2, 2);
  sys::StoreU16(bytes + 4, own_);
  sys::StoreU16(bytes + 6, kRoleClient);
  sys::StoreU16(bytes + 12, own_);
  sys::StoreU16(bytes + 14, kRoleReporter);
  FillPayload(list, 0, bytes, sizeof bytes);
  Send(kNotifyListed);  // before a list is held: nobody
  Settle();
  EXPECT_TRUE(Quiet(request_, 100));
  Send(kSetMonitorList, &list);
  Send(kNotifyListed);
  EXPECT_EQ(Read(request_).id, kNotifyListed);
  EXPECT_EQ(Read(reporter_).id, kNotifyListed);

  // At shutdown every listed process is told as well; KeeperFailed leaves
  // the keeper out.
  StopLoop();
  EXPECT_EQ(Read(reporter_).id, kShutServer);
  EXPECT_EQ(Read(printer_).id, kShutServer);
  EXPECT_EQ(Read(request_).id, kShutServer);
  EXPECT_EQ(Read(reporter_).id, kShutServer);
  EXPECT_TRUE(Quiet(keeper_, 100));
  EXPECT_TRUE(sys::PathExists(db_ / "OLMSHUT.TMP"));
}

TEST_F(RequestLoopTest, ShutServerTellsTheKeeperFirstAndLeavesTheMarker) {
  Send(kShutServer);
  Got keeper = Read(keeper_);
  EXPECT_EQ(keeper.id, kShutServer);
  // The reporter is told only after a pause that lets the keeper close.
  uint32_t waiting = 1;
  ASSERT_EQ(sys::QueryQueue(reporter_, &waiting), 0);
  EXPECT_EQ(waiting, 0u);
  thread_.join();
  EXPECT_EQ(Read(reporter_).id, kShutServer);
  EXPECT_TRUE(sys::PathExists(db_ / "OLMSHUT.TMP"));
}

TEST_F(RequestLoopTest, DisconnectFreesTheClientsBuffersAndDropsItsViews) {
  LentBuffer a = Lend();
  LentBuffer b = Lend(kBufferTypeNotes, 5);
  Send(kClientDisconnect);
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kDeRegisterMonitor);
  EXPECT_EQ(g.header.returneePid, own_);
  EXPECT_EQ(g.header.returneeRole, kRoleNone);
  // Both are free; the DeRegisterMonitor's own buffer is the one still lent.
  EXPECT_EQ(state_->pool.FreeCount(), 99);
  EXPECT_NE(a.address, nullptr);
  EXPECT_NE(b.address, nullptr);
}

TEST_F(RequestLoopTest, ABorrowerThatDiesLosesItsBuffersAsOnADisconnect) {
  ASSERT_EQ(state_->holders.Start([this] { sys::WriteQueue(service_, kHolderEndedNotice, 0, nullptr, 15); }), 0);
  LentBuffer keep = Lend();
  int lent = -1;
  uint16_t dead = 0;
  Settle();  // the loop follows its keeper from here on
  const size_t watchedBefore = state_->holders.WatchedCount();
  {
    IdleProcess other;
    dead = other.id();
    LentBuffer b;
    ASSERT_EQ(state_->pool.FindAndGiveBuffer(kBufferTypeRecord, 1, other.id(), &b), 0);
    lent = b.number;
    EXPECT_EQ(state_->holders.WatchedCount(), watchedBefore + 1);
  }  // killed without a word
  // Freed (the entry may be taken again at once, by the DeRegisterMonitor
  // that follows, but never for the dead process).
  ASSERT_TRUE(PollUntil([&] {
    const BufferEntry e = state_->pool.Entry(lent);
    return e.status == kBufferFree || e.holderPid != dead;
  }));
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kDeRegisterMonitor);
  EXPECT_EQ(g.header.returneePid, dead);
  EXPECT_TRUE(HasLogEntry(Log(), "Client ended without disconnecting, PID: %u", dead));
  EXPECT_EQ(state_->pool.Entry(keep.number).status, kBufferGiven);
}

TEST_F(RequestLoopTest, ReminderLockAndRefreshReachTheTimerAndTheKeeper) {
  Send(kSetReminderLock);
  Settle();
  EXPECT_TRUE(state_->reminderLock);
  Send(kClearReminderLock);
  Settle();
  EXPECT_FALSE(state_->reminderLock);
  Send(kRefreshReminders);
  Got g = Read(keeper_);
  EXPECT_EQ(g.id, kForceContext);
  EXPECT_EQ(g.buffer, nullptr);
  for (RequestId id : {kSystemSave, kHoldEnded, kHoldStarted, kDumpNoteBase}) {
    Send(id);
    EXPECT_EQ(Read(keeper_).id, id);
  }
}

}  // namespace
}  // namespace olm
