#include "service/note_timer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/fixed_zone.h"
#include "service/activation_pages.h"
#include "service/internal_notes.h"
#include "service/tests/in_process_service.h"

namespace olm {
namespace {

using testing::Got;
using testing::HasLogEntry;
using testing::PollUntil;
using testing::ReadWholeFile;

uint32_t T(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, s));
}

// A program that writes each of its arguments on a line of $OLMTEST_OUT.
constexpr const char kRecorderScript[] =
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$OLMTEST_OUT\"\n";

class NoteTimerTest : public testing::InProcessService {
 protected:
  void SetUp() override {
    InProcessService::SetUp();
    sys::SetFixedNow(now_);
    setenv("OLMTEST_OUT", (db_ / "program.out").c_str(), 1);
    timer_ = std::make_unique<NoteTimer>(*state_);
  }
  void TearDown() override {
    timer_.reset();
    unsetenv("OLMTEST_OUT");
    InProcessService::TearDown();
  }

  NoteRecord Note(uint32_t controlNumber, uint32_t start, int32_t backoff = 0) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    n.type = kNoteAppointment;
    n.startTime = start;
    n.backoff = static_cast<uint32_t>(backoff);
    n.postType = kPostDetailed;  // a reminder that pops up
    return n;
  }

  // Lists a note as it waits (status and absolute as given).
  void List(NoteRecord n) { ASSERT_EQ(state_->notes.InsertActiveNote(n), 0); }

  int PostFront() {
    NoteListLock lock(state_->notes);
    return timer_->PostNote(state_->notes.EntriesWhileLocked().front(), kRoleReporter, own_);
  }

  NoteRecord Listed(uint32_t controlNumber) {
    NoteRecord n;
    EXPECT_TRUE(state_->notes.CopyActiveNote(controlNumber, &n)) << controlNumber;
    return n;
  }

  void SetContext(const std::function<void(ContextRecord*)>& change) {
    ContextRecord c = state_->context.Get();
    change(&c);
    state_->context.Replace(c);
  }

  void InstallScript(const std::string& file, const char* text) {
    std::ofstream(programs_ / file) << text;
  }

  uint32_t now_ = T(1998, 3, 10, 12);
  std::unique_ptr<NoteTimer> timer_;
};

TEST_F(NoteTimerTest, ANoteIsPostedWithTheStatusOfWhatIsDue) {
  struct Case {
    int16_t waiting;
    uint32_t start;
    uint32_t absolute;
    int16_t posted;
  } cases[] = {
      {kStatusAlarmPending, now_ + 600, now_, kStatusAlarmPosted},
      {kStatusAlarmPending, now_ - 1, now_ - 60, kStatusStartPosted},  // the start passed meanwhile
      {kStatusStartPending, now_, now_, kStatusStartPosted},
      {kStatusDeferred, now_ - 600, now_, kStatusDeferredPosted},
      {kStatusDeferred, now_ + 600, now_, kStatusAlarmPosted},  // deferred to before the start
      {kStatusDeferred, 0, now_, kStatusAlarmPosted},
      {kStatusClosed, now_, now_, kStatusStartPosted},  // a bad status is posted as a start
  };
  uint32_t number = 1;
  for (const Case& c : cases) {
    NoteRecord n = Note(number++, c.start);
    n.status = c.waiting;
    n.absolute = c.absolute;
    List(n);
    ASSERT_EQ(PostFront(), 0);
    Got g = Read(reporter_);
    ASSERT_EQ(g.rc, 0);
    EXPECT_EQ(g.id, kPostNote);
    EXPECT_EQ(g.header.bufferType, kBufferTypeNote);
    EXPECT_EQ(g.header.holderPid, own_);
    EXPECT_EQ(g.Note().status, c.posted) << c.waiting;
    EXPECT_EQ(g.Note().postingTime, now_);
    EXPECT_EQ(Listed(n.controlNumber).status, c.posted);  // stays listed, posted
    state_->notes.RemoveActiveNote(n.controlNumber);
  }
  EXPECT_TRUE(HasLogEntry(Log(), "Attempting to post Note with bad status: %d", kStatusClosed));
}

