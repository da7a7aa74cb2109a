#include "client/core/date_phrases.h"

#include <algorithm>

#include "client/core/date_range_completion.h"

namespace olm {
namespace {

using K = DateTokenKind;

constexpr int kLastUsableYear = 2037;  // the last year of the valid time range

// What one phrase read, before it is merged into the current record.
struct Phrase {
  DateParts parts;
  // Tokens whose text gave the year (for the report of an unusable year);
  // -1 when the year came from a word rather than from digits.
  int32_t yearFirst = -1;
  int32_t yearLast = -1;

  Phrase() { parts.Clear(); }
};

class PhraseReader {
 public:
  explicit PhraseReader(DateParseState* state) : s_(*state) {}

  // --- token access; slots outside the stored tokens read as Blank ---
  K Kind(int i) const { return i >= 0 && i <= s_.lastToken ? s_.tokens[i].kind : K::Blank; }
  int32_t Value(int i) const { return i >= 0 && i <= s_.lastToken ? s_.tokens[i].value : 0; }
  bool IsNumber(int i) const { return Kind(i) == K::Number; }
  bool IsNumberIn(int i, int lo, int hi) const { return IsNumber(i) && Value(i) >= lo && Value(i) <= hi; }

  // Token i is a 20 and the number after it was typed with it as one run of
  // digits: "2030", not "20 30". The tokenizer drops blanks, so only the
  // positions tell a year 20NN (or, by the option, the time 20:NN) from the
  // day 20 followed by a time ("may 20 3pm", "march 20 20:30").
  bool IsTwentyRun(int i) const {
    return IsNumber(i) && Value(i) == 20 && IsNumber(i + 1) && s_.tokens[i].end + 1 == s_.tokens[i + 1].start;
  }

  // Token t is used up by the phrase of token a, whose normalised span then
  // covers t.
  void Consume(int t, int a) {
    s_.tokens[t].kind = K::Consumed;
    s_.tokens[a].normEnd = std::max(s_.tokens[a].normEnd, s_.tokens[t].normEnd);
  }

  // --- the passes ---

  void Drop() {
    for (int i = 0; i <= s_.lastToken; ++i) {
      const K k = s_.tokens[i].kind;
      const bool drop = s_.mode == kModeBackward
                            ? (k == K::This || k == K::Next || k == K::Today || k == K::Tomorrow || k == K::Tonight)
                            : (k == K::That || k == K::Prior);
      if (!drop) continue;
      s_.droppedNormEnd[i] = s_.tokens[i].normEnd;
      s_.tokens[i].kind = K::Consumed;
      s_.tokens[i].normEnd = -1;
    }
  }

  void MarkPairs() {
    bool rangeWordSeen = false;
    for (int a = 0; a <= s_.lastToken; ++a) {
      const K k = Kind(a);
      if (k == K::Through || k == K::Before) {
        rangeWordSeen = true;
        continue;
      }
      if (k != K::Number) continue;
      if (!rangeWordSeen && IsIsolatedHourPair(a)) {
        s_.tokens[a].kind = K::HourPair;
        s_.tokens[a + 2].kind = K::HourPairTail;
        rangeWordSeen = true;
      } else if (IsIsolatedTwentyPair(a)) {
        s_.tokens[a].kind = rangeWordSeen ? K::TwentyPairEnd : K::TwentyPair;
        s_.tokens[a + 1].kind = rangeWordSeen ? K::TwentyPairEndTail : K::TwentyPairTail;
      }
    }
  }

  void ReadPhrases() {
    for (int a = 0; a <= s_.lastToken; ++a) {
      DateToken& t = s_.tokens[a];
      if (t.normEnd < t.normStart) continue;  // dropped, or no room in the normalised text
      const K k = t.kind;
      const int32_t kv = static_cast<int32_t>(k);
      if (kv >= static_cast<int32_t>(K::HourPair) && kv <= static_cast<int32_t>(K::TwentyPairEndTail)) continue;
      Phrase p;
      Read(a, &p);
      t.kind = K::Consumed;
      Merge(p, a);
    }
  }

