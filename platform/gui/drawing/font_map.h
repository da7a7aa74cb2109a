// Fonts by the platform's names.
//
// Programs name fonts as the platform does: "<points>.<face>[.<attribute>...]",
// e.g. "10.Helv", "8.Tms Rmn.Bold", "10.System Monospaced". This module parses
// such names and maps the platform's faces to fonts a Linux desktop has
// (DejaVu, with Qt's font matching as the fallback); a face it does not know
// is passed on as a family name, so "11.DejaVu Serif" works too. Sizes are
// converted at the platform's 96 dots per inch.
#ifndef PLATFORM_GUI_DRAWING_FONT_MAP_H_
#define PLATFORM_GUI_DRAWING_FONT_MAP_H_

#include <string>
#include <string_view>

#include "platform/gui/core/canvas.h"

namespace gui {

struct PlatformFontName {
  int points = 0;
  std::string face;
  bool bold = false;
  bool italic = false;
  bool underscore = false;
  bool strikeout = false;
  bool outline = false;
};

// The default font of windows and presentation spaces.
inline constexpr const char* kDefaultFontName = "10.System Proportional";

// False for names without a size of 1..999 points or without a face.
bool ParseFontName(std::string_view name, PlatformFontName* out);
std::string FormatFontName(const PlatformFontName& font);

// The real font for a platform font.
FontSpec ResolveFont(const PlatformFontName& font);
// The real font for a name; the default font when the name does not parse.
FontSpec ResolveFontName(std::string_view name);

int PointsToPixels(int points);

}  // namespace gui

#endif  // PLATFORM_GUI_DRAWING_FONT_MAP_H_
