// The working storage of one run of the date parser.
//
// A parse reads a text in stages that hand their results on through this
// one record: the machine forms (date_machine_forms.h) pick the text, the
// tokenizer (date_tokenizer.h) fills the token table, the normalised text
// and the input use mask, the phrase passes (date_phrases.h) write the start
// and end records with the token that set each field, the range completion
// (date_range_completion.h) fills and resolves both records, and the entry
// point (date_parser.h) turns them into times and messages.
//
// Invariants:
//  - Every stage bounds its indexes by the fixed sizes below; a text is
//    analysed up to kDateTextMax characters and never beyond its end.
//  - Field -1 means unset for the first eleven fields of a DateParts; bound
//    is 0 or 1. A source is a token index or -1.
//  - ClearForRun() puts everything back as a fresh run expects it; nothing
//    from an earlier run is read by a later one. Token slots (and their
//    droppedNormEnd) at or above tokenCount are never read.
#ifndef CLIENT_CORE_DATE_PARSE_STATE_H_
#define CLIENT_CORE_DATE_PARSE_STATE_H_

#include <cstdint>

#include "client/core/date_keywords.h"

namespace olm {

constexpr int kDateTextMax = 80;        // characters analysed at most
constexpr int kDateTokenSlots = 80;     // one token per character at most
constexpr int kNormalisedTextMax = 79;  // characters of the normalised text
constexpr int kDateWordMax = 15;        // characters of a word being built

// One slot of the token table.
struct DateToken {
  DateTokenKind savedKind;  // as the tokenizer gave it (for the error report)
  DateTokenKind kind;       // changed by the passes
  int32_t value;
  int32_t start, end;          // positions in the analysed text, end inclusive
  int32_t normStart, normEnd;  // positions in the normalised text; normEnd below normStart: dropped
};

// Fields of a date record, in their order.
enum DateField : int {
  kFieldYear = 0,  // four digits
  kFieldMonth,     // 1..12
  kFieldWeekday,   // 1 Monday .. 7 Sunday, 8 weekend, 9 week
  kFieldDay,       // 1..31; 99 the last day of the record's month
  kFieldDayPart,   // 0 morning, 1 lunch, 2 afternoon, 3 evening or night
  kFieldHour,      // 1..12, twelve-hour clock
  kFieldMinute,
  kFieldSecond,
  kFieldFollowing,  // 0 this or that, 1 next or prior
  kFieldPm,         // 0 before noon, 1 after noon
  kFieldEndOfDay,   // 1: the time stands for the end of its day
  kFieldBound,      // 1 when marked by before or after (never -1)
};
constexpr int kDateSourcedFields = 11;  // year .. endOfDay carry a source
constexpr int kLastDayOfMonth = 99;

// One date record (the start, the end, or what one phrase read).
struct DateParts {
  int32_t field[12];

  int32_t& operator[](int f) { return field[f]; }
  int32_t operator[](int f) const { return field[f]; }
  bool Has(int f) const { return field[f] != -1; }

  void Clear() {
    for (int f = 0; f < kDateSourcedFields; ++f) field[f] = -1;
    field[kFieldBound] = 0;
  }
  bool IsEmpty() const {
    for (int f = 0; f < kDateSourcedFields; ++f)
      if (field[f] != -1) return false;
    return field[kFieldBound] == 0;
  }