  void PlacePairs() {
    for (int a = 0; a <= s_.lastToken; ++a) {
      const K k = Kind(a);
      if (k == K::HourPair) {
        PlaceHourPair(a);
      } else if (k == K::TwentyPair || k == K::TwentyPairEnd) {
        PlaceTwentyPair(a, k == K::TwentyPair ? kStartRecord : kEndRecord);
      }
    }
  }

 private:
  // Neither the token before `first` nor the one after `last` continues the
  // numbers (a number, a date separator or a colon).
  bool IsIsolated(int first, int last) const {
    auto continues = [this](int i) {
      const K k = Kind(i);
      return k == K::Number || k == K::Separator || k == K::Colon;
    };
    if (first > 0 && continues(first - 1)) return false;
    if (last < s_.lastToken && continues(last + 1)) return false;
    return true;
  }

  bool IsIsolatedHourPair(int a) const {
    return a + 2 <= s_.lastToken && Value(a) <= 24 && Kind(a + 1) == K::Through && IsNumber(a + 2) &&
           Value(a + 2) <= 24 && IsIsolated(a, a + 2);
  }

  bool IsIsolatedTwentyPair(int a) const {
    return IsTwentyRun(a) && Value(a + 1) <= 59 && IsIsolated(a, a + 1);
  }

  // --- readers ---

  void Read(int a, Phrase* p) {
    DateParts& r = p->parts;
    switch (Kind(a)) {
      case K::Number: ReadNumber(a, p); break;
      case K::This:
      case K::That:
      case K::Next:
      case K::Prior: ReadRelative(a, p); break;
      case K::Today: SetDate(&r, s_.NowRecord()); break;
      case K::Tomorrow:
        SetDate(&r, s_.NowRecord());
        AddDaysToRecord(&r, 1);
        break;
      case K::Tonight:
        SetDate(&r, s_.NowRecord());
        r[kFieldDayPart] = 3;
        break;
      case K::Now: {
        const DateParts& now = s_.NowRecord();
        SetDate(&r, now);
        r[kFieldHour] = now[kFieldHour];
        r[kFieldMinute] = now[kFieldMinute];
        r[kFieldPm] = now[kFieldPm];
        break;
      }
      case K::Before:
        s_.current = kEndRecord;
        r[kFieldBound] = 1;
        break;
      case K::After: r[kFieldBound] = 1; break;
      case K::Through:
        s_.current = kEndRecord;
        s_.rangeWord = a;
        break;
      case K::Meridian: r[kFieldPm] = Value(a); break;
      case K::DayPart: r[kFieldDayPart] = Value(a); break;
      case K::Noon: SetTime(&r, 12, 0, 1); break;
      case K::Midnight:
        SetTime(&r, 12, 0, 0);
        r[kFieldEndOfDay] = s_.options.midnightEndsDay;
        break;
      case K::Holiday:
        r[kFieldMonth] = 12;
        r[kFieldDay] = 25;
        break;
      case K::MonthName: ReadMonth(a, p); break;
      case K::Weekday:
        r[kFieldWeekday] = Value(a);
        if (Value(a) == kWeekdayWeek && Kind(a + 1) == K::Of) Consume(a + 1, a);
        break;
      case K::Half: ReadHalf(a, &r); break;
      case K::Quarter: ReadQuarter(a, &r); break;
      case K::DayWord: ReadDayWord(a, &r); break;
      default:  // colon, separator, at, of, past, ordinal, month and year words, used-up tokens
        break;
    }
  }

  static void SetDate(DateParts* r, const DateParts& from) {
    (*r)[kFieldYear] = from[kFieldYear];
    (*r)[kFieldMonth] = from[kFieldMonth];
    (*r)[kFieldDay] = from[kFieldDay];
  }

  static void SetTime(DateParts* r, int hour, int minute, int pm) {
    (*r)[kFieldHour] = hour;
    (*r)[kFieldMinute] = minute;
    (*r)[kFieldPm] = pm;
  }

