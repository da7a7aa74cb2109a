// Sorting lines and paragraphs, and the four comparisons, as tables.
#include "editor/sort_units.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace olm {
namespace {

constexpr uint32_t kAllAZNumbers = kSortAllText | kSortAscending | kSortNumbersAsNumbers;
constexpr uint32_t kAllAZChars = kSortAllText | kSortAscending | kSortDigitsAsText;
constexpr uint32_t kAllZANumbers = kSortAllText | kSortDescending | kSortNumbersAsNumbers;
constexpr uint32_t kAllZAChars = kSortAllText | kSortDescending | kSortDigitsAsText;
constexpr uint32_t kParagraphsAZ = kSortParagraphs | kSortAscending | kSortDigitsAsText;

std::string Sort(const std::string& text, uint32_t options, size_t first = 0, size_t last = 0) {
  bool sorted = false;
  std::string out = SortMemoUnits(text, options, first, last, &sorted);
  EXPECT_TRUE(sorted) << text;
  return out;
}

TEST(SortUnits, LinesInEachOrder) {
  struct Case {
    std::string text;
    uint32_t options;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"b10\nb9\nb100\n", kAllAZNumbers, "b9\nb10\nb100\n"},
      {"b10\nb9\nb100\n", kAllAZChars, "b10\nb100\nb9\n"},
      {"1.2\n1.5\n", kAllZANumbers, "1.5\n1.2\n"},
      {"1.2\n1.5\n", kAllZAChars, "1.5\n1.2\n"},
      {"pear\nApple\napple\n", kAllAZChars, "Apple\napple\npear\n"},
      // The last line gets its line feed; empty lines go.
      {"c\n\nb\n\n\na", kAllAZChars, "a\nb\nc\n"},
      // A CR at the very end reads as a line feed.
      {"b\na\r", kAllAZChars, "a\nb\n"},
      // Bytes above 127 come after ASCII.
      {"\xe9t\xe9\nzoo\n", kAllAZChars, "zoo\n\xe9t\xe9\n"},
      // Numbers by value, whatever their digits or exponents.
      {"x1e3\nx999\nx0.5\nx007\n", kAllAZNumbers, "x0.5\nx007\nx999\nx1e3\n"},
      // Hexadecimal is not read: 0x10 is 0, then "x10".
      {"0x10\n2\n", kAllAZNumbers, "0x10\n2\n"},
      // Digits beyond any machine number still compare exactly.
      {"123456789012345678902\n123456789012345678901\n", kAllAZNumbers,
       "123456789012345678901\n123456789012345678902\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sort(c.text, c.options), c.want) << c.text;
}

TEST(SortUnits, EqualUnitsKeepTheirOrder) {
  // "07" and "7" are equal numbers and equal lengths differ: by length.
  // Lines that compare equal stay in order, in both directions.
  EXPECT_EQ(Sort("a7\na07\nb\na7\n", kAllAZNumbers), "a7\na7\na07\nb\n");
  EXPECT_EQ(Sort("x 1\nx 01\n", kAllAZNumbers), "x 1\nx 01\n");
  EXPECT_EQ(Sort("k\nk\nj\n", kAllZAChars), "k\nk\nj\n");
}

TEST(SortUnits, SelectedLinesLeaveTheRestAsItWas) {
  const std::string text = "head\n\nd\nc\n\nb\na\n\ntail\n";
  // The selection runs from inside "d" to inside "b".
  const size_t first = text.find("\nd\n") + 1;
  const size_t last = text.find("\nb\n") + 1;
  EXPECT_EQ(Sort(text, kSortSelectedLines | kSortAscending | kSortDigitsAsText, first, last),
            "head\n\nb\nc\nd\na\n\ntail\n");
}

TEST(SortUnits, ParagraphsKeepTheirLinesAndTheBlankLinesAfterThem) {
  // A paragraph keeps the blank lines that followed it; one without (the
  // last) gets one when another paragraph follows it.
  EXPECT_EQ(Sort("zeta\none\n\nalpha\ntwo\n\n\nmid\n", kParagraphsAZ),
            "alpha\ntwo\n\n\nmid\n\nzeta\none\n\n");
  EXPECT_EQ(Sort("b\n\na", kParagraphsAZ), "a\n\nb\n\n");
}

TEST(SortUnits, AnEmptyTextIsNotSorted) {
  bool sorted = true;
  EXPECT_EQ(SortMemoUnits("", kAllAZChars, 0, 0, &sorted), "");
  EXPECT_FALSE(sorted);
}

TEST(SortUnits, ComparisonsAsTables) {
  struct Case {
    const char* a;
    const char* b;
    int text;    // CompareTextAscending
    int number;  // CompareNumberAware
  };
  const std::vector<Case> cases = {
      {"b9", "b10", 1, -1},   {"b10", "b100", -1, -1}, {"1.5", "1.2", 1, 1},   {"abc", "abcd", -1, -1},
      {"2e2", "150", 1, 1},   {"3", "3.0", -1, -1},    {"a", "a", 0, 0},       {"", "a", -1, -1},
      {"1,000", "999", -1, -1}, {"\x80", "a", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareTextAscending(c.a, c.b), c.text) << c.a << " " << c.b;
    EXPECT_EQ(CompareTextDescending(c.a, c.b), -c.text) << c.a << " " << c.b;
    EXPECT_EQ(CompareNumberAware(c.a, c.b), c.number) << c.a << " " << c.b;
    EXPECT_EQ(CompareNumberAwareDescending(c.a, c.b), -c.number) << c.a << " " << c.b;
  }
}

// The comparison as it reads: the number at every position where both
// texts hold a digit (quadratic in the length of equal digit runs).
int ReferenceNumberAware(std::string_view a, std::string_view b) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digits = digit(a[i]) && digit(b[j]);
    if (digits) {
      if (int c = CompareLeadingNumbers(a.substr(i), b.substr(j))) return c;
    }
    if (a[i] == b[j] || digits) {
      ++i;
      ++j;
      continue;
    }
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TEST(SortUnits, NumberAwareComparisonOfRandomTextsAgreesWithReadingEveryNumber) {
  std::mt19937 rng(4711);
  const std::string alphabet = "0000111229.eE+-x ";
  for (int n = 0; n < 20000; ++n) {
    std::string a, b;
    for (size_t k = rng() % 12; k > 0; --k) a += alphabet[rng() % alphabet.size()];
    // Often a variation of the same text, so that long equal runs occur.
    b = rng() % 2 ? a : std::string();
    for (size_t k = rng() % 6; k > 0; --k) {
      const size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
      b.insert(at, 1, alphabet[rng() % alphabet.size()]);
    }
    ASSERT_EQ(CompareNumberAware(a, b), ReferenceNumberAware(a, b)) << "\"" << a << "\" \"" << b << "\"";
  }
}

// Long runs of equal digits cost reading each number once, not once per
// digit: the work is counted in characters read as numbers.
TEST(SortUnits, EqualDigitRunsAreReadOnce) {
  const std::string digits(16382, '7');
  const std::string zeros = std::string(8000, '0') + "1";
  struct Case {
    std::string a, b;
    int expected;
  };
  const Case cases[] = {
      {digits + "a", digits + "b", -1},
      {"x" + digits, "x" + digits, 0},
      {zeros + "5", zeros + "5", 0},
      {"0" + zeros, zeros, 1},
      {digits + ".5" + digits, digits + ".5" + digits + "1", -1},
  };
  for (const Case& c : cases) {
    ResetNumberCharactersRead();
    EXPECT_EQ(CompareNumberAware(c.a, c.b), c.expected);
    EXPECT_LE(NumberCharactersRead(), 8 * (c.a.size() + c.b.size())) << c.a.size();
  }
}

TEST(SortUnits, LineEndRuleAndLineCount) {
  struct Case {
    std::string in, out;
    size_t lines;
  };
  for (const Case& c : std::vector<Case>{{"", "", 0}, {"a", "a\n", 1}, {"a\r", "a\n", 1}, {"a\n", "a\n", 1},
                                         {"a\nb", "a\nb\n", 2}, {"\n", "\n", 1}}) {
    std::string t = c.in;
    ApplyLineEndRule(&t);
    EXPECT_EQ(t, c.out);
    EXPECT_EQ(CountLines(c.in), c.lines) << c.in;
  }
}

}  // namespace
}  // namespace olm
