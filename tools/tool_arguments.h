// How the console tools read their arguments: an option is a mark ("-" or
// "/") followed by letters, and letters compare in either case. The tools
// never fail on an argument they do not know; they ignore it.
#ifndef TOOLS_TOOL_ARGUMENTS_H_
#define TOOLS_TOOL_ARGUMENTS_H_

#include <cstdint>
#include <string_view>

namespace olm {

// True when `argument` is the mark followed by `letter` (either case),
// whatever follows: "-w", "/W" and "-wait" all match 'w'.
bool IsOptionLetter(std::string_view argument, char letter);

// True when `argument` is the mark followed by `word` (either case).
bool IsOptionWord(std::string_view argument, std::string_view word);

// True when `argument` begins with `word` (either case), without a mark.
bool StartsWithWord(std::string_view argument, std::string_view word);

// The decimal value at the start of `text` ("120", "12x" give 120 and 12;
// anything else 0). A value too large for 31 bits saturates there, so an
// absurd delay never wraps into a negative or tiny one.
int32_t LeadingDecimal(std::string_view text);

}  // namespace olm

#endif  // TOOLS_TOOL_ARGUMENTS_H_
