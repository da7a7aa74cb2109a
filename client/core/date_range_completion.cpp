#include "client/core/date_range_completion.h"

#include <initializer_list>

namespace olm {
namespace {

constexpr int kOpenEndYear = 2030;      // the end of "after ..." looking forward
constexpr int kBeyondValidYear = 2038;  // converts to no time: the end of the valid range
constexpr int kFirstValidYear = 1980;

bool IsDateField(int f) { return f == kFieldYear || f == kFieldMonth || f == kFieldDay; }

bool IsWeekOrWeekend(const DateParts& r) {
  return r[kFieldWeekday] == kWeekdayWeekend || r[kFieldWeekday] == kWeekdayWeek;
}

bool IsDayOfWeek(const DateParts& r) { return r[kFieldWeekday] >= 1 && r[kFieldWeekday] <= 7; }

// Result of comparing the times of two records.
enum class TimeOrder { Before, Equal, After };

// Hours and minutes on the 24-hour clock; with the pm of either unset the
// comparison gives After.
TimeOrder CompareTimes(const DateParts& a, const DateParts& b) {
  if (!a.Has(kFieldPm) || !b.Has(kFieldPm)) return TimeOrder::After;
  const int va = a[kFieldPm] * 720 + HourFrom12As0(a[kFieldHour]) * 60 + a[kFieldMinute];
  const int vb = b[kFieldPm] * 720 + HourFrom12As0(b[kFieldHour]) * 60 + b[kFieldMinute];
  if (va < vb) return TimeOrder::Before;
  return va == vb ? TimeOrder::Equal : TimeOrder::After;
}

// -1, 0 or 1 as the date of a is before, equal to or after that of b.
int CompareDates(const DateParts& a, const DateParts& b) {
  for (int f : {kFieldYear, kFieldMonth, kFieldDay}) {
    if (a[f] != b[f]) return a[f] < b[f] ? -1 : 1;
  }
  return 0;
}

// The time of a on the half-day clock is before that of b (hour 12 read as
// 0, then minutes, then seconds).
bool HalfDayTimeBefore(const DateParts& a, const DateParts& b) {
  const int ha = HourFrom12As0(a[kFieldHour]);
  const int hb = HourFrom12As0(b[kFieldHour]);
  if (ha != hb) return ha < hb;
  if (a[kFieldMinute] != b[kFieldMinute]) return a[kFieldMinute] < b[kFieldMinute];
  return a[kFieldSecond] < b[kFieldSecond];
}

void SetMidnight(DateParts* r) {
  (*r)[kFieldHour] = 12;
  (*r)[kFieldMinute] = 0;
  (*r)[kFieldSecond] = 0;
  (*r)[kFieldPm] = 0;
}

// The last day of a month as the defaults write it: February waits for its
// year (99).
int DefaultLastDay(int month) { return month == 2 ? kLastDayOfMonth : DateMonthLength(2001, month); }

// Raises a date field by one; a month past December becomes January of the
// next year when the year is known (else the conversion carries it).
void RaiseDateField(DateParts* r, int f) {
  if (++(*r)[f] > 12 && f == kFieldMonth && r->Has(kFieldYear)) {
    (*r)[kFieldMonth] = 1;
    ++(*r)[kFieldYear];
  }
}

void RaiseMonth(DateParts* r) {
  if (++(*r)[kFieldMonth] > 12) {
    (*r)[kFieldMonth] = 1;
    ++(*r)[kFieldYear];
  }
}

class RangeCompleter {
 public:
  explicit RangeCompleter(DateParseState* state)
      : s_(*state), start_(state->records[kStartRecord]), end_(state->records[kEndRecord]) {}

  void Run() {
    s_.dateCarry = -1;
    if (start_[kFieldBound] != 1) LendStartToEnd();
    if (end_[kFieldBound] != 1) LendEndToStart();
    DefaultStart();
    DefaultEnd();
    ResolveLikeStart(&start_, s_.reference, s_.mode, start_[kFieldBound] == 1);

    if (s_.endUntyped && start_[kFieldBound] != 1 && startTypedTime_) {
      // Nothing was typed for the end of a typed time: the range is that
      // instant. (Resolving the lent copy against the resolved start would
      // apply the start's end-of-day mark a second time: "midnight" would
      // end 24 hours after it starts.)
      end_ = start_;
    } else if (s_.startAtFirstDay) {
      ResolveLikeStart(&end_, s_.reference, kModeBackward, end_[kFieldBound] != 1);
    } else {
      ResolveEnd();
    }
    if (openEnd_ && !start_.IsEmpty() && CompareDates(start_, end_) >= 0) {
      end_[kFieldYear] = kBeyondValidYear;
      end_[kFieldMonth] = 1;
      end_[kFieldDay] = 1;
    }
    for (DateParts* r : {&start_, &end_}) {
      if ((*r)[kFieldDay] == kLastDayOfMonth) (*r)[kFieldDay] = DateMonthLength((*r)[kFieldYear], (*r)[kFieldMonth]);
    }
  }

