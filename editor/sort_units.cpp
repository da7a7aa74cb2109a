#include "editor/sort_units.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace olm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint64_t g_numberCharactersRead = 0;

// A number as 0.digits x 10^exponent, the digits without leading or
// trailing zeros (none for zero).
struct DecimalValue {
  std::string digits;
  int64_t exponent = 0;
};

DecimalValue ReadNumber(std::string_view s) {
  size_t i = 0;
  std::string all;
  while (i < s.size() && IsDigit(s[i])) all += s[i++];
  int64_t point = static_cast<int64_t>(all.size());
  if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) all += s[i++];
  }
  g_numberCharactersRead += i;
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      // Exponents beyond a billion all read as a billion: no overflow.
      while (j < s.size() && IsDigit(s[j])) {
        if (exponent < 1000000000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (negative) exponent = -exponent;
    }
  }
  size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  DecimalValue v;
  if (lead == all.size()) return v;  // zero
  v.digits = all.substr(lead);
  while (v.digits.back() == '0') v.digits.pop_back();
  v.exponent = point - static_cast<int64_t>(lead) + exponent;
  return v;
}

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

uint64_t NumberCharactersRead() { return g_numberCharactersRead; }
void ResetNumberCharactersRead() { g_numberCharactersRead = 0; }

int CompareLeadingNumbers(std::string_view a, std::string_view b) {
  const DecimalValue x = ReadNumber(a);
  const DecimalValue y = ReadNumber(b);
  if (x.digits.empty() || y.digits.empty()) {
    return Sign(static_cast<int64_t>(!x.digits.empty()) - static_cast<int64_t>(!y.digits.empty()));
  }
  if (x.exponent != y.exponent) return Sign(x.exponent - y.exponent);
  return Sign(x.digits.compare(y.digits));
}

int CompareTextAscending(std::string_view a, std::string_view b) {
  // string_view compares bytes as unsigned char.
  return Sign(a.compare(b));
}

int CompareTextDescending(std::string_view a, std::string_view b) { return -CompareTextAscending(a, b); }

int CompareNumberAware(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  // The numbers that begin at every position where both texts hold a digit
  // are compared. Two equal numbers that go on with the same digit stay
  // equal one digit on (a shared leading zero leaves both values as they
  // were; a shared first significant digit comes off both alike), so along
  // a run of the same digits the numbers are read once, not at every digit.
  bool knownEqual = false;
  while (i < a.size() && j < b.size()) {
    const bool digits = IsDigit(a[i]) && IsDigit(b[j]);
    if (digits && !knownEqual) {
      if (int c = CompareLeadingNumbers(a.substr(i), b.substr(j))) return c;
    }
    if (a[i] == b[j]) {
      knownEqual = digits;
      ++i;
      ++j;
      continue;
    }
    knownEqual = false;
    // Two different digits read as equal numbers ("7" and "07" at their
    // second digit): go on.
    if (digits) {
      ++i;
      ++j;
      continue;
    }
    return Sign(static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[j]));
  }
  return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

int CompareNumberAwareDescending(std::string_view a, std::string_view b) { return -CompareNumberAware(a, b); }

void ApplyLineEndRule(std::string* text) {
  if (text->empty()) return;
  if (text->back() == '\r') text->back() = '\n';
  if (text->back() != '\n') text->push_back('\n');
}

size_t CountLines(std::string_view text) {
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

namespace {

struct Unit {
  size_t start = 0;  // first character
  size_t end = 0;    // one past its last character
  size_t next = 0;   // where what follows it (its separator) ends
};

// Lines: each runs to its line feed; an empty line starts no unit.
std::vector<Unit> CutLines(const std::string& t) {
  std::vector<Unit> units;
  if (t.empty()) return units;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\n') continue;
    units.push_back({start, i, i + 1});
    size_t k = i + 1;
    while (k < t.size() && t[k] == '\n') ++k;
    units.back().next = k;
    if (k >= t.size()) break;
    start = k;
    i = k - 1;
  }
  return units;
}

// Paragraphs: each runs to the line feed followed by an empty line (or the
// end); the run of line feeds and CRs after it is its separator, of which
// it keeps all but the last character.
std::vector<Unit> CutParagraphs(const std::string& t) {
  std::vector<Unit> units;
  if (t.empty()) return units;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\n') continue;
    const bool last = i + 1 >= t.size();
    if (!last && t[i + 1] != '\n' && t[i + 1] != '\r') continue;
    size_t k = i;
    while (k < t.size() && (t[k] == '\n' || t[k] == '\r')) ++k;
    units.push_back({start, k - 1, k});
    if (k >= t.size()) break;
    start = k;
    i = k - 1;
  }
  return units;
}

size_t UnitHolding(const std::vector<Unit>& units, size_t position) {
  size_t found = 0;
  for (size_t u = 0; u < units.size(); ++u) {
    if (units[u].start <= position) found = u;
  }
  return found;
}

}  // namespace

std::string SortMemoUnits(const std::string& original, uint32_t options, size_t selFirst, size_t selLast,
                          bool* sorted) {
  *sorted = false;
  std::string t = original;
  ApplyLineEndRule(&t);
  const bool paragraphs = (options & kSortParagraphs) != 0;
  const std::vector<Unit> units = paragraphs ? CutParagraphs(t) : CutLines(t);
  if (units.empty()) return original;
  size_t first = 0, last = units.size() - 1;
  const bool selected = (options & kSortSelectedLines) != 0 && !paragraphs;
  if (selected) {
    first = UnitHolding(units, std::min(selFirst, selLast));
    last = UnitHolding(units, std::max(selFirst, selLast));
  }
  std::vector<std::string_view> range;
  for (size_t u = first; u <= last; ++u) {
    range.emplace_back(t.data() + units[u].start, units[u].end - units[u].start);
  }
  int (*compare)(std::string_view, std::string_view);
  const bool descending = (options & kSortDescending) != 0;
  if (options & kSortNumbersAsNumbers) {
    compare = descending ? CompareNumberAwareDescending : CompareNumberAware;
  } else {
    compare = descending ? CompareTextDescending : CompareTextAscending;
  }
  std::stable_sort(range.begin(), range.end(),
                   [compare](std::string_view a, std::string_view b) { return compare(a, b) < 0; });

  // What lies outside a selected range stays byte for byte.
  std::string out = selected ? t.substr(0, units[first].start) : std::string();
  for (size_t k = 0; k < range.size(); ++k) {
    out.append(range[k]);
    out += '\n';
    if (paragraphs && k + 1 < range.size() && (range[k].empty() || range[k].back() != '\n')) out += '\n';
  }
  if (selected) out += t.substr(units[last].end + 1);
  *sorted = true;
  return out;
}

}  // namespace olm
