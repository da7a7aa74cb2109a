/*
 * Turns a font name such as "10.Helv.Bold" into the FontSpec used for drawing. ParseFontName
 * splits the name at its dots into size, face and style flags; ResolveFont then looks the face up
 * in a constant table and merges the flags of both. ResolveFontName chains the two and falls back
 * to the default name. The parser uses the same table to know when to stop peeling style words off
 * a face.
 */
#include "platform/gui/drawing/font_map.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace gui {
namespace {

struct FaceMapping {
  const char* platform_face;
  const char* family;
  bool fixed_pitch;
  bool bold;
};

// The platform's faces and the Linux fonts standing in for them.
constexpr FaceMapping kFaces[] = {
    {"System Proportional", "DejaVu Sans", false, false},
    {"System Proportional Non-ISO", "DejaVu Sans", false, false},
    {"System Monospaced", "DejaVu Sans Mono", true, false},
    {"System VIO", "DejaVu Sans Mono", true, false},
    {"Helv", "DejaVu Sans", false, false},
    {"Helvetica", "DejaVu Sans", false, false},
    {"Arial", "DejaVu Sans", false, false},
    {"WarpSans", "DejaVu Sans", false, false},
    {"WarpSans Bold", "DejaVu Sans", false, true},
    {"Workplace Sans", "DejaVu Sans", false, false},
    {"Tms Rmn", "DejaVu Serif", false, false},
    {"Times New Roman", "DejaVu Serif", false, false},
    {"Courier", "DejaVu Sans Mono", true, false},
    {"Courier New", "DejaVu Sans Mono", true, false},
    {"Symbol Set", "DejaVu Sans", false, false},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const FaceMapping* FindFace(std::string_view face) {
  for (const auto& f : kFaces)
    if (EqualNoCase(face, f.platform_face)) return &f;
  return nullptr;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Applies a style word ("Bold", "Italic", ...); false when it is none.
bool ApplyAttribute(std::string_view word, PlatformFontName* out) {
  if (EqualNoCase(word, "Bold")) out->bold = true;
  else if (EqualNoCase(word, "Italic")) out->italic = true;
  else if (EqualNoCase(word, "Underscore")) out->underscore = true;
  else if (EqualNoCase(word, "Strikeout")) out->strikeout = true;
  else if (EqualNoCase(word, "Outline")) out->outline = true;
  else return false;
  return true;
}

}  // namespace

// Adding 36, half of 72, rounds to the nearest pixel: 10 points give 996 / 72 = 13, and 8 points
// give 804 / 72 = 11.
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

bool ParseFontName(std::string_view name, PlatformFontName* out) {
  *out = PlatformFontName{};
  size_t i = 0;
  int points = 0;
  // The bound on points ends the loop once the value reaches 1000, so a long run of digits cannot
  // overflow and fails the range check below.
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && points < 1000)
    points = points * 10 + (name[i++] - '0');
  if (i == 0 || points < 1 || points > 999 || i >= name.size() || name[i] != '.') return false;
  ++i;
  std::vector<std::string> parts;
  size_t start = i;
  // Runs one step past the last character so that the final part, which no dot follows, is pushed
  // too.
  for (; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.') {
      parts.push_back(Trim(name.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (parts.empty() || parts[0].empty()) return false;
  out->points = points;
  out->face = parts[0];
  // The result is ignored, so an unknown style word is skipped and the name still parses.
  for (size_t p = 1; p < parts.size(); ++p) ApplyAttribute(parts[p], out);
  // "Helvetica Bold Italic": style words at the end of an unknown face.
  while (FindFace(out->face) == nullptr) {
    const auto space = out->face.rfind(' ');
    if (space == std::string::npos) break;
    // Works on a copy, so a word that is no style leaves *out as it was. "Helvetica Bold Italic"
    // loses Italic, then Bold, and stops at the known face.
    PlatformFontName probe = *out;
    if (!ApplyAttribute(std::string_view(out->face).substr(space + 1), &probe)) break;
    probe.face = Trim(std::string_view(out->face).substr(0, space));
    if (probe.face.empty()) break;
    *out = probe;
  }
  return true;
}

std::string FormatFontName(const PlatformFontName& font) {
  std::string name = std::to_string(font.points) + "." + font.face;
  if (font.bold) name += ".Bold";
  if (font.italic) name += ".Italic";
  if (font.underscore) name += ".Underscore";
  if (font.strikeout) name += ".Strikeout";
  if (font.outline) name += ".Outline";
  return name;
}

FontSpec ResolveFont(const PlatformFontName& font) {
  FontSpec spec;
  const FaceMapping* mapping = FindFace(font.face);
  spec.family = mapping ? mapping->family : font.face;
  spec.fixed_pitch = mapping && mapping->fixed_pitch;
  // Bold can come from either side: "10.WarpSans Bold" sets no flag while parsing but gets it from
  // the table.
  spec.bold = font.bold || (mapping && mapping->bold);
  spec.italic = font.italic;
  spec.underline = font.underscore;
  spec.strikeout = font.strikeout;
  spec.pixel_size = PointsToPixels(font.points);
  return spec;
}

FontSpec ResolveFontName(std::string_view name) {
  PlatformFontName font;
  if (!ParseFontName(name, &font)) ParseFontName(kDefaultFontName, &font);
  return ResolveFont(font);
}

}  // namespace gui
