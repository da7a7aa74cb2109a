// Times as the client shows them, and the client's replace-all text routine.
//
// FormatTimeText writes only the parts of a time that its unit makes
// meaningful (a month shows "Jan 1995", a minute "2:05 PM Thu Jan 5 1995"),
// in the style a 16-bit format word chooses: 12- or 24-hour clock, weekday,
// full names, leading zeros, a fixed time column, time only, no year. The
// date fields write the parser's results back with it; list lines, captions
// and columns use it too. The format word is the context record's (or the
// caller's); it may carry the parser's bits as well, which are ignored here.
#ifndef CLIENT_CORE_DATE_TIME_TEXT_H_
#define CLIENT_CORE_DATE_TIME_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace olm {

// Format word bits.
constexpr uint16_t kTimeText12Hour = 0x0004;         // "AM "/"PM " after the time; time column 12 wide
constexpr uint16_t kTimeTextWeekday = 0x0010;        // the weekday is shown
constexpr uint16_t kTimeTextFullWeekday = 0x0020;    // weekday in full, followed by ","
constexpr uint16_t kTimeTextFullMonth = 0x0040;      // month in full
constexpr uint16_t kTimeTextLeadingZeros = 0x0080;   // leading zeros stay
constexpr uint16_t kTimeTextZerosAsBlanks = 0x0100;  // leading zeros become blanks (without 0x0080)
constexpr uint16_t kTimeTextColumn = 0x0200;         // the time is padded to a fixed column
constexpr uint16_t kTimeTextNarrow = 0x0400;         // the column is 3 narrower; "Week " for a week
constexpr uint16_t kTimeTextTimeOnly = 0x0800;       // time only (units above an hour: empty)
constexpr uint16_t kTimeTextNoYear = 0x1000;         // no year

constexpr int kTimeTextSize = 41;  // 40 characters and the terminating zero

// Writes `time` as text for `unit` (TimeUnit) into `out` (kTimeTextSize
// characters). A time outside the valid range gives an empty text, or a
// blank column with kTimeTextColumn or kTimeTextNarrow. Returns 0.
int FormatTimeText(int unit, uint32_t time, uint16_t format, char (&out)[kTimeTextSize]);

// `text` with every occurrence of `search` replaced by `replacement`,
// scanning left to right without overlaps. The result holds at most
// capacity - 1 characters (capacity is the size of the caller's buffer,
// with room for a terminating zero; -1: no limit) and is cut there. An empty
// `search` replaces nothing.
std::string ReplaceAllSubstrings(std::string_view text, std::string_view search, std::string_view replacement,
                                 int capacity);

}  // namespace olm

#endif  // CLIENT_CORE_DATE_TIME_TEXT_H_
