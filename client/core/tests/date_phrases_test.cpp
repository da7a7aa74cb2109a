/*
 * Checks how a tokenized phrase becomes a start and an end record. ReadRecords prepares a parse
 * state, sets the mode, runs the four passes in a fixed order and returns both records as text,
 * which the tables compare whole. Since unset fields are left out of that text, an expected string
 * also asserts that the fields it lacks stayed unset. Hours are on the 12-hour clock, and pm is
 * missing where the phrase does not settle it, as in 9:30.
 */
#include "client/core/date_phrases.h"

#include <gtest/gtest.h>

#include "client/core/tests/date_test_support.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

using testing::PlainOptions;
using testing::PrepareState;
using testing::RecordDump;

// Now and the reference time of these tests: Wednesday, June 10, 1998, 10:00.
const uint32_t kWednesday = static_cast<uint32_t>(sys::FixedZoneTime(1998, 6, 10, 10, 0, 0));

struct Records {
  std::string start;
  std::string end;
};

// The two records as the phrase and pair passes leave them (before the
// range completion).
Records ReadRecords(const char* text, int mode, const DateParseOptions& options = PlainOptions(),
                    uint32_t now = kWednesday, uint32_t reference = kWednesday) {
  // One state serves all calls, so PrepareState has to clear it first. The mode is set after that
  // and before the passes that depend on it. The returned dumps are copies, so the next call may
  // overwrite the state.
  static DateParseState s;
  PrepareState(&s, text, options, now, reference);
  s.mode = mode;
  DropDateTokens(&s);
  MarkNumberPairs(&s);
  ReadDatePhrases(&s);
  PlaceNumberPairs(&s);
  return {RecordDump(s.records[kStartRecord]), RecordDump(s.records[kEndRecord])};
}

struct Case {
  const char* text;
  int mode;
  const char* start;
  const char* end;
};

// The array reference carries no bound, so sizeof cannot count the cases in here and the caller
// must pass n.
void Check(const Case (&cases)[], size_t n, const DateParseOptions& options = PlainOptions()) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const Records r = ReadRecords(c.text, c.mode, options);
    EXPECT_EQ(r.start, c.start) << "start of \"" << c.text << "\" in mode " << c.mode;
    EXPECT_EQ(r.end, c.end) << "end of \"" << c.text << "\" in mode " << c.mode;
  }
}

// Needs a real array, as a pointer would give a wrong count. The ## removes the comma when no
// options are given, so Check falls back to PlainOptions.
#define CHECK_CASES(cases, ...) Check(cases, sizeof(cases) / sizeof((cases)[0]), ##__VA_ARGS__)

// The words around a pair decide its fields: alone it is two hours, after a month name two days.
// 17 becomes h=5 pm=1 (17 - 12), while 0 and 24 both become 12 with pm=0.
TEST(DatePhrases, PairsOfNumbers) {
  const Case cases[] = {
      {"9 to 5", 2, "h=9", "h=5"},
      {"june 3 to 5", 2, "m=6 d=3", "d=5"},
      {"9 - 5", 2, "h=9", "h=5"},
      {"9 through 17", 2, "h=9", "h=5 pm=1"},
      {"0 to 24", 2, "h=12 pm=0", "h=12 pm=0"},
      // Not isolated: a separator or another number next to the pair.
      {"6/9 to 5", 2, "m=6 d=9", "h=5"},
      {"monday 3 to 5", 2, "wd=1 h=3", "h=5"},  // a weekday makes them hours
  };
  CHECK_CASES(cases);
}

TEST(DatePhrases, ADashInADateIsNoPair) {
  DateParseOptions o = PlainOptions();
  // Must be set before the state is prepared, because the dash gets its kind during tokenizing. As
  // a separator it makes 9-5 month 9, day 5 instead of the hours 9 to 5.
  o.dashKind = DateTokenKind::Separator;
  const Case cases[] = {
      {"9-5", 2, "m=9 d=5", ""},
      {"06-12-2024 09:30", 2, "y=2024 m=6 d=12 h=9 mi=30", ""},
  };
  CHECK_CASES(cases, o);
}

