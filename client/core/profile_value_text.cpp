/*
 * Turns window placements, integer arrays and string arrays into text and back. The arrays begin
 * with their count, and the formatters end each field with a separator. ParseProfileNumber stops
 * at the first character after the digits, so the parsers hand it the rest of the text without
 * cutting the field out first. Missing array items come back as 0 or as empty strings.
 */
#include "client/core/profile_value_text.h"

#include <limits>

namespace olm {

int32_t ParseProfileNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // One above the largest int32_t, so that -2147483648 can still be read; a positive value is
  // brought down to 2147483647 below. Holding the value here also keeps the multiplication by ten
  // inside 64 bits, however many digits follow.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // held at the limit, digits still consumed
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string FormatPlacementText(const PlacementValues& p) {
  std::string text = std::to_string(p.x) + ";" + std::to_string(p.y) + ";" + std::to_string(p.cx) + ";" +
                     std::to_string(p.cy) + ";";
  // The flags go out only for a minimized or maximized window; without them the parser reads 0 as
  // its fifth number.
  if (p.fl & (kPlacementMinimized | kPlacementMaximized)) {
    text += std::to_string(static_cast<int32_t>(p.fl)) + ";";
  }
  return text;
}

bool ParsePlacementText(std::string_view text, PlacementValues* placement) {
  if (text.size() > kPlacementTextMax) text = text.substr(0, kPlacementTextMax);
  size_t separators = 0;
  for (char c : text) separators += c == ';';
  // Three separators bound four numbers, so "1;2;3;4" passes, with flags 0; on failure the
  // placement is untouched.
  if (separators < 3) return false;
  int32_t numbers[5] = {};
  size_t pos = 0;
  for (int i = 0; i < 5 && pos <= text.size(); ++i) {
    numbers[i] = ParseProfileNumber(text.substr(pos));
    const size_t next = text.find(';', pos);
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  placement->x = numbers[0];
  placement->y = numbers[1];
  placement->cx = numbers[2];
  placement->cy = numbers[3];
  placement->fl = static_cast<uint32_t>(numbers[4]);
  return true;
}

std::string FormatIntArrayText(const int32_t* values, int count) {
  if (count < 0) count = 0;
  std::string text = std::to_string(count) + ";";
  for (int i = 0; i < count; ++i) text += std::to_string(values[i]) + ";";
  return text;
}

void ParseIntArrayText(std::string_view text, int count, int32_t* values) {
  const int32_t stored = ParseProfileNumber(text);
  size_t pos = 0;
  bool more = true;
  for (int i = 0; i < count; ++i) {
    values[i] = 0;
    // With count 3, "2;7;9;" gives 7, 9 and 0: past the stored count the loop goes on only to zero
    // the rest.
    if (!more || i >= stored) continue;
    const size_t next = text.find(';', pos);
    if (next == std::string_view::npos) {
      more = false;
      continue;
    }
    pos = next + 1;
    values[i] = ParseProfileNumber(text.substr(pos));
  }
}

char StringArraySeparator(const char* separatorText) {
  return separatorText != nullptr && separatorText[0] != '\0' ? separatorText[0] : ';';
}

bool FormatStringArrayText(const std::vector<std::string>& strings, char separator, std::string* text) {
  std::string out = std::to_string(strings.size());
  out += separator;
  for (const std::string& s : strings) {
    // A separator inside a string would shift every later field on reading, so the whole array is
    // refused and the caller's text keeps its old value.
    if (s.find(separator) != std::string::npos || s.find('\0') != std::string::npos) return false;
    out += s;
    out += separator;
  }
  if (out.size() > kStringArrayTextMax) return false;
  *text = std::move(out);
  return true;
}

std::vector<std::string> ParseStringArrayText(std::string_view text, char separator, int count,
                                              size_t maxLength) {
  if (text.size() > kStringArrayTextMax) text = text.substr(0, kStringArrayTextMax);
  std::vector<std::string> strings(count > 0 ? count : 0);
  const int32_t stored = ParseProfileNumber(text);
  const size_t first = text.find(separator);
  if (first == std::string_view::npos) return strings;
  size_t pos = first + 1;
  for (int i = 0; i < count; ++i) {
    if (i >= stored || pos >= text.size()) continue;
    size_t end = text.find(separator, pos);
    // The last field may lack its separator; pos then passes the end and the remaining strings
    // stay empty.
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(pos, end - pos);
    strings[i] = std::string(field.substr(0, maxLength));
    pos = end + 1;
  }
  return strings;
}

}  // namespace olm