 private:
  // --- lending ---

  // A record with a part of the day but no hour of its own takes no time
  // from the other record: "9 am to friday evening" ends when the evening
  // ends, not at 9 am.
  static bool KeepsItsPartOfDay(const DateParts& r) { return r.Has(kFieldDayPart) && !r.Has(kFieldHour); }
  static bool IsTimeField(int f) { return f == kFieldHour || f == kFieldMinute || f == kFieldSecond || f == kFieldPm; }

  // The end's hour lies before the start's (12 read as 0 when the meridian
  // is inferred).
  bool EndHourBeforeStart() const {
    int e = end_[kFieldHour];
    int st = start_[kFieldHour];
    if (s_.options.inferMeridian == 1) {
      if (e != -1) e = HourFrom12As0(e);
      if (st != -1) st = HourFrom12As0(st);
    }
    return e < st;
  }

  bool BothPmSetAndEqual() const {
    return start_.Has(kFieldPm) && end_.Has(kFieldPm) && start_[kFieldPm] == end_[kFieldPm];
  }

  // Copies field f of `from` into `to` with its source.
  void Lend(int fromRec, int toRec, int f) {
    s_.records[toRec][f] = s_.records[fromRec][f];
    s_.sources[toRec][f] = s_.sources[fromRec][f];
  }

  void LendTime(int fromRec, int toRec) {
    for (int f : {kFieldHour, kFieldMinute, kFieldSecond}) Lend(fromRec, toRec, f);
  }

  // The end takes the start's unset fields; where the end comes out before
  // the start, the date field lent last moves the end on by one.
  void LendStartToEnd() {
    bool equalSoFar = true;
    bool datesEqual = false;
    int lastLent = -1;
    int dateLent = -1;
    const bool keepsPartOfDay = KeepsItsPartOfDay(end_);
    for (int f = 0; f < kDateSourcedFields; ++f) {
      if (f == kFieldFollowing) continue;  // each record moves by next or prior at most once
      if (keepsPartOfDay && IsTimeField(f)) continue;
      if (!end_.Has(f) && start_.Has(f)) {
        if (f == kFieldHour) {
          LendTime(kStartRecord, kEndRecord);
          lastLent = f;
          continue;
        }
        if (f == kFieldMinute || f == kFieldSecond) {  // the end has an hour of its own
          lastLent = f;
          continue;
        }
        if (f == kFieldPm) {
          end_[kFieldPm] = HalfDayTimeBefore(end_, start_) ? 1 - start_[kFieldPm] : start_[kFieldPm];
          s_.sources[kEndRecord][kFieldPm] = s_.sources[kStartRecord][kFieldPm];
        } else {
          Lend(kStartRecord, kEndRecord, f);
        }
        lastLent = f;
      }
      if (f == kFieldPm) {
        if (datesEqual && end_[kFieldPm] == 0 && start_[kFieldPm] == 1 && IsDateField(dateLent)) {
          RaiseDateField(&end_, dateLent);
        }
        continue;
      }
      if (f <= kFieldSecond && equalSoFar) {
        const bool startGreater = f == kFieldHour ? EndHourBeforeStart() : start_[f] > end_[f];
        if (startGreater && (f < kFieldHour || BothPmSetAndEqual()) && IsDateField(lastLent)) {
          RaiseDateField(&end_, lastLent);
        }
      }
      if (start_[f] != end_[f]) equalSoFar = false;
      if (f == kFieldDay) {
        datesEqual = equalSoFar;
        dateLent = lastLent;
      }
    }
    // A lent weekday carries like a day: in "friday 9 to 5" the end's
    // am/pm still follows the start's half of the day (17:00, not 05:00
    // the next morning).
    s_.dateCarry = datesEqual ? (IsDateField(dateLent) ? dateLent : kFieldDay) : -1;
  }