// Minutes before an hour are counted back across it: 10 of 5 is 4:50, and quarter of 1 wraps to
// 12:45. Around noon and midnight the half of the day changes too, so quarter to midnight has
// pm=1. The bare word midnight carries the end-of-day mark, but half past midnight, 24 and 0 do
// not.
TEST(DatePhrases, Times) {
  const Case cases[] = {
      {"10 of 5", 2, "h=4 mi=50", ""},
      {"10 before 5", 2, "h=4 mi=50", ""},
      {"10 past 5", 2, "h=5 mi=10", ""},
      {"10 after 5", 2, "h=5 mi=10", ""},
      {"quarter to noon", 2, "h=11 mi=45 pm=0", ""},
      {"quarter past noon", 2, "h=12 mi=15 pm=1", ""},
      {"quarter to midnight", 2, "h=11 mi=45 pm=1", ""},
      {"half past midnight", 2, "h=12 mi=30 pm=0", ""},
      {"half past noon", 2, "h=12 mi=30 pm=1", ""},
      {"half past 4", 2, "h=4 mi=30", ""},
      {"quarter of 1", 2, "h=12 mi=45", ""},
      {"1230", 2, "h=12 mi=30", ""},
      {"17:45:30", 2, "h=5 mi=45 s=30 pm=1", ""},
      {"9:30", 2, "h=9 mi=30", ""},
      {"24", 2, "h=12 pm=0", ""},
      {"0", 2, "h=12 pm=0", ""},
      {"9 pm", 2, "h=9 pm=1", ""},
      {"noon", 2, "h=12 mi=0 pm=1", ""},
      {"midnight", 2, "h=12 mi=0 pm=0 eod", ""},
      {"1 pm to 3", 2, "h=1 pm=1", "h=3"},
  };
  CHECK_CASES(cases);
}

// A number's size helps to choose its field: after june, 5 is a day, 95 is the year 1995, and 32
// fits neither and leaves just the month. 2024 arrives as the tokens 20 and 24 and has to be
// joined again. In a range the end holds only what was said for it, so the 9th gets no month here.
TEST(DatePhrases, Dates) {
  const Case cases[] = {
      {"june 5th", 2, "m=6 d=5", ""},
      {"5th of june", 2, "m=6 d=5", ""},
      {"5 june 1995", 2, "y=1995 m=6 d=5", ""},
      {"june 5 2024", 2, "y=2024 m=6 d=5", ""},
      {"june 5, 1995", 2, "y=1995 m=6 d=5", ""},
      {"june 95", 2, "y=1995 m=6", ""},
      {"june 32", 2, "m=6", ""},
      {"5/jun/95", 2, "y=1995 m=6 h=5", ""},
      {"6/12", 2, "m=6 d=12", ""},
      {"6/12/95", 2, "y=1995 m=6 d=12", ""},
      {"6/12/2024", 2, "y=2024 m=6 d=12", ""},
      {"6 12 95", 2, "y=1995 m=6 d=12", ""},
      {"6/95", 2, "y=1995 m=6", ""},
      {"95", 2, "y=1995", ""},
      {"19 95", 2, "y=1995", ""},
      {"christmas", 2, "m=12 d=25", ""},
      {"5 this month", 2, "y=1998 m=6 d=5", ""},
      {"5 next month", 2, "y=1998 m=7 d=5", ""},
      {"5 that month", 3, "y=1998 m=6 d=5", ""},
      {"the 9th", 2, "d=9", ""},
      {"june 5th through the 9th", 2, "m=6 d=5", "d=9"},
  };
  CHECK_CASES(cases);
}

TEST(DatePhrases, DayFirstDates) {
  DateParseOptions o = PlainOptions();
  // Order 2 puts the day first: 12/6 is June 12, where order 1 reads 6/12 as that same date.
  o.dateOrder = 2;
  const Case cases[] = {
      {"12/6", 2, "m=6 d=12", ""},
      {"12/6/95", 2, "y=1995 m=6 d=12", ""},
      {"31/12", 2, "m=12 d=31", ""},
  };
  CHECK_CASES(cases, o);
}

TEST(DatePhrases, TwentyAndANumber) {
  DateParseOptions asTime = PlainOptions();
  // With 0, the tokens 20 and 30 of 2030 mean 20:30, so h=8 mi=30 pm=1. They still form a year
  // once an hour (9 am) or a day (june 5) has been read; a month alone is not enough.
  asTime.twentyAsYear = 0;
  const Case asTimeCases[] = {
      {"2030", 2, "h=8 mi=30 pm=1", ""},
      {"9 am 2030", 2, "y=2030 h=9 pm=0", ""},
      {"june 5 2030", 2, "y=2030 m=6 d=5", ""},
      {"june 2030", 2, "m=6 h=8 mi=30 pm=1", ""},
  };
  CHECK_CASES(asTimeCases, asTime);
  const Case asYearCases[] = {
      {"2030", 2, "y=2030", ""},
      {"9 am 2030", 2, "y=2030 h=9 pm=0", ""},
      {"june 2030", 2, "y=2030 m=6", ""},
      {"9 to 2030", 2, "h=9", "y=2030"},
  };
  CHECK_CASES(asYearCases);
}

