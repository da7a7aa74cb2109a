#include "client/core/date_parser.h"

#include <algorithm>
#include <cstring>

#include "client/core/date_machine_forms.h"
#include "client/core/date_parse_state.h"
#include "client/core/date_phrases.h"
#include "client/core/date_tokenizer.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

using K = DateTokenKind;

// Module storage of the parser (one parse at a time, window thread only).
DateParseState g_state;
char g_rewrite[kDateRewriteSize];

// Granularity by the finest field found: year, month, week, day, day, hour,
// minute, second.
constexpr uint8_t kUnitByField[8] = {9, 8, 7, 6, 6, 5, 4, 3};

constexpr int kRunQuoteMax = 30;    // characters of an unrecognised run looked at
constexpr int kQuoteCut = 18;       // message length before the quoted text is cut
constexpr int kNormalisedCut = 28;  // message length before the normalised form is cut

// The reference record of the last parse: a field is parsed again and
// again against the same reference time while the user types.
uint32_t g_lastReferenceTime = 0;
DateParts g_lastReference;

void FillReferenceRecord(uint32_t t, DateParts* r) {
  if (t != g_lastReferenceTime || t == 0) {
    FillDateRecord(t, &g_lastReference);
    g_lastReferenceTime = t;
  }
  *r = g_lastReference;
}

// The time of a resolved record; false for an empty record or a year outside
// 1970..2037. Fields beyond their range carry over; `bt` receives the
// normalised fields.
bool RecordToTime(const DateParts& r, uint32_t* t, BrokenDownTime* bt) {
  if (r.IsEmpty() || r[kFieldYear] < 1970 || r[kFieldYear] > 2037) return false;
  bt->year = r[kFieldYear] - 1900;
  bt->month = r[kFieldMonth] - 1;
  bt->day = r[kFieldDay];
  bt->hour = std::max(r.Hour24(), 0);
  bt->minute = r[kFieldMinute];
  bt->second = r[kFieldSecond];
  *t = MakeTime(bt);
  return true;
}

// True when a time with these (normalised) fields already starts its unit,
// so that truncating it would give it back unchanged.
bool StartsItsUnit(const BrokenDownTime& bt, int unit) {
  switch (unit) {
    case 2:
    case 3: return true;
    case 1:
    case 4: return bt.second == 0;
    case 5: return bt.second == 0 && bt.minute == 0;
    case 6: return bt.second == 0 && bt.minute == 0 && bt.hour == 0;
    case 7: return bt.second == 0 && bt.minute == 0 && bt.hour == 0 && bt.weekday == 0;
    case 8: return bt.second == 0 && bt.minute == 0 && bt.hour == 0 && bt.day == 1;
    case 9:
    case 10: return bt.second == 0 && bt.minute == 0 && bt.hour == 0 && bt.day == 1 && bt.month == 0;
    default: return false;
  }
}

constexpr uint32_t kSecondsPerDay = 86400;

// The working day from the process's context record when its flags ask the
// parser to use it. A time of a day or more (a damaged record) is not used.
void ReadWorkday(uint32_t* start, uint32_t* end) {
  sys::CriticalSection lock;  // the background thread replaces the record
  const ContextRecord& context = ProcessContext();
  if (!(context.flags & kContextParserUsesWorkday)) return;
  if (context.workdayStart < kSecondsPerDay) *start = context.workdayStart;
  if (context.workdayEnd < kSecondsPerDay) *end = context.workdayEnd;
}

uint32_t ClampToValidRange(uint32_t t) { return std::clamp(t, kFirstValidTime, kLastValidTime); }

// A growing message of at most kDateMessageSize - 1 characters.
class Message {
 public:
  void Append(const char* text, int length) {
    const int room = kDateMessageSize - 1 - length_;
    const int n = std::min(length, room);
    if (n > 0) std::memcpy(text_ + length_, text, static_cast<size_t>(n));
    length_ += std::max(n, 0);
  }
  void Append(const char* text) { Append(text, static_cast<int>(std::strlen(text))); }
  void TrimBlanks() {
    while (length_ > 0 && text_[length_ - 1] == ' ') --length_;
  }
  // Cuts the message to `cut` characters and marks the cut with "...".
  void CutAt(int cut) {
    if (length_ > cut) {
      length_ = cut;
      Append("...");
    }
  }
  void CopyTo(char* out) const {
    std::memcpy(out, text_, static_cast<size_t>(length_));
    out[length_] = '\0';
  }

