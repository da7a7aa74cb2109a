// Sorting lines and paragraphs, and the four comparisons, as tables.
#include "editor/sort_units.h"

#include <gtest/gtest.h>

#include <string>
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
