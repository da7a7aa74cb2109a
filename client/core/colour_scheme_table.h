// The client's colour table: two schemes (0 fixed colours chosen by the
// program, 1 the system's colours) of ten screen areas with five colour
// roles each, 100 values, and the rules that bring a table read from an
// older profile up to date.
//
// Element (scheme s, area a, role r) is s x 50 + a x 5 + r. A value of 15 or
// less (negatives included) is a platform colour index (0..15 fixed colours,
// -1 black, -2 white, -10..-50 system colours); above 15 it is an RGB value
// 0xRRGGBB (an RGB value 0..15 is kept as itself plus 256).
//
// Areas: 0 highlights, 1 main client window (and the visual alarm), 2 summary
// pane frame, 3 icon bar buttons, 4 action bar, 5 time ruler (and any
// negative area), 6 calendar and month grid, 7 busy-time graph, 8 summary
// list, 9 note palette. Roles: 0 background, 1 border, 2 foreground, 3 text
// of statics and owner-drawn buttons, 4 text of the default button.
#ifndef CLIENT_CORE_COLOUR_SCHEME_TABLE_H_
#define CLIENT_CORE_COLOUR_SCHEME_TABLE_H_

#include <array>
#include <cstdint>

namespace olm {

constexpr int kColorSchemes = 2;
constexpr int kColorAreas = 10;
constexpr int kColorRoles = 5;
constexpr int kColorTableSize = kColorSchemes * kColorAreas * kColorRoles;  // 100
// The area a negative area stands for.
constexpr int kDefaultColorArea = 5;

using ColorTable = std::array<int32_t, kColorTableSize>;

constexpr int ColorElement(int scheme, int area, int role) {
  return scheme * kColorAreas * kColorRoles + area * kColorRoles + role;
}

const ColorTable& DefaultColorTable();

// Whether a value is one the platform can draw with: a fixed colour index
// 0..15, black, white, a system colour -10..-50, or an RGB value up to
// 0xFFFFFF.
bool IsValidSchemeColor(int32_t value);

// The value a dropped RGB colour is stored as: `nearestIndex` when the
// platform's nearest colour index (of RGB `nearestRgb`) is that very colour
// and a platform index (15 or less); else the RGB value, plus 256 when it is
// 0..15 so that it stays RGB.
int32_t StoredDropColor(uint32_t rgb, int32_t nearestIndex, uint32_t nearestRgb);

// Brings a table read from the profile up to date, in place:
// - values the platform cannot draw with fall back to the default element;
// - read from the older key (`olderKey`): a highlight of 12 on 9 becomes the
//   default highlight (white text);
// - element 49 marks older tables: 14 becomes -1 (with element 31 -1 -> 9),
//   and -1 becomes 9 with area 3's backgrounds taken from area 2 in both
//   schemes and element 16 the default. Applying it twice changes nothing
//   more.
void UpgradeLoadedColorTable(ColorTable* table, bool olderKey);

}  // namespace olm

#endif  // CLIENT_CORE_COLOUR_SCHEME_TABLE_H_
