/*
 * Builds the text of a time in two stages: a full string with three-letter names and two-digit
 * numbers, then edits in place steered by the offsets of the month, the weekday and the end of the
 * time. Steps that move characters must keep the offsets used later correct, so their order
 * matters. A separate routine replaces substrings in one pass over its input.
 */
#include "client/core/date_time_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr const char* kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// Cuts to 40 characters and always terminates. The longest column text with a four-digit year just
// fits: 12 for the time plus 28 for "Wednesday, September 30 1995".
void CopyOut(const std::string& text, char (&out)[kTimeTextSize]) {
  const size_t n = std::min(text.size(), static_cast<size_t>(kTimeTextSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

int FormatTimeText(int unit, uint32_t time, uint16_t format, char (&out)[kTimeTextSize]) {
  const bool column = (format & (kTimeTextColumn | kTimeTextNarrow)) != 0;
  // Room for the time and one blank: "02:05:09 PM " is 12, "14:05:09 " is 9. The narrow column
  // gives up the three characters of the seconds.
  int columnWidth = (format & kTimeText12Hour) ? 12 : 9;
  if (format & kTimeTextNarrow) columnWidth -= 3;
  if (!IsValidTime(time)) {
    CopyOut(column ? std::string(static_cast<size_t>(columnWidth), ' ') : std::string(), out);
    return 0;
  }
  if (unit > 10) unit = 4;  // beyond a year is treated as a minute here

  BrokenDownTime bt;
  BreakDownTime(time, &bt);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", bt.hour, bt.minute, bt.second);
  const std::string hms = buffer;
  const std::string weekday = std::string(kWeekdayNames[bt.weekday]).substr(0, 3);
  const std::string month = std::string(kMonthNames[bt.month]).substr(0, 3);
  std::snprintf(buffer, sizeof buffer, "%02d", bt.day);
  const std::string day = buffer;
  const bool noYear = (format & kTimeTextNoYear) != 0;
  const std::string yearTail = noYear ? std::string() : " " + std::to_string(bt.year + 1900);

  // The text for the unit, with the positions of the month (m) and of the
  // weekday (w); -1 where the text has none. The time ends at w.
  std::string text;
  int m = -1;
  int w = -1;
  const std::string date = weekday + " " + month + " " + day + yearTail;
  switch (unit) {
    case 0:
    case 2:
    case 3:
      text = hms + " " + date;
      m = 13;
      w = 9;
      break;
    case 5:
      // Minutes are cut, not rounded: 14:37 shows as "14:00".
      text = hms.substr(0, 3) + "00 " + date;
      m = 10;
      w = 6;
      break;
    case 6:
    case 7:
      text = date;
      m = 4;
      w = 0;
      break;
    case 8:
      text = noYear ? month + " " : month + yearTail;
      m = 0;
      break;
    case 9:
    case 10: text = noYear ? std::string() : std::to_string(bt.year + 1900); break;
    default:  // 1, 4: minutes
      text = hms.substr(0, 5) + " " + date;
      m = 10;
      w = 6;
      break;
  }
  // Kept apart from w, which becomes -1 when the weekday is dropped, although the date still
  // starts at this offset.
  const int timeEnd = w;

  // The month goes first: it lies to the right of the weekday, so changing the weekday earlier
  // would make m stale.
  if ((format & kTimeTextFullMonth) && m >= 0) text.replace(static_cast<size_t>(m), 3, kMonthNames[bt.month]);
  if (w >= 0) {
    if (!(format & kTimeTextWeekday)) {
      text.erase(static_cast<size_t>(w), 4);
      w = -1;
    } else if (format & kTimeTextFullWeekday) {
      text.replace(static_cast<size_t>(w), 3, std::string(kWeekdayNames[bt.weekday]) + ",");
    }
  }
  // Negative when the text has no time: -1 for days and weeks, -2 for months and years.
  int timeLength = timeEnd - 1;  // position of the blank after the time

  if ((format & kTimeText12Hour) && timeEnd >= 0 && unit <= 5) {
    int hour = bt.hour;
    const char* half = hour < 12 ? "AM " : "PM ";
    // Midnight and noon both show 12: 00:05 becomes "12:05 AM", 12:05 becomes "12:05 PM", 14:05
    // becomes "02:05 PM".
    if (hour == 0) hour = 12;
    if (hour > 12) hour -= 12;
    std::snprintf(buffer, sizeof buffer, "%02d", hour);
    text.replace(0, 2, buffer);
    text.insert(static_cast<size_t>(timeEnd), half);
    timeLength += 3;
  }

  if (!(format & kTimeTextLeadingZeros)) {
    const bool asBlank = (format & kTimeTextZerosAsBlanks) != 0;
    if (!text.empty() && text[0] == '0') {
      if (asBlank) {
        text[0] = ' ';
      } else {
        text.erase(0, 1);
        // Erasing shortens the time, so "02:05 PM" goes from 8 to 7; a blank in place of the zero
        // leaves the length alone.
        --timeLength;
      }
    }
    for (size_t i = 2; i < text.size(); ++i) {
      if (text[i] != '0' || text[i - 1] != ' ') continue;
      if (asBlank) {
        text[i] = ' ';
      } else {
        text.erase(i, 1);
        // Steps back so that the character that moved into this place is examined too.
        --i;
      }
    }
  }

  if (format & kTimeTextTimeOnly) {
    // Time only: the time with its AM or PM; nothing for a day or longer.
    text = (unit <= 5 && timeLength > 0) ? text.substr(0, static_cast<size_t>(timeLength)) : std::string();
    CopyOut(text, out);
    return 0;
  }

  if (unit == 7) {
    const std::string prefix = ((format & kTimeTextNarrow) && !(format & kTimeText12Hour)) ? "Week " : "Week of ";
    text = prefix + text;
    // The prefix stands in for the time, so the date lines up with other rows.
    timeLength = static_cast<int>(prefix.size()) - 1;
  }

  if (column) {
    const int width = std::max(columnWidth, timeLength);
    if (unit == 7) {
      // With width 12, "Week of " gets 12 - 7 - 1 = 4 blanks in front and the date starts at
      // offset 12.
      text = std::string(static_cast<size_t>(std::max(width - timeLength - 1, 0)), ' ') + text;
    } else if (timeLength < 0) {
      text = std::string(static_cast<size_t>(width), ' ') + text;
    } else {
      std::string timePart = text.substr(0, static_cast<size_t>(timeLength));
      const std::string rest =
          static_cast<size_t>(timeLength) < text.size() ? text.substr(static_cast<size_t>(timeLength) + 1) : "";
      timePart.resize(static_cast<size_t>(width), ' ');
      text = timePart + rest;
    }
  }
  CopyOut(text, out);
  return 0;
}

std::string ReplaceAllSubstrings(std::string_view text, std::string_view search, std::string_view replacement,
                                 int capacity) {
  std::string out;
  // An empty search would match at the same place forever, since from would not advance.
  if (search.empty()) {
    out.assign(text);
  } else {
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string_view::npos; at = text.find(search, from)) {
      out.append(text.substr(from, at - from));
      out.append(replacement);
      // Continues behind the match in the input, so inserted text is never searched: "aaa" with
      // "aa" replaced by "b" gives "ba".
      from = at + search.size();
    }
    out.append(text.substr(from));
  }
  // The inner max keeps capacity 0 from turning into a huge unsigned size; the min keeps resize
  // from padding a short result.
  if (capacity >= 0) out.resize(std::min(out.size(), static_cast<size_t>(std::max(capacity - 1, 0))));
  return out;
}

}  // namespace olm