TEST_F(NoteTimerTest, HeldRemindersStayListedUnposted) {
  NoteRecord n = Note(1, now_);
  n.status = kStatusStartPending;
  n.absolute = now_;
  List(n);
  SetContext([&](ContextRecord* c) { c->holdUntil = now_ + 60; });
  EXPECT_EQ(PostFront(), 0);
  EXPECT_EQ(Listed(1).postingTime, 0u);
  EXPECT_EQ(Listed(1).status, kStatusStartPending);

  SetContext([&](ContextRecord* c) { c->holdUntil = 0; });
  state_->reminderLock = true;
  EXPECT_EQ(PostFront(), 0);
  EXPECT_EQ(Listed(1).postingTime, 0u);
  EXPECT_TRUE(Quiet(reporter_, 100));

  state_->reminderLock = false;
  EXPECT_EQ(PostFront(), 0);
  EXPECT_EQ(Read(reporter_).id, kPostNote);
}

TEST_F(NoteTimerTest, AFailedPostKeepsTheNoteAsItWasForTheNextTry) {
  NoteRecord n = Note(1, now_ + 600, 600);
  n.status = kStatusAlarmPending;
  n.absolute = now_;
  List(n);
  // Too few free buffers: nothing is posted, the pool is not exhausted.
  std::vector<LentBuffer> held;
  for (int i = 0; i < 90; ++i) held.push_back(Lend());
  EXPECT_EQ(PostFront(), -1);
  EXPECT_TRUE(HasLogEntry(Log(), "Free buffer count too low to post note!", 0));
  EXPECT_EQ(Listed(1).status, kStatusAlarmPending);
  EXPECT_EQ(Listed(1).postingTime, 0u);
  for (const LentBuffer& b : held) state_->pool.ReleaseBuffer(b.number);

  // No reporter to write to: the post fails, its buffer goes back.
  sys::CloseQueue(reporter_);
  reporter_ = sys::kNoQueue;
  const int free = state_->pool.FreeCount();
  EXPECT_NE(PostFront(), 0);
  EXPECT_TRUE(HasLogEntry(Log(), "Note Posting Error, PID: %u ", own_));
  EXPECT_EQ(Listed(1).status, kStatusAlarmPending);
  EXPECT_EQ(Listed(1).postingTime, 0u);
  EXPECT_EQ(state_->pool.FreeCount(), free);

  // With the reporter back the retry posts the alarm as an alarm.
  reporter_ = CreatePartnerQueue("\\QUEUES\\OLMREP");
  EXPECT_EQ(PostFront(), 0);
  EXPECT_EQ(Read(reporter_).Note().status, kStatusAlarmPosted);
}

TEST_F(NoteTimerTest, TheCheckPostsEveryDueNoteOnceAndGivesTheNextTime) {
  for (uint32_t i = 1; i <= 3; ++i) {
    NoteRecord n = Note(i, now_ - i);
    state_->actions.ScheduleNote(&n);
  }
  NoteRecord later = Note(9, now_ + 300);
  state_->actions.ScheduleNote(&later);
  EXPECT_EQ(timer_->CheckNoteList(now_), now_ + 300);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(reporter_).id, kPostNote);
  EXPECT_EQ(state_->notes.Size(), 4u);
  // Posted notes wait for the reporter's answer: a second check posts none.
  EXPECT_EQ(timer_->CheckNoteList(now_), now_ + 300);
  EXPECT_TRUE(Quiet(reporter_, 100));
  state_->notes.RemoveActiveNote(9);
  EXPECT_EQ(timer_->CheckNoteList(now_), 0u);
}

