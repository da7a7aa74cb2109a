// The font table with its slot recycling, the pointer cache, popup menus
// kept loaded, and the menu style flag.
#include <gtest/gtest.h>

#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/menu_style.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/tests/window_fixture.h"

namespace olm {
namespace {

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override { DefaultFontMap(0, nullptr); }
};

TEST_F(FontTableTest, DefaultsAndTheAreasOfTheirOwn) {
  EXPECT_EQ(GetFontName(0, 0), "10.System Proportional");
  EXPECT_EQ(GetFontName(2, 2), "8.Helv");
  EXPECT_EQ(GetFontName(6, 1), "6.Helv");
  EXPECT_EQ(GetFontName(6, 2), "10.System Monospaced");
  EXPECT_EQ(GetFontName(8, 3), "12.Helv");
  // Out-of-range areas and elements mean area 5, element 2.
  EXPECT_EQ(GetFontName(-1, -1), GetFontName(5, 2));
  EXPECT_EQ(GetFontName(10, 5), GetFontName(5, 2));
  EXPECT_EQ(FindFontName("14.Helv"), 4);
  EXPECT_EQ(FindFontName(""), 8);
  EXPECT_EQ(FindFontName("99.Nowhere"), -1);
  EXPECT_EQ(GetFontMapIndex(), 0);
  SelectFontMap(3);
  EXPECT_EQ(GetFontMapIndex(), 0);
}

TEST_F(FontTableTest, AKnownNameReusesItsSlotAndANewOneTakesTheFirstEmptySlot) {
  SetFontName(3, 1, "12.Helv");  // slot 3 already holds it
  EXPECT_EQ(FindFontName(""), 8);
  EXPECT_EQ(GetFontName(3, 1), "12.Helv");
  SetFontName(3, 2, "9.Courier");
  EXPECT_EQ(FindFontName("9.Courier"), 8);
  EXPECT_EQ(GetFontName(3, 2), "9.Courier");
  // A name is cut to 39 characters.
  SetFontName(4, 0, std::string(50, 'n'));
  EXPECT_EQ(GetFontName(4, 0), std::string(39, 'n'));
}

TEST_F(FontTableTest, UnusedSlotsAreRecycledAndAFullTableIgnoresNewNames) {
  // The built-in map uses slots 0, 1, 2, 3, 6 and 7; "14.Helv" (4) and
  // "18.Helv" (5) are named but unused. Twelve new names on entries that
  // used slot 0 fill slots 8 to 19.
  for (int i = 0; i < 12; ++i) SetFontName(i < 10 ? i / 5 : 3, i % 5, "N" + std::to_string(i));
  EXPECT_EQ(FindFontName("N11"), 19);
  ASSERT_EQ(FindFontName(""), -1);
  // The next new name releases the unused names and takes the first freed slot.
  SetFontName(3, 2, "X1");
  EXPECT_EQ(FindFontName("X1"), 4);
  EXPECT_EQ(FindFontName("14.Helv"), -1);
  EXPECT_EQ(FindFontName("18.Helv"), -1);
  EXPECT_EQ(GetFontName(3, 2), "X1");
  SetFontName(3, 3, "X2");
  EXPECT_EQ(FindFontName("X2"), 5);
  // Every slot now holds a name in use: a further drop changes nothing.
  SetFontName(3, 4, "X3");
  EXPECT_EQ(FindFontName("X3"), -1);
  EXPECT_EQ(GetFontName(3, 4), "10.System Proportional");
  // Re-pointing an entry frees its old slot for the next name.
  SetFontName(0, 0, "N1");
  SetFontName(3, 4, "X3");
  EXPECT_EQ(FindFontName("X3"), 8);
}

TEST(MenuStyleTest, SetReportsAChange) {
  EXPECT_TRUE(IsTrendyMenuStyle());
  EXPECT_FALSE(SetTrendyMenuStyle(true));
  EXPECT_TRUE(SetTrendyMenuStyle(false));
  EXPECT_FALSE(IsTrendyMenuStyle());
  EXPECT_TRUE(SetTrendyMenuStyle(true));
}

class PopupAndPointerTest : public testing::WindowFixture {};

TEST_F(PopupAndPointerTest, PointersAreLoadedOnceAndMissingOnesNotCached) {
  const HPOINTER p = LoadPointerCached(2991);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(LoadPointerCached(2991), p);
  EXPECT_EQ(LoadPointerCached(2992), 0u);
  DestroyCachedPointers();
  EXPECT_EQ(gui::LookupPointer(p), nullptr);
}

TEST_F(PopupAndPointerTest, APopupMenuIsKeptForTheSameWindowAndId) {
  HWND client = 0;
  Frame(FCF_TITLEBAR | FCF_SYSMENU, ID_MAINFRAME, &client);
  const HWND list = Child(client, 1100, 10, 10, 200, 100);
  const HWND other = Child(client, 1101, 10, 120, 200, 100);
  ASSERT_EQ(ShowPopupMenu(list, 5, 5, 0, 0, 0), 0);  // 0 means the list line's menu
  const HWND first = GetLoadedPopupMenu();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(WinQueryWindow(first, QW_OWNER), client);
  WinSendMsg(first, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
  ASSERT_EQ(ShowPopupMenu(list, 5, 5, 0, ID_LISTPOPUP, 0), 0);
  EXPECT_EQ(GetLoadedPopupMenu(), first);  // loaded once
  WinSendMsg(first, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
  ASSERT_EQ(ShowPopupMenu(other, 5, 5, 0, ID_LISTPOPUP, 0), 0);
  const HWND second = GetLoadedPopupMenu();
  EXPECT_NE(second, first);  // another window loads it again
  EXPECT_FALSE(WinIsWindow(hab_, first));
  WinSendMsg(second, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
  EXPECT_EQ(ShowPopupMenu(other, 5, 5, 0, 4242, 0), -1);  // no such menu
  EXPECT_EQ(GetLoadedPopupMenu(), 0u);
}

}  // namespace
}  // namespace olm