  void LowerStartField(int f) {
    if (!IsDateField(f)) return;
    if (f == kFieldMonth && --start_[kFieldMonth] == 0) {
      start_[kFieldMonth] = 12;
      if (start_.Has(kFieldYear)) --start_[kFieldYear];
      return;
    }
    if (f != kFieldMonth) --start_[f];
  }

  // The mirror image: the start takes the end's unset fields; where the
  // start comes out after the end, its date field lent last moves back.
  void LendEndToStart() {
    bool equalSoFar = true;
    bool datesEqual = false;
    int lastLent = -1;
    int dateLent = -1;
    const bool keepsPartOfDay = KeepsItsPartOfDay(start_);
    for (int f = 0; f < kDateSourcedFields; ++f) {
      if (f == kFieldFollowing) continue;
      if (keepsPartOfDay && IsTimeField(f)) continue;
      if (!start_.Has(f) && end_.Has(f)) {
        if (f == kFieldHour) {
          LendTime(kEndRecord, kStartRecord);
          lastLent = f;
          continue;
        }
        if (f == kFieldMinute || f == kFieldSecond) {
          lastLent = f;
          continue;
        }
        if (f == kFieldPm) {
          start_[kFieldPm] = HalfDayTimeBefore(end_, start_) ? 1 - end_[kFieldPm] : end_[kFieldPm];
          s_.sources[kStartRecord][kFieldPm] = s_.sources[kEndRecord][kFieldPm];
        } else {
          Lend(kEndRecord, kStartRecord, f);
        }
        lastLent = f;
      }
      if (f == kFieldPm) {
        if (datesEqual && start_[kFieldPm] == 1 && end_[kFieldPm] == 0) LowerStartField(dateLent);
        continue;
      }
      if (f <= kFieldSecond && equalSoFar) {
        const bool startAfter = f == kFieldHour ? EndHourBeforeStart() : start_[f] > end_[f];
        if (startAfter && (f < kFieldHour || BothPmSetAndEqual())) LowerStartField(lastLent);
      }
      if (start_[f] != end_[f]) equalSoFar = false;
      if (f == kFieldDay) {
        datesEqual = equalSoFar;
        dateLent = lastLent;
      }
    }
  }

  // --- defaults ---

  void ClearSources(int rec, std::initializer_list<int> fields) {
    for (int f : fields) s_.sources[rec][f] = -1;
  }

  void ClearTimeSources(int rec) {
    ClearSources(rec, {kFieldHour, kFieldMinute, kFieldSecond, kFieldPm, kFieldEndOfDay});
  }

  // The time at which part p of the day begins (p 4 is midnight at the
  // end of the day).
  void SetPartTime(DateParts* r, int p) {
    const DayTime& t = s_.options.partStart[p];
    r->SetHour24(t.hour);
    (*r)[kFieldMinute] = t.minute;
    (*r)[kFieldSecond] = 0;
    (*r)[kFieldEndOfDay] = 0;
  }

  static bool HasAnyDateOrTime(const DateParts& r) {
    for (int f : {kFieldYear, kFieldMonth, kFieldDay, kFieldWeekday, kFieldHour, kFieldDayPart})
      if (r.Has(f)) return true;
    return false;
  }

  void ClearWeekdayAfterDate(int rec) {
    DateParts& r = s_.records[rec];
    if (IsWeekOrWeekend(r) && !r.Has(kFieldFollowing)) return;
    r[kFieldWeekday] = -1;
    r[kFieldFollowing] = -1;
    ClearSources(rec, {kFieldWeekday, kFieldFollowing});
  }

