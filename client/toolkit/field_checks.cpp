/*
 * Reads the texts of dialog fields as dates, times of day or numbers, checks them against each
 * other and keeps a NoteRecord in step with them. CheckDialogField picks the check by the control
 * id, and the mode decides how a result is shown. The checks share the note: a changed start can
 * carry the end, the alarm and the granularity with it. ApplyTimeRuleRange works the other way
 * round and writes a ruler span into a field as text, which the field's check can then read.
 */
#include "client/toolkit/field_checks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "client/core/date_time_text.h"
#include "client/core/note_rules.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/message_boxes.h"
#include "foundation/alarm_lead.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr uint16_t kTimeOfDayRead = 0x0802;
constexpr uint16_t kTimeOfDayShow = 0x0800;
constexpr uint32_t kDaySeconds = 86400;
constexpr uint32_t kLastSecondOfDay = kFirstValidTime + 86399;
constexpr const char* kNoErrors = "No errors.";

bool IsOneOf(ULONG id, std::initializer_list<ULONG> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

uint16_t Fmt() { return ClientContext().dateFormat; }
bool LiveAnalysisOn() { return ClientContext().flags & kContextAnalysisWindow; }
uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

// The display unit: the finer of the note's granularity and the text's
// unit (a note without a granularity takes the text's).
int DisplayUnit(const NoteRecord& note, int parsed) {
  return note.granularity > 0 ? std::min<int>(note.granularity, parsed) : parsed;
}

std::string TimeText(int unit, uint32_t time, uint16_t format) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, time, format, out);
  return out;
}

HWND Partner(HWND dialog, ULONG id) { return id ? WinWindowFromID(dialog, id) : 0; }

ULONG EndPartnerOf(ULONG id) {
  switch (id) {
    case 301: return 302;
    case 523: return 524;
    case 533: return 534;
    case 581: return 582;
    default: return 0;
  }
}

ULONG UntilPartnerOf(ULONG id) {
  switch (id) {
    case 491: return 492;
    case 493: return 494;
    case 566: return 567;
    case 10401: return 10402;
    default: return 0;
  }
}

// Bit 0x0001 sends the from time to spareA, and bit 0x0002 the until time to spareB. Both
// functions return references, so the checks read and write the same place whichever one the note
// uses.
uint32_t& FromTarget(NoteRecord* note) { return (note->specialFlags & 0x0001) ? note->spareA : note->startTime; }
uint32_t& UntilTarget(NoteRecord* note) { return (note->specialFlags & 0x0002) ? note->spareB : note->endTime; }

// A time on a later day than the first keeps only its time of day.
uint32_t TimeOfDayOnly(uint32_t t) {
  if (t < kFirstValidTime + kDaySeconds) return t;
  // The day's start is subtracted and the rest set on the first valid day: 90000 seconds after
  // kFirstValidTime is one day and 3600 seconds, and gives kFirstValidTime + 3600.
  return kFirstValidTime + (t - TruncateToUnit(kUnitDay, t));
}

void SetText(HWND field, const std::string& text) {
  if (field) WinSetWindowText(field, text.c_str());
}

DateParseStatus ParseStatus(int code, const std::string& message) {
  DateParseStatus status{};
  status.code = static_cast<int16_t>(code);
  std::snprintf(status.message, sizeof status.message, "%s", message.c_str());
  return status;
}

// The parser takes a writable, bounded copy of the text.
struct ParseText {
  explicit ParseText(const std::string& text) { std::snprintf(buffer, sizeof buffer, "%s", text.c_str()); }
  char buffer[kDateMessageSize] = {};
};

// True when the text reads as a date or time (relative to `base`).
bool ReadsAsDate(const std::string& text, uint32_t base, int unit) {
  ParseText buffer(text);
  DateParseStatus status{};
  uint32_t t = 0;
  uint8_t u = static_cast<uint8_t>(unit);
  ParseDateTime(&status, base, unit, Fmt() | kDateFlagForward, buffer.buffer, &t, &u);
  return status.code == 0;
}

