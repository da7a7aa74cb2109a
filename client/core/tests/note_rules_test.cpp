/*
 * Checks the rules that keep a note record's times, type and flags consistent when it is
 * normalised, changes type, is dropped onto another note or is newly made. Changing the type and
 * moving a note end in the same normalisation, so their expected values rest on the rules in the
 * Normalisation test. Moving also relies on the snapping of times into a period, which has a test
 * of its own. The fixture holds the clock at kNow, because some results depend on the present
 * time. The last test works on process-wide settings and resets the group and the viewed type at
 * its end.
 */
#include "client/core/note_rules.h"

#include <gtest/gtest.h>

#include "client/core/phone_book_entry.h"
#include "client/core/view_filters.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

// Inputs and expected values both go through this one conversion, so comparisons stay in whole
// seconds.
uint32_t T(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, minute, second));
}

// A Monday noon. Deferral times in these tests count as past or future against this moment.
const uint32_t kNow = T(1998, 4, 6, 12, 0);

// Normalising reads the clock: a program without times gets the present time, and a deferral
// before now is dropped. With a running clock those rows could not name exact values.
class NoteRules : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetFixedNow(kNow); }
  void TearDown() override { sys::SetNowSource(nullptr); }

  // The duration is taken from the two times only when the end is later. The fields are unsigned,
  // so subtracting for a missing or earlier end would wrap to a huge number.
  static NoteRecord Note(int type, uint32_t start, uint32_t end, int granularity = 4) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.type = static_cast<int16_t>(type);
    note.startTime = start;
    note.endTime = end;
    note.duration = end > start ? end - start : 0;
    note.granularity = static_cast<int16_t>(granularity);
    return note;
  }
};

// Type 5, the program, is the one type from 0 to 10 that must have a start and has no end. The
// normalisation rows for programs follow from these two answers.
TEST_F(NoteRules, TypesThatNeedAStart) {
  for (int type = 0; type <= 10; ++type) {
    EXPECT_EQ(NoteTypeNeedsStart(type), type == 5) << type;
    EXPECT_EQ(NoteTypeHasNoEnd(type), type == 5) << type;
  }
}

