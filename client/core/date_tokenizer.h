// The tokenizer of the date language.
//
// Splits a typed text into tokens by the keyword table (date_keywords.h):
// each token gets a kind, a value, its span in the analysed text and its span
// in the normalised text (the keywords spelled out in full, so "tom 9" reads
// "tomorrow 9"). It marks every character it recognised in the input use
// mask, so that the entry point can name the characters that mean nothing.
//
// Rules worth knowing:
//  - Case is folded; a word matches the first keyword it is a prefix of.
//  - Digit runs are cut into pieces of two digits from the left (the first
//    piece takes the odd digit); a four-digit year 1970..1999 stays one
//    number whose value is its last two digits.
//  - Blank, comma and "the"/"from" are never stored; colons and separators
//    are stored only right after a number.
//  - A bare "th" right after a number is the ordinal suffix ("the 9th"),
//    wherever it ends; anywhere else "th" is Thursday.
#ifndef CLIENT_CORE_DATE_TOKENIZER_H_
#define CLIENT_CORE_DATE_TOKENIZER_H_

#include "client/core/date_keywords.h"
#include "client/core/date_parse_state.h"

namespace olm {

// Fills the token table, the normalised text and the input use mask of
// `state` from state->text (state->textLength characters, at most
// kDateTextMax). The state must have been cleared for this run. Each stored
// token's savedKind is its kind as the tokenizer gave it.
void TokenizeDateText(DateTokenKind dashKind, DateParseState* state);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_TOKENIZER_H_
