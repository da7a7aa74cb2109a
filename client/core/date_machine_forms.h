// The fixed digit layouts that the date parser accepts besides words.
//
// Before a text is tokenized, six layouts that programs rather than people
// write are recognised and rewritten into forms the word grammar reads: a
// date ending in a two-digit year (12/05/24), an eight-digit date written
// year first (20240612), the extended (2024-06-12T09:30:00, optionally with
// a fraction of a second) and the compact (20240612T093000) date-time, and
// the marker "0002-02-02 02:02:02" that stands for no date at all. Three
// rewrites also change the options: the rewritten text is read month first,
// with a dash as a date separator and without meridian inference.
//
// Promises:
//  - The returned text is either `text` or `rewrite`; the rewrite is
//    zero-terminated and shorter than kDateRewriteSize.
//  - `text` is changed in place only to drop a fraction of a second, to
//    empty the no-date marker, and to normalise a date-time (the letter T
//    becomes a blank and anything after the seconds is cut).
#ifndef CLIENT_CORE_DATE_MACHINE_FORMS_H_
#define CLIENT_CORE_DATE_MACHINE_FORMS_H_

#include "client/core/date_parse_state.h"

namespace olm {

constexpr int kDateRewriteSize = 80;

// Returns the text to analyse. `text` must be zero-terminated and writable.
const char* RewriteMachineDateForms(char* text, DateParseOptions* options, char (&rewrite)[kDateRewriteSize]);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_MACHINE_FORMS_H_