 private:
  char text_[kDateMessageSize] = {};
  int length_ = 0;
};

class DateParseRun {
 public:
  DateParseRun(DateParseState* state, uint32_t referenceTime, int defaultUnit, uint16_t flags)
      : s_(*state), referenceTime_(referenceTime), defaultUnit_(defaultUnit), flags_(flags) {}

  void Parse(char* text, uint32_t* start, uint32_t* end, uint8_t* unit, DateParseStatus* status) {
    *start = 0;
    *end = 0;
    *unit = 2;
    const int mode = (flags_ & kDateFlagForward) ? kModeForward : kModeBackward;
    if (referenceTime_ < kFirstValidTime) referenceTime_ = static_cast<uint32_t>(sys::Now());
    DateParseOptions options = MakeOptions();
    static char empty[1] = {'\0'};
    const char* analysed = RewriteMachineDateForms(text ? text : empty, &options, g_rewrite);
    RunDateGrammar(mode, analysed, options);
    Conclude(start, end, unit);
    Report(status, *start, *end);
  }

 private:
  DateParseOptions MakeOptions() const {
    DateParseOptions o;
    uint32_t workdayStart = 0;
    uint32_t workdayEnd = 23 * 3600 + 59 * 60 + 59;
    ReadWorkday(&workdayStart, &workdayEnd);
    o.partStart[0] = {static_cast<int32_t>(workdayStart / 3600), static_cast<int32_t>(workdayStart / 60 % 60),
                      static_cast<int32_t>(workdayStart % 60)};
    o.partStart[1] = {12, 0, 0};
    o.partStart[2] = {13, 0, 0};
    o.partStart[3] = {static_cast<int32_t>(workdayEnd / 3600), static_cast<int32_t>(workdayEnd / 60 % 60),
                      static_cast<int32_t>(workdayEnd % 60)};
    o.dateOrder = (flags_ & kDateFlagDayFirst) ? 2 : 1;
    o.dashKind = (flags_ & kDateFlagDashInDate) ? K::Separator : K::Through;
    o.midnightEndsDay = 1;
    o.twentyAsYear = (!(flags_ & kDateFlagTwentyIsTime) || defaultUnit_ > 6) ? 1 : 0;
    o.inferMeridian = (flags_ & kDateFlagInferMeridian) ? 1 : 0;
    return o;
  }

  void RunDateGrammar(int mode, const char* analysed, const DateParseOptions& options) {
    const int length = static_cast<int>(strnlen(analysed, kDateTextMax));
    s_.ClearForRun(analysed, length);
    s_.options = options;
    FillReferenceRecord(referenceTime_, &s_.reference);
    TokenizeDateText(options.dashKind, &s_);
    ApplyDateGrammar(mode, &s_);

    const DateParts& startRec = s_.records[kStartRecord];
    const DateParts& endRec = s_.records[kEndRecord];
    hasStart_ = RecordToTime(startRec, &startTime_, &startFields_);
    if (std::memcmp(&startRec, &endRec, sizeof startRec) == 0) {  // the usual single time or date
      hasEnd_ = hasStart_;
      endTime_ = startTime_;
    } else {
      BrokenDownTime endFields;
      hasEnd_ = RecordToTime(endRec, &endTime_, &endFields);
    }
    minutesFlag_ =
        !startRec.IsEmpty() && startRec[kFieldMinute] == 0 && (endRec.IsEmpty() || endRec[kFieldMinute] == 0);
    granularity_ = Granularity();
    MarkUsedWords();
    FindLeftoverWord();
  }

