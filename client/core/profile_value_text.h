// The text forms of the values the client keeps in its private profile.
//
// Three of the profile's four value formats are texts of signed decimal
// numbers, each closed by a separator (the fourth, raw data, is bytes and
// needs no text form):
//   placement       "x;y;cx;cy;" and, for a minimised or maximised window,
//                   the flag word and ";" ("0;0;0;0;" is the empty placement)
//   integer array   the count, ";", then each value and ";" ("2;1024;768;")
//   string array    the count, the separator, then each string and the
//                   separator ("2;8.Helv;10.Helv;")
// Numbers are read the way the stored texts were always read: optional
// blanks, an optional sign and the digits that follow; anything else reads
// as 0 and a number too large for 32 bits is held at the nearest limit. Every
// parse here is bounded by the text it is given.
#ifndef CLIENT_CORE_PROFILE_VALUE_TEXT_H_
#define CLIENT_CORE_PROFILE_VALUE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olm {

// The flag-word bits that make a placement carry its flag word.
constexpr uint32_t kPlacementMinimized = 0x0400;
constexpr uint32_t kPlacementMaximized = 0x0800;

// The longest placement text that is read (longer texts are cut).
constexpr size_t kPlacementTextMax = 49;
// The longest string array text that is read back; writers refuse longer ones.
constexpr size_t kStringArrayTextMax = 499;

struct PlacementValues {
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  uint32_t fl = 0;
};

// The number at the start of `text` (see above).
int32_t ParseProfileNumber(std::string_view text);

std::string FormatPlacementText(const PlacementValues& placement);
// False when the text holds fewer than three ";". A missing fifth number
// (or a missing fourth) reads as 0.
bool ParsePlacementText(std::string_view text, PlacementValues* placement);

std::string FormatIntArrayText(const int32_t* values, int count);
// Fills `count` values: value i is the number behind the (i + 1)th ";" when
// i is below the stored count and that ";" exists, else 0.
void ParseIntArrayText(std::string_view text, int count, int32_t* values);

// The separator a caller's text chooses: its first character, ";" when the
// text is null or empty.
char StringArraySeparator(const char* separatorText);
// False when a string holds the separator (it would split on reading) or the
// text would exceed kStringArrayTextMax characters.
bool FormatStringArrayText(const std::vector<std::string>& strings, char separator, std::string* text);
// `count` strings: string i is the ith field behind the count when i is below
// the stored count and text is left, else empty; each is cut to
// `maxLength` characters.
std::vector<std::string> ParseStringArrayText(std::string_view text, char separator, int count,
                                              size_t maxLength);

}  // namespace olm

#endif  // CLIENT_CORE_PROFILE_VALUE_TEXT_H_
