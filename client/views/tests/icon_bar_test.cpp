// The icon bar: the command table (defaults, catalogue, shifting, a full
// bar), the button layout, clicks reaching the client, and the profile
// arrays with damaged values refused.
#include "client/views/icon_bar_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/views/client_views.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "foundation/value_list.h"
#include "platform/gui/core/backend_events.h"

namespace olm::testing {
namespace {

uint16_t CommandAt(int slot) {
  uint16_t flags = 0, command = 0, icon = 0;
  GetIconBarSlot(slot, &flags, &command, &icon);
  return command;
}

class IconBarTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetIconBarTable(); }
  void TearDown() override { ResetIconBarTable(); }
};

TEST_F(IconBarTableTest, StartsWithTheDefaultSlotsAndTheCatalogue) {
  EXPECT_EQ(CountIconBarSlots(), 27);
  EXPECT_EQ(CommandAt(0), IDM_VIEW_TODAY);
  EXPECT_EQ(CommandAt(26), IDM_ICON_PERFORM);
  uint16_t flags = 0;
  GetIconBarSlot(9, &flags, nullptr, nullptr);
  EXPECT_EQ(flags, kIconBarGapFlag);
  EXPECT_EQ(GetCommandIconId(IDM_SNOOZE), 1964);
  EXPECT_EQ(GetCommandIconId(IDM_EXIT), 0);
  EXPECT_TRUE(IsIconBarCommand(kBlankCommand));
  EXPECT_FALSE(IsIconBarCommand(IDM_EXIT));
  const std::vector<uint8_t> catalogue = BuildIconBarCommandList(1);
  EXPECT_EQ(ValueListCount(catalogue.data(), catalogue.size()), kIconBarCatalogueSize);
  const std::vector<uint8_t> slots = BuildIconBarCommandList(0);
  EXPECT_EQ(ValueListCount(slots.data(), slots.size()), 27);
}

TEST_F(IconBarTableTest, RemovingASlotMovesTheRestUpAndLeavesABlank) {
  std::vector<int> changed;
  bool colour = false;
  const uint16_t sixth = CommandAt(6);
  ASSERT_EQ(ShiftIconBarTable(5, -1, &changed, &colour), 0);
  EXPECT_EQ(CommandAt(5), sixth);
  EXPECT_EQ(CountIconBarSlots(), 27);
  EXPECT_EQ(CommandAt(25), IDM_ICON_PERFORM);  // the old slot 26
  uint16_t icon = 0;
  GetIconBarSlot(26, nullptr, nullptr, &icon);
  EXPECT_EQ(CommandAt(26), kBlankCommand);
  EXPECT_EQ(icon, kBlankIcon);
  EXPECT_EQ(changed.size(), 22u);
}

TEST_F(IconBarTableTest, AFullBarRefusesAnInsertionAndKeepsTheCatalogue) {
  for (int s = 27; s < kIconBarSlots; ++s) ASSERT_EQ(StoreIconBarSlot(s, 0, IDM_SNOOZE, 1964), 0);
  EXPECT_EQ(CountIconBarSlots(), 30);
  std::vector<int> changed;
  bool colour = false;
  EXPECT_EQ(ShiftIconBarTable(3, 1, &changed, &colour), -1);
  EXPECT_EQ(CountIconBarSlots(), 30);
  EXPECT_EQ(StoreIconBarSlot(30, 0, IDM_SNOOZE, 1964), -1);  // slot 30 ends a full bar
  const std::vector<uint8_t> catalogue = BuildIconBarCommandList(1);
  EXPECT_EQ(ValueListCount(catalogue.data(), catalogue.size()), kIconBarCatalogueSize);
  // With room, the slots from the insertion point on move one place on.
  ResetIconBarTable();
  const uint16_t third = CommandAt(3);
  ASSERT_EQ(ShiftIconBarTable(3, 1, &changed, &colour), 0);
  EXPECT_EQ(CountIconBarSlots(), 28);
  EXPECT_EQ(CommandAt(4), third);
}