  // An hour as typed: 1..12 keep their value with am or pm open; 0 and
  // 13..24 are read on the 24-hour clock.
  static void SetTypedHour(DateParts* r, int v) {
    if (v >= 1 && v <= 12) {
      (*r)[kFieldHour] = v;
    } else {
      r->SetHour24(v);
    }
  }

  // Reads a year at token i for the phrase of token a: 80..99 (19xx), or
  // 20NN typed as one run, or 19 followed by 80..99. Consumes what it
  // read; returns the year or -1.
  int ReadYear(int i, int a, Phrase* p) {
    if (!IsNumber(i)) return -1;
    const int v = Value(i);
    if (v >= 80) {
      Consume(i, a);
      p->yearFirst = p->yearLast = i;
      return 1900 + v;
    }
    if (IsTwentyRun(i)) {
      const int year = 2000 + Value(i + 1);
      Consume(i, a);
      Consume(i + 1, a);
      p->yearFirst = i;
      p->yearLast = i + 1;
      return year;
    }
    if (v == 19 && IsNumberIn(i + 1, 80, 99)) {
      const int year = 1900 + Value(i + 1);
      Consume(i, a);
      Consume(i + 1, a);
      p->yearFirst = i;
      p->yearLast = i + 1;
      return year;
    }
    return -1;
  }

  // "june 5th", "june 5 1995", "june 95", "june 5".
  void ReadMonth(int a, Phrase* p) {
    DateParts& r = p->parts;
    const int n = a + 1;
    r[kFieldMonth] = Value(a);
    if (IsNumberIn(n, 1, 31)) {
      if (Kind(n + 1) == K::Ordinal) {
        r[kFieldDay] = Value(n);
        Consume(n, a);
        Consume(n + 1, a);
        return;
      }
      const int year = ReadYear(n + 1, a, p);
      if (year != -1) {
        r[kFieldDay] = Value(n);
        r[kFieldYear] = year;
        Consume(n, a);
        return;
      }
    }
    const int year = ReadYear(n, a, p);
    if (year != -1) {
      r[kFieldYear] = year;
    } else if (IsNumberIn(n, 1, 31)) {
      r[kFieldDay] = Value(n);
      Consume(n, a);
    }
  }

  // Day v followed at token t by a month: "5 june", "5th of june 1995",
  // "5 this month", "5 that month", "5 next month". The month word is used
  // up with its this, that or next in all three forms.
  bool ReadMonthAfterDay(int a, int v, int t, Phrase* p) {
    DateParts& r = p->parts;
    if (Kind(t) == K::MonthName) {
      Consume(t, a);
      r[kFieldDay] = v;
      r[kFieldMonth] = Value(t);
      const int year = ReadYear(t + 1, a, p);
      if (year != -1) r[kFieldYear] = year;
      return true;
    }
    if (Kind(t + 1) != K::MonthWord) return false;
    const K k = Kind(t);
    if (k != K::This && k != K::That && k != K::Next) return false;
    Consume(t, a);
    Consume(t + 1, a);
    r[kFieldDay] = v;
    const DateParts& base = k == K::That ? s_.reference : s_.NowRecord();
    r[kFieldYear] = base[kFieldYear];
    r[kFieldMonth] = base[kFieldMonth];
    if (k == K::Next) StepMonth(&r, +1);
    return true;
  }

  static void StepMonth(DateParts* r, int delta) {
    int month = (*r)[kFieldMonth] + delta;
    if (month > 12) {
      month = 1;
      ++(*r)[kFieldYear];
    } else if (month < 1) {
      month = 12;
      --(*r)[kFieldYear];
    }
    (*r)[kFieldMonth] = month;
  }

