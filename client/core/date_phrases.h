// The grammar of the date language: from tokens to a start and an end record.
//
// Four passes read the token table of the tokenizer (date_tokenizer.h):
//  - the drop pass removes the words that make no sense in the parse's mode
//    (looking back: this, next, today, tomorrow, tonight; looking forward:
//    that, prior);
//  - the number pass marks isolated pairs "N to M" (hours or days) and
//    "20NN" (a year or the time 20:NN; only digits typed together form
//    one, so that "may 20 3pm" is the 20th at 3 pm);
//  - the phrase pass reads every other token with the reader for its kind
//    ("june 5th", "10 past 5", "next monday", "quarter to noon") and merges
//    what the phrase read into the current record (the start, or the end
//    after "to", "through" or "before");
//  - the pair pass places the marked pairs.
// Every field of a record remembers the token that set it; the entry point
// derives the granularity and the first unused word from these sources.
// The range completion (date_range_completion.h) then completes both records.
#ifndef CLIENT_CORE_DATE_PHRASES_H_
#define CLIENT_CORE_DATE_PHRASES_H_

#include "client/core/date_parse_state.h"

namespace olm {

// Runs the four passes and the range completion on a tokenized state. The
// state's options, now and reference records must be set; `mode` is
// kModeForward or kModeBackward.
void ApplyDateGrammar(int mode, DateParseState* state);

// The passes one by one (ApplyDateGrammar runs them in this order).
void DropDateTokens(DateParseState* state);
void MarkNumberPairs(DateParseState* state);
void ReadDatePhrases(DateParseState* state);
void PlaceNumberPairs(DateParseState* state);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_PHRASES_H_