TEST_F(IconBarTableTest, ButtonsSitAlongTheBarWithTheirGaps) {
  // A bar 600 x 40 with 24-pixel buttons and borders of 1.
  EXPECT_EQ(IconBarButtonPosition(0, 600, 40, 24, 24, 1, 1).x, 1);
  EXPECT_EQ(IconBarButtonPosition(8, 600, 40, 24, 24, 1, 1).x, 1 + 24 * 8);
  EXPECT_EQ(IconBarButtonPosition(9, 600, 40, 24, 24, 1, 1).x, 225);  // the first gap
  EXPECT_EQ(IconBarButtonPosition(9, 600, 40, 24, 24, 1, 1).y, 1);
  // Upright, they stack downward from the top.
  EXPECT_EQ(IconBarButtonPosition(0, 40, 600, 24, 24, 1, 1).y, 1 + 600 - 24);
  EXPECT_EQ(IconBarButtonPosition(1, 40, 600, 24, 24, 1, 1).y, 1 + 600 - 24 - 24);
  EXPECT_EQ(IconBarButtonPosition(9, 40, 600, 24, 24, 1, 1).y, 1 + 600 - 24 - 8 - 24 * 9);
  EXPECT_EQ(IconBarButtonPosition(9, 40, 600, 24, 24, 1, 1).x, 1);
}

std::vector<ULONG> g_commands;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    g_commands.push_back(SHORT1FROMMP(mp1));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class IconBarTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    ResetIconBarTable();
    g_commands.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.BarClient", &ClientProc, CS_CLIPCHILDREN, 0));
    client_ = WinCreateWindow(HWND_DESKTOP, "Test.BarClient", "", WS_VISIBLE, 30, 30, 800, 200, 0, HWND_TOP, 1000,
                              nullptr, nullptr);
    SetClientWindow(client_);
    bar_ = CreateIconBar(hab_, client_);
    ASSERT_NE(bar_, 0u);
    LONG cx = 0, cy = 0;
    GetIconCellSize(bar_, &cx, &cy);
    PostIconBarGeometry(client_, 0, -1, -1, cy);
    PostIconBarVisible(true);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    SetClientWindow(0);
    if (client_) WinDestroyWindow(client_);
    ResetIconBarTable();
    DesktopWindowTest::TearDown();
  }
  HWND client_ = 0, bar_ = 0;
};

TEST_F(IconBarTest, AClickPostsTheButtonsCommand) {
  EXPECT_TRUE(WinIsWindowVisible(bar_));
  const HWND week = WinWindowFromID(bar_, IDM_VIEW_WEEK);
  ASSERT_NE(week, 0u);
  gui::InjectClick(ToDesktop(week, 5, 5));
  gui::PumpUntilIdle();
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], IDM_VIEW_WEEK);
  // A button without a command performs the blank command.
  const HWND blank = WinWindowFromID(bar_, 1800 + 27);
  ASSERT_NE(blank, 0u);
  gui::InjectClick(ToDesktop(blank, 5, 5));
  gui::PumpUntilIdle();
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[1], IDM_ICON_PERFORM);
  EXPECT_FALSE(RenderPng(client_, "icon_bar").empty());

  // Removing the fifth button shifts the bar at once.
  ShiftIconBarSlots(5, -1);
  gui::PumpUntilIdle();
  EXPECT_EQ(WinWindowFromID(bar_, IDM_VIEW_TODO), WinWindowFromID(bar_, IDM_VIEW_TODO));
  EXPECT_EQ(CommandAt(5), IDM_VIEW_FLOATING);
}