// Mode 2 with live analysis off: the analysis window is only hidden.
bool LiveAnalysisOff(FieldCheckMode mode) {
  if (mode != kCheckLive || LiveAnalysisOn()) return false;
  if (const DialogServices& s = GetDialogServices(); s.showDateAnalysis) s.showDateAnalysis(false);
  return true;
}

void SendAnalysis(const std::string& first, const std::string& second, const std::string& message) {
  DateAnalysis analysis;
  InitDateAnalysis(&analysis);
  SetAnalysisLine(&analysis, 0, first);
  SetAnalysisLine(&analysis, 1, second);
  SetAnalysisLine(&analysis, 2, message);
  if (const DialogServices& s = GetDialogServices(); s.sendDateAnalysis) s.sendDateAnalysis(analysis);
}

// Reports a parse error (or a relational error given as a status).
int Report(HWND dialog, HWND field, const std::string& text, FieldCheckMode mode, const DateParseStatus& status) {
  DateAnalysis analysis;
  InitDateAnalysis(&analysis);
  ReportFieldError(dialog, field, text, mode, &analysis, status);
  return status.code;
}

// Set when an error box has been shown and the focus is on its way back to the field; it stays set
// until ClearFieldRegainingFocus is called.
HWND g_regainingFocus = 0;

}  // namespace

HWND FieldRegainingFocus() { return g_regainingFocus; }
void ClearFieldRegainingFocus() { g_regainingFocus = 0; }

bool IsStartFieldId(ULONG id) { return IsOneOf(id, {301, 501, 503, 523, 533, 535, 536, 537, 581}); }
bool IsEndFieldId(ULONG id) { return IsOneOf(id, {302, 304, 306, 524, 534, 582}); }

bool IsDateTimeFieldId(ULONG id) {
  return IsStartFieldId(id) || IsEndFieldId(id) ||
         IsOneOf(id, {303, 305, 502, 491, 492, 493, 494, 566, 567, 10401, 10402});
}

// An id without a row answers false and leaves the outputs untouched; each output pointer may be
// null. The empty value need not lie in the range: 316 takes -1 although its range is 1 to 100.
bool NumberFieldRange(ULONG id, int32_t* low, int32_t* high, bool* emptyAccepted, int32_t* emptyValue) {
  struct Row {
    ULONG id;
    int32_t low, high;
    bool emptyAccepted;
    int32_t emptyValue;
  };
  // An empty field where it is accepted takes the row's value; elsewhere it
  // reads as the number 0 and meets the range check. The print dialogs'
  // number of days takes its Default, 1.
  static constexpr Row kRows[] = {
      {316, 1, 100, true, -1},    {319, 0, 60, true, 0},     {968, 0, 12, true, 0},
      {479, 1, 60, false, 0},     {481, 1, 3650, false, 0},  {540, 5, 1440, false, 0},
      {556, 1, 15, true, 1},      {561, 10, 1000, false, 0}, {562, 40, 400, false, 0},
      {10251, 0, 1000, false, 0}, {10420, 5, 1440, true, 0},
  };
  for (const Row& r : kRows) {
    if (r.id != id) continue;
    if (low) *low = r.low;
    if (high) *high = r.high;
    if (emptyAccepted) *emptyAccepted = r.emptyAccepted;
    if (emptyValue) *emptyValue = r.emptyValue;
    return true;
  }
  return false;
}

bool IsNumberFieldId(ULONG id) { return NumberFieldRange(id, nullptr, nullptr, nullptr, nullptr); }

std::string FieldWindowText(HWND field) {
  char text[101] = {};
  if (field) WinQueryWindowText(field, sizeof text, text);
  return text;
}

void ShowTimeInField(HWND field, int unit, uint32_t time, uint16_t format) {
  SetText(field, TimeText(unit, time, format));
}