// A note never to be posted is closed by the service as the reporter's
// answer would close it, without a post; a flood of them goes to the keeper
// a few at a time, the check waking again when the keeper has answered.
TEST_F(NoteTimerTest, NotesNeverToBePostedAreClosedHereAtTheKeepersPace) {
  const uint32_t count = static_cast<uint32_t>(kMostClosesAtKeeper) + 4;
  for (uint32_t i = 1; i <= count; ++i) {
    NoteRecord n = Note(i, now_ - 1000 + i);
    n.postType = kPostNever;
    n.status = kStatusStartPending;
    n.absolute = n.startTime;
    List(n);
  }
  NoteRecord reminder = Note(100, now_ - 1);  // due after them, a real reminder
  reminder.status = kStatusStartPending;
  reminder.absolute = reminder.startTime;
  List(reminder);

  EXPECT_EQ(timer_->CheckNoteList(now_), now_ + kPostRetryAfterFailure);
  EXPECT_EQ(state_->exchange.Kept(), kMostClosesAtKeeper);
  std::vector<Got> closes;
  for (uint32_t i = 1; i <= kMostClosesAtKeeper; ++i) {
    state_->exchange.Pump();  // what the keeper's queue had no room for
    closes.push_back(Read(keeper_));
    EXPECT_EQ(closes.back().id, kCloseNote);
    EXPECT_EQ(closes.back().Note().controlNumber, i);
    EXPECT_EQ(closes.back().Note().status, kStatusClosed);
  }
  EXPECT_TRUE(Quiet(keeper_, 100));
  // The reminder behind them is not held up by the closes that wait.
  const Got posted = Read(reporter_);
  EXPECT_EQ(posted.id, kPostNote);
  EXPECT_EQ(posted.Note().controlNumber, 100u);
  EXPECT_EQ(state_->notes.Size(), 5u);
  EXPECT_EQ(Listed(kMostClosesAtKeeper + 1).postingTime, 0u);  // waits, not posted
  EXPECT_TRUE(state_->closesWaitForKeeper);

  // The keeper answers: it gives each buffer back. Answers that leave more
  // than half the most unanswered wake nothing.
  const auto answer = [&](const Got& g) {
    state_->exchange.TakeAnswer(g.tag, g.header.bufferNumber);
    state_->pool.ReleaseBuffer(g.header.bufferNumber);
  };
  for (size_t i = 0; i < kClosesResumeAtKeeper - 1; ++i) answer(closes[i]);
  WakeTimerForWaitingPosts(*state_, own_);
  EXPECT_TRUE(state_->closesWaitForKeeper);
  for (size_t i = kClosesResumeAtKeeper - 1; i < closes.size(); ++i) answer(closes[i]);
  WakeTimerForWaitingPosts(*state_, own_);
  EXPECT_FALSE(state_->closesWaitForKeeper);

  EXPECT_EQ(timer_->CheckNoteList(now_), 0u);
  for (uint32_t i = kMostClosesAtKeeper + 1; i <= count; ++i) {
    state_->exchange.Pump();
    EXPECT_EQ(Read(keeper_).Note().controlNumber, i);
  }
  EXPECT_TRUE(Quiet(reporter_, 100));
  EXPECT_EQ(state_->notes.Size(), 1u);  // the reminder, posted
}

TEST_F(NoteTimerTest, ARunProgramNoteWithoutReminderRunsItsProgramWithoutAShell) {
  InstallScript("record.cmd", kRecorderScript);
  NoteRecord n = Note(5, now_);
  n.type = kNoteRunProgram;
  n.postType = kPostNone;
  SetFieldText(n.where, "RECORD.CMD");
  SetFieldText(n.what, "one \"two words\" $HOME;touch x `id`");
  state_->actions.ScheduleNote(&n);
  EXPECT_EQ(timer_->CheckNoteList(now_), 0u);
  const std::string expected = "one\ntwo words\n$HOME;touch\nx\n`id`\n";
  EXPECT_TRUE(PollUntil([&] { return ReadWholeFile(db_ / "program.out") == expected; }))
      << ReadWholeFile(db_ / "program.out");
  // Closed, and the keeper is told; the reporter sees nothing.
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kCloseNote);
  EXPECT_EQ(g.Note().status, kStatusClosed);
  EXPECT_EQ(g.Note().controlNumber, 5u);
  EXPECT_EQ(state_->notes.Size(), 0u);
  EXPECT_TRUE(Quiet(reporter_, 100));
}