  // The unit of the finest field that a token set, or 0 when none did.
  uint8_t Granularity() const {
    int finest = -1;
    for (int rec : {kStartRecord, kEndRecord}) {
      const int32_t* src = s_.sources[rec];
      const bool weekdayTyped = src[kFieldWeekday] >= 0;
      for (int f = 0; f < kDateSourcedFields; ++f) {
        const int token = src[f];
        if (token < 0) continue;
        int d = -1;
        switch (f) {
          case kFieldYear: d = 0; break;
          case kFieldMonth: d = 1; break;
          case kFieldDay: d = weekdayTyped ? -1 : 3; break;
          case kFieldHour: d = 5; break;
          case kFieldSecond: d = 7; break;
          case kFieldDayPart:
          case kFieldMinute: d = minutesFlag_ ? 5 : 6; break;
          case kFieldWeekday: {
            const int32_t value = s_.tokens[token].value;
            const int32_t nextValue = token + 1 < s_.tokenCount ? s_.tokens[token + 1].value : 0;
            const bool week = value == kWeekdayWeek || (value == 0 && nextValue == kWeekdayWeek);
            d = week ? 2 : 3;
            break;
          }
          default: break;  // following, pm, endOfDay
        }
        finest = std::max(finest, d);
      }
    }
    return finest < 0 ? 0 : kUnitByField[finest];
  }

  void MarkTokenUsed(int token) {
    if (token < 0 || token >= s_.tokenCount) return;
    const DateToken& t = s_.tokens[token];
    const int to = std::min(t.normEnd, s_.normalisedLength - 1);
    for (int p = std::max(t.normStart, 0); p <= to; ++p) s_.usedWords[p] = '1';
  }

  void MarkUsedWords() {
    for (int rec : {kStartRecord, kEndRecord}) {
      const bool weekdayTyped = s_.sources[rec][kFieldWeekday] >= 0;
      for (int f = 0; f < kDateSourcedFields; ++f) {
        if (f == kFieldDay && weekdayTyped) continue;
        MarkTokenUsed(s_.sources[rec][f]);
      }
      MarkTokenUsed(s_.boundWord[rec]);
    }
    MarkTokenUsed(s_.rangeWord);
  }

  // The first word that set nothing (noise, ordinals and weekday names that
  // yielded to a date are not reported), or a year no time can hold,
  // whichever comes first in the text.
  void FindLeftoverWord() {
    for (int i = 0; i < s_.tokenCount; ++i) {
      const DateToken& t = s_.tokens[i];
      const K k = t.savedKind;
      if (k == K::Blank || k == K::Comma || k == K::At || k == K::Ordinal) continue;
      if (k == K::Weekday && t.value >= 1 && t.value <= 7) continue;
      const bool used = t.normStart >= 0 && t.normStart < s_.normalisedLength && s_.usedWords[t.normStart] == '1';
      if (!used) {
        s_.leftoverToken = s_.leftoverLast = i;
        break;
      }
    }
    for (int rec : {kStartRecord, kEndRecord}) {
      const int first = s_.unusableYearFirst[rec];
      if (first >= 0 && (s_.leftoverToken < 0 || first < s_.leftoverToken)) {
        s_.leftoverToken = first;
        s_.leftoverLast = s_.unusableYearLast[rec];
      }
    }
  }

  void Conclude(uint32_t* start, uint32_t* end, uint8_t* unit) {
    if (granularity_ == 0) {
      const int u = std::max(defaultUnit_, 4);
      *unit = static_cast<uint8_t>(u);
      *start = TruncateToUnit(u, ClampToValidRange(hasStart_ ? startTime_ : referenceTime_));
      *end = *start;
      return;
    }
    *unit = granularity_;
    const bool aligned = hasStart_ && IsValidTime(startTime_) && StartsItsUnit(startFields_, granularity_);
    *start =
        aligned ? startTime_ : TruncateToUnit(granularity_, hasStart_ ? ClampToValidRange(startTime_) : kLastValidTime);
    if (!hasEnd_ || endTime_ > kLastValidTime) {
      *end = kLastValidTime;
    } else if (endTime_ < kFirstValidTime) {
      *end = kFirstValidTime;
    } else if (granularity_ >= 6 && endTime_ > *start) {
      // A span of exactly one unit is the start alone; a longer span ends
      // on its last second.
      *end = endTime_ == StepTimeForward(granularity_, *start, *start) ? *start : endTime_ - 1;
    } else {
      *end = endTime_;
    }
  }