  // Fills the unset fields of a record with the first moment (`early`) or
  // the last moment of what was typed.
  void FillSpan(int rec, bool early) {
    DateParts& r = s_.records[rec];
    const int endOfDay = early ? 0 : 1;
    if (r.Has(kFieldYear) && !r.Has(kFieldMonth)) {
      r[kFieldMonth] = early ? 1 : 12;
      r[kFieldDay] = early ? 1 : 31;
      SetMidnight(&r);
      r[kFieldEndOfDay] = endOfDay;
      ClearSources(rec, {kFieldMonth, kFieldDay});
      ClearTimeSources(rec);
    }
    if (r.Has(kFieldMonth) && !r.Has(kFieldDay)) {
      r[kFieldDay] = early ? 1 : DefaultLastDay(r[kFieldMonth]);
      SetMidnight(&r);
      r[kFieldEndOfDay] = endOfDay;
      ClearSources(rec, {kFieldDay});
      ClearTimeSources(rec);
    }
    if (r.Has(kFieldDay)) {
      if (!r.Has(kFieldHour) && !r.Has(kFieldDayPart)) {
        SetMidnight(&r);
        r[kFieldEndOfDay] = endOfDay;
        ClearTimeSources(rec);
      }
      ClearWeekdayAfterDate(rec);
    }
    if (r.Has(kFieldWeekday) && (IsWeekOrWeekend(r) || (!r.Has(kFieldHour) && !r.Has(kFieldDayPart)))) {
      SetMidnight(&r);
      r[kFieldEndOfDay] = endOfDay;
      ClearTimeSources(rec);
    }
    if (r.Has(kFieldPm)) {
      r[kFieldDayPart] = -1;
      s_.sources[rec][kFieldDayPart] = -1;
    }
    if (r.Has(kFieldDayPart) && !r.Has(kFieldHour)) {
      const int p = r[kFieldDayPart];
      const int part = early ? p : p + 1;
      if (part > 3) {
        SetMidnight(&r);
        r[kFieldEndOfDay] = 1;
      } else {
        SetPartTime(&r, part);
      }
      ClearTimeSources(rec);
    }
  }

  void DefaultStart() {
    const bool bound = start_[kFieldBound] == 1;
    if (end_[kFieldBound] == 1 && !HasAnyDateOrTime(start_)) {
      // Only the end was typed ("before june"): the start is the beginning
      // of time looking back, the reference time looking forward.
      if (s_.mode == kModeBackward) {
        start_[kFieldYear] = kFirstValidYear;
        start_[kFieldMonth] = 1;
        start_[kFieldDay] = 1;
        SetMidnight(&start_);
        s_.startAtFirstDay = true;
      } else {
        for (int f : {kFieldYear, kFieldMonth, kFieldDay, kFieldHour, kFieldMinute, kFieldSecond, kFieldPm})
          start_[f] = s_.reference[f];
      }
      start_[kFieldEndOfDay] = 0;
      return;
    }
    // A bound start ("after june") begins where the typed span ends.
    FillSpan(kStartRecord, !bound);
    startTypedTime_ = s_.sources[kStartRecord][kFieldHour] >= 0;
  }

  void DefaultEnd() {
    const bool bound = end_[kFieldBound] == 1;
    if (start_[kFieldBound] == 1 && !HasAnyDateOrTime(end_)) {
      // Only the start was typed ("after june"): the end is open.
      if (s_.mode == kModeBackward) {
        for (int f : {kFieldYear, kFieldMonth, kFieldDay, kFieldHour, kFieldMinute, kFieldSecond, kFieldPm})
          end_[f] = s_.reference[f];
      } else {
        end_[kFieldYear] = kOpenEndYear;
        end_[kFieldMonth] = 1;
        end_[kFieldDay] = 1;
        SetMidnight(&end_);
        openEnd_ = true;
      }
      end_[kFieldEndOfDay] = 0;
      return;
    }
    // A bound end ("before june") ends where the typed span begins.
    FillSpan(kEndRecord, bound);
  }

  // --- resolution ---

  // The meridian rule: am or pm of an hour typed without one.
  void InferMeridian(DateParts* r, const DateParts& ref, int mode, bool isEnd) {
    if (s_.options.inferMeridian != 1) {
      (*r)[kFieldPm] = (*r)[kFieldHour] > 11 ? 1 : 0;
      return;
    }
    bool sameDate = !r->Has(kFieldWeekday);
    for (int f : {kFieldDay, kFieldMonth, kFieldYear})
      if (r->Has(f) && (*r)[f] != ref[f]) sameDate = false;
    if (sameDate) {
      if (mode == kModeForward || isEnd) {
        if (!HalfDayTimeBefore(*r, ref)) {  // at or after the reference on its half of the day
          (*r)[kFieldPm] = ref[kFieldPm];
          return;
        }
        if (ref[kFieldPm] == 0) {
          (*r)[kFieldPm] = 1;
          return;
        }
      } else {
        if (!HalfDayTimeBefore(ref, *r)) {  // at or before the reference
          (*r)[kFieldPm] = ref[kFieldPm];
          return;
        }
        if (ref[kFieldPm] == 1) {
          (*r)[kFieldPm] = 0;
          return;
        }
      }
    }
    // The half of the day whose morning reading falls into the working day
    // (or into the typed part of the day).
    int from;
    int to;
    const DayTime* parts = s_.options.partStart;
    if (!r->Has(kFieldDayPart)) {
      from = parts[0].hour * 60 + parts[0].minute;
      to = parts[3].hour * 60 + parts[3].minute;
    } else {
      const int p = (*r)[kFieldDayPart];
      from = parts[p].hour * 60 + parts[p].minute;
      to = p >= 3 ? 24 * 60 : parts[p + 1].hour * 60 + parts[p + 1].minute;
    }
    const int asMorning = HourFrom12As0((*r)[kFieldHour]) * 60 + (*r)[kFieldMinute];
    (*r)[kFieldPm] = (asMorning >= from && asMorning < to) ? 0 : 1;
  }