TEST_F(NoteTimerTest, ARunProgramNoteThatCannotRunOrMayNotRunIsPosted) {
  NoteRecord missing = Note(5, now_);
  missing.type = kNoteRunProgram;
  missing.postType = kPostNone;
  SetFieldText(missing.where, "NOSUCHPROGRAM.EXE");
  state_->actions.ScheduleNote(&missing);
  timer_->CheckNoteList(now_);
  Got g = Read(reporter_);
  ASSERT_EQ(g.id, kPostNote);
  EXPECT_EQ(g.Note().status, kStatusStartPosted);
  EXPECT_TRUE(HasLogEntry(Log(), "Can't execute RunProgram note: %d", 2));

  InstallScript("record.cmd", kRecorderScript);
  NoteRecord privateNote = Note(6, now_);
  privateNote.type = kNoteRunProgram;
  privateNote.postType = kPostNone;
  privateNote.privacy = kPrivacyNoDialOrRun;
  SetFieldText(privateNote.where, "RECORD.CMD");
  state_->actions.ScheduleNote(&privateNote);
  timer_->CheckNoteList(now_);
  EXPECT_EQ(Read(reporter_).Note().controlNumber, 6u);
  EXPECT_FALSE(sys::PathExists(db_ / "program.out"));
}

class InternalNoteTest : public NoteTimerTest {
 protected:
  // Schedules the internal note `noteId` due now and runs the check.
  void RunInternal(uint16_t noteId) {
    for (NoteRecord n : MakeInternalNotes(now_ - 3600)) {
      if (n.noteId != noteId) continue;
      n.startTime = now_;
      n.period = noteId == kInternalAutoPurge ? kAutoPurgePeriod : 0;
      number_ = n.controlNumber;
      ASSERT_EQ(state_->actions.ScheduleNote(&n), 0);
    }
    timer_->CheckNoteList(now_);
  }
  uint32_t number_ = 0;
};

TEST_F(InternalNoteTest, AutoPurgeAsksForThePurgeAndComesBackAPeriodLater) {
  SetContext([&](ContextRecord* c) {
    c->lastPurge = 0;
    c->purgeInterval = 86400;
    c->purgeAge = 5184000;
  });
  RunInternal(kInternalAutoPurge);
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kKillNoteRange);
  EXPECT_EQ(g.header.bufferType, kBufferTypeNote);
  EXPECT_EQ(g.Note().startTime, 0u);
  EXPECT_EQ(g.Note().endTime, TruncateToUnit(kUnitDay, now_ - 5184000));
  EXPECT_EQ(g.Note().duration, g.Note().endTime);
  EXPECT_EQ(Listed(number_).absolute, now_ + kAutoPurgePeriod);
  EXPECT_TRUE(HasLogEntry(Log(), "Requesting purge!", 0));
}

TEST_F(InternalNoteTest, NoPurgeWhenSwitchedOffNotDueOrOfAgeZero) {
  struct Case {
    uint16_t flags;
    uint32_t lastPurge;
    uint32_t age;
    uint32_t interval = 86400;
  } cases[] = {
      {kContextKeepForever, 0, 5184000},
      {0, 0, 0},                     // age 0 would erase everything before today
      {0, T(1998, 3, 10, 0), 5184000},  // the last purge is less than an interval ago
      // Values no dialog writes: an age of a second, an interval of 0.
      {0, 0, 1},
      {0, 0, 5184000, 0},
  };
  for (const Case& c : cases) {
    SetContext([&](ContextRecord* r) {
      r->flags = c.flags;
      r->lastPurge = c.lastPurge;
      r->purgeInterval = c.interval;
      r->purgeAge = c.age;
    });
    RunInternal(kInternalAutoPurge);
    EXPECT_TRUE(Quiet(keeper_, 100)) << c.flags << "/" << c.age;
    EXPECT_EQ(Listed(number_).absolute, now_ + kAutoPurgePeriod);  // re-armed all the same
    state_->notes.RemoveActiveNote(number_);
  }
}

