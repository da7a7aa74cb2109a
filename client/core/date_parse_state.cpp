#include "client/core/date_parse_state.h"

#include <cstring>

#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

void DateParseState::ClearForRun(const char* analysed, int32_t length) {
  // The token slots are not cleared: a slot is read only below tokenCount,
  // and the tokenizer writes every field of a slot it stores.
  text = analysed;
  textLength = length;
  tokenCount = 0;
  normalised[0] = '\0';
  normalisedLength = 0;
  std::memset(inputUse, ' ', static_cast<size_t>(length));
  inputUse[length] = '\0';
  mode = kModeBackward;
  records[0].Clear();
  records[1].Clear();
  current = kStartRecord;
  for (int r = 0; r < 2; ++r) {
    for (int f = 0; f < kDateSourcedFields; ++f) sources[r][f] = -1;
    boundWord[r] = -1;
    unusableYearFirst[r] = -1;
    unusableYearLast[r] = -1;
  }
  rangeWord = -1;
  lastToken = -1;
  now.Clear();
  nowKnown = false;
  reference.Clear();
  dateCarry = -1;
  endUntyped = false;
  startAtFirstDay = false;
  std::memset(usedWords, ' ', sizeof(usedWords) - 1);
  usedWords[kNormalisedTextMax] = '\0';
  leftoverToken = -1;
  leftoverLast = -1;
}

const DateParts& DateParseState::NowRecord() {
  if (!nowKnown) {
    FillDateRecord(static_cast<uint32_t>(sys::Now()), &now);
    nowKnown = true;
  }
  return now;
}

void FillDateRecord(uint32_t t, DateParts* r) {
  BrokenDownTime bt;
  BreakDownTime(t, &bt);
  r->Clear();
  (*r)[kFieldYear] = bt.year + 1900;
  (*r)[kFieldMonth] = bt.month + 1;
  (*r)[kFieldDay] = bt.day;
  r->SetHour24(bt.hour);
  (*r)[kFieldMinute] = bt.minute;
  (*r)[kFieldSecond] = bt.second;
}

int DateMonthLength(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

namespace {

void NextMonth(DateParts* r) {
  if (++(*r)[kFieldMonth] > 12) {
    (*r)[kFieldMonth] = 1;
    ++(*r)[kFieldYear];
  }
}

void PreviousMonth(DateParts* r) {
  if (--(*r)[kFieldMonth] < 1) {
    (*r)[kFieldMonth] = 12;
    --(*r)[kFieldYear];
  }
}

}  // namespace

void AddDaysToRecord(DateParts* r, int days) {
  DateParts& d = *r;
  // A month outside 1..12 (raised past December) is carried into the year
  // first, so the walk below always sees a real month.
  while (d[kFieldMonth] > 12) {
    d[kFieldMonth] -= 12;
    ++d[kFieldYear];
  }
  while (d[kFieldMonth] < 1) {
    d[kFieldMonth] += 12;
    --d[kFieldYear];
  }
  if (d[kFieldDay] == kLastDayOfMonth) d[kFieldDay] = DateMonthLength(d[kFieldYear], d[kFieldMonth]);
  int day = d[kFieldDay] + days;
  while (day > DateMonthLength(d[kFieldYear], d[kFieldMonth])) {
    day -= DateMonthLength(d[kFieldYear], d[kFieldMonth]);
    NextMonth(r);
  }
  while (day < 1) {
    PreviousMonth(r);
    day += DateMonthLength(d[kFieldYear], d[kFieldMonth]);
  }
  d[kFieldDay] = day;
}

int RecordWeekday(const DateParts& r) {
  // The calendar alone decides the weekday: no zone, no clock. (Sakamoto's
  // method; days beyond the month's end count on into the next month.)
  static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int year = r[kFieldYear];
  int month = r[kFieldMonth];
  while (month > 12) {
    month -= 12;
    ++year;
  }
  while (month < 1) {
    month += 12;
    --year;
  }
  int day = r[kFieldDay];
  if (day == kLastDayOfMonth) day = DateMonthLength(year, month);
  if (month < 3) --year;
  int sunday0 = (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
  if (sunday0 < 0) sunday0 += 7;
  return sunday0 == 0 ? 7 : sunday0;
}

}  // namespace olm
