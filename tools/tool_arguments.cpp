/*
 * Recognises marked options and reads numbers for the console tools. IsOptionWord strips the mark
 * and leaves the rest to StartsWithWord, so both match prefixes: "-network" matches "net".
 */
#include "tools/tool_arguments.h"

#include <cctype>
#include <limits>

namespace olm {

namespace {

bool IsMark(char c) { return c == '-' || c == '/'; }

// The cast matters because std::tolower is undefined for negative char values other than EOF.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool IsOptionLetter(std::string_view argument, char letter) {
  return argument.size() >= 2 && IsMark(argument[0]) && Lower(argument[1]) == Lower(letter);
}

bool IsOptionWord(std::string_view argument, std::string_view word) {
  return argument.size() >= 1 && IsMark(argument[0]) && StartsWithWord(argument.substr(1), word);
}

bool StartsWithWord(std::string_view argument, std::string_view word) {
  if (argument.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(argument[i]) != Lower(word[i])) return false;
  }
  return true;
}

int32_t LeadingDecimal(std::string_view text) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the 64-bit value far from overflow: "2147483648" returns
    // 2147483647 at its last digit.
    if (value > kMax) return static_cast<int32_t>(kMax);
  }
  return static_cast<int32_t>(value);
}

}  // namespace olm