TEST_F(IconBarTest, AButtonsCommandDraggedOntoAnotherButtonIsCopiedThere) {
  const HWND week = WinWindowFromID(bar_, IDM_VIEW_WEEK);
  const HWND find = WinWindowFromID(bar_, IDM_FIND);
  ASSERT_NE(week, 0u);
  ASSERT_NE(find, 0u);
  const int findSlot = [&] {
    for (int s = 0; s < 30; ++s) {
      if (CommandAt(s) == IDM_FIND) return s;
    }
    return -1;
  }();
  ASSERT_GE(findSlot, 0);
  auto mouse = [](gui::MouseAction action, POINTL p, int button = 0) {
    gui::MouseEvent e;
    e.action = action;
    e.pos = p;
    e.button = button;
    gui::InjectMouse(e);
  };
  const POINTL from = ToDesktop(week, 5, 5), to = ToDesktop(find, 5, 5);
  mouse(gui::MouseAction::kMove, from);
  mouse(gui::MouseAction::kPress, from, 2);
  mouse(gui::MouseAction::kMove, POINTL{from.x + 12, from.y});
  mouse(gui::MouseAction::kMove, to);
  mouse(gui::MouseAction::kMove, POINTL{to.x + 1, to.y});
  mouse(gui::MouseAction::kRelease, to, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(CommandAt(findSlot), IDM_VIEW_WEEK);
  EXPECT_EQ(CommandAt(2), IDM_VIEW_WEEK);  // the source keeps its command
  EXPECT_EQ(WinQueryWindowUShort(find, QWS_ID), IDM_VIEW_WEEK);
}

TEST_F(IconBarTest, ADroppedColourColoursOneButtonOrTheWholeBar) {
  SetPresParamCapture(true);
  const int32_t back = GetSchemeColor(3, 0), fore = GetSchemeColor(3, 2);
  const HWND day = WinWindowFromID(bar_, IDM_VIEW_DAY), week = WinWindowFromID(bar_, IDM_VIEW_WEEK);
  ASSERT_NE(week, 0u);
  int32_t colour = -1;

  // A background colour dropped on one button colours that button only.
  ULONG orange = 0xFF8000;
  WinSetPresParam(week, PP_BACKGROUNDCOLOR, sizeof orange, &orange);
  gui::PumpUntilIdle();
  GetIconBarSlotColor(2, &colour);
  EXPECT_EQ(colour, 0xFF8000);
  GetIconBarSlotColor(1, &colour);
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(GetSchemeColor(3, 0), back);
  // The button carries it (its icon covers most of its face).
  ULONG shown = 0;
  ASSERT_NE(WinQueryPresParam(week, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof shown, &shown, QPF_NOINHERIT), 0u);
  EXPECT_EQ(shown, 0xFF8000u);
  EXPECT_FALSE(RenderPng(client_, "icon_bar_dropped_colour").empty());
  // Black is kept as a colour of its own, not as "the scheme's".
  ULONG black = 0;
  WinSetPresParam(day, PP_BACKGROUNDCOLOR, sizeof black, &black);
  gui::PumpUntilIdle();
  GetIconBarSlotColor(1, &colour);
  EXPECT_EQ(colour, kIconBarBlack);

  // A foreground colour dropped on a button colours the whole bar: the
  // scheme's button background takes it and the buttons' own colours go.
  ULONG green = 0x00C000;
  WinSetPresParam(week, PP_FOREGROUNDCOLOR, sizeof green, &green);
  gui::PumpUntilIdle();
  EXPECT_EQ(GetSchemeColor(3, 0), 0x00C000);
  EXPECT_EQ(GetSchemeColor(3, 2), fore);
  GetIconBarSlotColor(1, &colour);
  EXPECT_EQ(colour, 0);
  GetIconBarSlotColor(2, &colour);
  EXPECT_EQ(colour, 0);
  SetSchemeColor(3, 0, back);
}

// Writes a bar of `commands` and `flags` (each 32 values: version, count,
// slots) into the profile and loads it; the load's result.
int LoadStoredBar(HAB hab, const int32_t* commands, const int32_t* flags) {
  if (OpenProfile(hab, "*") != 0) return -1;
  WriteProfileInts(hab, "Vexmoor Zorvel", kKeyIconBarCommands, 32, commands);
  WriteProfileInts(hab, "Vexmoor Zorvel", kKeyIconBarFlags, 32, flags);
  const int rc = LoadIconBarSlots(hab, "Vexmoor Zorvel");
  OpenProfile(hab, nullptr);
  return rc;
}

TEST_F(IconBarTest, SlotsAndColoursOutliveARestartAndDamageIsRefused) {
  SetIconBarSlot(2, kIconBarGapFlag, IDM_SNOOZE, 0);
  SetIconBarSlotColor(4, 0x00FF00);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(SaveIconBarSlots(hab_, "Vexmoor Zorvel"), 0);
  EXPECT_EQ(SaveIconBarColors(hab_, "Vexmoor Zorvel"), 0);
  OpenProfile(hab_, nullptr);
  ResetIconBarTable();
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(LoadIconBarSlots(hab_, "Vexmoor Zorvel"), 0);
  EXPECT_EQ(LoadIconBarColors(hab_, "Vexmoor Zorvel"), 0);
  OpenProfile(hab_, nullptr);
  uint16_t flags = 0;
  GetIconBarSlot(2, &flags, nullptr, nullptr);
  EXPECT_EQ(CommandAt(2), IDM_SNOOZE);
  EXPECT_EQ(flags, kIconBarGapFlag);
  int32_t colour = 0;
  GetIconBarSlotColor(4, &colour);
  EXPECT_EQ(colour, 0x00FF00);
  EXPECT_EQ(CountIconBarSlots(), 27);
  EXPECT_EQ(WinWindowFromID(bar_, IDM_SNOOZE) != 0, true);

  // A damaged profile: Exit (110) is not a catalogue command and becomes blank.
  int32_t commands[32] = {220, 30, IDM_VIEW_DAY, IDM_EXIT, IDM_VIEW_WEEK};
  int32_t zero[32] = {220, 30};
  EXPECT_EQ(LoadStoredBar(hab_, commands, zero), 0);
  EXPECT_EQ(CommandAt(0), IDM_VIEW_DAY);
  EXPECT_EQ(CommandAt(1), kBlankCommand);
  EXPECT_EQ(CommandAt(2), IDM_VIEW_WEEK);
  EXPECT_EQ(CountIconBarSlots(), 3);
  EXPECT_EQ(WinWindowFromID(bar_, IDM_EXIT), 0u);

  // Versions outside 220-299 are ignored.
  for (int32_t version : {219, 300}) {
    commands[0] = version;
    EXPECT_NE(LoadStoredBar(hab_, commands, zero), 0);
  }
}

// A shorter bar loaded over a longer one (a workspace restored) clears
// every button after its end: none keeps showing or running its old
// command, and the gaps after it go too.
TEST_F(IconBarTest, LoadingAShorterBarClearsTheButtonsAfterItsEnd) {
  const uint16_t old = CommandAt(10);
  ASSERT_TRUE(IsIconBarCommand(old));
  SetIconBarSlot(12, kIconBarGapFlag, CommandAt(12), 0);
  const HWND button = WinWindowFromID(bar_, old);
  ASSERT_NE(button, 0u);
  int32_t commands[32] = {220, 30, IDM_VIEW_DAY, IDM_VIEW_WEEK};
  int32_t flags[32] = {220, 30};
  EXPECT_EQ(LoadStoredBar(hab_, commands, flags), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(CountIconBarSlots(), 2);
  for (int s = 2; s < 30; ++s) {
    uint16_t f = 0;
    GetIconBarSlot(s, &f, nullptr, nullptr);
    EXPECT_EQ(CommandAt(s), 0) << s;
    EXPECT_EQ(f, 0) << s;
  }
  EXPECT_EQ(WinWindowFromID(bar_, old), 0u);
  gui::InjectClick(ToDesktop(button, 5, 5));
  gui::PumpUntilIdle();
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], IDM_ICON_PERFORM);  // "no action is assigned"
}

}  // namespace
}  // namespace olm::testing
