// Logical colour tables: the fixed colours, loading RGB entries, RGB mode,
// refused loads that leave the table as it was, nearest indexes.
#include "platform/gui/core/colour_table.h"

#include <gtest/gtest.h>

#include "platform/gui/core/colours.h"
#include "platform/gui/core/pm_error.h"

namespace gui {
namespace {

ULONG Rgb(const ColourTable& t, LONG colour) {
  ULONG rgb = 0xDEAD;
  EXPECT_TRUE(t.Resolve(colour, 0x123456, &rgb)) << colour;
  return rgb;
}

TEST(ColourTable, FixedAndSpecialColours) {
  ColourTable t;
  EXPECT_EQ(Rgb(t, CLR_BACKGROUND), 0xFFFFFFu);
  EXPECT_EQ(Rgb(t, CLR_BLUE), 0x0000FFu);
  EXPECT_EQ(Rgb(t, CLR_NEUTRAL), 0x000000u);
  EXPECT_EQ(Rgb(t, CLR_DARKBLUE), 0x000080u);
  EXPECT_EQ(Rgb(t, CLR_PALEGRAY), 0xCCCCCCu);
  EXPECT_EQ(Rgb(t, CLR_BLACK), 0x000000u);
  EXPECT_EQ(Rgb(t, CLR_WHITE), 0xFFFFFFu);
  EXPECT_EQ(Rgb(t, CLR_DEFAULT), 0x123456u);
  EXPECT_EQ(Rgb(t, SYSCLR_DIALOGBACKGROUND), SystemColorRgb(SYSCLR_DIALOGBACKGROUND));
  ULONG rgb;
  EXPECT_FALSE(t.Resolve(16, 0, &rgb));     // beyond the table
  EXPECT_FALSE(t.Resolve(-51, 0, &rgb));    // below the system colours
  EXPECT_FALSE(t.Resolve(0xFF0000, 0, &rgb));  // an RGB value outside RGB mode
  EXPECT_EQ(t.high_index(), 15);
}

TEST(ColourTable, ConsecutiveAndIndexedLoads) {
  ColourTable t;
  ULONG error = 0;
  const LONG two[] = {0x102030, 0x405060};
  ASSERT_TRUE(t.Load(0, LCOLF_CONSECRGB, 20, 2, two, &error));
  EXPECT_EQ(Rgb(t, 20), 0x102030u);
  EXPECT_EQ(Rgb(t, 21), 0x405060u);
  EXPECT_EQ(Rgb(t, 16), 0u);  // the gap reads as black
  EXPECT_EQ(t.high_index(), 21);
  EXPECT_EQ(Rgb(t, CLR_RED), 0xFF0000u);  // the fixed colours stay
  const LONG pairs[] = {3, 0xABCDEF, 40, 0x010203};
  ASSERT_TRUE(t.Load(LCOL_RESET, LCOLF_INDRGB, 0, 4, pairs, &error));
  EXPECT_EQ(Rgb(t, 3), 0xABCDEFu);
  EXPECT_EQ(Rgb(t, 40), 0x010203u);
  ULONG rgb;
  EXPECT_FALSE(t.Resolve(20, 0, &rgb) && rgb == 0x102030u);  // the reset dropped the earlier load
}

TEST(ColourTable, RefusedLoadsChangeNothing) {
  ColourTable t;
  ULONG error = 0;
  const LONG values[16] = {};
  const LONG bad_rgb[] = {0x1000000};
  const LONG odd_pairs[] = {1, 2, 3};
  EXPECT_FALSE(t.Load(0, LCOLF_CONSECRGB, 250, 10, values, &error));  // cannot be extended past 255
  EXPECT_EQ(error, PMERR_INV_COLOR_START_INDEX);
  EXPECT_FALSE(t.Load(0, LCOLF_CONSECRGB, 20, 1, bad_rgb, &error));
  EXPECT_FALSE(t.Load(0, LCOLF_INDRGB, 0, 3, odd_pairs, &error));
  EXPECT_FALSE(t.Load(0, 7, 0, 0, nullptr, &error));
  EXPECT_EQ(error, PMERR_INV_COLOR_FORMAT);
  EXPECT_FALSE(t.Load(0x80, LCOLF_RGB, 0, 0, nullptr, &error));
  EXPECT_EQ(t.high_index(), 15);
  EXPECT_FALSE(t.rgb_mode());
}

TEST(ColourTable, RgbModeAndNearestIndex) {
  ColourTable t;
  EXPECT_EQ(t.NearestIndex(0x00000A), CLR_NEUTRAL);  // a very dark blue is nearest black
  EXPECT_EQ(t.NearestIndex(0x000080), CLR_DARKBLUE);
  EXPECT_EQ(t.NearestIndex(0xFE0101), CLR_RED);
  ULONG error = 0;
  ASSERT_TRUE(t.Load(0, LCOLF_RGB, 0, 0, nullptr, &error));
  EXPECT_TRUE(t.rgb_mode());
  EXPECT_EQ(Rgb(t, 0x00FF8000), 0x00FF8000u);
  EXPECT_EQ(Rgb(t, 0), 0u);  // 0 is black in RGB mode
  EXPECT_EQ(Rgb(t, CLR_WHITE), 0xFFFFFFu);
  EXPECT_EQ(t.NearestIndex(0x00000A), 0x00000A);
}

}  // namespace
}  // namespace gui
