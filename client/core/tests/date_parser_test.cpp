#include "client/core/date_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

uint32_t T(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, minute, second));
}

// "Now" in every test: Wednesday, June 10, 1998, 10:00.
const uint32_t kNow = T(1998, 6, 10, 10, 0, 0);

// Flags.
constexpr uint16_t F = kDateFlagForward;        // mode 2
constexpr uint16_t B = 0;                       // mode 3
constexpr uint16_t I = kDateFlagInferMeridian;  // infer am or pm

struct Outcome {
  uint32_t start;
  uint32_t end;
  int unit;
  int code;
  std::string message;
};

std::string Show(uint32_t t) {
  BrokenDownTime bt;
  BreakDownTime(t, &bt);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", bt.year + 1900, bt.month + 1, bt.day, bt.hour,
                bt.minute, bt.second);
  return text;
}

class DateParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::SetFixedNow(kNow);
    saved_ = ProcessContext();
    ProcessContext().flags &= static_cast<uint16_t>(~kContextParserUsesWorkday);
  }
  void TearDown() override {
    ProcessContext() = saved_;
    sys::SetNowSource(nullptr);
  }

  static Outcome Parse(const char* text, uint16_t flags, uint32_t reference, int defaultUnit = 2,
                       int16_t presetCode = 0) {
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    DateParseStatus status;
    std::memset(&status, 0x5a, sizeof status);
    status.code = presetCode;
    status.message[0] = '\0';
    uint32_t start = 1;
    uint32_t end = 1;
    uint8_t unit = 0;
    EXPECT_EQ(ParseDateTimeRange(&status, reference, defaultUnit, flags, buffer, &start, &end, &unit), 0);
    for (uint8_t b : status.reserved) EXPECT_EQ(b, 0x5a) << "the parser touched the caller's bytes";
    return {start, end, unit, status.code, status.code == presetCode ? std::string() : status.message};
  }

  struct Case {
    const char* text;
    uint16_t flags;
    uint32_t reference;  // 0: now
    uint32_t start;
    uint32_t end;
    int unit;
    int code = 0;
    const char* message = "";
  };

  static void Check(const Case& c, int defaultUnit = 2) {
    const Outcome o = Parse(c.text, c.flags, c.reference, defaultUnit);
    const std::string what = std::string("\"") + c.text + "\" flags " + std::to_string(c.flags);
    EXPECT_EQ(Show(o.start), Show(c.start)) << "start of " << what;
    EXPECT_EQ(Show(o.end), Show(c.end)) << "end of " << what;
    EXPECT_EQ(o.unit, c.unit) << "unit of " << what;
    EXPECT_EQ(o.code, c.code) << "code of " << what;
    EXPECT_EQ(o.message, c.message) << "message of " << what;
  }

  ContextRecord saved_;
};