  // Sets hour and pm from a 24-hour hour (0 and 24 are 12 am).
  void SetHour24(int h) {
    if (h == 0 || h == 24) {
      field[kFieldHour] = 12;
      field[kFieldPm] = 0;
    } else if (h < 12) {
      field[kFieldHour] = h;
      field[kFieldPm] = 0;
    } else if (h == 12) {
      field[kFieldHour] = 12;
      field[kFieldPm] = 1;
    } else {
      field[kFieldHour] = h - 12;
      field[kFieldPm] = 1;
    }
  }
  // The 24-hour hour, or -1 while pm is unset.
  int Hour24() const {
    if (field[kFieldPm] == -1) return -1;
    const int h = field[kFieldHour];
    if (field[kFieldPm] == 1) return h == 12 ? 12 : h + 12;
    return h == 12 ? 0 : h;
  }
};

// A time of day on the 24-hour clock.
struct DayTime {
  int32_t hour, minute, second;
};

// How a run reads its text (set by the entry point and the machine forms).
struct DateParseOptions {
  DayTime partStart[4];     // morning (workday start), lunch (noon), afternoon (13:00), evening (workday end)
  int32_t dateOrder;        // 1 month first, 2 day first
  DateTokenKind dashKind;   // Through or Separator
  int32_t midnightEndsDay;  // always 1
  int32_t twentyAsYear;     // 1: "20NN" is a year, 0: the time 20:NN
  int32_t inferMeridian;    // 1: an hour without am or pm is placed by inference
};

// The parser's two modes.
constexpr int kModeForward = 2;   // look forward from the reference time
constexpr int kModeBackward = 3;  // look back from it

enum DateRecordIndex : int { kStartRecord = 0, kEndRecord = 1 };

struct DateParseState {
  // The analysed text (the caller's or the machine forms' rewrite).
  const char* text;
  int32_t textLength;  // characters analysed, at most kDateTextMax

  // Tokenizer results.
  DateToken tokens[kDateTokenSlots];
  int32_t tokenCount;
  char normalised[kNormalisedTextMax + 1];
  int32_t normalisedLength;
  char inputUse[kDateTextMax + 1];          // '1' at every recognised character, else blank
  int32_t droppedNormEnd[kDateTokenSlots];  // a dropped token's normEnd before the drop

  // Grammar state.
  DateParseOptions options;
  int32_t mode;
  DateParts records[2];
  int32_t current;  // kStartRecord or kEndRecord
  int32_t sources[2][kDateSourcedFields];
  int32_t boundWord[2];
  int32_t rangeWord;
  int32_t lastToken;    // index of the last stored token, -1 when none
  DateParts now;        // year, month, day, hour (12-hour), pm, minute, second of now
  bool nowKnown;        // `now` is filled (read from the clock on first use)
  DateParts reference;  // the same of the reference time
  int32_t dateCarry;    // kFieldYear, kFieldMonth, kFieldDay or -1
  // The tokens (first and last) whose text gave each record a year beyond
  // the valid range, or -1. While the phrases are read they follow every
  // year merged into the record; the grammar keeps them only for a year
  // after 2037, which no time can hold.
  int32_t unusableYearFirst[2], unusableYearLast[2];
  // The end record was empty after the phrase passes.
  bool endUntyped;
  // Looking back, a start placed at the first valid day because only a
  // bound end was typed.
  bool startAtFirstDay;

  // Entry point results.
  char usedWords[kNormalisedTextMax + 1];  // '1' at every used normalised position
  int32_t leftoverToken;                   // first leftover word (-1 none)
  int32_t leftoverLast;                    // its last token (a year word may span two)

  void ClearForRun(const char* analysed, int32_t length);

  // The now record, read from sys::Now() the first time a run needs it.
  const DateParts& NowRecord();
};

// Fills year, month, day, hour (twelve-hour), pm, minute and second of `r`
// from a time in the fixed zone; the other fields are unset.
void FillDateRecord(uint32_t t, DateParts* r);

// Days in a month by the parser's table (February 29 in every year divisible
// by 4).
int DateMonthLength(int year, int month);

// Moves the date of `r` by `days` (either sign) across month and year ends;
// a day of 99 first becomes the last day of the month. Year and month must
// be set.
void AddDaysToRecord(DateParts* r, int days);

// Weekday of the record's date, 1 Monday .. 7 Sunday.
int RecordWeekday(const DateParts& r);

// Hours of the twelve-hour clock compared with 12 read as 0.
inline int32_t HourFrom12As0(int32_t hour) { return hour == 12 ? 0 : hour; }

}  // namespace olm

#endif  // CLIENT_CORE_DATE_PARSE_STATE_H_