  void ReadNumber(int a, Phrase* p) {
    DateParts& r = p->parts;
    const int v = Value(a);
    const int n = a + 1;

    // 1. Day with its suffix: "5th", "5th of june".
    if (v >= 1 && v <= 31 && Kind(n) == K::Ordinal) {
      Consume(n, a);
      int t = n + 1;
      if (Kind(t) == K::Of) Consume(t++, a);
      if (!ReadMonthAfterDay(a, v, t, p)) r[kFieldDay] = v;
      return;
    }
    // 2. Day and month: "5 june".
    if (v >= 1 && v <= 31 && ReadMonthAfterDay(a, v, n, p)) return;

    // 3. Numeric date in the user's order: 6/12, 6/12/95, 6 12 95.
    const bool monthFirst = s_.options.dateOrder != 2;
    const int firstMax = monthFirst ? 12 : 31;
    const int secondMax = monthFirst ? 31 : 12;
    if (v >= 1 && v <= firstMax) {
      const int monthField = monthFirst ? kFieldMonth : kFieldDay;
      const int dayField = monthFirst ? kFieldDay : kFieldMonth;
      if (Kind(n) == K::Separator && IsNumberIn(n + 1, 1, secondMax)) {
        r[monthField] = v;
        r[dayField] = Value(n + 1);
        Consume(n, a);
        Consume(n + 1, a);
        if (Kind(n + 2) == K::Separator) {
          const int year = ReadYear(n + 3, a, p);
          if (year != -1) {
            Consume(n + 2, a);
            r[kFieldYear] = year;
          }
        }
        return;
      }
      if (IsNumberIn(n, 1, secondMax)) {
        const int year = ReadYear(n + 1, a, p);
        if (year != -1) {
          r[monthField] = v;
          r[dayField] = Value(n);
          r[kFieldYear] = year;
          Consume(n, a);
          return;
        }
      }
    }

    // 4. A year alone: 95, 19 95, 2024.
    if (v >= 80) {
      r[kFieldYear] = 1900 + v;
      p->yearFirst = p->yearLast = a;
      return;
    }
    if (v == 19 && IsNumberIn(n, 80, 99)) {
      r[kFieldYear] = 1900 + Value(n);
      Consume(n, a);
      p->yearFirst = a;
      p->yearLast = n;
      return;
    }
    if (IsTwentyRun(a)) {
      r[kFieldYear] = 2000 + Value(n);
      Consume(n, a);
      p->yearFirst = a;
      p->yearLast = n;
      return;
    }

    // 5. Month and year: 6/95, 6 95.
    if (v >= 1 && v <= 12) {
      if (Kind(n) == K::Separator) {
        const int year = ReadYear(n + 1, a, p);
        if (year != -1) {
          Consume(n, a);
          r[kFieldMonth] = v;
          r[kFieldYear] = year;
          return;
        }
      } else if (IsNumber(n)) {
        const int year = ReadYear(n, a, p);
        if (year != -1) {
          r[kFieldMonth] = v;
          r[kFieldYear] = year;
          return;
        }
      }
    }

    // 6. A time.
    if (v > 59) return;
    if (v <= 24 && IsNumberIn(n, 0, 59)) {  // 1230, 9 30
      SetTypedHour(&r, v);
      r[kFieldMinute] = Value(n);
      Consume(n, a);
      return;
    }
    if (v >= 1 && (Kind(n) == K::Of || Kind(n) == K::Before)) {  // 10 of 5: 4:50
      Consume(n, a);
      if (IsNumberIn(n + 1, 1, 12)) {
        const int h = Value(n + 1);
        Consume(n + 1, a);
        r[kFieldMinute] = 60 - v;
        r[kFieldHour] = h == 1 ? 12 : h - 1;
      }
      return;
    }
    if (v >= 1 && (Kind(n) == K::Past || Kind(n) == K::After)) {  // 10 past 5: 5:10
      Consume(n, a);
      if (IsNumberIn(n + 1, 1, 12)) {
        const int h = Value(n + 1);
        Consume(n + 1, a);
        r[kFieldMinute] = v;
        r[kFieldHour] = h;
      }
      return;
    }
    if (v > 24) return;
    SetTypedHour(&r, v);  // 9, 9:30, 17:45:30
    if (Kind(n) == K::Colon) {
      Consume(n, a);
      int t = n + 1;
      if (IsNumberIn(t, 0, 59)) {
        r[kFieldMinute] = Value(t);
        Consume(t++, a);
      }
      if (Kind(t) == K::Colon) {
        Consume(t++, a);
        if (IsNumberIn(t, 0, 59)) {
          r[kFieldSecond] = Value(t);
          Consume(t, a);
        }
      }
    }
  }