// A full date settles the day, so monday is dropped from monday june 5, whereas week of june 5
// keeps its wd=9. The mode decides which direction word counts: next sets f=1 in mode 2 and
// nothing in mode 3, and prior does the reverse.
TEST(DatePhrases, WeekdaysYieldToDates) {
  const Case cases[] = {
      {"next monday", 2, "wd=1 f=1", ""},
      {"this monday", 2, "wd=1 f=0", ""},
      {"next monday", 3, "wd=1", ""},
      {"prior monday", 3, "wd=1 f=1", ""},
      {"prior monday", 2, "wd=1", ""},
      {"monday june 5", 2, "m=6 d=5", ""},
      {"week of june 5", 2, "m=6 wd=9 d=5", ""},
      {"next week of june 5", 2, "m=6 d=5", ""},
      {"weekend", 2, "wd=8", ""},
      {"next week", 2, "wd=9 f=1", ""},
  };
  CHECK_CASES(cases);
}

TEST(DatePhrases, RelativeWords) {
  // Now: Wednesday June 10, 1998; the reference May 20, 1998 (for "that"
  // and "prior").
  const uint32_t reference = static_cast<uint32_t>(sys::FixedZoneTime(1998, 5, 20, 15, 0, 0));
  // Mode 2 phrases count from now and mode 3 phrases from the reference, so day before gives May
  // 19 and not June 9. That christmas is the last one before the reference, in 1997; next xmas
  // skips the coming one of 1998.
  const Case cases[] = {
      {"today", 2, "y=1998 m=6 d=10", ""},
      {"tomorrow", 2, "y=1998 m=6 d=11", ""},
      {"tonight", 2, "y=1998 m=6 d=10 dp=3", ""},
      {"now", 2, "y=1998 m=6 d=10 h=10 mi=0 pm=0", ""},
      {"day after tomorrow", 2, "y=1998 m=6 d=12", ""},
      {"day before", 3, "y=1998 m=5 d=19", ""},
      {"this morning", 2, "y=1998 m=6 d=10 dp=0", ""},
      {"that evening", 3, "y=1998 m=5 d=20 dp=3", ""},
      {"prior day", 3, "y=1998 m=5 d=19", ""},
      {"that day", 3, "y=1998 m=5 d=20", ""},
      {"this year", 2, "y=1998", ""},
      {"next year", 2, "y=1999", ""},
      {"prior year", 3, "y=1997", ""},
      {"this month", 2, "y=1998 m=6", ""},
      {"next month", 2, "y=1998 m=7", ""},
      {"prior month", 3, "y=1998 m=4", ""},
      {"this christmas", 2, "y=1998 m=12 d=25", ""},
      {"next xmas", 2, "y=1999 m=12 d=25", ""},
      {"that christmas", 3, "y=1997 m=12 d=25", ""},
      // Dropped by the mode: never read.
      {"tomorrow", 3, "", ""},
      {"that day", 2, "", ""},
  };
  // Written out because Check has no parameter for a separate reference time.
  for (const Case& c : cases) {
    const Records r = ReadRecords(c.text, c.mode, PlainOptions(), kWednesday, reference);
    EXPECT_EQ(r.start, c.start) << c.text << " in mode " << c.mode;
    EXPECT_EQ(r.end, c.end) << c.text << " in mode " << c.mode;
  }
}

// After fills the start and before fills the end, leaving the other record empty; both set the
// bound mark.
TEST(DatePhrases, BoundAndRangeWords) {
  const Case cases[] = {
      {"after june", 2, "m=6 bound", ""},
      {"before june", 2, "", "m=6 bound"},
      {"june 5 to june 7", 2, "m=6 d=5", "m=6 d=7"},
      {"tomorrow 9 to 5", 2, "y=1998 m=6 d=11 h=9", "h=5"},
  };
  CHECK_CASES(cases);
}

TEST(DatePhrases, ConsumingExtendsTheReadersNormalisedSpan) {
  static DateParseState s;
  PrepareState(&s, "june 5th", PlainOptions(), kWednesday, kWednesday);
  s.mode = 2;
  ReadDatePhrases(&s);
  EXPECT_EQ(s.tokens[0].normStart, 0);
  EXPECT_EQ(s.tokens[0].normEnd, s.normalisedLength - 1);  // "june 5th " in full
  // The day must report source 0 like the month, although its 5 was a later token: the first token
  // now stands for the whole phrase.
  EXPECT_EQ(s.sources[kStartRecord][kFieldMonth], 0);
  EXPECT_EQ(s.sources[kStartRecord][kFieldDay], 0);
}

}  // namespace
}  // namespace olm
