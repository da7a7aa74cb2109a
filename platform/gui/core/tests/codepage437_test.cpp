// Code page 437 at the screen's edge: every byte survives a round trip, the
// glyph bytes the programs draw map to their pictures, and characters the
// code page lacks become the replacement.
#include "platform/gui/core/codepage437.h"

#include <gtest/gtest.h>

#include <string>

namespace gui {
namespace {

TEST(CodePage437, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all, Cp437Controls::kAllGlyphs)), all);
}

TEST(CodePage437, KnownCharacters) {
  struct Case {
    uint8_t byte;
    char32_t ch;
  };
  const Case cases[] = {
      {0x41, U'A'},     {0x82, U'\u00E9'}, {0x9B, U'\u00A2'}, {0xB0, U'\u2591'}, {0xCD, U'\u2550'},
      {0xE1, U'\u00DF'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}, {0x18, U'\u2191'},
      {0x19, U'\u2193'}, {0x0E, U'\u266B'}, {0x04, U'\u2666'}, {0x14, U'\u00B6'}, {0x7F, U'\u2302'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.ch) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.ch), c.byte) << int(c.byte);
  }
}

TEST(CodePage437, LineControlsStayControlsUnlessGlyphsAreAsked) {
  EXPECT_EQ(Cp437ToUtf8("a\tb\r\nc"), "a\tb\r\nc");
  EXPECT_EQ(Cp437ToUnicode(0x0A, Cp437Controls::kAllGlyphs), U'\u25D9');
  EXPECT_EQ(Cp437ToUnicode(0x00), U'\0');
  // Both the control and the picture read back as the byte.
  EXPECT_EQ(UnicodeToCp437(U'\u25D9'), 0x0A);
  EXPECT_EQ(UnicodeToCp437(U'\n'), 0x0A);
}

TEST(CodePage437, UnmappableAndMalformedInputBecomesReplacement) {
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC" "5"), "?5");         // the euro sign is not in the code page
  EXPECT_EQ(Utf8ToCp437("a\xFF" "b", '_'), "a_b");           // not UTF-8
  EXPECT_EQ(Utf8ToCp437("\xC3"), "?");                        // cut sequence
  EXPECT_EQ(Utf8ToCp437("\xC0\x80"), "??");                   // overlong zero
  EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), "???");              // a surrogate
  EXPECT_EQ(Utf8ToCp437("\xF0\x9F\x98\x80"), "?");            // outside the basic plane
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
}

}  // namespace
}  // namespace gui
