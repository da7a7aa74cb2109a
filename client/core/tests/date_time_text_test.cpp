/*
 * Checks the text made from a time, a unit and a format word, and the substring replacement with
 * its size limit. T builds the times, and Format calls FormatTimeText on a prefilled buffer and
 * expects a result of 0 before the text is compared. The expected strings are exact, blanks
 * included, because some formats pad the time to a fixed column.
 */
#include "client/core/date_time_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/time_arithmetic.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

uint32_t T(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, minute, second));
}

std::string Format(int unit, uint32_t time, uint16_t format) {
  char out[kTimeTextSize];
  // The filler keeps stray zeros in the buffer from hiding a missing terminator.
  std::memset(out, 'x', sizeof out);
  // A wrong result is recorded without stopping, so the caller still compares the text.
  EXPECT_EQ(FormatTimeText(unit, time, format, out), 0);
  return out;
}

// The unit selects the parts shown: 3 has seconds, 4 stops at minutes, 6 has no time and 8 no day.
// The time column is 9 characters wide with 0x0200 and 12 with 0x0204; adding 0x0400 to 0x0200
// narrows it to 6. Other units fill the same width, with blanks for a day or a right-aligned label
// for a week, so the dates line up.
TEST(DateTimeText, ByUnitAndFormatWord) {
  // Thursday, January 5, 1995, 14:05:30.
  const uint32_t thu = T(1995, 1, 5, 14, 5, 30);
  struct Case {
    int unit;
    uint32_t time;
    uint16_t format;
    const char* text;
  } cases[] = {
      {4, thu, 0x6015, "2:05 PM Thu Jan 5 1995"},
      {4, thu, 0x6075, "2:05 PM Thursday, January 5 1995"},
      {6, thu, 0x6015, "Thu Jan 5 1995"},
      {8, thu, 0x6015, "Jan 1995"},
      {9, thu, 0x6015, "1995"},
      {10, thu, 0x6015, "1995"},
      {3, thu, 0x6015, "2:05:30 PM Thu Jan 5 1995"},
      {2, thu, 0x0000, "14:05:30 Jan 5 1995"},
      {11, thu, 0x0000, "14:05 Jan 5 1995"},  // beyond the table: as minutes
      {1, thu, 0x0010, "14:05 Thu Jan 5 1995"},
      // The hour unit always shows 00 minutes.
      {5, thu, 0x0010, "14:00 Thu Jan 5 1995"},
      {5, thu, 0x0014, "2:00 PM Thu Jan 5 1995"},
      // Weeks.
      {7, T(1995, 1, 1), 0x6015, "Week of Sun Jan 1 1995"},
      {7, T(1995, 1, 1), 0x0400, " Week Jan 1 1995"},  // 0x0400 also makes a column
      {7, T(1995, 1, 1), 0x0404, " Week of Jan 1 1995"},
      // Full month names, no year.
      {6, thu, 0x1040, "January 5"},
      {8, thu, 0x1000, "Jan "},
      {9, thu, 0x1000, ""},
      {4, thu, 0x1010, "14:05 Thu Jan 5"},
      // Midnight and noon on the 12-hour clock.
      {4, T(1995, 1, 5, 0, 0), 0x0004, "12:00 AM Jan 5 1995"},
      {4, T(1995, 1, 5, 12, 0), 0x0004, "12:00 PM Jan 5 1995"},
      // Leading zeros: removed, kept, or blanks.
      {4, T(1995, 1, 5, 9, 5), 0x0000, "9:05 Jan 5 1995"},
      {4, T(1995, 1, 5, 9, 5), 0x0080, "09:05 Jan 05 1995"},
      {4, T(1995, 1, 5, 9, 5), 0x0100, " 9:05 Jan  5 1995"},
      // Time only.
      {4, thu, 0x0804, "2:05 PM"},
      {4, thu, 0x0800, "14:05"},
      {6, thu, 0x0804, ""},
      {7, T(1995, 1, 1), 0x0800, ""},
      // A fixed time column.
      {4, thu, 0x0204, "2:05 PM     Jan 5 1995"},
      {4, thu, 0x0200, "14:05    Jan 5 1995"},
      {4, thu, 0x0600, "14:05 Jan 5 1995"},
      {6, thu, 0x0204, "            Jan 5 1995"},
      {6, thu, 0x0200, "         Jan 5 1995"},
      {7, T(1995, 1, 1), 0x0200, " Week of Jan 1 1995"},
      {7, T(1995, 1, 1), 0x0204, "    Week of Jan 1 1995"},
      {7, T(1995, 1, 1), 0x0600, " Week Jan 1 1995"},
      // The longest text fits in 40 characters.
      {3, T(1995, 9, 6, 12, 5, 30), 0x02F4, "12:05:30 PM Wednesday, September 06 1995"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.unit, c.time, c.format), c.text) << "unit " << c.unit << " format 0x" << std::hex << c.format;
  }
}

// An invalid time is no error: Format still expects 0, and the text is empty or just the blank
// time column, such as 9 blanks for 0x0200. Both limits are themselves valid, so kLastValidTime
// prints and one second more does not.
TEST(DateTimeText, TimesOutsideTheValidRange) {
  EXPECT_EQ(Format(4, 0, 0x6015), "");
  EXPECT_EQ(Format(4, kLastValidTime + 1, 0x0000), "");
  EXPECT_EQ(Format(4, 0, 0x0200), "         ");
  EXPECT_EQ(Format(4, 0, 0x0204), "            ");
  EXPECT_EQ(Format(4, 0, 0x0400), "      ");
  EXPECT_EQ(Format(4, 0, 0x0604), "         ");
  EXPECT_EQ(Format(6, kFirstValidTime, 0x0010), "Tue Jan 1 1980");
  EXPECT_EQ(Format(3, kLastValidTime, 0x0010), "23:59:59 Thu Dec 31 2037");
}

// Replaced text is not searched again. Otherwise aaaa would shrink past aa, and a replacement that
// contains the newline it replaces would never finish. An empty search string changes nothing, and
// -1 sets no limit. With capacity 5, the full result "a, b, c" is cut to four characters plus the
// zero.
TEST(ReplaceAllSubstrings, ReplacesEveryOccurrenceOnce) {
  EXPECT_EQ(ReplaceAllSubstrings("no match here", "\n", "\n    ", -1), "no match here");
  EXPECT_EQ(ReplaceAllSubstrings("a\nb\nc", "\n", "\n    ", -1), "a\n    b\n    c");
  EXPECT_EQ(ReplaceAllSubstrings("a\nb\n", "\n", ", ", 250), "a, b, ");
  EXPECT_EQ(ReplaceAllSubstrings("aaaa", "aa", "a", -1), "aa");  // no overlaps, no rescans
  EXPECT_EQ(ReplaceAllSubstrings("abc", "", "x", -1), "abc");
  EXPECT_EQ(ReplaceAllSubstrings("", "a", "b", -1), "");
  // The result fits the caller's buffer of `capacity` characters with its zero.
  EXPECT_EQ(ReplaceAllSubstrings("a\nb\nc", "\n", ", ", 5), "a, b");
  // One character of room is taken by the zero alone, and a capacity of 0 must also give an empty
  // result.
  EXPECT_EQ(ReplaceAllSubstrings("abc", "b", "x", 1), "");
  EXPECT_EQ(ReplaceAllSubstrings("abc", "b", "x", 0), "");
}

}  // namespace
}  // namespace olm