TEST_F(DateParserTest, EntryPointExamples) {
  const uint32_t at1017 = T(1998, 6, 10, 10, 17, 33);
  const Case cases[] = {
      // An empty text is the reference time truncated to the default unit
      // (at least a minute).
      {"", F, at1017, T(1998, 6, 10, 10, 17), T(1998, 6, 10, 10, 17), 4},
      {"zz", F, at1017, T(1998, 6, 10, 10, 17), T(1998, 6, 10, 10, 17), 4, -102, "Sorry, \"zz\" is not meaningful."},
      {"next", F, 0, T(1998, 6, 10, 10, 0), T(1998, 6, 10, 10, 0), 4, -101, "Sorry, \"next\" (next?) is not useful."},
      {"tomorrow", F, 0, T(1998, 6, 11), T(1998, 6, 11), 6},
      {"tom", F, 0, T(1998, 6, 11), T(1998, 6, 11), 6},
      {"tomorrow", B, 0, T(1998, 6, 10, 10, 0), T(1998, 6, 10, 10, 0), 4, -101,
       "Sorry, \"tomorrow\" (tomorrow?) is not useful."},
      // June 1 is past on June 10: next year's June.
      {"june", F, 0, T(1999, 6, 1), T(1999, 6, 1), 8},
      {"june", F, T(1998, 3, 15, 9, 0), T(1998, 6, 1), T(1998, 6, 1), 8},
      {"june 5 to june 7", F, T(1998, 3, 15), T(1998, 6, 5), T(1998, 6, 7, 23, 59, 59), 6},
      {"9 to 5", F, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 0), T(1998, 6, 10, 17, 0), 5},
      {"9:30", F, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 30), T(1998, 6, 10, 9, 30), 4},
      {"9:30:15", F, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 30, 15), T(1998, 6, 10, 9, 30, 15), 3},
      {"this week", F, 0, T(1998, 6, 7), T(1998, 6, 7), 7},
      {"next week", F, 0, T(1998, 6, 14), T(1998, 6, 14), 7},
      // An end before its start is not moved back a second.
      {"June 7 2024 to June 5 2024", F, 0, T(2024, 6, 7), T(2024, 6, 6), 6, -103,
       "Not a valid range of dates (or times)."},
      // The reference time 0 means now (10:00): without inference 9 is
      // 09:00, which has passed today.
      {"9", F, 0, T(1998, 6, 11, 9, 0), T(1998, 6, 11, 9, 0), 5},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, UnrecognisedRunsAreQuotedUpToTenCharacters) {
  const Case cases[] = {
      {"zzzzzzzzzz", F, kNow, kNow, kNow, 4, -102, "Sorry, \"zzzzzzzzzz\" is not meaningful."},
      {"zzzzzzzzzzk", F, kNow, kNow, kNow, 4, -102, "Sorry, \"zzzzzzzzzz...\" is not meaningful."},
      // The run ends at the first recognised character or blank.
      {"9 kk zz", F, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 0), T(1998, 6, 10, 9, 0), 5, -102,
       "Sorry, \"kk\" is not meaningful."},
      // -102 comes before -101.
      {"next zz", F, kNow, kNow, kNow, 4, -102, "Sorry, \"zz\" is not meaningful."},
      {"monday, june 5", F, T(1998, 3, 1), T(1998, 6, 5), T(1998, 6, 5), 6, -102, "Sorry, \",\" is not meaningful."},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, LeftoverWords) {
  const Case cases[] = {
      {"june 32", F, T(1998, 3, 1), T(1998, 6, 1), T(1998, 6, 1), 8, -101, "Sorry, \"32\" is not useful."},
      {"half past", F, kNow, kNow, kNow, 4, -101, "Sorry, \"half\" (half past?) is not useful."},
      {"month", F, kNow, kNow, kNow, 4, -101, "Sorry, \"month\" (month?) is not useful."},
      // Dropped by the mode, and reported with the keyword in full (a word
      // typed in full with its blank shows no second form).
      {"that day", F, kNow, kNow, kNow, 4, -101, "Sorry, \"that\" is not useful."},
      {"prior monday", F, kNow, T(1998, 6, 15), T(1998, 6, 15), 6, -101, "Sorry, \"prior\" is not useful."},
      {"tom 9", B, kNow, T(1998, 6, 10, 9, 0), T(1998, 6, 10, 9, 0), 5, -101,
       "Sorry, \"tom\" (tomorrow?) is not useful."},
      {"that", F, kNow, kNow, kNow, 4, -101, "Sorry, \"that\" (that?) is not useful."},
      // A weekday name that yielded to a date is no leftover.
      {"monday june 5", F, T(1998, 3, 1), T(1998, 6, 5), T(1998, 6, 5), 6},
      // Noise words.
      {"at 9 the", F, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 0), T(1998, 6, 10, 9, 0), 5},
      {"from june 5th to the 9th", F, T(1998, 3, 1), T(1998, 6, 5), T(1998, 6, 9, 23, 59, 59), 6},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, TheCallersCodeGuardsTheRangeError) {
  const Outcome o = Parse("June 7 2024 to June 5 2024", F, kNow, 2, -5);
  EXPECT_EQ(o.code, -5);
  const Outcome clean = Parse("june 5 to june 7", F, kNow, 2, 0);
  EXPECT_EQ(clean.code, 0);
}

