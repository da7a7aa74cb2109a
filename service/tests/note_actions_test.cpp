/*
 * Checks how scheduling, closing, deferring, handing back and activating change a note and the
 * list of active notes. The tests fix the clock, build a record, sometimes set its status by hand
 * to stand for an earlier step, and pass it to an action. The action writes the new status and
 * times into the caller's record, while the list keeps a copy of its own, so tests look at both.
 * The note actions and the test share one list, and its time limit decides which far notes get in.
 * Expected times are wall-clock times in a fixed zone, which matters around changes of daylight
 * time.
 */
#include "service/note_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/repeat_engine.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"
#include "service/active_note_list.h"
#include "service/internal_notes.h"

namespace olm {
namespace {

uint32_t T(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, s));
}

// Builds an appointment with no length and no repetition; tests set other fields afterwards. The
// lead is signed here but stored unsigned, so a negative one wraps and has to be read back as
// int32_t.
NoteRecord Note(uint32_t controlNumber, uint32_t start, int32_t backoff = 0) {
  NoteRecord n;
  InitNoteRecord(&n);
  n.controlNumber = controlNumber;
  n.type = kNoteAppointment;
  n.startTime = start;
  n.endTime = start;
  n.backoff = static_cast<uint32_t>(backoff);
  n.granularity = kUnitMinute;
  return n;
}

class NoteActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetFixedNow(now_); }
  // The fixed time is set outside the fixture object, so without this it would outlast the test.
  void TearDown() override { sys::SetNowSource(nullptr); }

  // Gives the control numbers in list order, so one comparison checks both which notes are listed
  // and how they are sorted.
  std::vector<uint32_t> ListedNumbers() {
    std::vector<uint32_t> out;
    for (const NoteRecord& n : list_.Notes()) out.push_back(n.controlNumber);
    return out;
  }

  const uint32_t now_ = T(1998, 3, 10, 12);
  int inserts_ = 0;
  // Members are initialized in the order they are declared: the list has to come before the
  // actions that refer to it, and the counter before the callback that raises it.
  ActiveNoteList list_{[this] { ++inserts_; }};
  NoteActions actions_{list_};
};