TEST_F(InternalNoteTest, InitialActivationAsksForTheDaysNotesOnce) {
  RunInternal(kInternalInitialActivation);
  // The first pages of two walks: the notes already due, and the coming day's.
  Got g = Read(keeper_);
  ASSERT_EQ(g.id, kGetActiveNotes);
  EXPECT_EQ(g.header.bufferType, kBufferTypeRecord);
  EXPECT_EQ(g.Note().startTime, 0u);
  EXPECT_EQ(g.Note().endTime, now_);
  EXPECT_EQ(g.Note().duration, now_);
  EXPECT_EQ(g.Note().specialFlags, kMostActivatedAtOnce);
  g = Read(keeper_);
  ASSERT_EQ(g.id, kGetActiveNotes);
  EXPECT_EQ(g.Note().startTime, now_);
  EXPECT_EQ(g.Note().endTime, now_ + 86400);
  EXPECT_EQ(g.Note().duration, 86400u);
  EXPECT_EQ(g.Note().specialFlags, kMostActivatedAtOnce);
  EXPECT_TRUE(Quiet(keeper_));
  EXPECT_EQ(state_->notes.TimeLimit(), now_ + 86400);
  EXPECT_FALSE(state_->notes.FindActiveNote(number_));
}

TEST_F(InternalNoteTest, MidnightPrepAndRolloverReArmForTheFollowingDay) {
  now_ = T(1998, 3, 10, 23, 57);
  sys::SetFixedNow(now_);
  RunInternal(kInternalMidnightPrep);
  EXPECT_EQ(Read(keeper_).id, kGetActiveNotes);
  EXPECT_EQ(Read(keeper_).id, kGetActiveNotes);
  EXPECT_EQ(Listed(number_).absolute, T(1998, 3, 11, 23, 57));

  now_ = T(1998, 3, 11, 0, 0, 10);
  sys::SetFixedNow(now_);
  RunInternal(kInternalMidnightRollover);
  Got g = Read(keeper_);
  EXPECT_EQ(g.id, kForceContext);
  EXPECT_EQ(g.buffer, nullptr);
  EXPECT_EQ(Listed(number_).absolute, T(1998, 3, 12, 0, 0, 10));
}

TEST_F(InternalNoteTest, AnUnknownInternalNoteIsTakenOff) {
  NoteRecord n = Note(77, now_);
  n.type = kNoteInternal;
  n.noteId = 9;
  state_->actions.ScheduleNote(&n);
  timer_->CheckNoteList(now_);
  EXPECT_TRUE(HasLogEntry(Log(), "Unknown internal note: %d", 9));
  EXPECT_EQ(state_->notes.Size(), 0u);
}

// The keeper lists a page of notes at a time, in two walks split at the
// moment of the activation: after a full page of a walk the timer asks for
// its next, from the time of the page's last note, once few notes of that
// walk are listed; after a page that came short it asks nothing more.
TEST_F(NoteTimerTest, AFullPageOfActivationsIsFollowedByTheNextOnceItsNotesHaveLeftTheList) {
  const uint32_t first = now_ - 50000;
  state_->activation.Began(now_);
  // A page of `walk` whose `count` notes were due from `from` on, one a
  // second, asked and answered.
  const auto arrive = [&](ActivationWalk walk, uint32_t from, uint32_t count) {
    const uint64_t page = state_->activation.Asked(walk);
    state_->activation.Answered(walk, page, {.activated = count, .last = from + count - 1});
  };
  const auto list = [&](uint32_t number, uint32_t absolute) {
    NoteRecord n = Note(number, absolute);
    n.status = kStatusStartPending;
    n.absolute = absolute;
    List(n);
  };
  // Both first pages came full. The coming day's notes of the second are
  // listed, too many to ask for more of them; the past-due ones have left.
  arrive(ActivationWalk::kPastDue, first, kMostActivatedAtOnce);
  arrive(ActivationWalk::kComing, now_ + 3600, kMostActivatedAtOnce);
  for (uint32_t i = 0; i <= kActivationResumeAtListed; ++i) list(900 + i, now_ + 3600 + i);
  state_->notes.SetTimeLimit(now_ + 86400);
  ASSERT_EQ(timer_->Start(), 0);
  const Got page = Read(keeper_);
  ASSERT_EQ(page.id, kGetActiveNotes);
  EXPECT_EQ(page.Note().startTime, first + kMostActivatedAtOnce - 1);
  EXPECT_EQ(page.Note().endTime, now_);
  EXPECT_EQ(page.Note().duration, now_ - page.Note().startTime);  // no further than the end
  EXPECT_EQ(page.Note().specialFlags, kMostActivatedAtOnce);
  EXPECT_TRUE(Quiet(keeper_));

  // One coming note fewer: the coming walk's next page, once.
  state_->notes.RemoveActiveNote(900);
  state_->timer.Post();
  const Got coming = Read(keeper_);
  ASSERT_EQ(coming.id, kGetActiveNotes);
  EXPECT_EQ(coming.Note().startTime, now_ + 3600 + kMostActivatedAtOnce - 1);
  EXPECT_EQ(coming.Note().endTime, now_ + 86400);
  // Nothing more while those pages are not answered.
  state_->timer.Post();
  EXPECT_TRUE(Quiet(keeper_));
  timer_->Stop();
}

