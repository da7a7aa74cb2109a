// The summary request's pure steps as tables: period completion, list
// flags, stamps, titles and count texts.
#include "client/views/summary_request.h"

#include <gtest/gtest.h>

#include "client/toolkit/string_loading.h"
#include "client/views/summary_texts.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/pm.h"

namespace olm {
namespace {

// Checks the steps that prepare a summary request, each on plain values with no window or stored
// notes involved. Most tests start from a default note record with a unit and period filled in,
// hand it to a step together with a summary kind, and compare the changed record, flag word or
// text exactly. The fixture fixes the time zone before each test, because the expected day
// boundaries depend on it.
class SummaryRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fatal on failure, so the test body is skipped rather than run against day lengths of another
    // zone.
    ASSERT_EQ(SetFixedTimeZone(), 0);
    LoadStringById(WinInitialize(0), 0);
  }
  // Fields not named here keep the defaults of InitNoteRecord; a start or end of 0 stands for "not
  // given" in the schedule cases.
  static NoteRecord Spec(int unit, uint32_t start = 0, uint32_t end = 0) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.granularity = static_cast<int16_t>(unit);
    n.startTime = start;
    n.endTime = end;
    return n;
  }
};

TEST_F(SummaryRequestTest, PeriodsAreCompletedByKindAndUnit) {
  const uint32_t now = 1775419200;  // 2026-04-05 13:00, the spring change day
  const uint32_t today = TruncateToUnit(kUnitDay, now);
  NoteRecord day = Spec(kUnitDay);
  CompleteSummaryPeriod(&day, kSummarySchedule, now);
  EXPECT_EQ(day.startTime, today);
  // The end is inclusive, 82799 seconds after midnight. Adding a fixed 86400 would reach an hour
  // into the next day.
  EXPECT_EQ(day.endTime, today + 23 * 3600 - 1);  // a 23-hour day
  EXPECT_EQ(day.duration, day.endTime - day.startTime);

  // A to-do period keeps its start unaligned, even within a day, and stays open at the end.
  NoteRecord todo = Spec(kUnitDay, 12345);
  CompleteSummaryPeriod(&todo, kSummaryToDo, now);
  EXPECT_EQ(todo.startTime, 12345u);
  EXPECT_EQ(todo.endTime, kLastValidTime);

  // Counted from 0, not from today, and without the one second taken off a schedule's end.
  NoteRecord floating = Spec(kUnitDay, 0);
  CompleteSummaryPeriod(&floating, kSummaryFloating, now);
  EXPECT_EQ(floating.endTime, 86400u);

  // A given start is still moved back to the start of its own week, not of the week holding now.
  NoteRecord week = Spec(kUnitWeek, now + 3 * 86400);
  CompleteSummaryPeriod(&week, kSummarySchedule, now);
  EXPECT_EQ(week.startTime, TruncateToUnit(kUnitWeek, now + 3 * 86400));

  // An end already given is kept, although it falls long before the day is over.
  NoteRecord kept = Spec(kUnitDay, today, today + 100);
  CompleteSummaryPeriod(&kept, kSummaryFreePeriod, now);
  EXPECT_EQ(kept.endTime, today + 100);

  NoteRecord none = Spec(1, today);
  CompleteSummaryPeriod(&none, kSummaryOverdue, now);
  EXPECT_EQ(none.granularity, 0);
}

TEST_F(SummaryRequestTest, ListFlagsByKind) {
  // The whole flag word is compared, so a stray extra flag fails too. The first four rows show
  // that a specific type (2) or a group (77) takes away kListPeriodOnly.
  struct Case {
    SummaryKind kind;
    int type;
    uint16_t callerFlags;
    uint32_t groupId;
    uint16_t expected;
  } cases[] = {
      {kSummarySchedule, 9, 0x8000, 0, kListPeriodOnly},
      {kSummaryFreePeriod, 0, 0, 0, kListPeriodOnly},
      {kSummarySchedule, 2, 0, 0, 0},
      {kSummarySchedule, 9, 0, 77, 0},
      {kSummaryLookup, 9, 0, 0, kListContains},
      {kSummaryPhoneBook, 4, 0, 0, kListPhoneBook},
      {kSummaryOverdue, 9, 0x0080, 0, kListStateMatch},
      {kSummaryInbox, 9, 0, 0, kListStateMatch},
      {kSummaryToDo, 7, 0x8000 | 0x0080, 0, kListStatusRange | kListTypeIndex},
      {kSummaryFloating, 9, 0x8000, 0, kListStatusRange},
  };
  for (const Case& c : cases) {
    NoteRecord n = Spec(kUnitDay, 1773000000);
    n.type = static_cast<int16_t>(c.type);
    n.generalFlags = c.callerFlags;
    n.groupId = c.groupId;
    EXPECT_EQ(ComputeSummaryListFlags(n, c.kind), c.expected) << int(c.kind) << " " << c.type;
  }
  // A second period that is really asked for keeps the keeper comparing.
  NoteRecord second = Spec(kUnitDay, 1773000000);
  second.spareA = 0;
  second.spareB = 86400;
  second.instance = 9;
  EXPECT_EQ(ComputeSummaryListFlags(second, kSummarySchedule), 0);
}