  // --- messages ---

  bool Unrecognised(int i) const { return s_.inputUse[i] != '1' && s_.text[i] != ' '; }

  // The first run of characters that mean nothing, or false.
  bool FindUnrecognisedRun(int* from, int* length) const {
    for (int i = 0; i < s_.textLength; ++i) {
      if (!Unrecognised(i)) continue;
      int n = 0;
      while (i + n < s_.textLength && n < kRunQuoteMax && Unrecognised(i + n)) ++n;
      *from = i;
      *length = n;
      return true;
    }
    return false;
  }

  void Report(DateParseStatus* status, uint32_t start, uint32_t end) {
    if (status == nullptr) return;
    int from = 0;
    int length = 0;
    if (FindUnrecognisedRun(&from, &length)) {
      Message m;
      m.Append("Sorry, \"");
      m.Append(s_.text + from, length);
      m.TrimBlanks();
      m.CutAt(kQuoteCut);
      m.Append("\" is not meaningful.");
      status->code = kDateErrorNotMeaningful;
      m.CopyTo(status->message);
      return;
    }
    if (s_.leftoverToken >= 0) {
      const DateToken& first = s_.tokens[s_.leftoverToken];
      const DateToken& last = s_.tokens[s_.leftoverLast];
      const int typedFrom = first.start;
      const int typedLength = std::min(last.end, s_.textLength - 1) - typedFrom + 1;
      int normEnd = last.normEnd;
      if (normEnd < last.normStart && s_.droppedNormEnd[s_.leftoverLast] >= 0) {
        normEnd = s_.droppedNormEnd[s_.leftoverLast];  // a word the mode dropped
      }
      const int normFrom = std::min(first.normStart, s_.normalisedLength);
      const int normLength = std::max(std::min(normEnd, s_.normalisedLength - 1) - normFrom + 1, 0);
      Message m;
      m.Append("Sorry, \"");
      m.Append(s_.text + typedFrom, typedLength);
      m.TrimBlanks();
      m.CutAt(kQuoteCut);
      m.Append("\" ");
      const bool same = typedLength == normLength && std::memcmp(s_.text + typedFrom, s_.normalised + normFrom,
                                                                 static_cast<size_t>(normLength)) == 0;
      if (!same) {
        m.Append("(");
        m.Append(s_.normalised + normFrom, normLength);
        m.TrimBlanks();
        m.CutAt(kNormalisedCut);
        m.Append("?) ");
      }
      m.Append("is not useful.");
      status->code = kDateErrorNotUseful;
      m.CopyTo(status->message);
      return;
    }
    if (status->code == 0 && end >= kFirstValidTime && end <= kLastValidTime && end < start) {
      status->code = kDateErrorInvalidRange;
      Message m;
      m.Append(kDateInvalidRangeText);
      m.CopyTo(status->message);
    }
  }

  DateParseState& s_;
  uint32_t referenceTime_;
  int defaultUnit_;
  uint16_t flags_;
  bool hasStart_ = false;
  bool hasEnd_ = false;
  uint32_t startTime_ = 0;
  BrokenDownTime startFields_;
  uint32_t endTime_ = 0;
  bool minutesFlag_ = false;
  uint8_t granularity_ = 0;
};

}  // namespace

int ParseDateTimeRange(DateParseStatus* status, uint32_t referenceTime, int defaultUnit, uint16_t flags, char* text,
                       uint32_t* start, uint32_t* end, uint8_t* unit) {
  uint32_t ignoredStart = 0;
  uint32_t ignoredEnd = 0;
  uint8_t ignoredUnit = 0;
  DateParseRun(&g_state, referenceTime, defaultUnit, flags)
      .Parse(text, start ? start : &ignoredStart, end ? end : &ignoredEnd, unit ? unit : &ignoredUnit, status);
  return 0;
}

int ParseDateTime(DateParseStatus* status, uint32_t referenceTime, int defaultUnit, uint16_t flags, char* text,
                  uint32_t* start, uint8_t* unit) {
  uint32_t end = 0;
  return ParseDateTimeRange(status, referenceTime, defaultUnit, flags, text, start, &end, unit);
}

}  // namespace olm
