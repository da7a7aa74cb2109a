#include "client/core/colour_scheme_table.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

TEST(ColorSchemeTable, DefaultsOfBothSchemes) {
  const ColorTable& d = DefaultColorTable();
  struct Case {
    int scheme, area, role;
    int32_t value;
  } cases[] = {
      {0, 0, 0, 12},  {0, 0, 2, -2},   {0, 1, 0, 9},    {0, 1, 1, 5},    {0, 3, 3, 9},
      {0, 5, 0, -34}, {0, 5, 3, -17},  {0, 6, 1, 9},    {0, 8, 4, 12},   {0, 9, 4, -1},
      {1, 0, 0, -32}, {1, 0, 1, -33},  {1, 1, 0, -34},  {1, 3, 0, -40},  {1, 3, 2, -11},
      {1, 4, 2, -18}, {1, 9, 4, -10},  {1, 6, 2, -17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d[ColorElement(c.scheme, c.area, c.role)], c.value) << c.scheme << "/" << c.area << "/" << c.role;
  }
  for (int32_t v : d) EXPECT_TRUE(IsValidSchemeColor(v)) << v;
  EXPECT_EQ(ColorElement(1, 9, 4), 99);
  EXPECT_EQ(ColorElement(0, 9, 4), 49);
}

TEST(ColorSchemeTable, ElementFortyNineUpgradeAppliedTwice) {
  ColorTable t = DefaultColorTable();  // element 49 is -1: an older table
  t[ColorElement(0, 2, 0)] = 0x123456;
  t[ColorElement(1, 2, 0)] = -20;
  t[ColorElement(0, 3, 1)] = 4;
  UpgradeLoadedColorTable(&t, false);
  EXPECT_EQ(t[49], 9);
  EXPECT_EQ(t[15], 0x123456);  // area 3's background from area 2, scheme 0
  EXPECT_EQ(t[65], -20);       // and scheme 1
  EXPECT_EQ(t[16], -1);        // area 3's border back to the default
  const ColorTable once = t;
  t[10] = 7;  // a later change of area 2 is not copied again
  UpgradeLoadedColorTable(&t, false);
  ColorTable want = once;
  want[10] = 7;
  EXPECT_EQ(t, want);

  // An older table still: 14 becomes -1 and then 9, with element 31 -1 -> 9.
  ColorTable older = DefaultColorTable();
  older[49] = 14;
  older[31] = -1;
  UpgradeLoadedColorTable(&older, false);
  EXPECT_EQ(older[49], 9);
  EXPECT_EQ(older[31], 9);
  EXPECT_EQ(older[15], older[10]);
}

TEST(ColorSchemeTable, OlderKeyHighlightAndUndrawableValues) {
  ColorTable t = DefaultColorTable();
  t[0] = 12;
  t[2] = 9;
  t[49] = 9;
  ColorTable fromDual = t;
  UpgradeLoadedColorTable(&fromDual, false);
  EXPECT_EQ(fromDual[2], 9);  // only the older key's highlight is changed
  UpgradeLoadedColorTable(&t, true);
  EXPECT_EQ(t[0], 12);
  EXPECT_EQ(t[2], -2);  // white highlight text

  // Values the platform cannot draw with fall back to the default element.
  ColorTable bad = DefaultColorTable();
  bad[49] = 9;
  bad[5] = -3;            // CLR_DEFAULT is not a scheme colour
  bad[6] = -51;           // below the system colours
  bad[7] = 0x1000000;     // beyond RGB
  bad[8] = -5;            // between white and the system colours
  bad[60] = -2147483647 - 1;
  UpgradeLoadedColorTable(&bad, false);
  const ColorTable& d = DefaultColorTable();
  for (int i : {5, 6, 7, 8, 60}) EXPECT_EQ(bad[i], d[i]) << i;
}

TEST(ColorSchemeTable, DroppedColours) {
  struct Case {
    uint32_t rgb;
    int32_t nearest;
    uint32_t nearestRgb;
    int32_t stored;
  } cases[] = {
      {10, 0, 0x000000, 266},              // a very dark blue stays RGB: 0x10A
      {0x0000FF, 1, 0x0000FF, 1},          // exactly blue: the index
      {0x0000FE, 1, 0x0000FF, 0x0000FE},   // near blue: the RGB value
      {0xFFFFFF, -2, 0xFFFFFF, -2},        // white
      {0x000000, 16, 0x000000, 256},       // nearest index beyond the fixed colours
  };
  for (const Case& c : cases) EXPECT_EQ(StoredDropColor(c.rgb, c.nearest, c.nearestRgb), c.stored) << c.rgb;
}

}  // namespace
}  // namespace olm