TEST_F(NoteRules, Normalisation) {
  const uint32_t nine = T(1998, 4, 7, 9, 0);
  const uint32_t five = T(1998, 4, 7, 17, 0, 40);
  // The fields after the input record are the values expected once NormalizeNote has run, with 0
  // meaning that the time or duration is absent.
  struct Case {
    const char* what;
    NoteRecord in;
    uint32_t start, end, duration, alarm, backoff, defer;
    int granularity;
    bool startFromEnd;
  };
  // A program has no end of its own, so a lone end time becomes its start. The 40 seconds of five
  // survive here.
  NoteRecord programEnd = Note(5, 0, five);
  NoteRecord programNone = Note(5, 0, 0);
  // Expected to come out as 17:00:00 for both start and end: the 40 seconds are dropped, and the
  // flag records that the start was taken from the end.
  NoteRecord endOnly = Note(1, 0, five, 5);
  NoteRecord laterStart = Note(1, nine, nine);
  // The flag is set although a start is present, so normalising has to take it away again.
  laterStart.specialFlags = kSpecialStartFromEnd;
  NoteRecord backwards = Note(2, five, nine);
  // A stale length that matches neither time. It must become 0 when the end is pulled up to the
  // start.
  backwards.duration = 77;
  NoteRecord pastDefer = Note(2, nine, nine);
  // One second before the fixed present is enough for the deferral to be dropped.
  pastDefer.deferTime = kNow - 1;
  NoteRecord deferBeforeAlarm = Note(2, nine, nine);
  deferBeforeAlarm.backoff = 600;
  deferBeforeAlarm.alarmTime = nine - 600;
  // The alarm is due 600 seconds before nine, at 8:50. A deferral to that same moment would not
  // put it off, so it is cleared while alarm and backoff stay.
  deferBeforeAlarm.deferTime = nine - 600;
  NoteRecord deferKept = deferBeforeAlarm;
  // 8:55 lies between the alarm at 8:50 and the start at 9:00, so this deferral is kept.
  deferKept.deferTime = nine - 300;
  NoteRecord alarmAtStart = Note(2, nine, nine);
  alarmAtStart.alarmTime = nine;
  alarmAtStart.backoff = 0;
  NoteRecord alarmLate = Note(2, nine, nine);
  // An alarm must come before the start. One minute after it, both the alarm and its backoff of 60
  // go to 0.
  alarmLate.alarmTime = nine + 60;
  alarmLate.backoff = 60;
  NoteRecord noStart = Note(1, 0, 0, 4);
  // A granularity of 10 goes with a note that has no start, as the noStart row shows. With a
  // start, it is worked out again from that time: midnight on the first of a month gives 8.
  NoteRecord coarse = Note(1, T(1998, 5, 1), T(1998, 5, 1), 10);
  NoteRecord fine = Note(1, nine, nine, 2);
  const Case cases[] = {
      {"program with only an end runs then", programEnd, five, five, 0, 0, 0, 0, 4, false},
      {"program without times runs now", programNone, kNow, kNow, 0, 0, 0, 0, 4, false},
      {"end without start", endOnly, T(1998, 4, 7, 17), T(1998, 4, 7, 17), 0, 0, 0, 0, 5, true},
      {"a start clears the flag", laterStart, nine, nine, 0, 0, 0, 0, 4, false},
      {"end before start", backwards, five, five, 0, 0, 0, 0, 4, false},
      {"deferral in the past", pastDefer, nine, nine, 0, 0, 0, 0, 4, false},
      {"deferral not after the alarm", deferBeforeAlarm, nine, nine, 0, nine - 600, 600, 0, 4, false},
      {"deferral after the alarm", deferKept, nine, nine, 0, nine - 600, 600, nine - 300, 4, false},
      {"alarm at the start", alarmAtStart, nine, nine, 0, 0, 0, 0, 4, false},
      {"alarm after the start", alarmLate, nine, nine, 0, 0, 0, 0, 4, false},
      {"no start at all", noStart, 0, 0, 0, 0, 0, 0, 10, false},
      {"granularity 10 from the start", coarse, T(1998, 5, 1), T(1998, 5, 1), 0, 0, 0, 0, 8, false},
      {"granularity 2 from the start", fine, nine, nine, 0, 0, 0, 0, 3, false},
  };
  for (const Case& c : cases) {
    // NormalizeNote edits the record in place, so each row works on a copy of its input.
    NoteRecord note = c.in;
    EXPECT_EQ(NormalizeNote(&note), 0);
    EXPECT_EQ(note.startTime, c.start) << c.what;
    EXPECT_EQ(note.endTime, c.end) << c.what;
    EXPECT_EQ(note.duration, c.duration) << c.what;
    EXPECT_EQ(note.alarmTime, c.alarm) << c.what;
    EXPECT_EQ(note.backoff, c.backoff) << c.what;
    EXPECT_EQ(note.deferTime, c.defer) << c.what;
    EXPECT_EQ(note.granularity, c.granularity) << c.what;
    EXPECT_EQ((note.specialFlags & kSpecialStartFromEnd) != 0, c.startFromEnd) << c.what;
  }
}

TEST_F(NoteRules, ChangeType) {
  const uint32_t nine = T(1998, 4, 7, 9, 0);
  // A target of 0x100 or more is a set in which bit n stands for type n + 1. 0x106 has bits 1 and
  // 2, types 2 and 3, so a type 3 note stays as it is. 0x148 has bits 3 and 6, types 4 and 7, and
  // gives 4. 0x1A0 has bits 5 and 7, types 6 and 8, which are no use here, while 0x1A2 adds bit 1
  // and so gives 2. Plain values of 0, -4 and 9 leave the type alone.
  struct Case {
    int from;
    int to;
    int result;
  } cases[] = {
      {3, 0x106, 3},   // appointments and meetings: a meeting stays one
      {3, 0x148, 4},   // phone calls and to-do items: the first of the set
      {3, 0x140, 7},
      {3, 7, 7},
      {3, 0, 3},
      {3, -4, 3},
      {3, 9, 3},
      {3, 0x100, 3},   // a set without a known type keeps the note's type
      {3, 0x1A0, 3},
      {3, 0x1A2, 2},
  };
  for (const Case& c : cases) {
    NoteRecord note = Note(c.from, nine, nine + 3600);
    EXPECT_EQ(ChangeNoteType(&note, c.to), 0);
    EXPECT_EQ(note.type, c.result) << c.from << " to " << c.to;
  }
  // The new type's rules apply: a program has no end.
  NoteRecord meeting = Note(3, nine, nine + 3600);
  ChangeNoteType(&meeting, 5);
  EXPECT_EQ(meeting.startTime, nine);
  EXPECT_EQ(meeting.endTime, nine);
  EXPECT_EQ(meeting.duration, 0u);
}

