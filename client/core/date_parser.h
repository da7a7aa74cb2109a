// The date parser: the one entry point that turns the text of a date, time
// or range field into a start, an end and a granularity.
//
// Callers (the date fields of dialogs, the assist keys, other client
// windows) pass the context record's date interpretation word (the word at
// offset 8) as the flags, with kDateFlagForward added for fields that look
// ahead. "Now" is read only through sys::Now(), so tests fix it.
//
// Promises:
//  - The function always returns 0; the outcome is in the three results and,
//    when the text holds something the parser cannot use, in the status
//    (code and message). With an error the results are still set.
//  - The results lie in the valid time range (foundation/time_arithmetic.h);
//    the start is truncated to the unit; for units of a day and longer an end
//    one unit after the start is the start, and any later end is moved back
//    one second (the last second of the span).
//  - Only one error is reported: -102 before -101; -103 only when neither was
//    reported and the caller had cleared the code.
//
// The parser keeps its working storage in module storage and is not
// re-entrant: it is called only from the client's window thread.
#ifndef CLIENT_CORE_DATE_PARSER_H_
#define CLIENT_CORE_DATE_PARSER_H_

#include <cstddef>
#include <cstdint>

namespace olm {

// Flag bits (a 16-bit word; other bits are ignored).
constexpr uint16_t kDateFlagForward = 0x0002;        // mode 2: look forward; clear: look back (mode 3)
constexpr uint16_t kDateFlagInferMeridian = 0x0004;  // infer am or pm
constexpr uint16_t kDateFlagDayFirst = 0x0008;       // numeric dates are day first
constexpr uint16_t kDateFlagDashInDate = 0x2000;     // a dash is part of a date (else it means "to")
constexpr uint16_t kDateFlagTwentyIsTime = 0x4000;   // "20NN" is the time 20:NN (else a year)

// Result codes (also message ids of the client's message table).
constexpr int kDateErrorNotUseful = -101;      // Sorry, "..." is not useful.
constexpr int kDateErrorNotMeaningful = -102;  // Sorry, "..." is not meaningful.
constexpr int kDateErrorInvalidRange = -103;   // Not a valid range of dates (or times).

constexpr const char* kDateInvalidRangeText = "Not a valid range of dates (or times).";
constexpr int kDateMessageSize = 80;

// The caller's status record. The parser writes only `code` and `message`,
// and only when it reports an error; the caller clears `code` first.
struct DateParseStatus {
  uint16_t changed;      // used by the assist keys
  uint16_t buttonId;     // used by the assist keys
  uint8_t reserved[10];  // not touched
  int16_t code;
  char message[kDateMessageSize];
};
static_assert(offsetof(DateParseStatus, buttonId) == 2);
static_assert(offsetof(DateParseStatus, code) == 14);
static_assert(offsetof(DateParseStatus, message) == 16);

// Parses `text` (at most 79 characters, zero-terminated, writable: the
// machine date forms may normalise it in place).
//  - referenceTime: what relative words refer to (the field's previous value
//    or now); below the valid range it means now.
//  - defaultUnit: the unit when the text yields none (at least a minute is
//    used then).
int ParseDateTimeRange(DateParseStatus* status, uint32_t referenceTime, int defaultUnit, uint16_t flags, char* text,
                       uint32_t* start, uint32_t* end, uint8_t* unit);

// The same without the end.
int ParseDateTime(DateParseStatus* status, uint32_t referenceTime, int defaultUnit, uint16_t flags, char* text,
                  uint32_t* start, uint8_t* unit);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_PARSER_H_