TEST_F(NoteActionsTest, EntriesAreOrderedByTimeAndTheNewestOfEqualTimesComesFirst) {
  NoteRecord a = Note(1, now_ + 600), b = Note(2, now_ + 300), c = Note(3, now_ + 600);
  ASSERT_EQ(actions_.ScheduleNote(&a), 0);
  ASSERT_EQ(actions_.ScheduleNote(&b), 0);
  ASSERT_EQ(actions_.ScheduleNote(&c), 0);
  // Notes 1 and 3 share now + 600; 3 was added later and so stands before 1. Note 2, at now + 300,
  // leads both.
  EXPECT_EQ(ListedNumbers(), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(inserts_, 3);  // every insertion wakes the timer
}

TEST_F(NoteActionsTest, WithoutStartOrReminderANoteIsUnscheduled) {
  NoteRecord n = Note(1, 0);
  // Set to another value first, so that the change to kUnitBeyondYear below can be seen.
  n.granularity = kUnitDay;
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  EXPECT_EQ(n.status, kStatusUnscheduled);
  EXPECT_EQ(n.granularity, kUnitBeyondYear);
  EXPECT_EQ(n.absolute, 0u);
  EXPECT_EQ(list_.Size(), 0u);
}

TEST_F(NoteActionsTest, AReminderAheadOfTheStartIsTheNextAction) {
  NoteRecord n = Note(1, now_ + 3600, 900);
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  EXPECT_EQ(n.status, kStatusAlarmPending);
  EXPECT_EQ(n.alarmTime, now_ + 2700);
  EXPECT_EQ(n.absolute, now_ + 2700);
  EXPECT_EQ(n.postingTime, 0u);

  // The lead keeps the wall-clock time across the change to daylight time.
  NoteRecord dst = Note(2, T(1998, 4, 5, 9), 86400);
  // Only 23 hours pass between 09:00 on April 4 and 09:00 on April 5, so taking 86400 seconds off
  // the start would give 08:00.
  ASSERT_EQ(actions_.ScheduleNote(&dst), 0);
  EXPECT_EQ(dst.alarmTime, T(1998, 4, 4, 9));

  NoteRecord plain = Note(3, now_ + 60);
  ASSERT_EQ(actions_.ScheduleNote(&plain), 0);
  EXPECT_EQ(plain.status, kStatusStartPending);
  EXPECT_EQ(plain.absolute, now_ + 60);
  EXPECT_EQ(plain.alarmTime, 0u);
}

// The lead counts the clock: the alarm lies where the clock reads the lead
// less than at the start, on either side of a change of daylight time (in
// 2027 daylight time begins on April 4 and ends on October 31).
TEST_F(NoteActionsTest, TheAlarmLiesTheLeadBeforeTheStartOnTheClock) {
  constexpr int32_t kHour = 3600;
  // In the first row, 32 hours and a second before April 4, 09:00 reads April 3, 00:59:59 on the
  // clock, though only 31 hours and a second pass. In the row before the repeated hour, 03:00 less
  // 2:30 reads 00:30, while three and a half hours pass.
  struct Case {
    const char* what;
    uint32_t start;
    int32_t lead;
    uint32_t alarm;
  } cases[] = {
      {"spring, alarm in standard time", T(2027, 4, 4, 9), 32 * kHour + 1, T(2027, 4, 3, 0, 59, 59)},
      {"spring, days ahead", T(2027, 4, 5, 9), 5 * 86400 + 18 * kHour + 1, T(2027, 3, 30, 14, 59, 59)},
      {"spring, both in daylight time", T(2027, 4, 6, 9), 15 * kHour, T(2027, 4, 5, 18)},
      {"autumn, alarm in daylight time", T(2027, 11, 1, 9), 55 * kHour + 1, T(2027, 10, 30, 1, 59, 59)},
      {"autumn, just before the repeated hour", T(2027, 10, 31, 3), 2 * kHour + 1800, T(2027, 10, 31, 0, 30)},
      {"autumn, both in standard time", T(2027, 11, 2, 9), 15 * kHour, T(2027, 11, 1, 18)},
      {"a plain day", T(2027, 6, 15, 9), 900, T(2027, 6, 15, 8, 45)},
      // A negative lead puts the alarm after the start, as the note entry
      // dialog shows it.
      {"after the start", T(2027, 4, 3, 23), -10 * kHour, T(2027, 4, 4, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteRecord n = Note(1, c.start, c.lead);
    ASSERT_EQ(actions_.ScheduleNote(&n), 0);
    EXPECT_EQ(n.status, kStatusAlarmPending);
    EXPECT_EQ(n.alarmTime, c.alarm);
    // The alarm is the next action even with a negative lead, where the start on April 3 at 23:00
    // comes before the alarm on April 4 at 09:00.
    EXPECT_EQ(n.absolute, c.alarm);
  }
}

// Each instance of a repeating note keeps the lead on the clock: a weekly
// meeting at 09:00 reminded at 18:00 the evening before is reminded at
// 18:00 for the instance after either change too.
TEST_F(NoteActionsTest, TheNextInstanceKeepsTheAlarmsTimeOfDay) {
  struct Case {
    uint32_t posted;
    uint32_t next;
    uint32_t alarm;
  } cases[] = {
      {T(2027, 3, 28, 9), T(2027, 4, 4, 9), T(2027, 4, 3, 18)},
      {T(2027, 10, 24, 9), T(2027, 10, 31, 9), T(2027, 10, 30, 18)},
      {T(2027, 4, 4, 9), T(2027, 4, 11, 9), T(2027, 4, 10, 18)},
  };
  for (const Case& c : cases) {
    // Three hours after the posted start, that instance is over, while the next one and its alarm
    // still lie ahead. This is why the note ends up waiting for an alarm.
    sys::SetFixedNow(c.posted + 3 * 3600);
    NoteRecord weekly = Note(1, c.posted, 15 * 3600);
    weekly.periodMask = kUnitWeek;
    weekly.status = kStatusStartPosted;
    ASSERT_EQ(actions_.CloseNote(&weekly), 0);
    EXPECT_EQ(weekly.startTime, c.next);
    EXPECT_EQ(weekly.status, kStatusAlarmPending);
    EXPECT_EQ(weekly.alarmTime, c.alarm);
  }
}

TEST_F(NoteActionsTest, AToDoWithoutStartUsesTheNegatedBackoffAsItsAlarm) {
  list_.SetTimeLimit(now_ + 86400);
  // With no start to count back from, the backoff holds the alarm time itself, negated: -(now +
  // 7200) gives an alarm at now + 7200.
  NoteRecord within = Note(1, 0, -static_cast<int32_t>(now_ + 7200));
  within.type = kNoteToDo;
  ASSERT_EQ(actions_.ScheduleNote(&within), 0);
  EXPECT_EQ(within.alarmTime, now_ + 7200);
  EXPECT_EQ(within.status, kStatusAlarmPending);
  // Two days ahead lies past the one-day limit: the note gets its status as usual but is kept off
  // the list.
  NoteRecord beyond = Note(2, 0, -static_cast<int32_t>(now_ + 2 * 86400));
  beyond.type = kNoteToDo;
  ASSERT_EQ(actions_.ScheduleNote(&beyond), 0);
  EXPECT_EQ(beyond.status, kStatusAlarmPending);
  EXPECT_EQ(ListedNumbers(), std::vector<uint32_t>{1});

  // An absolute alarm outside the valid range leaves the note unscheduled.
  NoteRecord invalid = Note(3, 0, -5);
  // Negating -5 gives the time 5, which is refused; the alarm time is then left at zero and not at
  // the bad value.
  ASSERT_EQ(actions_.ScheduleNote(&invalid), 0);
  EXPECT_EQ(invalid.status, kStatusUnscheduled);
  EXPECT_EQ(invalid.alarmTime, 0u);
}

TEST_F(NoteActionsTest, TheHorizonHoldsBackFarNotesOnlyWhileItLiesAhead) {
  NoteRecord far = Note(1, now_ + 40 * 86400);
  ASSERT_EQ(actions_.ScheduleNote(&far), 0);
  EXPECT_EQ(list_.Size(), 1u);  // no horizon yet: everything valid is listed

  list_.SetTimeLimit(now_ + 86400);
  NoteRecord far2 = Note(2, now_ + 40 * 86400);
  ASSERT_EQ(actions_.ScheduleNote(&far2), 0);
  NoteRecord internal = Note(3, now_ + 40 * 86400);
  internal.type = kNoteInternal;
  ASSERT_EQ(actions_.ScheduleNote(&internal), 0);
  // Note 2 is held back and the internal note 3 is exempt. Note 1 stays, since setting a limit
  // does not remove what is already listed; 3 precedes 1 because their times are equal and it is
  // newer.
  EXPECT_EQ(ListedNumbers(), (std::vector<uint32_t>{3, 1}));

  list_.SetTimeLimit(now_ - 1);  // passed: everything is listed again
  NoteRecord far3 = Note(4, now_ + 40 * 86400);
  ASSERT_EQ(actions_.ScheduleNote(&far3), 0);
  // These are notes 1, 3 and 4. Note 2 was held back earlier, and moving the limit does not bring
  // it in by itself.
  EXPECT_EQ(list_.Size(), 3u);
}

TEST_F(NoteActionsTest, ClosingAPostedAlarmWaitsForTheStart) {
  // The lead equals the time left until the start, so the alarm falls exactly at the present
  // moment.
  NoteRecord n = Note(1, now_ + 1800, 1800);
  n.status = kStatusAlarmPosted;
  n.absolute = now_;
  ASSERT_EQ(actions_.CloseNote(&n), 0);
  EXPECT_EQ(n.status, kStatusStartPending);
  EXPECT_EQ(n.absolute, now_ + 1800);
  EXPECT_EQ(ListedNumbers(), std::vector<uint32_t>{1});

  // An alarm that was set after the start leaves nothing to wait for.
  NoteRecord late = Note(2, now_ - 60);
  late.status = kStatusAlarmPosted;
  late.absolute = now_;
  ASSERT_EQ(actions_.CloseNote(&late), 0);
  // The start passed a minute ago, so there is no later time to wait for.
  EXPECT_EQ(late.status, kStatusUnscheduled);
}

TEST_F(NoteActionsTest, ClosingAnyOtherSingleNoteOrAnInstanceEndsIt) {
  NoteRecord n = Note(1, now_ - 60);
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  // Only the caller's record is marked posted; the entry listed by ScheduleNote is still there,
  // and closing has to take it off.
  n.status = kStatusStartPosted;
  ASSERT_EQ(actions_.CloseNote(&n), 0);
  EXPECT_EQ(n.status, kStatusClosed);
  EXPECT_EQ(list_.Size(), 0u);

  NoteRecord instance = Note(2, now_ - 60);
  instance.periodMask = kUnitDay;
  // This value alone sets the note apart from a series. With zero here, the daily period would
  // move it to the next day instead of closing it, as the next test shows.
  instance.spareB = 77;  // an instance of a repeating note
  instance.status = kStatusStartPosted;
  ASSERT_EQ(actions_.CloseNote(&instance), 0);
  EXPECT_EQ(instance.status, kStatusClosed);
}

TEST_F(NoteActionsTest, ClosingAPostedSeriesMovesItToItsNextInstanceUnlisted) {
  NoteRecord daily = Note(1, T(1998, 3, 10, 9));
  daily.periodMask = kUnitDay;
  daily.duration = 3600;
  daily.status = kStatusStartPosted;
  daily.specialFlags = kSpecialRepeatFromInstance | kSpecialClearedOnClose;
  daily.instanceTime = T(1998, 3, 10, 9);
  ASSERT_EQ(actions_.CloseNote(&daily), 0);
  EXPECT_EQ(daily.startTime, T(1998, 3, 11, 9));
  // The end is worked out from the new start plus the duration, 09:00 plus 3600 seconds, since the
  // old end was equal to the old start.
  EXPECT_EQ(daily.endTime, T(1998, 3, 11, 10));
  EXPECT_EQ(daily.status, kStatusStartPending);
  EXPECT_EQ(daily.specialFlags, 0);
  // The keeper's ActivateNote brings it back when it is due.
  EXPECT_EQ(list_.Size(), 0u);
}

TEST_F(NoteActionsTest, ClosingASeriesThatHasEndedClosesIt) {
  NoteRecord n = Note(1, T(1998, 3, 10, 9));
  n.periodMask = kUnitDay;
  // The next instance would be on March 11 at 09:00, past this cutoff, so the series has nothing
  // left.
  n.periodCutoff = T(1998, 3, 10, 23);
  n.status = kStatusStartPosted;
  ASSERT_EQ(actions_.CloseNote(&n), 0);
  EXPECT_EQ(n.status, kStatusClosed);
  EXPECT_EQ(n.absolute, 0u);
  EXPECT_EQ(n.alarmTime, 0u);
}

TEST_F(NoteActionsTest, DeferringWithoutATimeStepsByTheGranularity) {
  NoteRecord n = Note(1, now_ - 9000);  // two and a half hours ago
  n.granularity = kUnitHour;
  n.status = kStatusStartPosted;
  ASSERT_EQ(actions_.DeferNote(&n), 0);
  // Whole hours are added to the start until the result lies ahead: two hours give now - 1800,
  // still past, and three give now + 1800.
  EXPECT_EQ(n.deferTime, now_ - 9000 + 3 * 3600);
  EXPECT_EQ(n.status, kStatusDeferred);
  EXPECT_EQ(n.absolute, n.deferTime);
  EXPECT_EQ(ListedNumbers(), std::vector<uint32_t>{1});

  // A deferral that ends before the start is an alarm.
  NoteRecord early = Note(2, now_ + 7200, 3600);
  // A time that is already set is used as it stands, without stepping. It also replaces the alarm
  // that the lead would give, now + 3600.
  early.deferTime = now_ + 600;
  ASSERT_EQ(actions_.DeferNote(&early), 0);
  EXPECT_EQ(early.status, kStatusAlarmPending);
  EXPECT_EQ(early.alarmTime, now_ + 600);
}

TEST_F(NoteActionsTest, HandingBackAPostedNoteRestoresItsWaitingState) {
  struct Case {
    int16_t from;
    int16_t to;
  } cases[] = {{kStatusAlarmPosted, kStatusAlarmPending}, {kStatusAlarmPending, kStatusAlarmPending},
               {kStatusStartPosted, kStatusStartPending}, {kStatusDeferredPosted, kStatusDeferred},
               {kStatusClosed, kStatusClosed}};
  uint32_t number = 10;
  for (const Case& c : cases) {
    // Each case has its own number, so the lookup below cannot find an entry left by an earlier
    // case.
    NoteRecord n = Note(number++, now_ - 10);
    n.status = c.from;
    n.absolute = now_ - 10;
    n.postingTime = now_ - 5;
    ASSERT_EQ(actions_.CancelPostNote(&n), 0);
    EXPECT_EQ(n.status, c.to) << c.from;
    EXPECT_EQ(n.postingTime, 0u);
    // None of these notes was scheduled first, so handing back is what lists them, and that
    // includes the closed one.
    EXPECT_TRUE(list_.FindActiveNote(n.controlNumber)) << c.from;
  }
  NoteRecord scheduled = Note(1, now_ + 600, 60);
  scheduled.status = kStatusScheduled;
  ASSERT_EQ(actions_.CancelPostNote(&scheduled), 0);
  EXPECT_EQ(scheduled.status, kStatusAlarmPending);
  // A note that is merely scheduled has its times worked out afresh: 600 seconds ahead less the
  // lead of 60.
  EXPECT_EQ(scheduled.absolute, now_ + 540);
}

TEST_F(NoteActionsTest, ActivatingAListedNoteChangesNothing) {
  NoteRecord n = Note(1, now_ + 60);
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  {
    NoteListLock lock(list_);
    // Changes the listed copy only. If activation replaced the entry with the caller's record,
    // this posting time would be lost. The inner scope ends the lock before the list is used
    // again.
    list_.EntriesWhileLocked().front().note.postingTime = now_;
  }
  NoteRecord again = n;
  again.absolute = now_ + 5000;
  ASSERT_EQ(actions_.ActivateNote(&again), 0);
  ASSERT_EQ(list_.Size(), 1u);
  EXPECT_EQ(list_.Notes()[0].postingTime, now_);
  EXPECT_EQ(list_.Notes()[0].absolute, now_ + 60);

  NoteRecord fresh = Note(2, now_ + 120);
  fresh.absolute = now_ + 120;
  fresh.status = kStatusStartPending;
  ASSERT_EQ(actions_.ActivateNote(&fresh), 0);
  EXPECT_EQ(list_.Size(), 2u);
  ASSERT_EQ(actions_.DeactivateNote(&fresh), 0);
  EXPECT_EQ(ListedNumbers(), std::vector<uint32_t>{1});
}

TEST_F(NoteActionsTest, KillAndResetTakeTheOldEntryOff) {
  NoteRecord n = Note(1, now_ + 60);
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  n.startTime = now_ + 120;
  ASSERT_EQ(actions_.ResetNote(&n), 0);
  // One entry, not two: the reset replaces the old entry, found by control number, although the
  // start has changed.
  ASSERT_EQ(list_.Size(), 1u);
  EXPECT_EQ(list_.Notes()[0].absolute, now_ + 120);
  ASSERT_EQ(actions_.KillNote(&n), 0);
  EXPECT_EQ(n.status, kStatusKilled);
  EXPECT_EQ(list_.Size(), 0u);
}

TEST_F(NoteActionsTest, TheListedCopyLosesTheRewriteFlag) {
  NoteRecord n = Note(1, now_ + 60);
  n.specialFlags = kSpecialRewriteInstances | kSpecialMarked;
  ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  EXPECT_EQ(list_.Notes()[0].specialFlags, kSpecialMarked);
  // The flag is removed from the copy alone; the caller's record still carries it after the call.
  EXPECT_EQ(n.specialFlags, kSpecialRewriteInstances | kSpecialMarked);
}

TEST_F(NoteActionsTest, InternalNotesHaveDistinctNumbersBelowTheCounter) {
  const std::vector<NoteRecord> notes = MakeInternalNotes(now_);
  ASSERT_EQ(notes.size(), 4u);
  const char* labels[] = {">>> AUTO PURGE <<<", ">>> MIDNIGHT PREP <<<", ">>> MIDNIGHT ROLLOVER <<<",
                          ">>> INITIAL ACTIVATION <<<"};
  const uint16_t ids[] = {1, 4, 2, 3};
  // Two starts count from the present and two from the coming midnight: three minutes before it
  // and ten seconds after it.
  const uint32_t starts[] = {now_ + 1020, T(1998, 3, 11, 0) - 180, T(1998, 3, 11, 0) + 10, now_ + 30};
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].type, kNoteInternal);
    EXPECT_EQ(notes[i].noteId, ids[i]);
    EXPECT_STREQ(notes[i].what, labels[i]);
    EXPECT_EQ(notes[i].startTime, starts[i]) << i;
    EXPECT_LT(notes[i].controlNumber, now_ + 1);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(notes[i].controlNumber, notes[j].controlNumber);
  }
  EXPECT_EQ(notes[0].period, 21600u);
  // All four are listed, whatever the horizon.
  list_.SetTimeLimit(now_ + 10);
  // Each note is copied because scheduling writes to its record and the vector is const. The limit
  // of now + 10 lies before all four starts, so ordinary notes at these times would be held back.
  for (NoteRecord n : notes) ASSERT_EQ(actions_.ScheduleNote(&n), 0);
  EXPECT_EQ(list_.Size(), 4u);
}

}  // namespace
}  // namespace olm