  // This, that, next and prior with the word after them.
  void ReadRelative(int a, Phrase* p) {
    DateParts& r = p->parts;
    const K k = Kind(a);
    const int n = a + 1;
    // Only this and next count from now.
    const DateParts& now = (k == K::This || k == K::Next) ? s_.NowRecord() : s_.reference;
    const DateParts& ref = s_.reference;
    bool taken = true;
    switch (Kind(n)) {
      case K::Holiday: {
        int year;
        if (k == K::This) {
          const bool beforeChristmas = now[kFieldMonth] < 12 || now[kFieldDay] < 25;
          year = beforeChristmas ? now[kFieldYear] : now[kFieldYear] + 1;
        } else if (k == K::Next) {
          year = now[kFieldYear] + 1;
        } else {  // that, prior
          const bool onOrAfterChristmas = ref[kFieldMonth] == 12 && ref[kFieldDay] >= 25;
          year = onOrAfterChristmas ? ref[kFieldYear] : ref[kFieldYear] - 1;
        }
        r[kFieldYear] = year;
        r[kFieldMonth] = 12;
        r[kFieldDay] = 25;
        break;
      }
      case K::Weekday:
        r[kFieldWeekday] = Value(n);
        r[kFieldFollowing] = (k == K::Next || k == K::Prior) ? 1 : 0;
        break;
      case K::YearWord:
        if (k == K::This) r[kFieldYear] = now[kFieldYear];
        if (k == K::That) r[kFieldYear] = ref[kFieldYear];
        if (k == K::Next) r[kFieldYear] = now[kFieldYear] + 1;
        if (k == K::Prior) r[kFieldYear] = ref[kFieldYear] - 1;
        break;
      case K::MonthWord:
        r[kFieldYear] = (k == K::This || k == K::Next) ? now[kFieldYear] : ref[kFieldYear];
        r[kFieldMonth] = (k == K::This || k == K::Next) ? now[kFieldMonth] : ref[kFieldMonth];
        if (k == K::Next) StepMonth(&r, +1);
        if (k == K::Prior) StepMonth(&r, -1);
        break;
      case K::DayWord:
        if (k == K::That || k == K::Prior) {
          SetDate(&r, ref);
          if (k == K::Prior) AddDaysToRecord(&r, -1);
        } else {
          taken = false;
        }
        break;
      case K::DayPart:
        if (k == K::Next) {
          taken = false;
        } else {
          SetDate(&r, k == K::This ? now : ref);
          r[kFieldDayPart] = Value(n);
        }
        break;
      default: taken = false; break;
    }
    if (taken) Consume(n, a);
  }

  // "half past 5", "half past noon", "half past midnight".
  void ReadHalf(int a, DateParts* r) {
    if (Kind(a + 1) != K::Past) return;
    Consume(a + 1, a);
    const int t = a + 2;
    if (IsNumberIn(t, 1, 12)) {
      (*r)[kFieldHour] = Value(t);
      (*r)[kFieldMinute] = 30;
    } else if (Kind(t) == K::Noon) {
      SetTime(r, 12, 30, 1);
    } else if (Kind(t) == K::Midnight) {
      SetTime(r, 12, 30, 0);
    } else {
      return;
    }
    Consume(t, a);
  }