// The time moves by the coarsest step that lands in the period, and keeps its time of day. From
// March 15 into April, three weeks would reach April 5, but the month step wins with April 15. For
// the week from April 5 the month step overshoots, so the 21 days are used. If no step fits, the
// time comes back unchanged; an invalid time gives the start of the period.
TEST_F(NoteRules, Snapping) {
  const uint32_t march15 = T(1998, 3, 15, 10, 0);  // a Sunday
  // Period ends are inclusive: the last second before the next month or week begins.
  const uint32_t aprilStart = T(1998, 4, 1), aprilEnd = T(1998, 5, 1) - 1;
  const uint32_t weekStart = T(1998, 4, 5), weekEnd = T(1998, 4, 12) - 1;
  struct Case {
    const char* what;
    bool forward;
    uint32_t t, start, end, result;
  } cases[] = {
      {"month: a month step", true, march15, aprilStart, aprilEnd, T(1998, 4, 15, 10, 0)},
      {"week: whole weeks", true, march15, weekStart, weekEnd, T(1998, 4, 5, 10, 0)},
      {"year: a year step", true, march15, T(1999, 1, 1), T(2000, 1, 1) - 1, T(1999, 3, 15, 10, 0)},
      {"day: no coarser step fits", true, march15, T(1998, 4, 8), T(1998, 4, 9) - 1, T(1998, 4, 8, 10, 0)},
      {"nothing fits", true, march15, T(1998, 4, 8, 12), T(1998, 4, 8, 13), march15},
      {"invalid time", true, 0, aprilStart, aprilEnd, aprilStart},
      {"back a month", false, T(1998, 5, 20, 8, 0), aprilStart, aprilEnd, T(1998, 4, 20, 8, 0)},
      {"back a year", false, T(1999, 4, 20, 8, 0), aprilStart, aprilEnd, T(1998, 4, 20, 8, 0)},
      {"back by weeks", false, T(1998, 4, 28, 8, 0), weekStart, weekEnd, T(1998, 4, 7, 8, 0)},
      {"back: nothing fits", false, T(1998, 4, 28, 8, 0), T(1998, 4, 8, 12), T(1998, 4, 8, 13),
       T(1998, 4, 28, 8, 0)},
      {"back: invalid time", false, 5, aprilStart, aprilEnd, aprilStart},
  };
  for (const Case& c : cases) {
    const uint32_t r = c.forward ? SnapTimeForward(c.t, c.start, c.end) : SnapTimeBack(c.t, c.start, c.end);
    EXPECT_EQ(r, c.result) << c.what;
  }
}