// Live mode only feeds the analysis window and kCheckAndReport raises the box; the other modes do
// nothing here, as their callers take the code from the status.
int ReportFieldError(HWND dialog, HWND field, const std::string& text, FieldCheckMode mode, DateAnalysis* analysis,
                     const DateParseStatus& status) {
  const std::string message(status.message, strnlen(status.message, sizeof status.message));
  if (mode == kCheckLive) {
    if (!LiveAnalysisOn()) {
      if (const DialogServices& s = GetDialogServices(); s.showDateAnalysis) s.showDateAnalysis(false);
      return 0;
    }
    DateAnalysis local;
    DateAnalysis* record = analysis ? analysis : &local;
    SetAnalysisLine(record, 0, text);
    SetAnalysisLine(record, 2, message);
    if (const DialogServices& s = GetDialogServices(); s.sendDateAnalysis) s.sendDateAnalysis(*record);
    return 0;
  }
  if (mode != kCheckAndReport) return 0;
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  // The focused entry field gets a button release first, so that a mouse selection still in
  // progress there does not go on while the message box is up.
  if (focus && (LONGFROMMR(WinSendMsg(focus, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_ENTRYFIELD)) {
    WinSendMsg(focus, WM_BUTTON1UP, nullptr, nullptr);
  }
  ShowErrorMessage(WinQueryAnchorBlock(dialog), dialog, 0, status.code, message.empty() ? nullptr : message.c_str());
  if (field) {
    g_regainingFocus = field;
    // Posted rather than sent, so the focus moves only after the dialog has finished the message
    // it is handling now.
    WinPostMsg(dialog, UM_SETFOCUS, MPFROMHWND(field), nullptr);
  }
  return 0;
}

// Tells whether a typed unit may replace the note's granularity. Going from minutes to hours needs
// a start and an end that are each unset or on a whole hour: with 9:00 to 10:30 it is refused, as
// truncating would make the end 10:00.
bool GranularityAllowed(const NoteRecord& note, int unit) {
  if (unit == note.granularity) return false;
  if (unit != kUnitHour || note.granularity != kUnitMinute) return true;
  auto wholeHourOrNone = [](uint32_t t) { return !IsValidTime(t) || GetTimeGranularityUpTo(kUnitHour, t) == kUnitHour; };
  return wholeHourOrNone(note.endTime) && wholeHourOrNone(note.startTime);
}

// Brings the note's times and the fields of the id's group onto a new granularity, which the
// callers store in the note first. Other ids change nothing.
int AdjustPartnerField(NoteRecord* note, ULONG id, HWND dialog) {
  ULONG start = 0, end = 0, alarm = 0;
  if (IsOneOf(id, {301, 302, 303})) {
    start = 301, end = 302, alarm = 303;
  } else if (IsOneOf(id, {523, 524})) {
    start = 523, end = 524;
  } else if (IsOneOf(id, {533, 534})) {
    start = 533, end = 534;
  } else if (IsOneOf(id, {581, 582})) {
    start = 581, end = 582;
  } else {
    return 0;
  }
  auto usable = [dialog](ULONG fieldId) -> HWND {
    const HWND w = WinWindowFromID(dialog, fieldId);
    return w && IsControlEnabled(dialog, fieldId) ? w : 0;
  };
  const int g = note->granularity;
  const uint16_t fmt = Fmt();
  if (HWND w = usable(start)) {
    note->startTime = TruncateToUnit(g, note->startTime);
    ShowTimeInField(w, g, note->startTime, fmt);
  }
  if (HWND w = usable(end); w && IsValidTime(note->endTime)) {
    note->endTime = TruncateToUnit(g, note->endTime);
    // An end typed that does not read as a date stays for its own check.
    const std::string typed = FieldWindowText(w);
    const bool keepTyped = !typed.empty() && !ReadsAsDate(typed, note->startTime, g);
    // Rounding can make both times equal: 9:00 to 17:00 on one day in day units becomes the same
    // midnight twice. Such an end is cleared in the note and in the field.
    if (note->endTime > note->startTime) {
      if (!keepTyped) ShowTimeInField(w, g, note->endTime, fmt);
    } else {
      note->endTime = 0;
      if (!keepTyped) SetText(w, "");
    }
  }
  if (HWND w = alarm ? usable(alarm) : 0) {
    std::string text = FieldWindowText(w);
    if (text.size() > 39) text.resize(39);
    if (!text.empty()) {
      ParseText buffer(text);
      DateParseStatus status{};
      uint32_t t = 0;
      uint8_t u = 0;
      ParseDateTime(&status, note->startTime, g, fmt, buffer.buffer, &t, &u);
      if (status.code == 0) {
        note->alarmTime = t;
        ShowTimeInField(w, std::min<int>(u, g), t, fmt);
      }
    }
  }
  return 0;
}

// Parses the text as one time or a range, then updates the note in a fixed order: start, end,
// alarm, granularity. For a typed text, live mode stops after showing the reading and kCheckOnly
// after the parse, so neither changes the note.
int CheckStartField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error) {
  *error = 0;
  if (LiveAnalysisOff(mode)) return 0;
  if (text.empty() && (id == 503 || !NoteTypeNeedsStart(note->type))) {
    if (mode == kCheckLive) {
      SendAnalysis("", "", kNoErrors);
    } else {
      note->startTime = 0;
    }
    return 0;
  }
  const uint16_t fmt = Fmt();
  const uint32_t base = IsOneOf(id, {523, 533, 535, 536, 537}) ? note->startTime : Now();
  ParseText buffer(text);
  DateParseStatus status{};
  uint32_t s = 0, e = 0;
  uint8_t u = 0;
  ParseDateTimeRange(&status, base, note->granularity, fmt | kDateFlagForward, buffer.buffer, &s, &e, &u);
  if (status.code != 0) {
    *error = Report(dialog, field, text, mode, status);
    return 0;
  }
  if (mode == kCheckLive) {
    SendAnalysis(TimeText(u, s, fmt), e == s ? std::string() : TimeText(u, e, fmt), kNoErrors);
    return 0;
  }
  if (mode == kCheckOnly) return 0;
  const int d = DisplayUnit(*note, u);
  const uint32_t oldStart = note->startTime;
  const uint32_t oldEnd = note->endTime;
  note->startTime = s;
  ShowTimeInField(field, d, s, fmt);
  if (HWND end = Partner(dialog, EndPartnerOf(id))) {
    if (e != s && IsValidTime(e)) {
      note->endTime = e;
      ShowTimeInField(end, d, e, fmt);
    } else if ((s != oldStart && (note->specialFlags & 0x0400)) || (IsValidTime(oldEnd) && oldEnd < s)) {
      const std::string typed = FieldWindowText(end);
      if (typed.empty()) {
        note->endTime = s;
      } else {
        // The end keeps its distance from the start: 9:00 to 10:00 with a new start of 14:00 gives
        // 15:00.
        uint32_t t = s + (oldEnd - oldStart);
        // Months and years differ in length, so days are added before truncating. A 28-day
        // February moved to a March start ends on 29 March, which would truncate back to 1 March;
        // four more days reach 2 April and so 1 April. One day does the same for a 365-day span
        // moved to a leap year.
        if (d == kUnitMonth) t += 345600;
        if (d == kUnitYear) t += 86400;
        note->endTime = TruncateToUnit(d, t);
        // If truncating still leaves the end at or before the start, it is stepped forward from
        // the start by the display unit.
        if (s >= note->endTime) note->endTime = StepTimeForward(d, s, s);
      }
      // An end typed that does not read as a date stays as typed, so that
      // its own check reports it rather than the moved end replacing it.
      if (typed.empty() || ReadsAsDate(typed, s, note->granularity)) ShowTimeInField(end, d, note->endTime, fmt);
    }
  }
  // Only 301 has an alarm to carry along. It is set anew when the start changed and flag 0x0800 is
  // set, or when it would no longer lie before the start.
  if (HWND alarm = id == 301 ? Partner(dialog, 303) : 0) {
    if ((s != oldStart && (note->specialFlags & 0x0800)) ||
        (IsValidTime(note->alarmTime) && note->alarmTime >= s)) {
      if (static_cast<int32_t>(note->backoff) > 0) {
        // CheckLaterField stores backoff with a typed alarm, so the alarm keeps its lead before
        // the moved start.
        note->alarmTime = AlarmForLead(s, static_cast<int32_t>(note->backoff));
        const int unit = std::min<int>(note->granularity, GetTimeGranularityUpTo(note->granularity, note->alarmTime));
        ShowTimeInField(alarm, unit, note->alarmTime, fmt);
      } else {
        // No lead time: the alarm goes with its emptied field.
        note->alarmTime = 0;
        SetText(alarm, "");
      }
    }
  }
  // This comes last, because AdjustPartnerField truncates the start and end settled above and
  // parses the alarm text written above.
  if (GranularityAllowed(*note, u)) {
    note->granularity = u;
    AdjustPartnerField(note, id, dialog);
  }
  return 0;
}

namespace {

// What differs between the end, alarm and defer checks.
enum class LaterKind { kEnd, kAlarm, kDefer };

// The one sequence behind the end, alarm and defer checks: parse, rewrite the field, compare with
// the start or the current time, report, and only then store. A refused time therefore never
// reaches the note.
int CheckLaterField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode, NoteRecord* note,
                    int* error, LaterKind kind) {
  *error = 0;
  if (LiveAnalysisOff(mode)) return 0;
  const uint16_t fmt = Fmt();
  const uint32_t now = Now();
  uint32_t base = note->startTime;
  uint16_t flags = fmt | kDateFlagForward;
  // An alarm belongs before the start, so it is read without the forward flag once the note has a
  // start.
  if (kind == LaterKind::kAlarm && note->startTime > kFirstValidTime) flags = fmt;
  if (kind == LaterKind::kDefer) base = now;
  uint32_t t = 0;
  uint8_t u = static_cast<uint8_t>(note->granularity);
  DateParseStatus status{};
  bool rewrite = true;
  if (!text.empty()) {
    ParseText buffer(text);
    ParseDateTime(&status, base, note->granularity, flags, buffer.buffer, &t, &u);
  } else if (kind == LaterKind::kDefer) {
    // An empty snooze means now; an empty defer field means no deferral.
    t = id == 502 ? now : 0;
    rewrite = false;
  }
  std::string shown = text;
  if (status.code == 0) {
    int d = DisplayUnit(*note, u);
    // A day or more typed into 306 is shown as a day even when the note counts in minutes, where
    // DisplayUnit alone would give minutes.
    if (id == 306 && u >= kUnitDay && d < kUnitDay) d = kUnitDay;
    shown = TimeText(d, t, fmt);
    if (rewrite && (mode == kCheckAndReport || mode == kCheckQuietly)) SetText(field, shown);
  }
  if (status.code == 0 && IsValidTime(t)) {
    int code = 0;
    switch (kind) {
      case LaterKind::kEnd:
        // An end equal to the start passes, except in 304, which needs at least 15 seconds: 14 is
        // refused, 15 passes.
        if (t < note->startTime) {
          code = kFieldLaterThanStart;
        } else if (id == 304 && t < note->startTime + 15) {
          code = kFieldRepeatTooOften;
        }
        break;
      case LaterKind::kAlarm:
        if (IsValidTime(note->startTime) && t >= note->startTime) code = kFieldEarlierThanStart;
        break;
      case LaterKind::kDefer: {
        // Statuses -1, 0, 3 and 4: a reminder not yet past its start.
        const int st = note->status;
        const bool reminding = st == -1 || st == 0 || st == 3 || st == 4;
        // A reminder can be put off only to a time before a start that is still ahead: at 9:00
        // with a 10:00 start, 9:59 passes and 10:00 is refused. Once the start has passed, any
        // time from now on will do. Field 305 is exempt in states 3 and 4.
        if (t < now) {
          code = kFieldLaterThanNow;
        } else if (!reminding) {
          if (t < note->startTime) code = kFieldLaterThanStart;
        } else if (t >= note->startTime && note->startTime > now &&
                   !(id == 305 && (note->status == 3 || note->status == 4))) {
          code = kFieldEarlierThanStart;
        }
        break;
      }
    }
    if (code != 0) status = ParseStatus(code, "");
  }
  if (status.code != 0) {
    *error = Report(dialog, field, shown, mode, status);
    return 0;
  }
  if (mode == kCheckLive) {
    ReportFieldError(dialog, field, shown, mode, nullptr, ParseStatus(0, IsValidTime(t) ? kNoErrors : ""));
    return 0;
  }
  if (mode == kCheckOnly) return 0;
  switch (kind) {
    case LaterKind::kEnd:
      note->endTime = t;
      if (IsValidTime(t) && id != 304 && GranularityAllowed(*note, u)) {
        note->granularity = u;
        AdjustPartnerField(note, id, dialog);
      }
      break;
    case LaterKind::kAlarm: {
      note->alarmTime = t;
      // The lead is kept so that CheckStartField can move the alarm along later. Without an alarm
      // or a start it is 0, and the max keeps a negative result from becoming a huge unsigned
      // number.
      const bool lead = t != 0 && IsValidTime(note->startTime) && note->startTime > t;
      note->backoff = lead ? static_cast<uint32_t>(std::max(LeadForAlarm(note->startTime, t), 0)) : 0;
      break;
    }
    case LaterKind::kDefer:
      note->deferTime = t;
      break;
  }
  return 0;
}

}  // namespace