  // "quarter to 5" (4:45), "quarter of noon", "quarter past midnight".
  void ReadQuarter(int a, DateParts* r) {
    const K k = Kind(a + 1);
    const bool before = k == K::Of || k == K::Through;
    const bool after = k == K::Past || k == K::After;
    if (!before && !after) return;
    Consume(a + 1, a);
    const int t = a + 2;
    if (IsNumberIn(t, 1, 12)) {
      const int h = Value(t);
      (*r)[kFieldHour] = before ? (h == 1 ? 12 : h - 1) : h;
      (*r)[kFieldMinute] = before ? 45 : 15;
    } else if (Kind(t) == K::Noon) {
      if (before) {
        SetTime(r, 11, 45, 0);
      } else {
        SetTime(r, 12, 15, 1);
      }
    } else if (Kind(t) == K::Midnight) {
      if (before) {
        SetTime(r, 11, 45, 1);
      } else {
        SetTime(r, 12, 15, 0);
      }
    } else {
      return;
    }
    Consume(t, a);
  }

  // Looking back "day before" (the day before the reference date); looking
  // forward "day after tomorrow".
  void ReadDayWord(int a, DateParts* r) {
    if (s_.mode == kModeBackward) {
      if (Kind(a + 1) != K::Before) return;
      Consume(a + 1, a);
      SetDate(r, s_.reference);
      AddDaysToRecord(r, -1);
    } else {
      if (Kind(a + 1) != K::After || Kind(a + 2) != K::Tomorrow) return;
      Consume(a + 1, a);
      Consume(a + 2, a);
      SetDate(r, s_.NowRecord());
      AddDaysToRecord(r, 2);
    }
  }

  // --- merging ---

  void SetField(int rec, int f, int32_t value, int token) {
    s_.records[rec][f] = value;
    s_.sources[rec][f] = token;
  }

  void ClearField(int rec, int f) {
    s_.records[rec][f] = -1;
    s_.sources[rec][f] = -1;
  }

  // A weekday name yields to a date given anywhere in the same record; week
  // and weekend do not, unless they came with next or prior.
  void ClearWeekday(int rec) {
    const DateParts& r = s_.records[rec];
    const bool weekOrWeekend = r[kFieldWeekday] == kWeekdayWeekend || r[kFieldWeekday] == kWeekdayWeek;
    if (!r.Has(kFieldFollowing) && weekOrWeekend) return;
    ClearField(rec, kFieldWeekday);
    ClearField(rec, kFieldFollowing);
  }

  void Merge(const Phrase& phrase, int a) {
    const DateParts& p = phrase.parts;
    const int rec = s_.current;
    DateParts& r = s_.records[rec];
    if (p.Has(kFieldYear)) {
      SetField(rec, kFieldYear, p[kFieldYear], a);
      s_.unusableYearFirst[rec] = phrase.yearFirst >= 0 ? phrase.yearFirst : a;
      s_.unusableYearLast[rec] = phrase.yearFirst >= 0 ? phrase.yearLast : a;
      ClearWeekday(rec);
    }
    if (p.Has(kFieldMonth)) {
      SetField(rec, kFieldMonth, p[kFieldMonth], a);
      ClearWeekday(rec);
    }
    if (p.Has(kFieldWeekday) && !r.Has(kFieldWeekday)) {
      const bool noDate = !r.Has(kFieldYear) && !r.Has(kFieldMonth) && !r.Has(kFieldDay);
      const bool plainWeekOrWeekend =
          !p.Has(kFieldFollowing) && (p[kFieldWeekday] == kWeekdayWeekend || p[kFieldWeekday] == kWeekdayWeek);
      if (noDate || plainWeekOrWeekend) {
        SetField(rec, kFieldWeekday, p[kFieldWeekday], a);
        if (p.Has(kFieldFollowing)) SetField(rec, kFieldFollowing, p[kFieldFollowing], a);
      }
    }
    if (p.Has(kFieldDay)) {
      SetField(rec, kFieldDay, p[kFieldDay], a);
      ClearWeekday(rec);
    }
    if (p.Has(kFieldDayPart) && !r.Has(kFieldPm)) SetField(rec, kFieldDayPart, p[kFieldDayPart], a);
    for (int f : {kFieldHour, kFieldMinute, kFieldSecond}) {
      if (p.Has(f)) SetField(rec, f, p[f], a);
    }
    if (p.Has(kFieldPm)) {
      SetField(rec, kFieldPm, p[kFieldPm], a);
      ClearField(rec, kFieldDayPart);
    }
    if (p.Has(kFieldHour) || p.Has(kFieldPm)) SetField(rec, kFieldEndOfDay, p[kFieldEndOfDay] == 1 ? 1 : 0, a);
    if (p[kFieldBound] == 1) {
      r[kFieldBound] = 1;
      s_.boundWord[rec] = a;
    }
  }