TEST_F(SummaryRequestTest, StampsAlwaysIncrease) {
  // The arguments are the last stamp and the clock: the clock wins when it is ahead, otherwise the
  // result is last + 1, as in 1001 against 1000 giving 1002.
  EXPECT_EQ(NextSummaryStamp(0, 1000), 1000u);
  EXPECT_EQ(NextSummaryStamp(1000, 1000), 1001u);
  EXPECT_EQ(NextSummaryStamp(1001, 1000), 1002u);
}

TEST_F(SummaryRequestTest, TitlesByKind) {
  // One record is reused throughout, so each title also sees the fields set by the steps before
  // it.
  NoteRecord n = Spec(kUnitWeek);
  EXPECT_EQ(GetSummaryTitle(&n, kSummarySchedule), "Weekly Schedule");
  n.granularity = kUnitDay;
  EXPECT_EQ(GetSummaryTitle(&n, kSummarySchedule), "Daily Schedule");
  n.granularity = kUnitYear;
  EXPECT_EQ(GetSummaryTitle(&n, kSummarySchedule), "Schedule");
  n.type = 2;
  EXPECT_EQ(GetSummaryTitle(&n, kSummaryLookup), "Lookup Appointment");
  n.generalFlags = kListStatusRange;
  // With kListStatusRange set, the sign of the status chooses between completed and uncompleted.
  n.status = -9;
  EXPECT_EQ(GetSummaryTitle(&n, kSummaryToDo), "Completed To Do List");
  n.status = 9;
  EXPECT_EQ(GetSummaryTitle(&n, kSummaryFloating), "Uncompleted Floating Notes");
  EXPECT_EQ(GetSummaryTitle(&n, kSummaryPhoneBook), "Phone Book");
  EXPECT_EQ(GetPrintViewTitle(2, 6), "Weekly Calendar");
  EXPECT_EQ(GetPrintViewTitle(2, 1), "Weekly Schedule");
  EXPECT_EQ(GetPrintViewTitle(11, 0), "List Of Notes");
}

TEST_F(SummaryRequestTest, CountTextsAndTypeWords) {
  // Filters below 0x100 are a single type and follow the count; with 0x100 the low bits are a set
  // of types and the words stay plural, hence "One Notes". 0x1F lacks the 0x40 of To Do's, which
  // 0x5F includes.
  struct Case {
    int filter;
    SummaryKind kind;
    uint32_t start;
    int count;
    std::string text;
  } cases[] = {
      {2, kSummarySchedule, 0, 0, "No Appointments"},
      {3, kSummarySchedule, 0, 1, "One Meeting"},
      {4, kSummaryPhoneBook, 0, 12, "12 Entries"},
      {4, kSummaryPhoneBook, 0, 1, "One Entry"},
      {4, kSummaryLookup, kPhoneBookStartTime, 3, "3 Entries"},
      {4, kSummarySchedule, 0, 2, "2 Phone Calls"},
      {9, kSummarySchedule, 0, 9999, "Too Many Notes"},
      {0x100 | 0x5F, kSummarySchedule, 0, 1, "One Notes"},
      {0x100 | 0x02 | 0x40, kSummarySchedule, 0, 5, "5 Appointments and To Do's"},
      {0x100 | 0x1F, kSummarySchedule, 0, 7, "7 Notes (excluding To Do's)"},
  };
  for (const Case& c : cases) {
    // Nothing is put between the two parts, so the space must come from one of them.
    EXPECT_EQ(SummaryCountPrefix(c.count) + SummaryTypeWordsFor(c.filter, c.kind, c.start, c.count), c.text)
        << c.filter << " " << c.count;
  }
}

}  // namespace
}  // namespace olm