TEST_F(NoteRules, MoveOntoTarget) {
  const uint32_t march15 = T(1998, 3, 15, 10, 0);
  NoteRecord month = Note(2, T(1998, 4, 1), T(1998, 5, 1) - 1, 8);
  // Without an end, the period must come from the start and the granularity of 8, and still cover
  // April.
  NoteRecord monthNoEnd = Note(2, T(1998, 4, 1), 0, 8);
  // Type 9 means any type, so a note dropped here keeps its own, whereas the month targets turn it
  // into type 2.
  NoteRecord week = Note(9, T(1998, 4, 5), T(1998, 4, 12) - 1, 7);

  struct Case {
    const char* what;
    const NoteRecord* target;
    uint32_t start;
    int type;
  } cases[] = {
      {"onto a month", &month, T(1998, 4, 15, 10, 0), 2},
      {"onto a month without an end", &monthNoEnd, T(1998, 4, 15, 10, 0), 2},
      {"onto a week of any type", &week, T(1998, 4, 5, 10, 0), 3},
  };
  for (const Case& c : cases) {
    // A meeting of 90 minutes. The move shifts the start and carries the 5400 seconds along to the
    // new end.
    NoteRecord note = Note(3, march15, march15 + 5400);
    note.deferTime = march15 + 60;  // after the old start, long before the new one
    EXPECT_EQ(MoveNoteOntoTarget(&note, *c.target), 0);
    EXPECT_EQ(note.startTime, c.start) << c.what;
    EXPECT_EQ(note.endTime, c.start + 5400) << c.what;
    EXPECT_EQ(note.type, c.type) << c.what;
    EXPECT_EQ(note.deferTime, 0u) << c.what;
    // The note keeps its own granularity and does not take over the 8 or 7 of the target.
    EXPECT_EQ(note.granularity, 4) << c.what;
  }

  // Already inside: the note stays where it is.
  NoteRecord inside = Note(3, T(1998, 4, 20, 9, 0), T(1998, 4, 20, 10, 0));
  inside.deferTime = T(1998, 4, 20, 8, 0);
  // Half an hour before 9:00 is 8:30, so the deferral to 8:00 comes too early to be kept.
  inside.backoff = 1800;
  MoveNoteOntoTarget(&inside, month);
  EXPECT_EQ(inside.startTime, T(1998, 4, 20, 9, 0));
  EXPECT_EQ(inside.deferTime, 0u);  // normalised with the new type: before the alarm
  EXPECT_EQ(inside.type, 2);

  // Onto the phone book: the note becomes an entry.
  NoteRecord book = Note(4, kPhoneBookStartTime, kPhoneBookStartTime);
  NoteRecord repeating = Note(3, march15, march15 + 600);
  repeating.spareB = 12;
  repeating.periodMask = 7;
  // Two of these flags belong to repeating and must go with spareB and periodMask, since an entry
  // does not repeat. The marked flag has nothing to do with time and stays.
  repeating.specialFlags = kSpecialOwnData | kSpecialRepeatFromInstance | kSpecialMarked;
  EXPECT_EQ(MoveNoteOntoTarget(&repeating, book), 0);
  EXPECT_TRUE(IsPhoneBookEntry(repeating));
  EXPECT_EQ(repeating.endTime, kPhoneBookStartTime);
  EXPECT_EQ(repeating.duration, 0u);
  EXPECT_EQ(repeating.spareB, 0u);
  EXPECT_EQ(repeating.periodMask, 0);
  EXPECT_EQ(repeating.specialFlags, kSpecialMarked);

  // To-do items onto completed and uncompleted lists.
  struct ToDo {
    int16_t listStatus;
    int16_t noteStatus;
    int16_t result;
  } todos[] = {
      {-9, 2, 9}, {-9, 9, 9}, {9, 9, 2}, {9, 10, 2}, {9, 3, 3}, {0, 2, 2}, {1, 9, 9},
  };
  for (const ToDo& t : todos) {
    NoteRecord list = Note(7, 0, 0);
    list.generalFlags = 0x8000;
    list.status = t.listStatus;
    NoteRecord item = Note(7, T(1998, 4, 7, 9), T(1998, 4, 7, 9));
    item.status = t.noteStatus;
    MoveNoteOntoTarget(&item, list);
    EXPECT_EQ(item.status, t.result) << t.listStatus << " " << t.noteStatus;
  }
  // Without the threshold flag the status stays.
  NoteRecord plainList = Note(7, 0, 0);
  // The same pair, -9 and 2, gave 9 above. Only the missing 0x8000 differs.
  plainList.status = -9;
  NoteRecord open = Note(7, T(1998, 4, 7, 9), T(1998, 4, 7, 9));
  open.status = 2;
  MoveNoteOntoTarget(&open, plainList);
  EXPECT_EQ(open.status, 2);
}

TEST_F(NoteRules, NewNoteDefaultsAndViewFilters) {
  SetCurrentGroup(4711, "Work");
  ProcessContext().defaultPostType = 2;
  NoteRecord a, b;
  EXPECT_EQ(InitNewNote(&a), 0);
  EXPECT_EQ(InitNewNote(&b), 0);
  EXPECT_EQ(a.groupId, 4711u);
  EXPECT_EQ(a.postType, 2);
  EXPECT_EQ(a.status, kStatusNew);
  EXPECT_NE(a.controlNumber, 0u);
  // The clock stands still between the two calls, so control numbers must rise even for notes made
  // in the same second.
  EXPECT_GT(b.controlNumber, a.controlNumber);
  EXPECT_EQ(GetCurrentGroupName(), "Work");

  EXPECT_EQ(SetViewedNoteType(0x106), 0);
  uint16_t type = 0;
  EXPECT_EQ(QueryViewedNoteType(&type), 0);
  EXPECT_EQ(type, 0x106);
  EXPECT_EQ(GetViewedNoteType(), 0x106);
  // Copies the viewed value as it is, even a set such as 0x106. Unlike ChangeNoteType, it does not
  // choose one type from the set.
  SetNoteTypeToViewed(&a);
  EXPECT_EQ(a.type, 0x106);
  // These settings outlive the test, so they are put back for whatever runs next.
  SetViewedNoteType(0);
  SetCurrentGroup(0, "");
}

}  // namespace
}  // namespace olm