  // "9 to 5": two days when a month but no day or weekday was typed
  // ("june 3 to 5"), otherwise two hours.
  void PlaceHourPair(int a) {
    const int b = a + 2;
    const DateParts& start = s_.records[kStartRecord];
    const DateParts& end = s_.records[kEndRecord];
    auto hasDayWeekday = [](const DateParts& r) {
      return r.Has(kFieldWeekday) && r[kFieldWeekday] != kWeekdayWeekend && r[kFieldWeekday] != kWeekdayWeek;
    };
    const bool asDays = !start.Has(kFieldDay) && !end.Has(kFieldDay) && !hasDayWeekday(start) && !hasDayWeekday(end) &&
                        (start.Has(kFieldMonth) || end.Has(kFieldMonth));
    Phrase first;
    Phrase second;
    if (asDays) {
      first.parts[kFieldDay] = Value(a);
      second.parts[kFieldDay] = Value(b);
    } else {
      SetTypedHour(&first.parts, Value(a));
      SetTypedHour(&second.parts, Value(b));
    }
    s_.tokens[a].kind = K::Consumed;
    s_.tokens[b].kind = K::Consumed;
    s_.current = kStartRecord;
    Merge(first, a);
    s_.current = kEndRecord;
    Merge(second, b);
  }

  // "20NN": a year when the record has a time but no year, the time 20:NN
  // when it has a year but no time, else as the option says.
  void PlaceTwentyPair(int a, int rec) {
    const DateParts& r = s_.records[rec];
    const int v = Value(a + 1);
    const bool hasTime = r.Has(kFieldHour) || r.Has(kFieldDayPart);
    bool asYear;
    if (!r.Has(kFieldYear) && hasTime) {
      asYear = true;
    } else if (r.Has(kFieldYear) && !hasTime) {
      asYear = false;
    } else {
      asYear = s_.options.twentyAsYear == 1;
    }
    Phrase p;
    if (asYear) {
      p.parts[kFieldYear] = 2000 + v;
      p.yearFirst = a;
      p.yearLast = a + 1;
    } else {
      SetTime(&p.parts, 8, v, 1);
    }
    Consume(a + 1, a);
    s_.tokens[a].kind = K::Consumed;
    s_.current = rec;
    Merge(p, a);
  }

  DateParseState& s_;
};

}  // namespace

void DropDateTokens(DateParseState* state) { PhraseReader(state).Drop(); }
void MarkNumberPairs(DateParseState* state) { PhraseReader(state).MarkPairs(); }
void ReadDatePhrases(DateParseState* state) { PhraseReader(state).ReadPhrases(); }
void PlaceNumberPairs(DateParseState* state) { PhraseReader(state).PlacePairs(); }

void ApplyDateGrammar(int mode, DateParseState* state) {
  state->mode = mode;
  DropDateTokens(state);
  MarkNumberPairs(state);
  ReadDatePhrases(state);
  PlaceNumberPairs(state);
  for (int rec : {kStartRecord, kEndRecord}) {
    if (state->records[rec][kFieldYear] <= kLastUsableYear) {
      state->unusableYearFirst[rec] = -1;
      state->unusableYearLast[rec] = -1;
    }
  }
  state->endUntyped = state->records[kEndRecord].IsEmpty();
  CompleteDateRange(state);
}

}  // namespace olm
