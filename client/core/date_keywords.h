// The words of the date language: token kinds and the keyword table.
//
// Dates, times and ranges are typed in words and numbers ("tomorrow 9 to
// 5", "next friday afternoon", "june 5th through the 9th"). The tokenizer
// (date_tokenizer.h) reads a text against the table below: a word matches a
// keyword as soon as it is a prefix of the keyword, and the first row in
// table order that begins with the word wins, so the order of the rows is
// part of the language ("th" is Thursday, "thr" is through, "m" is Monday).
//
// Promises:
//  - The table has exactly 69 rows, the last one the "?" end marker.
//  - Row 3 is the dash; its word and kind depend on the caller's dash kind
//    (DateKeywordTable), every other row is the same in both tables.
#ifndef CLIENT_CORE_DATE_KEYWORDS_H_
#define CLIENT_CORE_DATE_KEYWORDS_H_

#include <cstdint>

namespace olm {

// Kind of a token. Kinds 0 to 55 come from the keyword table or the
// tokenizer; 49 to 54 are given by the number pass (date_phrases.h).
enum class DateTokenKind : int32_t {
  Consumed = -1,  // used up by a phrase, or dropped by the mode
  Blank = 0,      // " ", "the ", "from ": noise, never stored
  Comma = 1,      // never stored
  Colon = 2,      // time separator
  Separator = 3,  // date separator "/", "\" (and the dash as part of a date)
  Dash = 4,       // placeholder of the dash row, never reaches a token
  This = 5,
  That = 6,
  Next = 7,
  Prior = 8,
  Today = 9,
  Tomorrow = 10,
  Tonight = 11,
  Number = 16,
  Before = 30,
  After = 31,
  Through = 32,
  Meridian = 33,  // value 0 am, 1 pm
  At = 34,        // noise
  Half = 35,
  Holiday = 36,  // value 1 Christmas
  Midnight = 37,
  MonthWord = 38,
  MonthName = 39,  // value 1..12
  Noon = 40,
  Of = 41,
  Past = 42,
  Quarter = 43,
  DayPart = 44,  // value 0 morning, 1 lunch, 2 afternoon, 3 evening or night
  Weekday = 45,  // value 1 Monday .. 7 Sunday, 8 weekend, 9 week
  Ordinal = 46,
  YearWord = 47,
  DayWord = 48,
  HourPair = 49,
  HourPairTail = 50,
  TwentyPair = 51,
  TwentyPairTail = 52,
  TwentyPairEnd = 53,
  TwentyPairEndTail = 54,
  Now = 55,
};

// Weekday values beyond the seven days.
constexpr int32_t kWeekdayWeekend = 8;
constexpr int32_t kWeekdayWeek = 9;

// One row of the keyword table. Almost every word ends in one blank, which
// is part of the word: "th " (ordinal) is not "th" (Thursday).
struct DateKeyword {
  char word[16];  // zero-padded
  DateTokenKind kind;
  int32_t value;
};

constexpr int kDateKeywordRows = 69;  // including the "?" end marker
constexpr int kDashKeywordRow = 3;

// The keyword table for a run whose dash means `dashKind`: Through (a dash
// means "to"; the row's word is "- ") or Separator (a dash is part of a
// date; the word is "-"). Any other dash kind is read as Through.
const DateKeyword* DateKeywordTable(DateTokenKind dashKind);

// True for the kinds that separate rather than mean: Blank, Comma, Colon,
// Separator and Dash.
inline bool IsSeparatorKind(DateTokenKind kind) {
  return static_cast<int32_t>(kind) >= 0 && static_cast<int32_t>(kind) <= 4;
}

}  // namespace olm

#endif  // CLIENT_CORE_DATE_KEYWORDS_H_
