// The font table in "ZORVEL.INI": written and read back, left alone when
// the names are missing, map entries out of range replaced by the built-in
// ones, and the upgrade of profiles written before area 6 had fonts.
#include <gtest/gtest.h>

#include <string>

#include "client/toolkit/font_table.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/tests/toolkit_test_support.h"

namespace olm {
namespace {

constexpr const char* kApp = kProfileApp;

class FontMapProfileTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    DefaultFontMap(hab_, kApp);
  }

  // "50;v0;v1;...;" with every value `fill` except the given ones.
  static std::string MapText(int fill, std::initializer_list<std::pair<int, int>> values) {
    int map[kFontAreas * kFontElements];
    for (int& v : map) v = fill;
    for (auto [index, value] : values) map[index] = value;
    std::string text = "50;";
    for (int v : map) text += std::to_string(v) + ";";
    return text;
  }

  int Load() {
    EXPECT_EQ(OpenProfile(hab_, "*"), 0);
    const int rc = LoadFontMap(hab_, kApp);
    OpenProfile(hab_, nullptr);
    return rc;
  }
};

TEST_F(FontMapProfileTest, SavedTablesComeBack) {
  SetFontName(3, 1, "11.Courier");
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ASSERT_EQ(SaveFontMap(hab_, kApp), 0);
  OpenProfile(hab_, nullptr);
  EXPECT_EQ(StoredText(kApp, "FontNameMap").rfind("20;10.System Proportional;8.Helv;", 0), 0u);
  DefaultFontMap(hab_, kApp);
  EXPECT_EQ(GetFontName(3, 1), "10.System Proportional");
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(3, 1), "11.Courier");
  EXPECT_EQ(GetFontName(6, 1), "6.Helv");
}

TEST_F(FontMapProfileTest, MissingOrEmptyNamesLeaveTheTable) {
  StoreText(kApp, "FontMap", MapText(3, {}));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(0, 0), "10.System Proportional");
  StoreText(kApp, "FontNameMap", "20;;8.Helv;");
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(0, 0), "10.System Proportional");
  EXPECT_EQ(GetFontName(2, 2), "8.Helv");
}

TEST_F(FontMapProfileTest, EntriesOutsideTheTableTakeTheBuiltInEntry) {
  StoreText(kApp, "FontNameMap", "3;20.Big;9.Small;7.Tiny;");
  // Area 8 element 3 (index 43) and area 2 element 2 (index 12) are out of
  // range; area 6 keeps fonts of its own.
  StoreText(kApp, "FontMap", MapText(1, {{43, 20}, {12, -7}, {30, 2}, {31, 0}}));
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(0, 0), "9.Small");
  EXPECT_EQ(GetFontName(8, 3), "");   // built-in entry: slot 3, empty in this table
  EXPECT_EQ(GetFontName(2, 2), "9.Small");  // built-in entry: slot 1
  EXPECT_EQ(GetFontName(6, 0), "7.Tiny");
  EXPECT_EQ(GetFontName(6, 1), "20.Big");
}

TEST_F(FontMapProfileTest, AnOldProfileGivesAreaSixItsSmallFont) {
  StoreText(kApp, "FontNameMap", "2;10.System Proportional;8.Helv;");
  StoreText(kApp, "FontMap", MapText(0, {}));
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(6, 1), "6.Helv");
  EXPECT_EQ(FindFontName("6.Helv"), 2);
  EXPECT_EQ(GetFontName(6, 0), "8.Helv");
  // Loading again changes nothing more.
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ASSERT_EQ(SaveFontMap(hab_, kApp), 0);
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(GetFontName(6, 1), "6.Helv");
  EXPECT_EQ(GetFontName(6, 0), "8.Helv");
}

}  // namespace
}  // namespace olm
