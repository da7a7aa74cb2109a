// Helpers shared by the date language tests: a parse state prepared the way
// the entry point prepares it, and readable dumps of tokens and records.
#ifndef CLIENT_CORE_TESTS_DATE_TEST_SUPPORT_H_
#define CLIENT_CORE_TESTS_DATE_TEST_SUPPORT_H_

#include <cstring>
#include <string>

#include "client/core/date_parse_state.h"
#include "client/core/date_tokenizer.h"
#include "foundation/time_arithmetic.h"

namespace olm::testing {

// Options as the entry point sets them for flags 0 (workday times off).
inline DateParseOptions PlainOptions() {
  DateParseOptions o;
  o.partStart[0] = {0, 0, 0};
  o.partStart[1] = {12, 0, 0};
  o.partStart[2] = {13, 0, 0};
  o.partStart[3] = {23, 59, 59};
  o.dateOrder = 1;
  o.dashKind = DateTokenKind::Through;
  o.midnightEndsDay = 1;
  o.twentyAsYear = 1;
  o.inferMeridian = 0;
  return o;
}

// A state holding `text` tokenized, with now and the reference at the
// given times. The text must outlive the state's use.
inline void PrepareState(DateParseState* s, const char* text, const DateParseOptions& options, uint32_t now,
                         uint32_t reference) {
  s->ClearForRun(text, static_cast<int32_t>(strnlen(text, kDateTextMax)));
  s->options = options;
  FillDateRecord(now, &s->now);
  s->nowKnown = true;
  FillDateRecord(reference, &s->reference);
  TokenizeDateText(options.dashKind, s);
}

inline const char* KindName(DateTokenKind k) {
  switch (k) {
    case DateTokenKind::Consumed: return "Consumed";
    case DateTokenKind::Blank: return "Blank";
    case DateTokenKind::Comma: return "Comma";
    case DateTokenKind::Colon: return "Colon";
    case DateTokenKind::Separator: return "Separator";
    case DateTokenKind::Dash: return "Dash";
    case DateTokenKind::This: return "This";
    case DateTokenKind::That: return "That";
    case DateTokenKind::Next: return "Next";
    case DateTokenKind::Prior: return "Prior";
    case DateTokenKind::Today: return "Today";
    case DateTokenKind::Tomorrow: return "Tomorrow";
    case DateTokenKind::Tonight: return "Tonight";
    case DateTokenKind::Number: return "Number";
    case DateTokenKind::Before: return "Before";
    case DateTokenKind::After: return "After";
    case DateTokenKind::Through: return "Through";
    case DateTokenKind::Meridian: return "Meridian";
    case DateTokenKind::At: return "At";
    case DateTokenKind::Half: return "Half";
    case DateTokenKind::Holiday: return "Holiday";
    case DateTokenKind::Midnight: return "Midnight";
    case DateTokenKind::MonthWord: return "MonthWord";
    case DateTokenKind::MonthName: return "MonthName";
    case DateTokenKind::Noon: return "Noon";
    case DateTokenKind::Of: return "Of";
    case DateTokenKind::Past: return "Past";
    case DateTokenKind::Quarter: return "Quarter";
    case DateTokenKind::DayPart: return "DayPart";
    case DateTokenKind::Weekday: return "Weekday";
    case DateTokenKind::Ordinal: return "Ordinal";
    case DateTokenKind::YearWord: return "YearWord";
    case DateTokenKind::DayWord: return "DayWord";
    case DateTokenKind::HourPair: return "HourPair";
    case DateTokenKind::HourPairTail: return "HourPairTail";
    case DateTokenKind::TwentyPair: return "TwentyPair";
    case DateTokenKind::TwentyPairTail: return "TwentyPairTail";
    case DateTokenKind::TwentyPairEnd: return "TwentyPairEnd";
    case DateTokenKind::TwentyPairEndTail: return "TwentyPairEndTail";
    case DateTokenKind::Now: return "Now";
  }
  return "?";
}

// "Kind:value" of every stored token (its current kind), separated by
// blanks.
inline std::string TokenDump(const DateParseState& s) {
  std::string out;
  for (int i = 0; i < s.tokenCount; ++i) {
    if (!out.empty()) out += ' ';
    out += std::string(KindName(s.tokens[i].kind)) + ":" + std::to_string(s.tokens[i].value);
  }
  return out;
}

// The set fields of a record as "name=value" separated by blanks, in field
// order: y m wd d dp h mi s f pm (then "eod" when the end-of-day mark is 1
// and "bound" when bound; an end-of-day mark of 0 reads as unset).
inline std::string RecordDump(const DateParts& r) {
  static const char* const kNames[10] = {"y", "m", "wd", "d", "dp", "h", "mi", "s", "f", "pm"};
  std::string out;
  for (int f = 0; f < 10; ++f) {
    if (r[f] == -1) continue;
    if (!out.empty()) out += ' ';
    out += std::string(kNames[f]) + "=" + std::to_string(r[f]);
  }
  if (r[kFieldEndOfDay] == 1) out += out.empty() ? "eod" : " eod";
  if (r[kFieldBound] == 1) out += out.empty() ? "bound" : " bound";
  return out;
}

}  // namespace olm::testing

#endif  // CLIENT_CORE_TESTS_DATE_TEST_SUPPORT_H_
