// Completion of the start and end records of a date range.
//
// After the phrase passes (date_phrases.h) the two records hold only what
// was typed: a time without a date, a month without a day, an end without a
// start, a weekday, a part of the day. This stage
//  1. lends each record's fields to the other (in "9 am to 5" the end takes
//     the start's am/pm rule and date; in "1 pm to june 5 3 pm" the start
//     takes the end's date),
//  2. gives every unset field the first moment (start) or the last moment
//     (end) of the span that was typed; "before" and "after" turn this round,
//  3. resolves the start against the reference time: looking forward (mode 2)
//     a bare time or weekday is the next one, looking back (mode 3) the last
//     one, and an hour without am or pm is placed by inference,
//  4. resolves the end forward from the resolved start, so that an end
//     without a date never falls before its start ("9 to 5" looking back is
//     09:00 to 17:00 of one day).
//
// Choices this module makes beyond the letter of the rules above:
//  - "next" and "prior" (the following field) are never lent in either
//    direction: each record moves by them at most once ("next week" is one
//    week, "next monday" one day).
//  - A record with a part of the day of its own (and no hour) takes no time
//    from the other: "9 am to friday evening" ends when Friday evening ends.
//  - Where only a weekday (or nothing) was lent and the dates agree, the
//    end's am/pm follows the start's half of the day as for a lent day:
//    "friday 9 to 5" ends at 17:00 on that Friday.
//  - An end with nothing typed for it, after a start with a typed time, is
//    that start: "midnight" alone starts and ends at the same instant.
//  - Looking back with only a bound end typed ("before june"), the start is
//    the first valid day and the end is resolved looking back from the
//    reference time (the last June 1 before it), not from that first day.
//  - An open end after a bound start ("after june") is January 1, 2030; when
//    the start lies at or beyond it ("after 2031") the open end runs to the
//    end of the valid range instead of making the range run backwards.
#ifndef CLIENT_CORE_DATE_RANGE_COMPLETION_H_
#define CLIENT_CORE_DATE_RANGE_COMPLETION_H_

#include "client/core/date_parse_state.h"

namespace olm {

// Completes and resolves state->records. Reads the options, the mode, the
// reference record and the sources; clears the sources of fields that the
// defaults replace. A record with no time afterwards is empty.
void CompleteDateRange(DateParseState* state);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_RANGE_COMPLETION_H_