int CheckEndField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode, NoteRecord* note,
                  int* error) {
  return CheckLaterField(dialog, field, text, id, mode, note, error, LaterKind::kEnd);
}

int CheckAlarmField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error) {
  return CheckLaterField(dialog, field, text, id, mode, note, error, LaterKind::kAlarm);
}

int CheckDeferField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error) {
  return CheckLaterField(dialog, field, text, id, mode, note, error, LaterKind::kDefer);
}

// Reads a time of day, or a range of two, and stores it on the first valid day. An empty field
// means from the beginning and leaves the until time alone.
int CheckFromTimeField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                       NoteRecord* note, int* error) {
  *error = 0;
  if (text.empty()) {
    FromTarget(note) = kFirstValidTime;
    return 0;
  }
  const uint16_t fmt = Fmt();
  ParseText buffer(text);
  DateParseStatus status{};
  uint32_t f = 0, g = 0;
  uint8_t u = 0;
  ParseDateTimeRange(&status, kFirstValidTime, kUnitMinute, fmt | kTimeOfDayRead, buffer.buffer, &f, &g, &u);
  if (status.code != 0) {
    *error = Report(dialog, field, text, mode, status);
    return 0;
  }
  f = TimeOfDayOnly(f);
  // A range over midnight, such as 22:00 to 2:00, ends before its start once both are on one day;
  // the max makes the two equal, and the entry then counts as a single time.
  g = std::max(TimeOfDayOnly(g), f);
  FromTarget(note) = f;
  ShowTimeInField(field, kUnitMinute, f, fmt | kTimeOfDayShow);
  const HWND until = Partner(dialog, UntilPartnerOf(id));
  if (g != f && IsValidTime(g)) {
    UntilTarget(note) = g;
    if (until) ShowTimeInField(until, kUnitMinute, g, fmt | kTimeOfDayShow);
  } else if (UntilTarget(note) != 0 && UntilTarget(note) <= f) {
    // The until time on record is no longer after the new from time, for example 12:00 against
    // 13:00, so it goes back to the end of the day, shown as an empty field.
    UntilTarget(note) = kLastSecondOfDay;
    SetText(until, "");
  }
  return 0;
}