// A walk goes on only from what the keeper said of the walk's own last
// page; an answer to a page asked before, or before the walks began
// again, is not the walk's.
TEST(ActivationPagesTest, AWalkGoesOnOnlyFromTheAnswerToItsOwnLastPage) {
  ActivationPages pages;
  pages.Began(5000);
  // Both first pages are to be asked, from the start of their periods.
  for (const ActivationWalk walk : {ActivationWalk::kPastDue, ActivationWalk::kComing}) {
    EXPECT_TRUE(pages.MoreToAsk(walk));
  }
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kPastDue), 0u);
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kComing), 5000u);
  const uint64_t past = pages.Asked(ActivationWalk::kPastDue);
  EXPECT_FALSE(pages.MoreToAsk(ActivationWalk::kPastDue));
  // An answer to another page changes nothing.
  pages.Answered(ActivationWalk::kPastDue, past + 1, {.activated = kMostActivatedAtOnce, .last = 4900});
  EXPECT_FALSE(pages.MoreToAsk(ActivationWalk::kPastDue));
  pages.Answered(ActivationWalk::kPastDue, past, {.activated = kMostActivatedAtOnce, .last = 1200});
  EXPECT_TRUE(pages.MoreToAsk(ActivationWalk::kPastDue));
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kPastDue), 1200u);
  // A page the keeper cut short (a buffer of its notes could not be sent)
  // is asked again from its last note sent, whatever it activated.
  const uint64_t cut = pages.Asked(ActivationWalk::kPastDue);
  pages.Answered(ActivationWalk::kPastDue, cut, {.activated = 64, .last = 1250, .cutShort = true});
  EXPECT_TRUE(pages.MoreToAsk(ActivationWalk::kPastDue));
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kPastDue), 1250u);
  const uint64_t none = pages.Asked(ActivationWalk::kPastDue);
  pages.Answered(ActivationWalk::kPastDue, none, {.activated = 0, .last = 1250, .cutShort = true});
  EXPECT_TRUE(pages.MoreToAsk(ActivationWalk::kPastDue));
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kPastDue), 1250u);
  // A page that came short was the walk's last.
  const uint64_t next = pages.Asked(ActivationWalk::kPastDue);
  pages.Answered(ActivationWalk::kPastDue, next, {.activated = 3, .last = 1300});
  EXPECT_FALSE(pages.MoreToAsk(ActivationWalk::kPastDue));
  // A page asked before the walks began again is not theirs.
  const uint64_t old = pages.Asked(ActivationWalk::kComing);
  pages.Began(9000);
  pages.Answered(ActivationWalk::kComing, old, {.activated = 1, .last = 8000});
  EXPECT_TRUE(pages.MoreToAsk(ActivationWalk::kComing));
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kComing), 9000u);
  // A page that could not be asked is asked again.
  const uint64_t failed = pages.Asked(ActivationWalk::kComing);
  pages.NotAsked(ActivationWalk::kComing, failed);
  EXPECT_TRUE(pages.MoreToAsk(ActivationWalk::kComing));
  EXPECT_EQ(pages.ContinueFrom(ActivationWalk::kComing), 9000u);
}