  static void ForwardToWeekday(DateParts* r) {
    const int w = RecordWeekday(*r);
    const int want = (*r)[kFieldWeekday];
    AddDaysToRecord(r, ((*r)[kFieldFollowing] == 1 || want < w) ? want + 7 - w : want - w);
  }

  static void BackToWeekday(DateParts* r, const DateParts& ref) {
    const int w = RecordWeekday(*r);
    const int want = (*r)[kFieldWeekday];
    if ((*r)[kFieldFollowing] == 1 || want > w) {
      AddDaysToRecord(r, -(w + 7 - want));
    } else if (want == w) {
      const bool bothEndOfDay = (*r)[kFieldEndOfDay] == 1 && ref[kFieldEndOfDay] == 1;
      if (CompareTimes(*r, ref) == TimeOrder::After || bothEndOfDay) AddDaysToRecord(r, -7);
    } else {
      AddDaysToRecord(r, -(w - want));
    }
  }

  static void ApplyDayRule(DateParts* r, const DateParts& ref, int mode) {
    (*r)[kFieldYear] = ref[kFieldYear];
    (*r)[kFieldMonth] = ref[kFieldMonth];
    (*r)[kFieldDay] = ref[kFieldDay];
    if (mode == kModeBackward) {
      if (IsDayOfWeek(*r)) {
        BackToWeekday(r, ref);
      } else if (CompareTimes(*r, ref) == TimeOrder::After || (*r)[kFieldEndOfDay] == 1) {
        AddDaysToRecord(r, -1);
      }
    } else {
      if (IsDayOfWeek(*r)) {
        ForwardToWeekday(r);
      } else if (CompareTimes(*r, ref) == TimeOrder::Before) {
        AddDaysToRecord(r, 1);
        (*r)[kFieldEndOfDay] = 0;
      }
    }
  }

  static void ApplyMonthRule(DateParts* r, const DateParts& ref, int mode) {
    (*r)[kFieldYear] = ref[kFieldYear];
    (*r)[kFieldMonth] = ref[kFieldMonth];
    if (mode == kModeBackward) {
      if ((*r)[kFieldDay] > ref[kFieldDay] && --(*r)[kFieldMonth] == 0) {
        (*r)[kFieldMonth] = 12;
        --(*r)[kFieldYear];
      }
    } else if ((*r)[kFieldDay] < ref[kFieldDay]) {
      RaiseMonth(r);
    }
  }

  static void ApplyYearRule(DateParts* r, const DateParts& ref, int mode) {
    const int m = (*r)[kFieldMonth];
    const int d = (*r)[kFieldDay];
    if (mode == kModeBackward) {
      const bool refEarlier = ref[kFieldMonth] < m || (ref[kFieldMonth] == m && ref[kFieldDay] < d);
      (*r)[kFieldYear] = refEarlier ? ref[kFieldYear] - 1 : ref[kFieldYear];
    } else {
      const bool earlier = m < ref[kFieldMonth] || (m == ref[kFieldMonth] && d < ref[kFieldDay]);
      (*r)[kFieldYear] = earlier ? ref[kFieldYear] + 1 : ref[kFieldYear];
    }
  }

  // A week runs from Sunday to the next Sunday; a weekend from Friday 00:00
  // to the Sunday after it. `toEnd` moves to the end of the span.
  static void ApplyWeekRule(DateParts* r, bool toEnd, int mode) {
    if ((*r)[kFieldFollowing] == 1) AddDaysToRecord(r, mode == kModeBackward ? -7 : 7);
    const int back = RecordWeekday(*r) % 7;  // days since Sunday
    AddDaysToRecord(r, -back);
    if ((*r)[kFieldWeekday] == kWeekdayWeek) {
      if (toEnd && back > 0) AddDaysToRecord(r, 7);
    } else if (toEnd) {
      if (back > 0) AddDaysToRecord(r, 7);
    } else {
      AddDaysToRecord(r, 5);
    }
  }

