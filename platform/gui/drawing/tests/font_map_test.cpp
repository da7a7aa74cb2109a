// Font names of the platform parsed and mapped to real fonts.
#include "platform/gui/drawing/font_map.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

// Checks that a name splits at its first dot into size and face, with attributes split off after a
// dot or a blank, and that malformed names are refused.
TEST(FontMap, ParsesSizeFaceAndAttributes) {
  struct Case {
    const char* name;
    int points;
    const char* face;
    bool bold, italic;
  };
  const Case cases[] = {
      {"10.Helv", 10, "Helv", false, false},
      {"8.Tms Rmn.Bold", 8, "Tms Rmn", true, false},
      {"12.Helvetica Bold Italic", 12, "Helvetica", true, true},
      {"10.System Proportional", 10, "System Proportional", false, false},
      {"9.WarpSans Bold", 9, "WarpSans Bold", false, false},  // a face of its own
      {"11.DejaVu Serif.Italic", 11, "DejaVu Serif", false, true},
  };
  for (const auto& c : cases) {
    PlatformFontName f;
    // ASSERT stops the test here, so the checks below do not read fields a failed parse left
    // unset.
    ASSERT_TRUE(ParseFontName(c.name, &f)) << c.name;
    EXPECT_EQ(f.points, c.points) << c.name;
    EXPECT_EQ(f.face, c.face) << c.name;
    EXPECT_EQ(f.bold, c.bold) << c.name;
    EXPECT_EQ(f.italic, c.italic) << c.name;
  }
  // Covers a missing size, dot or face, a size that is no number, and sizes 0 and 1000, which are
  // out of range.
  for (const char* bad : {"", "Helv", "0.Helv", "1000.Helv", "10.", "10Helv", ".Helv", "x.Helv"}) {
    PlatformFontName f;
    EXPECT_FALSE(ParseFontName(bad, &f)) << bad;
  }
}

TEST(FontMap, MapsPlatformFacesToLinuxFonts) {
  const FontSpec helv = ResolveFontName("10.Helv");
  EXPECT_EQ(helv.family, "DejaVu Sans");
  // 10 * 96 / 72 is 13.33, which comes out as 13.
  EXPECT_EQ(helv.pixel_size, 13);  // 10 points at 96 dots per inch
  EXPECT_FALSE(helv.fixed_pitch);
  const FontSpec mono = ResolveFontName("10.System Monospaced");
  EXPECT_EQ(mono.family, "DejaVu Sans Mono");
  EXPECT_TRUE(mono.fixed_pitch);
  // Parsing leaves this face's bold flag off, as the case above shows; it is resolving the name
  // that makes it bold.
  EXPECT_TRUE(ResolveFontName("9.WarpSans Bold").bold);
  EXPECT_EQ(ResolveFontName("12.Tms Rmn").family, "DejaVu Serif");
  EXPECT_EQ(ResolveFontName("14.Liberation Sans").family, "Liberation Sans");  // unknown faces pass through
  // A name that cannot be parsed yields the same complete spec as the default font.
  EXPECT_EQ(ResolveFontName("nonsense"), ResolveFontName(kDefaultFontName));
  PlatformFontName f;
  ASSERT_TRUE(ParseFontName("8.Tms Rmn.Bold.Italic", &f));
  // Formatting a parsed name gives it back unchanged, with both attributes in their dotted form.
  EXPECT_EQ(FormatFontName(f), "8.Tms Rmn.Bold.Italic");
}

}  // namespace
}  // namespace gui
