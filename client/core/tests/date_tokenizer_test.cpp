/*
 * Checks the step that turns typed text into tokens, along with the keyword table it matches
 * against. Tokenize runs it through PrepareState and returns three views of one run: the stored
 * tokens, the normalised text with keywords spelled out, and a mask of the input characters that
 * were recognised. The views can disagree, since a character may be kept in the normalised text or
 * marked in the mask without becoming a token. The last tests cover token spans and the limits on
 * text length.
 */
#include "client/core/date_tokenizer.h"

#include <gtest/gtest.h>

#include "client/core/date_keywords.h"
#include "client/core/tests/date_test_support.h"

namespace olm {
namespace {

using testing::PlainOptions;
using testing::PrepareState;
using testing::TokenDump;

struct Tokenized {
  std::string tokens;
  std::string normalised;
  std::string inputUse;
};

// The dash kind is the one option that varies here. Both times are simply valid values, as no
// expected token depends on them. The results are copied into strings because the static state is
// reused by the next call.
Tokenized Tokenize(const char* text, DateTokenKind dash = DateTokenKind::Through) {
  static DateParseState s;
  DateParseOptions o = PlainOptions();
  o.dashKind = dash;
  PrepareState(&s, text, o, kFirstValidTime, kFirstValidTime);
  return {TokenDump(s), s.normalised, s.inputUse};
}

// The first matching row wins, so moving a row can change what an abbreviation means: thursday in
// row 12 comes before th in row 32, which is why a lone th is a weekday. Inserting a row shifts
// the indexes checked here.
TEST(DateKeywords, TableOrderDecidesPrefixes) {
  const DateKeyword* table = DateKeywordTable(DateTokenKind::Through);
  EXPECT_STREQ(table[0].word, " ");
  EXPECT_STREQ(table[12].word, "thursday ");
  EXPECT_STREQ(table[32].word, "th ");
  EXPECT_STREQ(table[67].word, "now ");
  EXPECT_STREQ(table[kDateKeywordRows - 1].word, "?");
  EXPECT_EQ(table[37].kind, DateTokenKind::Prior);  // "preceding "
  EXPECT_EQ(table[59].value, kWeekdayWeekend);
  // The dash row follows the caller's dash kind.
  EXPECT_STREQ(table[kDashKeywordRow].word, "- ");
  EXPECT_EQ(table[kDashKeywordRow].kind, DateTokenKind::Through);
  // The first table is still read after this call, so both pointers must stay valid side by side.
  const DateKeyword* inDate = DateKeywordTable(DateTokenKind::Separator);
  EXPECT_STREQ(inDate[kDashKeywordRow].word, "-");
  EXPECT_EQ(inDate[kDashKeywordRow].kind, DateTokenKind::Separator);
  for (int r = 0; r < kDateKeywordRows; ++r) {
    // The dash row is the one row whose word may differ between the two tables.
    if (r == kDashKeywordRow) continue;
    EXPECT_STREQ(table[r].word, inDate[r].word) << r;
  }
}

// Digits are split into pairs, with an odd digit first: 123 gives 1 and 23. 1995 gives just 95,
// while 1965 stays 19 and 65. In the 16-digit case, 1 and seven pairs use up 15 digits and the
// last 6 stands alone. The normalised text keeps digits as typed, and also keeps a colon or comma
// that is not stored as a token.
TEST(DateTokenizer, Tokens) {
  struct Case {
    const char* text;
    const char* tokens;
    const char* normalised;
  } cases[] = {
      // A prefix of a keyword is that keyword; the first row wins.
      {"tomorrow", "Tomorrow:0", "tomorrow "},
      {"tom", "Tomorrow:0", "tomorrow "},
      {"Monday", "Weekday:1", "monday "},
      {"MONDAY", "Weekday:1", "monday "},
      {"m", "Weekday:1", "monday "},
      {"mon", "Weekday:1", "monday "},
      {"ma", "MonthName:3", "march "},
      {"may", "MonthName:5", "may "},
      {"mor", "DayPart:0", "morning "},
      {"thr", "Through:0", "through "},
      {"a", "Meridian:0", "am "},
      {"at", "At:0", "at "},
      {"q", "Quarter:0", "quarter "},
      {"th", "Weekday:4", "thursday "},
      {"preceding", "Prior:0", "preceding "},
      {"wk", "Weekday:9", "wk "},
      // Noise words are not stored; a blank after a word adds nothing.
      {"the 9th", "Number:9 Ordinal:0", "9th "},
      {"from monday", "Weekday:1", "monday "},
      {"mon 9", "Weekday:1 Number:9", "monday 9"},
      // The ordinal: with a blank, and (glued to the number) at the end.
      {"5th june", "Number:5 Ordinal:0 MonthName:6", "5th june "},
      {"5th", "Number:5 Ordinal:0", "5th "},
      {"5 th", "Number:5 Weekday:4", "5 thursday "},
      {"5thu", "Number:5 Weekday:4", "5thursday "},
      {"1st 2nd 3rd", "Number:1 Ordinal:0 Number:2 Ordinal:0 Number:3 Ordinal:0", "1st 2nd 3rd "},
      // Digit runs.
      {"1995", "Number:95", "1995"},
      {"1965", "Number:19 Number:65", "1965"},
      {"2030", "Number:20 Number:30", "2030"},
      {"5", "Number:5", "5"},
      {"123", "Number:1 Number:23", "123"},
      {"0930", "Number:9 Number:30", "0930"},
      {"19950612", "Number:19 Number:95 Number:6 Number:12", "19950612"},
      {"1234567890123456", "Number:1 Number:23 Number:45 Number:67 Number:89 Number:1 Number:23 Number:45 Number:6",
       "1234567890123456"},
      // Colons and separators only after a number.
      {"10:30", "Number:10 Colon:0 Number:30", "10:30"},
      {":30", "Number:30", ":30"},
      {"12/05/24", "Number:12 Separator:0 Number:5 Separator:0 Number:24", "12/05/24"},
      {"june 5, 1995", "MonthName:6 Number:5 Number:95", "june 5, 1995"},
      {"monday, june 5", "Weekday:1 MonthName:6 Number:5", "monday, june 5"},
      {"9 am", "Number:9 Meridian:0", "9 am "},
      {"9 - 5", "Number:9 Through:0 Number:5", "9 - 5"},
  };
  for (const Case& c : cases) {
    const Tokenized t = Tokenize(c.text);
    EXPECT_EQ(t.tokens, c.tokens) << c.text;
    EXPECT_EQ(t.normalised, c.normalised) << c.text;
  }
}

// The normalised text takes the word of the dash row, so a range dash brings its blank along (9-
// 5) and a separator does not (9-5).
TEST(DateTokenizer, DashFollowsTheCallersKind) {
  EXPECT_EQ(Tokenize("9-5", DateTokenKind::Through).tokens, "Number:9 Through:0 Number:5");
  EXPECT_EQ(Tokenize("9-5", DateTokenKind::Through).normalised, "9- 5");
  EXPECT_EQ(Tokenize("9-5", DateTokenKind::Separator).tokens, "Number:9 Separator:0 Number:5");
  EXPECT_EQ(Tokenize("9-5", DateTokenKind::Separator).normalised, "9-5");
  EXPECT_EQ(Tokenize("06-12-2024", DateTokenKind::Separator).tokens,
            "Number:6 Separator:0 Number:12 Separator:0 Number:20 Number:24");
}

// The mask has one character for each input character, 1 where it was recognised and a blank
// elsewhere. Recognised is not the same as stored: the comma in june 5, 1995 is marked though it
// yields no token.
TEST(DateTokenizer, InputUseMaskMarksRecognisedCharacters) {
  struct Case {
    const char* text;
    const char* mask;
  } cases[] = {
      {"zz", "  "},
      {"k9!", " 1 "},
      {"10:30", "11111"},
      {":30", " 11"},                        // the colon follows no number
      {"june 5, 1995", "111111111111"},      // the comma follows a number
      {"monday, june 5", "111111  111111"},  // the comma (with its blank) follows a word
      {"5/jun/95", "11111 11"},              // the second slash follows a word
      {"tomorrow  9", "11111111111"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text).inputUse, c.mask) << c.text;
}

TEST(DateTokenizer, SpansInTextAndNormalisedText) {
  static DateParseState s;
  PrepareState(&s, "tom 9:30", PlainOptions(), kFirstValidTime, kFirstValidTime);
  // Stops the test on a wrong count, since the lines below index the tokens directly.
  ASSERT_EQ(s.tokenCount, 4);
  EXPECT_EQ(s.normalised, std::string("tomorrow 9:30"));
  // "tom " takes its blank; the normalised word is spelled out.
  EXPECT_EQ(s.tokens[0].start, 0);
  // Ends are inclusive. The span in the input covers tom without its blank (0 to 2), while the
  // normalised span includes the blank of "tomorrow " (0 to 8), so the 9 sits at 4 in one text and
  // at 9 in the other.
  EXPECT_EQ(s.tokens[0].end, 2);
  EXPECT_EQ(s.tokens[0].normStart, 0);
  EXPECT_EQ(s.tokens[0].normEnd, 8);
  EXPECT_EQ(s.tokens[1].start, 4);
  EXPECT_EQ(s.tokens[1].normStart, 9);
  EXPECT_EQ(s.tokens[1].normEnd, 9);
  EXPECT_EQ(s.tokens[2].kind, DateTokenKind::Colon);
  EXPECT_EQ(s.tokens[3].normStart, 11);
  EXPECT_EQ(s.tokens[3].normEnd, 12);
  // Right after tokenizing, the saved kind and the current kind must agree.
  for (int i = 0; i < s.tokenCount; ++i) EXPECT_EQ(s.tokens[i].savedKind, s.tokens[i].kind);
}

TEST(DateTokenizer, FullNormalisedTextDropsTheWordsThatDoNotFit) {
  // Eight "wednesday " (10 characters each) fill 79 characters after seven.
  static char text[81];
  std::string t;
  for (int i = 0; i < 8; ++i) t += "wed ";
  std::snprintf(text, sizeof text, "%s", t.c_str());
  static DateParseState s;
  PrepareState(&s, text, PlainOptions(), kFirstValidTime, kFirstValidTime);
  ASSERT_EQ(s.tokenCount, 8);
  // Seven words take 70 characters; the eighth would need 80, so it is left out whole and not cut.
  EXPECT_EQ(s.normalisedLength, 70);
  // The dropped word still has its token, with an end before its start to show an empty span. Code
  // that uses normalised spans has to allow for this.
  EXPECT_LT(s.tokens[7].normEnd, s.tokens[7].normStart);
  EXPECT_GE(s.tokens[6].normEnd, s.tokens[6].normStart);
}

// The input is 199 digits long, but the run is told of kDateTextMax characters. The last token
// must end on the final one of those, which shows that reading neither stops early nor runs on,
// and the many digit pairs must still fit the token slots.
TEST(DateTokenizer, ReadsAtMostEightyCharacters) {
  static char text[200];
  std::memset(text, '1', 199);
  text[199] = '\0';
  static DateParseState s;
  s.ClearForRun(text, kDateTextMax);
  s.options = PlainOptions();
  TokenizeDateText(DateTokenKind::Through, &s);
  EXPECT_LE(s.tokenCount, kDateTokenSlots);
  EXPECT_EQ(s.tokens[s.tokenCount - 1].end, kDateTextMax - 1);
}

}  // namespace
}  // namespace olm