  static void ClearMinuteSecond(DateParts* r, int32_t* sources) {
    for (int f : {kFieldMinute, kFieldSecond}) {
      if (!r->Has(f)) {
        (*r)[f] = 0;
        sources[f] = -1;
      }
    }
  }

  // Resolves a record the way the start is resolved: against `ref` in
  // `mode`, with the week rule moving to the end of a week when `weekToEnd`.
  void ResolveLikeStart(DateParts* r, const DateParts& ref, int mode, bool weekToEnd) {
    const int rec = r == &start_ ? kStartRecord : kEndRecord;
    if (!r->Has(kFieldHour)) {  // nothing that gives a time was read
      r->Clear();
      return;
    }
    ClearMinuteSecond(r, s_.sources[rec]);
    if (!r->Has(kFieldPm)) InferMeridian(r, ref, mode, false);
    if (!r->Has(kFieldDay)) ApplyDayRule(r, ref, mode);
    if (!r->Has(kFieldMonth)) ApplyMonthRule(r, ref, mode);
    if (!r->Has(kFieldYear)) ApplyYearRule(r, ref, mode);
    if (IsWeekOrWeekend(*r)) ApplyWeekRule(r, weekToEnd, mode);
    if ((*r)[kFieldEndOfDay] == 1) AddDaysToRecord(r, 1);
  }

  // The end is placed against the resolved start, always looking forward
  // from it: an end without a date never goes back before its start.
  void ResolveEnd() {
    // A start without a time (only "after" was typed) leaves the reference.
    const DateParts& ref = start_.IsEmpty() ? s_.reference : start_;
    DateParts& e = end_;
    if (!e.Has(kFieldHour)) {
      e.Clear();
      return;
    }
    ClearMinuteSecond(&e, s_.sources[kEndRecord]);
    if (!e.Has(kFieldPm)) {
      const int carry = s_.dateCarry;
      if (IsDateField(carry)) {
        e[kFieldPm] = HalfDayTimeBefore(e, ref) ? 1 - ref[kFieldPm] : ref[kFieldPm];
        if (e[kFieldPm] == 0 && ref[kFieldPm] == 1 && e.Has(carry)) RaiseDateField(&e, carry);
      } else {
        InferMeridian(&e, ref, kModeForward, true);
      }
    }
    auto applyEndOfDay = [&e]() {
      if (e[kFieldEndOfDay] == 1) {
        AddDaysToRecord(&e, 1);
        e[kFieldEndOfDay] = 0;
      }
    };
    auto endBeforeStart = [&e, &ref]() {
      const int order = CompareDates(e, ref);
      return order < 0 || (order == 0 && CompareTimes(e, ref) == TimeOrder::Before);
    };
    if (!e.Has(kFieldDay)) {
      ApplyDayRule(&e, ref, kModeForward);
      applyEndOfDay();
      if (CompareDates(e, ref) == 0 && CompareTimes(e, ref) == TimeOrder::Before) {
        AddDaysToRecord(&e, 1);
        e[kFieldEndOfDay] = 0;
      }
    }
    if (!e.Has(kFieldMonth)) {
      ApplyMonthRule(&e, ref, kModeForward);
      applyEndOfDay();
      if (endBeforeStart()) RaiseMonth(&e);
    }
    if (!e.Has(kFieldYear)) {
      ApplyYearRule(&e, ref, kModeForward);
      applyEndOfDay();
      if (endBeforeStart()) ++e[kFieldYear];
    }
    if (IsWeekOrWeekend(e)) {
      ApplyWeekRule(&e, e[kFieldBound] != 1, kModeForward);
      e[kFieldEndOfDay] = 0;
    }
    if (e[kFieldEndOfDay] == 1) AddDaysToRecord(&e, 1);
  }

  DateParseState& s_;
  DateParts& start_;
  DateParts& end_;
  bool startTypedTime_ = false;  // the start keeps a time typed for it
  bool openEnd_ = false;         // the end is the open end of "after ..."
};

}  // namespace

void CompleteDateRange(DateParseState* state) { RangeCompleter(state).Run(); }

}  // namespace olm