// An empty field means up to the last second of the day. A typed text is parsed with the from time
// as base, so a changed from field has to be checked first.
int CheckUntilTimeField(HWND dialog, HWND field, const std::string& text, ULONG, FieldCheckMode mode,
                        NoteRecord* note, int* error) {
  *error = 0;
  if (text.empty()) {
    UntilTarget(note) = kLastSecondOfDay;
    return 0;
  }
  const uint16_t fmt = Fmt();
  ParseText buffer(text);
  DateParseStatus status{};
  uint32_t t = 0;
  uint8_t u = 0;
  ParseDateTime(&status, FromTarget(note), kUnitMinute, fmt | kTimeOfDayRead, buffer.buffer, &t, &u);
  if (status.code != 0) {
    *error = Report(dialog, field, text, mode, status);
    return 0;
  }
  t = TimeOfDayOnly(t);
  UntilTarget(note) = t;
  ShowTimeInField(field, kUnitMinute, t, fmt | kTimeOfDayShow);
  if (FromTarget(note) >= t) *error = Report(dialog, field, text, mode, ParseStatus(kFieldLaterThanStart, ""));
  return 0;
}

// An id without a row gives no error and leaves the value as it was. Digits are read up to the
// first other character, so 12abc counts as 12.
int CheckNumberField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode, int32_t* value,
                     int* error) {
  *error = 0;
  int32_t low = 0, high = 0, emptyValue = 0;
  bool emptyAccepted = false;
  if (!NumberFieldRange(id, &low, &high, &emptyAccepted, &emptyValue)) return 0;
  if (text.empty() && emptyAccepted) {
    *value = emptyValue;
    return 0;
  }
  // The number at the start of the text: blanks, a sign, digits. It
  // saturates at the 32-bit bounds, so that a long run of digits fails the
  // range check instead of wrapping into it.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at 2147483648, one above the largest 32-bit value, lets a minus sign still reach
    // INT32_MIN exactly and keeps the next multiplication by ten far within 64 bits.
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  if (negative) n = -n;
  *value = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  if (*value >= low && *value <= high) return 0;
  *error = kFieldOutOfRange;
  if (mode == kCheckAndReport) {
    const std::string message =
        "Value must be between " + std::to_string(low) + " and " + std::to_string(high) + ".";
    Report(dialog, field, text, mode, ParseStatus(kFieldOutOfRange, message));
  }
  return 0;
}

