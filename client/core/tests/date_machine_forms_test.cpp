/*
 * Runs typed and machine-written dates through the rewriting step that comes before the tokenizer.
 * A rewrite has three results that must agree: the text to analyse, the caller's buffer, which is
 * edited too, and the options that tell how to read the new text. The table checks all three for
 * each input, including look-alikes that must pass through unchanged; a second test checks the
 * longest text with a two-digit year.
 */
#include "client/core/date_machine_forms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/core/tests/date_test_support.h"

namespace olm {
namespace {

TEST(DateMachineForms, Rewrites) {
  struct Case {
    const char* text;
    // Month first after a date-time rewrite. Seconds of 00 are dropped, and the whole time when
    // hour and minute are 0, even for 00:00:30.
    const char* analysed;     // the text handed to the tokenizer
    // Keeps the order of the date; T becomes a blank, and a Z or a fraction is cut off.
    const char* callersText;  // the caller's buffer afterwards
    int dateOrder;            // options afterwards (starting from day first,
    DateTokenKind dashKind;   // dash means to, meridian inference on)
    // Off after a date-time rewrite, whose hours are on the 24-hour clock; a date alone, such as
    // 19991231, leaves it on.
    int inferMeridian;
  } cases[] = {
      // Two-digit years 00..39 get their century; 40..99 stay.
      {"1/5/07", "1/5/07", "1/5/07", 2, DateTokenKind::Through, 1},
      {"01/05/07", "01/05/2007", "01/05/07", 2, DateTokenKind::Through, 1},
      {"01/05/45", "01/05/45", "01/05/45", 2, DateTokenKind::Through, 1},
      {"12/05/24", "12/05/2024", "12/05/24", 2, DateTokenKind::Through, 1},
      {"on 01/05/24", "on 01/05/2024", "on 01/05/24", 2, DateTokenKind::Through, 1},
      // Eight digits year first are read month first.
      {"19991231", "12311999", "19991231", 1, DateTokenKind::Through, 1},
      {"24061999", "24061999", "24061999", 2, DateTokenKind::Through, 1},
      // Extended date-time.
      {"2024-06-12T09:30:00", "06-12-2024 09:30", "2024-06-12 09:30:00", 1, DateTokenKind::Separator, 0},
      {"2024-06-12 09:30:15", "06-12-2024 09:30:15", "2024-06-12 09:30:15", 1, DateTokenKind::Separator, 0},
      {"2024-06-12 00:00:00", "06-12-2024", "2024-06-12 00:00:00", 1, DateTokenKind::Separator, 0},
      {"2024-06-12 00:00:30", "06-12-2024", "2024-06-12 00:00:30", 1, DateTokenKind::Separator, 0},
      {"2024-06-12t09:30:00Z", "06-12-2024 09:30", "2024-06-12 09:30:00", 1, DateTokenKind::Separator, 0},
      {"2024-06-12T09:30:00.123456789", "06-12-2024 09:30", "2024-06-12 09:30:00", 1, DateTokenKind::Separator, 0},
      // The marker for no date.
      {"0002-02-02 02:02:02", "", "", 2, DateTokenKind::Through, 1},
      // Compact date-time.
      {"20240612T093015", "06122024 09:30:15", "20240612 093015", 1, DateTokenKind::Through, 0},
      {"20240612T000000", "06122024", "20240612 000000", 1, DateTokenKind::Through, 0},
      {"20240612 093000", "06122024 09:30", "20240612 093000", 1, DateTokenKind::Through, 0},
      // Look-alikes that are not rewritten.
      {"2024-06-12", "2024-06-12", "2024-06-12", 2, DateTokenKind::Through, 1},
      {"1324-06-12 09:30:00", "1324-06-12 09:30:00", "1324-06-12 09:30:00", 2, DateTokenKind::Through, 1},
  };
  for (const Case& c : cases) {
    char text[100];
    std::snprintf(text, sizeof text, "%s", c.text);
    DateParseOptions o = testing::PlainOptions();
    // Day first is the start value so that a switch to month first (1) shows.
    o.dateOrder = 2;
    o.inferMeridian = 1;
    char rewrite[kDateRewriteSize];
    const char* analysed = RewriteMachineDateForms(text, &o, rewrite);
    EXPECT_STREQ(analysed, c.analysed) << c.text;
    EXPECT_STREQ(text, c.callersText) << c.text;
    EXPECT_EQ(o.dateOrder, c.dateOrder) << c.text;
    EXPECT_EQ(o.dashKind, c.dashKind) << c.text;
    EXPECT_EQ(o.inferMeridian, c.inferMeridian) << c.text;
  }
}

TEST(DateMachineForms, LongestTwoDigitYearTextFitsTheBuffer) {
  char text[60];
  std::memset(text, 'x', 41);
  std::snprintf(text + 41, sizeof text - 41, "01/05/24");  // 49 characters
  DateParseOptions o = testing::PlainOptions();
  char rewrite[kDateRewriteSize];
  const char* analysed = RewriteMachineDateForms(text, &o, rewrite);
  // Two century digits bring 49 characters to 51, so the buffer needs 52 bytes with the
  // terminator.
  EXPECT_EQ(std::strlen(analysed), 51u);
  EXPECT_STREQ(analysed + 41, "01/05/2024");
}

}  // namespace
}  // namespace olm
