// The phone-number scanner and the dial strings built from it.
#include "client/core/phone_numbers.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

// One row: the text given to BuildDialString and the exact string expected back, which is empty
// when the text holds no number.
struct DialCase {
  const char* text;
  const char* dialled;
};

// The area code 415 equals dialFrom and is dropped, so only the prefix goes in front:
// "9-555-1234". A foreign area code gains a "1", joined by a hyphen before a digit but by a blank
// before a parenthesis. A leading tilde keeps the prefix away.
TEST(BuildDialStringTest, PrefixAreaCodeAndLongDistanceOne) {
  DialSettings settings;
  settings.prefix = "9";
  settings.dialFrom = "415";
  settings.dialOne = true;
  const DialCase cases[] = {
      {"(415) 555-1234", "9-555-1234"},
      {"1-212-555-1234", "9-1-212-555-1234"},
      {"212 555 1234", "9-1-212 555 1234"},
      {"~555-1234", "555-1234"},
      {"(212) 555-1234", "9-1 (212) 555-1234"},
      {"no number here", ""},
  };
  for (const DialCase& c : cases) EXPECT_EQ(BuildDialString(c.text, settings), c.dialled) << c.text;
}

// Letters inside the number become keypad digits, GET-HELP giving 438-4357. An extension survives
// only when digits follow its mark.
TEST(BuildDialStringTest, PlainSettings) {
  DialSettings settings;
  const DialCase cases[] = {
      {"1-800-GET-HELP", "1-800-438-4357"},
      {"555-1234 x22", "555-1234 x22"},
      {"555-1234 ext", "555-1234"},
      {"Work: 555-9876", "555-9876"},
  };
  for (const DialCase& c : cases) EXPECT_EQ(BuildDialString(c.text, settings), c.dialled) << c.text;
}

// A suffix that starts with a comma is joined directly, while "99" gets a hyphen first. The
// closing tilde is itself left out of the result.
TEST(BuildDialStringTest, SuffixUnlessTheNumberEndsInTilde) {
  DialSettings settings;
  settings.suffix = ",,1234";
  EXPECT_EQ(BuildDialString("555-1234", settings), "555-1234,,1234");
  EXPECT_EQ(BuildDialString("555-1234~", settings), "555-1234");
  settings.suffix = "99";
  EXPECT_EQ(BuildDialString("555-1234", settings), "555-1234-99");
}

TEST(BuildDialStringTest, DialOneOffDropsTheLeadingOneInsideTheArea) {
  DialSettings settings;
  settings.dialFrom = "415";
  EXPECT_EQ(BuildDialString("1-212-555-1234", settings), "212-555-1234");
  EXPECT_EQ(BuildDialString("1-415-555-1234", settings), "555-1234");
}

// A prefix or suffix from the settings can hold anything the record holds;
// only dial characters may reach the modem's dial command.
TEST(BuildDialStringTest, PrefixAndSuffixKeepOnlyDialCharacters) {
  DialSettings settings;
  settings.prefix = "9;\rATH1\r";
  settings.suffix = "\n;AT&F";
  std::string dialled = BuildDialString("555-1234", settings);
  // The semicolons, control characters, "&", "H" and "F" are filtered out, but "A" and "T" are
  // dial characters and stay, so "9;\rATH1\r" leaves "9AT1".
  EXPECT_EQ(dialled, "9AT1-555-1234-AT");
  for (char c : dialled) EXPECT_TRUE(IsDialCharacter(c)) << int(c);
  EXPECT_FALSE(IsDialCharacter(';'));
  EXPECT_FALSE(IsDialCharacter('\r'));
  EXPECT_FALSE(IsDialCharacter('\n'));
}

// Q and Z have no key of their own here and give '0'. Counting ends at an extension mark or a
// comma, so "555,1234" counts 3.
TEST(PhoneNumberTest, KeypadAndDigitCounts) {
  EXPECT_EQ(KeypadDigit('a'), '2');
  EXPECT_EQ(KeypadDigit('S'), '7');
  EXPECT_EQ(KeypadDigit('y'), '9');
  EXPECT_EQ(KeypadDigit('Q'), '0');
  EXPECT_EQ(KeypadDigit('Z'), '0');
  EXPECT_EQ(CountDialDigits("1-212-555-1234"), 11);
  EXPECT_EQ(CountDialDigits("555-1234 x22"), 7);
  EXPECT_EQ(CountDialDigits("555,1234"), 3);
  EXPECT_TRUE(IsLocalNumber("555-1234"));
  EXPECT_FALSE(IsLocalNumber("212 555 1234"));
  EXPECT_EQ(StripLocalAreaCode("415 55", "415"), "415 55");  // too few digits left
  EXPECT_EQ(StripLocalAreaCode("1 (415) 555-1234", "415"), "555-1234");
}

struct SplitCase {
  const char* text;
  const char* split;
};

// The blank before the second piece turns into a tab, so the length stays the same. A joining word
// or semicolon remains with the first number.
TEST(SplitPhoneNumbersTest, PiecesKeepTheirWords) {
  const SplitCase cases[] = {
      {"Home 555-1234 Work 555-9876", "Home 555-1234\tWork 555-9876"},
      {"555-1234 or 555-9876", "555-1234 or\t555-9876"},
      {"555-1234; Work 555-9876", "555-1234;\tWork 555-9876"},
      {"(415) 555-1234", "(415) 555-1234"},
      {"call 555-1234 x22 soon", "call 555-1234 x22 soon"},
      // No blank to give up: the separator is put in, nothing is lost.
      {"555-1234;Work 555-9876", "555-1234;\tWork 555-9876"},
  };
  for (const SplitCase& c : cases) {
    // SplitPhoneNumbers edits its argument in place, so each literal is copied first.
    std::string text = c.text;
    SplitPhoneNumbers(text);
    EXPECT_EQ(text, c.split) << c.text;
  }
}

}  // namespace
}  // namespace olm