// Number fields come first because they need no note; their value is dropped here, so a caller who
// wants it calls CheckNumberField. A null note gives 0 for the rest.
int CheckDialogField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                     NoteRecord* note) {
  int error = 0;
  if (IsNumberFieldId(id)) {
    int32_t value = 0;
    CheckNumberField(dialog, field, text, id, mode, &value, &error);
    return error;
  }
  if (!note) return 0;
  if (IsStartFieldId(id)) {
    CheckStartField(dialog, field, text, id, mode, note, &error);
  } else if (IsEndFieldId(id)) {
    CheckEndField(dialog, field, text, id, mode, note, &error);
  } else if (id == 303) {
    CheckAlarmField(dialog, field, text, id, mode, note, &error);
  } else if (id == 305 || id == 502) {
    CheckDeferField(dialog, field, text, id, mode, note, &error);
  } else if (IsOneOf(id, {491, 493, 566, 10401})) {
    CheckFromTimeField(dialog, field, text, id, mode, note, &error);
  } else if (IsOneOf(id, {492, 567, 10402})) {
    CheckUntilTimeField(dialog, field, text, id, mode, note, &error);
  }
  return error;
}

// Puts a span picked on the time ruler, in seconds from midnight, into a field as text. The note
// is read but not changed; that is left to the field's own check.
int ApplyTimeRuleRange(HWND dialog, ULONG id, NoteRecord* note, uint32_t spanStart, uint32_t spanEnd) {
  auto present = [dialog](ULONG fieldId) { return WinWindowFromID(dialog, fieldId) != 0; };
  auto usable = [dialog, &present](ULONG fieldId) { return present(fieldId) && IsControlEnabled(dialog, fieldId); };
  if (!IsDateTimeFieldId(id)) {
    id = 0;
    // The first of these that exists decides. If it is disabled, the rest of the list is not
    // tried: 306 follows when usable, then the first present of 305, 502 and 503.
    for (ULONG candidate : {301, 581, 523, 566, 533, 535, 536, 537, 491, 10401, 304}) {
      if (present(candidate)) {
        id = candidate;
        break;
      }
    }
    if (id == 0 || !usable(id)) {
      id = 0;
      if (usable(306)) {
        id = 306;
      } else {
        for (ULONG candidate : {305, 502, 503}) {
          if (present(candidate)) {
            id = candidate;
            break;
          }
        }
      }
    }
    if (id == 0) return 0;
  }
  const HWND field = WinWindowFromID(dialog, id);
  if (!field) return 0;
  const uint16_t fmt = Fmt();
  const uint32_t now = Now();
  uint32_t base = now;
  int unit = note->granularity;
  uint16_t readFormat = fmt | kDateFlagForward;
  uint16_t showFormat = fmt;
  bool mayMoveToTomorrow = false;
  if (IsOneOf(id, {301, 502, 523, 533, 535, 536, 537, 581})) {
    // With a unit coarser than a day and no start, or an end at the upper limit, the field is read
    // by the day, and an empty one may move to tomorrow below.
    if (unit > kUnitDay && (note->startTime <= kFirstValidTime || note->endTime >= kLastValidTime)) {
      unit = kUnitDay;
      mayMoveToTomorrow = true;
    }
  } else if (IsOneOf(id, {302, 304, 306, 524, 534, 582})) {
    base = note->startTime;
  } else if (id == 305) {
    base = std::max(note->startTime, now);
  } else if (id == 303) {
    base = note->startTime;
    readFormat = fmt;
  } else if (IsOneOf(id, {491, 492, 493, 494, 566, 567, 10401, 10402})) {
    base = kFirstValidTime;
    unit = kUnitMinute;
    readFormat = fmt | kTimeOfDayRead;
    showFormat = fmt | kTimeOfDayShow;
  } else {  // 501, 503: read as shown
    readFormat = fmt;
  }
  const std::string before = FieldWindowText(field);
  ParseText buffer(before);
  DateParseStatus status{};
  uint32_t r = 0;
  uint8_t u = 0;
  ParseDateTime(&status, base, unit, readFormat, buffer.buffer, &r, &u);
  if (status.code != 0) return 0;
  const uint32_t dayStart = TruncateToUnit(kUnitDay, r);
  // Only the day of the field's reading is kept: a field at 14:20 with a spanStart of 32400 gives
  // 9:00 on the same day.
  uint32_t t = AddIntervalDst(dayStart, static_cast<int32_t>(spanStart), dayStart);
  const int shownUnit = GetTimeGranularityUpTo(kUnitHour, t);
  // At 15:00 an empty field given 9:00 would lie in the past, so it takes 9:00 tomorrow; a day
  // already in the field is never moved.
  if (before.empty() && mayMoveToTomorrow && t <= base) t = StepTimeForward(kUnitDay, t, t);
  std::string text = TimeText(shownUnit, t, showFormat);
  const DialogServices& services = GetDialogServices();
  const bool firstOfPair = IsOneOf(id, {301, 581, 523, 533, 566, 491, 10401});
  if (firstOfPair) {
    if (spanStart < spanEnd) {
      // The end is counted from the day of t, which may have moved to tomorrow. The joined text,
      // such as 9:00 to 10:30, is the range form that the start and from checks split over two
      // fields.
      const uint32_t day = TruncateToUnit(kUnitDay, t);
      const uint32_t e = AddIntervalDst(day, static_cast<int32_t>(spanEnd), day);
      text += " to " + TimeText(GetTimeGranularityUpTo(shownUnit, e), e, showFormat | kTimeOfDayShow);
      if (services.setTimeRuleMarks) services.setTimeRuleMarks(dialog, -1, t, e);
    } else if (services.setTimeRuleMarks) {
      services.setTimeRuleMarks(dialog, -1, t, static_cast<uint32_t>(-1));
    }
  }
  SetText(field, text);
  // The client checks a field when it is left, so the text written here is read into the note once
  // the focus moves on.
  WinSetFocus(HWND_DESKTOP, field);
  return 0;
}

}  // namespace olm
