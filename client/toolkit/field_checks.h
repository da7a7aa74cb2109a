// The checks of the date, time and number fields of dialogs.
//
// Every such field is known by its control id, which selects its check and
// the note field it fills:
//   301, 501, 503, 523, 533, 581   start (CheckStartField); also 535,
//                                  536, 537: a print start by month, week, day
//   302, 304, 306, 524, 534, 582   end, next time, quit date (CheckEndField)
//   303                            alarm (CheckAlarmField)
//   305, 502                       defer until (CheckDeferField)
//   491, 493, 566, 10401           from-time of day (CheckFromTimeField)
//   492, 567, 10402                until-time of day (CheckUntilTimeField)
//   316, 319, 479, 481, 540, 556, 561, 562, 968, 10251, 10420  numbers
// Partners: the start 301 rewrites the end 302 and the alarm 303; 523, 533,
// 581 their ends 524, 534, 582; a from-time its until-time. An end whose
// text does not read as a date is never rewritten by its start: it stays
// for its own check to report.
//
// A check reads the field's text (in words or numbers, through the client's
// one date parser, client/core/date_parser.h), stores the values in the
// note being edited, rewrites the field and its partners in the user's
// display format, and reports a bad entry by its mode:
//   0 error box (with the error tune), then the focus back on the field
//   1 as 0, but the error is only returned
//   2 live analysis: nothing stored or rewritten; the reading or the error
//     goes to the analysis window, and only while live analysis is on
//   3 check only: the error code is returned, nothing else happens
// Errors are negative message ids: -201 "Must be later than starting
// time.", -202 "Must be earlier than starting time.", -203 "Notes cannot
// repeat that frequently.", -205 "Must be later than current time.", -221
// "Value must be between <low> and <high>."; the parser's -101 to -103 pass
// through. A parse error leaves the note unchanged.
//
// The format word "fmt" is the context record's date word (offset 8). Times
// of day are stored as the lowest valid time plus the seconds of the day.
// Window thread only (the parser keeps module storage).
#ifndef CLIENT_TOOLKIT_FIELD_CHECKS_H_
#define CLIENT_TOOLKIT_FIELD_CHECKS_H_

#include <cstdint>
#include <string>

#include "client/core/date_parser.h"
#include "client/toolkit/date_analysis.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

using FieldCheckMode = int;
inline constexpr FieldCheckMode kCheckAndReport = 0;
inline constexpr FieldCheckMode kCheckQuietly = 1;
inline constexpr FieldCheckMode kCheckLive = 2;
inline constexpr FieldCheckMode kCheckOnly = 3;

inline constexpr int kFieldLaterThanStart = -201;
inline constexpr int kFieldEarlierThanStart = -202;
inline constexpr int kFieldRepeatTooOften = -203;
inline constexpr int kFieldLaterThanNow = -205;
inline constexpr int kFieldOutOfRange = -221;

// The field kinds by control id.
bool IsStartFieldId(ULONG id);
bool IsEndFieldId(ULONG id);
bool IsDateTimeFieldId(ULONG id);  // every date or time field of the list above
bool IsNumberFieldId(ULONG id);

// The checks. `text` is the field's text; the result is 0, and the error
// code (0 when none) is in *error.
int CheckStartField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error);
int CheckEndField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                  NoteRecord* note, int* error);
int CheckAlarmField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error);
int CheckDeferField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                    NoteRecord* note, int* error);
int CheckFromTimeField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                       NoteRecord* note, int* error);
int CheckUntilTimeField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                        NoteRecord* note, int* error);
// A number field: *value is the number read (or the empty field's value);
// an id not in the list gives no value (*value untouched) and no error.
// A number too large for 32 bits is read as the largest (or smallest) one
// and then fails the range check.
int CheckNumberField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                     int32_t* value, int* error);
// The range of a number field and the value of its empty text (accepted:
// false when an empty text is read as the number 0). False for other ids.
bool NumberFieldRange(ULONG id, int32_t* low, int32_t* high, bool* emptyAccepted, int32_t* emptyValue);

// The check of the field `id` by its kind; the error code (0 when none).
// The number fields' values are not stored anywhere (the dialogs read
// them on OK).
int CheckDialogField(HWND dialog, HWND field, const std::string& text, ULONG id, FieldCheckMode mode,
                     NoteRecord* note);

// Reports an error (or, in mode 2, a reading) as the mode says; 0.
int ReportFieldError(HWND dialog, HWND field, const std::string& text, FieldCheckMode mode,
                     DateAnalysis* analysis, const DateParseStatus& status);

// The field to which an error box (mode 0) is giving the focus back, 0 when
// none. The field that loses the focus to it is not being left by the
// user, so its own check waits (else two bad fields would each take the
// focus back from the other, box after box); Clear when it is left again.
HWND FieldRegainingFocus();
void ClearFieldRegainingFocus();

// True when the note's granularity may become `unit` (never from minutes to
// hours while the start or end is not a whole hour).
bool GranularityAllowed(const NoteRecord& note, int unit);
// Truncates and rewrites the fields of the pair of `id` to the note's
// granularity; 0.
int AdjustPartnerField(NoteRecord* note, ULONG id, HWND dialog);

// Applies a span (seconds of the day, from the time ruler) to the date
// field `id`, or to the dialog's first date field when `id` is not one; 0.
int ApplyTimeRuleRange(HWND dialog, ULONG id, NoteRecord* note, uint32_t spanStart, uint32_t spanEnd);

// The field's text (at most 100 characters); empty for no window.
std::string FieldWindowText(HWND field);
// Writes the time into the field as the unit and format show it.
void ShowTimeInField(HWND field, int unit, uint32_t time, uint16_t format);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_FIELD_CHECKS_H_