// A due note behind notes never posted that wait for the keeper is still
// carried out in the same check: the walk goes on past the waiting ones.
TEST_F(InternalNoteTest, AnInternalNoteBehindNotesWaitingForTheKeeperIsCarriedOut) {
  for (uint32_t i = 1; i <= kMostClosesAtKeeper + 4; ++i) {
    NoteRecord n = Note(i, now_ - 1000 + i);
    n.postType = kPostNever;
    n.status = kStatusStartPending;
    n.absolute = n.startTime;
    List(n);
  }
  RunInternal(kInternalAutoPurge);  // due at now, behind them
  EXPECT_EQ(state_->exchange.Kept(), kMostClosesAtKeeper + 1);  // the closes, then the purge
  EXPECT_TRUE(state_->closesWaitForKeeper);
  EXPECT_EQ(Listed(number_).absolute, now_ + kAutoPurgePeriod);  // carried out and re-armed
  EXPECT_EQ(Listed(kMostClosesAtKeeper + 1).postingTime, 0u);    // still waits
}

TEST_F(NoteTimerTest, AnIdleTimerWaitsTheMaximum) {
  ASSERT_EQ(timer_->Start(), 0);
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log(), "Timer waits until: %ld", now_ + 540); }));
  EXPECT_TRUE(HasLogEntry(Log(), "Timer set for maximum idle.", 0));
  timer_->Stop();
  EXPECT_TRUE(HasLogEntry(Log(), "Timer shutdown!", 0));
}

TEST_F(NoteTimerTest, TheDownMarkerStartsTheControlTaskAboutOnceAMinute) {
  InstallScript("olmdown.cmd", kRecorderScript);
  std::ofstream(programs_ / "OLMDOWN.TXT") << "down\n";
  ASSERT_EQ(timer_->Start(), 0);
  auto runs = [&] {
    const std::string out = ReadWholeFile(db_ / "program.out");
    int n = 0;
    for (size_t at = out.find("-local"); at != std::string::npos; at = out.find("-local", at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(PollUntil([&] { return runs() == 1; }));
  EXPECT_TRUE(HasLogEntry(Log(), "Check file found: starting external control task...", 0));
  sys::SetFixedNow(now_ + 30);
  state_->timer.Post();
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log(), "Timer waits until: %ld", now_ + 30 + 540); }));
  EXPECT_EQ(runs(), 1);
  sys::SetFixedNow(now_ + 61);
  state_->timer.Post();
  ASSERT_TRUE(PollUntil([&] { return runs() == 2; }));
}

class TimerRealTimeTest : public testing::InProcessService {
 protected:
  void TearDown() override {
    timer_.reset();
    InProcessService::TearDown();
  }
  std::unique_ptr<NoteTimer> timer_;
};

TEST_F(TimerRealTimeTest, AReminderDueDuringAHoldIsPostedWhenTheHoldEnds) {
  const int64_t readAt = sys::MonotonicMilliseconds();
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  ContextRecord c = state_->context.Get();
  c.holdUntil = now + 3;
  state_->context.Replace(c);
  NoteRecord n;
  InitNoteRecord(&n);
  n.controlNumber = 1;
  n.type = kNoteAppointment;
  n.startTime = now - 1;
  n.postType = kPostDetailed;
  state_->actions.ScheduleNote(&n);
  timer_ = std::make_unique<NoteTimer>(*state_);
  ASSERT_EQ(timer_->Start(), 0);
  // Nothing is posted while the hold lasts: quiet until shortly before
  // its end, however long the start took on a busy machine. (The clock
  // counts whole seconds: the hold ends at least 2 s after `now` was read.)
  const int64_t holdLeftMs = 2000 - (sys::MonotonicMilliseconds() - readAt);
  if (holdLeftMs > 100) EXPECT_TRUE(Quiet(reporter_, holdLeftMs - 100));
  Got held = Read(keeper_);
  EXPECT_EQ(held.id, kHoldEnded);
  Got posted = Read(reporter_);
  EXPECT_EQ(posted.id, kPostNote);
  EXPECT_GE(static_cast<uint32_t>(sys::Now()), c.holdUntil);
  EXPECT_TRUE(Quiet(keeper_, 200));  // told once
}

}  // namespace
}  // namespace olm
