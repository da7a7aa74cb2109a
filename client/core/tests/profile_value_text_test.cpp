/*
 * Checks how values kept as profile text are read and written: single numbers, window placements,
 * integer arrays and string arrays. Array texts start with a count and put a separator after each
 * item, and the tests run that form in both directions. Reading is expected to be lenient, filling
 * what the text lacks with zeros or empty strings. Writing a string array can be refused, so that
 * result is asserted before the text is compared.
 */
#include "client/core/profile_value_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace olm {
namespace {

// Leading blanks are skipped and reading ends at the first character that is no digit, so "12x"
// gives 12. Values beyond 32 bits clamp to the nearest limit instead of wrapping.
TEST(ProfileValueText, Numbers) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},          {"-17;", -17},        {"+5", 5},       {"  42;", 42},
      {"abc", 0},        {"", 0},              {"12x", 12},     {"99999999999", INT32_MAX},
      {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProfileNumber(c.text), c.value) << c.text;
}

TEST(ProfileValueText, PlacementsReadAndWritten) {
  struct Case {
    const char* text;
    bool ok;
    PlacementValues p;
  } cases[] = {
      {"10;20;300;400;", true, {10, 20, 300, 400, 0}},
      {"10;20;300;400", true, {10, 20, 300, 400, 0}},  // no closing ";": fl 0
      {"-4;-4;1032;776;2048;", true, {-4, -4, 1032, 776, 0x0800}},
      {"0;0;0;0;", true, {0, 0, 0, 0, 0}},
      {"10;20;", false, {}},  // only x and y
      {"10;20", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // Starts at 1 throughout so that a field the parser leaves unwritten shows up, notably fl when
    // the text has only four numbers.
    PlacementValues p{1, 1, 1, 1, 1};
    ASSERT_EQ(ParsePlacementText(c.text, &p), c.ok) << c.text;
    // After a refused text the contents of p are not part of what is checked.
    if (!c.ok) continue;
    EXPECT_EQ(p.x, c.p.x) << c.text;
    EXPECT_EQ(p.y, c.p.y) << c.text;
    EXPECT_EQ(p.cx, c.p.cx) << c.text;
    EXPECT_EQ(p.cy, c.p.cy) << c.text;
    EXPECT_EQ(p.fl, c.p.fl) << c.text;
  }

  EXPECT_EQ(FormatPlacementText({10, 20, 300, 400, 0x0003}), "10;20;300;400;");  // move and size: no flags
  EXPECT_EQ(FormatPlacementText({-4, -4, 1032, 776, 0x0800}), "-4;-4;1032;776;2048;");
  // 0x0400 | 0x0001 is 1025: once a fifth field is written it carries the low bits too, though
  // 0x0003 alone above produces none.
  EXPECT_EQ(FormatPlacementText({0, 0, 36, 36, 0x0400 | 0x0001}), "0;0;36;36;1025;");
  EXPECT_EQ(FormatPlacementText({}), "0;0;0;0;");
}

TEST(ProfileValueText, IntegerArrays) {
  const int32_t screen[] = {1024, 768};
  EXPECT_EQ(FormatIntArrayText(screen, 2), "2;1024;768;");
  // The smallest value is spelled as a subtraction because 2147483648 does not fit a 32-bit int
  // before the minus is applied.
  const int32_t mixed[] = {-1, 0, 2147483647, -2147483647 - 1};
  EXPECT_EQ(FormatIntArrayText(mixed, 4), "4;-1;0;2147483647;-2147483648;");
  EXPECT_EQ(FormatIntArrayText(nullptr, 0), "0;");

  struct Case {
    const char* text;
    int count;
    std::vector<int32_t> values;
  } cases[] = {
      {"2;1024;768;", 2, {1024, 768}},
      {"3;1;2;3;", 5, {1, 2, 3, 0, 0}},         // fewer stored than asked: zeros
      {"4;1;2;3;4;", 2, {1, 2}},                // more stored than asked
      {"0;", 3, {0, 0, 0}},                     // a missing key reads as the count 0
      {"5;7;8", 5, {7, 8, 0, 0, 0}},            // the text ends early
      {"-3;1;2;", 2, {0, 0}},                   // a negative count holds nothing
      {"2;-5;x;", 2, {-5, 0}},
  };
  for (const Case& c : cases) {
    // The 99s reveal any slot that ParseIntArrayText fails to overwrite.
    std::vector<int32_t> got(c.count, 99);
    ParseIntArrayText(c.text, c.count, got.data());
    EXPECT_EQ(got, c.values) << c.text;
  }

  // 50 integers from a key holding the count 3: 1, 2, 3 and 47 zeros.
  std::vector<int32_t> fifty(50, 99);
  ParseIntArrayText("3;1;2;3;", 50, fifty.data());
  std::vector<int32_t> want(50, 0);
  want[0] = 1, want[1] = 2, want[2] = 3;
  EXPECT_EQ(fifty, want);
}

TEST(ProfileValueText, StringArrays) {
  std::string text;
  // The empty middle item must survive as two separators in a row, otherwise later items would
  // move down a slot on reading.
  ASSERT_TRUE(FormatStringArrayText({"8.Helv", "", "10.Helv"}, ';', &text));
  EXPECT_EQ(text, "3;8.Helv;;10.Helv;");
  ASSERT_TRUE(FormatStringArrayText({"a b", "c"}, '|', &text));
  EXPECT_EQ(text, "2|a b|c|");
  EXPECT_FALSE(FormatStringArrayText({"a;b"}, ';', &text));  // would split on reading
  // Twenty items of 30 characters would need 3 + 20 * 31 = 623 characters; this is refused
  // although no item holds the separator.
  EXPECT_FALSE(FormatStringArrayText(std::vector<std::string>(20, std::string(30, 'x')), ';', &text));

  EXPECT_EQ(StringArraySeparator(nullptr), ';');
  EXPECT_EQ(StringArraySeparator(""), ';');
  EXPECT_EQ(StringArraySeparator("|x"), '|');

  // The last two arguments are the number of slots wanted and the most characters kept of each
  // item.
  EXPECT_EQ(ParseStringArrayText("3;8.Helv;;10.Helv;", ';', 4, 39),
            (std::vector<std::string>{"8.Helv", "", "10.Helv", ""}));
  EXPECT_EQ(ParseStringArrayText("2|a b|c", '|', 2, 39), (std::vector<std::string>{"a b", "c"}));
  // "abcdefgh" is cut to 3 characters, and its remainder is skipped rather than spilling into the
  // next slot.
  EXPECT_EQ(ParseStringArrayText("2;abcdefgh;x;", ';', 2, 3), (std::vector<std::string>{"abc", "x"}));
  EXPECT_EQ(ParseStringArrayText("0;", ';', 2, 39), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(ParseStringArrayText("5", ';', 2, 39), (std::vector<std::string>{"", ""}));  // no separator

  // A stored count of 8 read into 20 slots: slots 0 to 7 filled, the rest empty.
  std::string eight = "8;";
  for (int i = 0; i < 8; ++i) eight += "n" + std::to_string(i) + ";";
  std::vector<std::string> twenty = ParseStringArrayText(eight, ';', 20, 39);
  ASSERT_EQ(twenty.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(twenty[i], i < 8 ? "n" + std::to_string(i) : "") << i;
}

}  // namespace
}  // namespace olm