TEST_F(DateParserTest, RangeCompletionExamples) {
  // Wednesday June 10, 1998 at 08:00 unless a case says otherwise.
  const uint32_t at8 = T(1998, 6, 10, 8, 0);
  const uint32_t march = T(1998, 3, 15, 9, 0);
  const Case cases[] = {
      {"9 am to 5", F, at8, T(1998, 6, 10, 9, 0), T(1998, 6, 10, 17, 0), 5},
      {"9 pm to 2", F, at8, T(1998, 6, 10, 21, 0), T(1998, 6, 11, 2, 0), 5},
      {"9:30 to 5", F, at8, T(1998, 6, 10, 9, 30), T(1998, 6, 10, 17, 0), 4},
      {"June 5 5 pm to 3 pm", F, march, T(1998, 6, 5, 17, 0), T(1998, 6, 6, 15, 0), 5},
      {"1 pm to June 5 3 pm", F, march, T(1998, 6, 5, 13, 0), T(1998, 6, 5, 15, 0), 5},
      // A start that would come out after the end moves back a day.
      {"5 pm to June 5 3 pm", F, march, T(1998, 6, 4, 17, 0), T(1998, 6, 5, 15, 0), 5},
      {"9 pm to June 5 3 am", F, march, T(1998, 6, 4, 21, 0), T(1998, 6, 5, 3, 0), 5},
      {"june 3 to 5", F, march, T(1998, 6, 3), T(1998, 6, 5, 23, 59, 59), 6},
      {"dec 31 to jan 2", F, march, T(1998, 12, 31), T(1999, 1, 2, 23, 59, 59), 6},
      {"after June", F, march, T(1998, 7, 1), T(2029, 12, 31, 23, 59, 59), 8},
      {"before June", F, march, T(1998, 3, 1), T(1998, 5, 31, 23, 59, 59), 8},
      {"tomorrow morning", F, at8, T(1998, 6, 11, 0, 0), T(1998, 6, 11, 12, 0), 5},
      {"tomorrow 9 to 5", F, at8, T(1998, 6, 11, 9, 0), T(1998, 6, 11, 17, 0), 5},
      // The start takes the end's part of the day; its minutes (23:59, the
      // evening's start with the workday times off) make the unit a minute.
      {"monday to friday evening", F, at8, T(1998, 6, 15, 23, 59), T(1998, 6, 20), 4},
      // Inference of am and pm.
      {"9", F | I, T(1998, 6, 10, 10, 0), T(1998, 6, 10, 21, 0), T(1998, 6, 10, 21, 0), 5},
      {"9", F | I, T(1998, 6, 10, 8, 0), T(1998, 6, 10, 9, 0), T(1998, 6, 10, 9, 0), 5},
      {"9", B | I, T(1998, 6, 10, 10, 0), T(1998, 6, 10, 9, 0), T(1998, 6, 10, 9, 0), 5},
      // Weekdays looking forward from Wednesday June 10.
      {"monday", F, T(1998, 6, 8, 10, 0), T(1998, 6, 8), T(1998, 6, 8), 6},
      {"friday", F, at8, T(1998, 6, 12), T(1998, 6, 12), 6},
      {"next friday", F, at8, T(1998, 6, 19), T(1998, 6, 19), 6},
      {"monday", F, at8, T(1998, 6, 15), T(1998, 6, 15), 6},
      {"next monday", F, at8, T(1998, 6, 15), T(1998, 6, 15), 6},
      // A weekend is Friday 00:00 to the end of Saturday.
      {"weekend", F, at8, T(1998, 6, 12), T(1998, 6, 13, 23, 59, 59), 6},
      // This week on a Sunday is that week; on a Saturday after 00:00 the
      // week that begins the next day.
      {"this week", F, T(1998, 6, 7, 10, 0), T(1998, 6, 7), T(1998, 6, 7), 7},
      {"this week", F, T(1998, 6, 13, 10, 0), T(1998, 6, 14), T(1998, 6, 14), 7},
      // Noise only: the reference time.
      {"the", F, at8, at8, at8, 4},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, WorkdayTimesShapeThePartsOfTheDay) {
  ProcessContext().flags |= kContextParserUsesWorkday;
  ProcessContext().workdayStart = 8 * 3600;
  ProcessContext().workdayEnd = 17 * 3600;
  const uint32_t at7 = T(1998, 6, 10, 7, 0);
  const Case cases[] = {
      {"tomorrow morning", F, at7, T(1998, 6, 11, 8, 0), T(1998, 6, 11, 12, 0), 5},
      {"tomorrow afternoon", F, at7, T(1998, 6, 11, 13, 0), T(1998, 6, 11, 17, 0), 5},
      {"tomorrow evening", F, at7, T(1998, 6, 11, 17, 0), T(1998, 6, 12), 5},
      {"tonight", F, at7, T(1998, 6, 10, 17, 0), T(1998, 6, 11), 5},
      // An hour is placed in the working day: 5 is 17:00, 9 is 09:00.
      {"tomorrow 5", F | I, at7, T(1998, 6, 11, 17, 0), T(1998, 6, 11, 17, 0), 5},
      {"tomorrow 9", F | I, at7, T(1998, 6, 11, 9, 0), T(1998, 6, 11, 9, 0), 5},
      {"tomorrow evening 9", F | I, at7, T(1998, 6, 11, 21, 0), T(1998, 6, 11, 21, 0), 5},
  };
  for (const Case& c : cases) Check(c);
  // A damaged record (a workday time of a day or more) is not used.
  ProcessContext().workdayStart = 200000;
  Check({"tomorrow morning", F, at7, T(1998, 6, 11, 0, 0), T(1998, 6, 11, 12, 0), 5});
}

TEST_F(DateParserTest, MachineForms) {
  constexpr uint16_t D = kDateFlagDayFirst;
  const Case cases[] = {
      {"01/05/24", F, kNow, T(2024, 1, 5), T(2024, 1, 5), 6},
      {"01/05/24", F | D, kNow, T(2024, 5, 1), T(2024, 5, 1), 6},
      {"19991231", F | D, kNow, T(1999, 12, 31), T(1999, 12, 31), 6},
      {"24061999", F | D, kNow, T(1999, 6, 24), T(1999, 6, 24), 6},
      {"2024-06-12 00:00:00", F, kNow, T(2024, 6, 12), T(2024, 6, 12), 6},
      {"2024-06-12 00:00:30", F, kNow, T(2024, 6, 12), T(2024, 6, 12), 6},
      {"2024-06-12T09:30:00.123456789", F | I, kNow, T(2024, 6, 12, 9, 30), T(2024, 6, 12, 9, 30), 4},
      {"2024-06-12 21:30:00", F | I, kNow, T(2024, 6, 12, 21, 30), T(2024, 6, 12, 21, 30), 4},
      {"0002-02-02 02:02:02", F, T(1998, 6, 10, 10, 17, 33), T(1998, 6, 10, 10, 17), T(1998, 6, 10, 10, 17), 4},
      {"20240612T000000", F, kNow, T(2024, 6, 12), T(2024, 6, 12), 6},
      {"20240612T093015", F, kNow, T(2024, 6, 12, 9, 30, 15), T(2024, 6, 12, 9, 30, 15), 3},
      {"12/05/24", F | kDateFlagDashInDate, kNow, T(2024, 12, 5), T(2024, 12, 5), 6},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, TheCallersTextIsNormalisedInPlace) {
  char text[40] = "2024-06-12T09:30:00.5";
  std::snprintf(text, sizeof text, "2024-06-12T09:30:00.123456789");
  DateParseStatus status{};
  uint32_t start = 0;
  uint8_t unit = 0;
  ParseDateTime(&status, kNow, 2, F, text, &start, &unit);
  EXPECT_STREQ(text, "2024-06-12 09:30:00");
  EXPECT_EQ(start, T(2024, 6, 12, 9, 30));
}

TEST_F(DateParserTest, TwentyAndANumber) {
  constexpr uint16_t TT = kDateFlagTwentyIsTime;
  const uint32_t at8 = T(1998, 6, 10, 8, 0);
  const Case cases[] = {
      {"2030", F, at8, T(2030, 1, 1), T(2030, 1, 1), 9},
      {"2030", F | TT, at8, T(1998, 6, 10, 20, 30), T(1998, 6, 10, 20, 30), 4},
      {"june 5 2030", F | TT, at8, T(2030, 6, 5), T(2030, 6, 5), 6},
      {"march 20 2030", F | TT, at8, T(2030, 3, 20), T(2030, 3, 20), 6},
      {"march 20 2030", F, at8, T(2030, 3, 20), T(2030, 3, 20), 6},
      {"march 20, 2030", F, at8, T(2030, 3, 20), T(2030, 3, 20), 6},
      {"march 2030", F, at8, T(2030, 3, 1), T(2030, 3, 1), 8},
      // Typed apart, 20 and the number after it are an hour and its minutes.
      {"20 30", F, at8, T(1998, 6, 10, 20, 30), T(1998, 6, 10, 20, 30), 4},
      // The year without a month starts on January 1 at 00:00, which
      // replaces the typed time; the hour is then reported as unused.
      {"9 am 2030", F | TT, at8, T(2030, 1, 1), T(2030, 1, 1), 9, -101, "Sorry, \"9\" is not useful."},
  };
  for (const Case& c : cases) Check(c);
  // A default unit above a week reads 20 NN as a year whatever the flag.
  Check({"2030", F | TT, at8, T(2030, 1, 1), T(2030, 1, 1), 9}, 8);
}

// A day of the month followed by a time, in every form of time: the 20th
// reads as the days beside it do (a year 20NN is four digits typed together).
TEST_F(DateParserTest, ADayOfTheMonthWithATime) {
  constexpr uint16_t TT = kDateFlagTwentyIsTime;
  struct Form {
    const char* text;
    int hour;
    int minute;
    int unit;
  } forms[] = {
      {"3pm", 15, 0, 5}, {"3 pm", 15, 0, 5}, {"10:30 am", 10, 30, 4}, {"15:00", 15, 0, 5},
      {"20:30", 20, 30, 4}, {"3:15pm", 15, 15, 4}, {"at 3pm", 15, 0, 5},
  };
  struct Month {
    const char* name;
    int number;
  } months[] = {{"march", 3}, {"april", 4}, {"may", 5}, {"july", 7}};
  for (const Month& m : months) {
    // From June 10, 1998, the next such day: July this year, the others the next.
    const int year = m.number > 6 ? 1998 : 1999;
    for (const int day : {19, 20, 21}) {
      for (const Form& f : forms) {
        const std::string text = std::string(m.name) + " " + std::to_string(day) + " " + f.text;
        const uint32_t at = T(year, m.number, day, f.hour, f.minute);
        for (const uint16_t flags : {F, static_cast<uint16_t>(F | TT)}) {
          Check({text.c_str(), flags, kNow, at, at, f.unit});
        }
      }
    }
  }
}

TEST_F(DateParserTest, Mends) {
  const uint32_t at8 = T(1998, 6, 10, 8, 0);
  const Case cases[] = {
      // "next" and "prior" move a record once: one day, one week, no error.
      {"next monday", F, at8, T(1998, 6, 15), T(1998, 6, 15), 6},
      {"next week", F, at8, T(1998, 6, 14), T(1998, 6, 14), 7},
      {"prior monday", B, at8, T(1998, 6, 1), T(1998, 6, 1), 6},
      // Midnight alone starts and ends at the same instant.
      {"midnight", F, kNow, T(1998, 6, 11), T(1998, 6, 11), 5},
      {"midnight", F, T(1998, 6, 10, 0, 0), T(1998, 6, 11), T(1998, 6, 11), 5},
      {"midnight", B, kNow, T(1998, 6, 10), T(1998, 6, 10), 5},
      {"friday midnight", F, at8, T(1998, 6, 13), T(1998, 6, 13), 5},
      {"9 pm to midnight", F, at8, T(1998, 6, 10, 21, 0), T(1998, 6, 11), 5},
      {"midnight to 2", F, at8, T(1998, 6, 11), T(1998, 6, 11, 2, 0), 5},
      // Looking back, an end without a date lies after its start.
      {"9 to 5", B, kNow, T(1998, 6, 10, 9, 0), T(1998, 6, 10, 17, 0), 5},
      {"9 pm to 2", B, kNow, T(1998, 6, 9, 21, 0), T(1998, 6, 10, 2, 0), 5},
      {"monday to friday", B, kNow, T(1998, 6, 8), T(1998, 6, 12, 23, 59, 59), 6},
      // A lent weekday: the end's half of the day follows the start's.
      {"friday 9 to 5", F, at8, T(1998, 6, 12, 9, 0), T(1998, 6, 12, 17, 0), 5},
      {"friday 9 pm to 2", F, at8, T(1998, 6, 12, 21, 0), T(1998, 6, 13, 2, 0), 5},
      // A part of the day keeps its own time against the other record's hour.
      {"9 am to friday evening", F, at8, T(1998, 6, 12, 9, 0), T(1998, 6, 13), 5},
      // The ordinal at the very end of the text.
      {"june 5th through the 9th", F, T(1998, 3, 1), T(1998, 6, 5), T(1998, 6, 9, 23, 59, 59), 6},
      {"the 9th", F, kNow, T(1998, 7, 9), T(1998, 7, 9), 6},
      {"june 5th-9th", F, T(1998, 3, 1), T(1998, 6, 5), T(1998, 6, 9, 23, 59, 59), 6},
      // (A comma after the ordinal follows no number: it means nothing.)
      {"june 5th, 1999", F, kNow, T(1999, 6, 5), T(1999, 6, 5), 6, -102, "Sorry, \",\" is not meaningful."},
      // A year after 2037 is reported, not clamped silently.
      {"june 5 2040", F, kNow, T(2037, 12, 31), T(2037, 12, 31, 23, 59, 59), 6, -101, "Sorry, \"2040\" is not useful."},
      {"5/6/2050", F, kNow, T(2037, 12, 31), T(2037, 12, 31, 23, 59, 59), 6, -101, "Sorry, \"2050\" is not useful."},
      {"2045", F, kNow, T(2037, 1, 1), T(2037, 12, 31, 23, 59, 59), 9, -101, "Sorry, \"2045\" is not useful."},
      {"june 5 2037", F, kNow, T(2037, 6, 5), T(2037, 6, 5), 6},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, ChoicesWhereTheRulesLeaveAGap) {
  const uint32_t march = T(1998, 3, 15, 9, 0);
  const Case cases[] = {
      // Looking back, "before june" ends before the last June 1.
      {"before june", B, march, T(1980, 1, 1), T(1997, 5, 31, 23, 59, 59), 8},
      {"before june 2024", B, march, T(1980, 1, 1), T(2024, 5, 31, 23, 59, 59), 8},
      {"before 5 pm", B, march, T(1980, 1, 1, 0, 0), T(1998, 3, 14, 17, 0), 5},
      // After a year beyond the open end of 2030: up to the end of time.
      {"after 2031", F, march, T(2032, 1, 1), T(2037, 12, 31, 23, 59, 59), 9},
      // "that month" and "next month" after a day are used up with the day.
      {"5 next month", F, march, T(1998, 7, 5), T(1998, 7, 5), 6},  // next: after now (June)
      {"5 that month", B, march, T(1998, 3, 5), T(1998, 3, 5), 6},
      // The start takes the end's weekday without its "next"; the end's
      // "next" then counts from the start (Sunday March 15).
      {"9 am to next monday", F, march, T(1998, 3, 16, 9, 0), T(1998, 3, 23, 9, 0), 5},
      {"monday to next friday", F, T(1998, 6, 10, 8, 0), T(1998, 6, 15), T(1998, 6, 26, 23, 59, 59), 6},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(DateParserTest, ParseDateTimeDropsTheEnd) {
  char text[] = "tomorrow 9 am";
  DateParseStatus status{};
  uint32_t start = 0;
  uint8_t unit = 0;
  EXPECT_EQ(ParseDateTime(&status, kNow, 2, F, text, &start, &unit), 0);
  EXPECT_EQ(start, T(1998, 6, 11, 9, 0));
  EXPECT_EQ(unit, 5);
  EXPECT_EQ(status.code, 0);
}

TEST_F(DateParserTest, LongAndOddTextsStayInBounds) {
  std::string longText(200, 'z');
  DateParseStatus status{};
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t unit = 0;
  ParseDateTimeRange(&status, kNow, 2, F, longText.data(), &start, &end, &unit);
  EXPECT_EQ(status.code, -102);
  EXPECT_STREQ(status.message, "Sorry, \"zzzzzzzzzz...\" is not meaningful.");
  std::string digits(200, '7');
  status = {};
  ParseDateTimeRange(&status, kNow, 2, F, digits.data(), &start, &end, &unit);
  EXPECT_GE(start, kFirstValidTime);
  EXPECT_LE(end, kLastValidTime);
  std::string bytes;
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  for (size_t at = 0; at < bytes.size(); at += 79) {
    std::string piece = bytes.substr(at, 79);
    status = {};
    ParseDateTimeRange(&status, kNow, 2, F, piece.data(), &start, &end, &unit);
    EXPECT_GE(start, kFirstValidTime);
    EXPECT_LE(start, kLastValidTime);
    EXPECT_LT(std::strlen(status.message), sizeof status.message);
  }
  status = {};
  ParseDateTimeRange(&status, kNow, 2, F, nullptr, &start, &end, &unit);
  EXPECT_EQ(start, T(1998, 6, 10, 10, 0));
}

}  // namespace
}  // namespace olm
