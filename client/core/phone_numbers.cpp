// The phone-number scanner and the dial-string builder.
#include "client/core/phone_numbers.h"

#include <cctype>
#include <cstring>

namespace olm {
namespace {

// Character classes of the scanner.
constexpr const char* kNumberStart = "0123456789*#(xX~";
constexpr const char* kNumberChars = "0123456789ABCD*#+-()xX,./TPW@!~";
constexpr const char* kLetters = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPrRsStTuUvVwWxXyY";  // no Q, no Z
constexpr const char* kAfterBlank = "0123456789*#+-(xX ";
constexpr const char* kTrailingRun = ",;. ";
constexpr const char* kBeforeStartInWord = ":,-";
constexpr const char* kLastDialable = "0123456789ABCD*#)~";
constexpr const char* kBeforeExtension = "0123456789*#+-, ";
constexpr const char* kAfterExtension = "0123456789*#";
constexpr const char* kDigitCountStop = "*#xX,";
// What a modem's dial command may carry: digits, tone keys, the dial
// modifiers, the separators people write, and the blank.
constexpr const char* kDialCharacters = "0123456789ABCDabcd*#+-()xX,./TPWtpw@!~ ";

bool In(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }
char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Whether a number begins at `i`: "(", "x" and "X" only before a digit.
bool StartsNumber(const std::string& t, size_t i) {
  char c = At(t, i);
  if (!In(kNumberStart, c)) return false;
  if ((c == '(' || c == 'x' || c == 'X') && !IsDigit(At(t, i + 1))) return false;
  return true;
}

// The end of the number whose first character stands at `start`. The
// splitter's rules (`splitting`) also end a number at a blank after ","
// and at a blank before an "x" that is no extension.
size_t NumberEnd(const std::string& t, size_t start, bool splitting) {
  bool hadDash = t[start] == '-';
  size_t j = start + 1;
  while (j < t.size()) {
    char c = t[j];
    if (c == ' ') {
      char prev = t[j - 1];
      char next = At(t, j + 1);
      if (splitting) {
        if (prev == ',') break;
        if ((next == 'x' || next == 'X') && !IsDigit(At(t, j + 2))) break;
      }
      bool goesOn = (In(kAfterBlank, next) && !(hadDash && IsDigit(next))) ||
                    (prev == ')' && In(kLetters, next) && !hadDash);
      if (!goesOn) break;
      ++j;
      continue;
    }
    if (c == '(' && IsLetter(At(t, j + 1))) break;
    if (!In(kNumberChars, c) && !In(kLetters, c)) break;
    if (c == '-') hadDash = true;
    ++j;
  }
  return j;
}

// Puts the separator at `pos`: a blank there becomes it; any other
// character is kept and the separator goes before it. Returns how many
// characters were inserted (0 or 1).
size_t PutSeparator(std::string& t, size_t pos, char separator) {
  if (pos < t.size() && t[pos] == ' ') {
    t[pos] = separator;
    return 0;
  }
  t.insert(pos, 1, separator);
  return 1;
}

}  // namespace

void SplitPhoneNumbers(std::string& t, char separator) {
  if (separator == 0) separator = '\t';
  bool havePrevious = false;
  bool labelFirst = false;     // text stood before the first number
  bool punctuation = false;    // the previous number's trailing run held ",", ";" or "."
  bool afterPrevious = false;  // the next separator goes right after the previous number
  size_t previousEnd = 0;
  size_t i = 0;
  for (;;) {
    while (i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size()) break;
    if (!StartsNumber(t, i)) {
      if (!havePrevious) {
        labelFirst = true;
      } else if (punctuation) {
        punctuation = false;
        afterPrevious = true;
      }
      ++i;
      while (i < t.size() && t[i] != ' ' && t[i] != separator) {
        if (In(kBeforeStartInWord, t[i - 1]) && StartsNumber(t, i)) break;
        ++i;
      }
      continue;
    }
    if (havePrevious) {
      size_t pos = (labelFirst || afterPrevious) ? previousEnd : i - 1;
      i += PutSeparator(t, pos, separator);
    }
    size_t end = NumberEnd(t, i, true);
    size_t k = end;
    punctuation = false;
    afterPrevious = false;
    while (k < t.size() && In(kTrailingRun, t[k])) {
      if (t[k] != ' ') punctuation = true;
      ++k;
    }
    previousEnd = (k > end && t[k - 1] == ' ') ? k - 1 : k;
    havePrevious = true;
    i = k;
  }
}

std::string DialableNumber(const std::string& t) {
  size_t start = 0;
  for (; start < t.size(); ++start) {
    char c = t[start];
    if (!In(kNumberStart, c)) continue;
    if ((c == 'x' || c == 'X') && start > 0 && t[start - 1] != ' ') continue;
    break;
  }
  if (start >= t.size()) return "";
  size_t end = NumberEnd(t, start, false);
  std::string out;
  for (size_t j = start; j < end; ++j) {
    char c = t[j];
    if (!In(kLetters, c)) {
      out += c;
      continue;
    }
    bool extensionMark = (c == 'x' || c == 'X') && j > 0 && In(kBeforeExtension, t[j - 1]) &&
                         In(kAfterExtension, At(t, j + 1));
    out += extensionMark ? c : KeypadDigit(c);
  }
  while (!out.empty() && !In(kLastDialable, out.back())) out.pop_back();
  return out;
}

std::string StripLocalAreaCode(const std::string& number, const std::string& code) {
  size_t a = 0;
  size_t b = 0;
  bool matched = false;
  bool skippedOne = false;
  while (a < number.size() && b < code.size()) {
    if (!IsDigit(number[a])) {
      ++a;
    } else if (!IsDigit(code[b])) {
      ++b;
    } else if (number[a] == code[b]) {
      ++a;
      ++b;
      matched = true;
    } else if (!matched && !skippedOne && number[a] == '1') {
      ++a;  // the long-distance prefix before the code
      skippedOne = true;
    } else {
      break;
    }
  }
  while (b < code.size() && !IsDigit(code[b])) ++b;
  if (matched && b >= code.size()) {
    while (a < number.size() && !In(kNumberStart, number[a])) ++a;
    std::string rest = number.substr(a);
    if (CountDialDigits(rest) >= 5) return rest;
  }
  return number;
}

std::string BuildDialString(const std::string& numberText, const DialSettings& settings) {
  std::string rest = numberText;
  bool usePrefix = true;
  if (!rest.empty() && rest[0] == '~') {
    rest.erase(0, 1);
    usePrefix = false;
  }
  std::string number = DialableNumber(rest);
  // Nothing to dial: no prefix or suffix alone.
  if (number.empty()) return "";
  std::string out;
  std::string prefix = KeepDialCharacters(settings.prefix);
  if (usePrefix && !prefix.empty()) {
    out = prefix;
    if (!In(",- ", prefix.back())) out += '-';
  }
  if (!settings.dialFrom.empty()) number = StripLocalAreaCode(number, settings.dialFrom);
  if (settings.dialOne) {
    if (CountDialDigits(number) >= 10 && number[0] != '1' && number[0] != '0') {
      out += '1';
      if (IsDigit(number[0])) {
        out += '-';
      } else if (number[0] == '(') {
        out += ' ';
      }
    }
  } else if (number.size() >= 11 && number[0] == '1' && !settings.dialFrom.empty()) {
    number.erase(0, 1);
    if (!number.empty() && (number[0] == ' ' || number[0] == '-')) number.erase(0, 1);
  }
  out += number;
  if (!out.empty() && out.back() == '~') {
    out.pop_back();
    return out;
  }
  std::string suffix = KeepDialCharacters(settings.suffix);
  if (!out.empty() && !suffix.empty()) {
    if (!In(",- ", suffix[0])) out += '-';
    out += suffix;
  }
  return out;
}

int CountDialDigits(const std::string& text) {
  int count = 0;
  for (char c : text) {
    if (In(kDigitCountStop, c)) break;
    if (IsDigit(c)) ++count;
  }
  return count;
}

bool IsLocalNumber(const std::string& text) { return CountDialDigits(text) < 10; }

char KeypadDigit(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'A': case 'B': case 'C': return '2';
    case 'D': case 'E': case 'F': return '3';
    case 'G': case 'H': case 'I': return '4';
    case 'J': case 'K': case 'L': return '5';
    case 'M': case 'N': case 'O': return '6';
    case 'P': case 'R': case 'S': return '7';
    case 'T': case 'U': case 'V': return '8';
    case 'W': case 'X': case 'Y': return '9';
    default: return '0';
  }
}

bool IsDialCharacter(char c) { return In(kDialCharacters, c); }

std::string KeepDialCharacters(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (IsDialCharacter(c)) out += c;
  }
  return out;
}

}  // namespace olm
