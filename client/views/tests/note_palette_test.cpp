// The note palette: cells and their types, the shape a frame size gives,
// Enter on a cell, the anchor above the summary pane when the main window
// moves, the minimum size, and placements kept in the profile.
#include "client/views/note_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/views/client_views.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "platform/gui/core/backend_events.h"

namespace olm::testing {
namespace {

// Cells count from 1, and their order is not the order of the type numbers: cell 3 is type 1.
// Pointer, command and menu ids run in step, so type 3 in cell 2 has pointer 1953, command 243 and
// menu 243 - 240 + 1080 = 1083.
TEST(NotePaletteCells, MapIndexesToTypesPointersCommandsAndMenus) {
  const uint16_t types[] = {2, 3, 1, 4, 5, 7};
  const ULONG pointers[] = {1951, 1953, 1950, 1952, 1954, 1955};
  const ULONG commands[] = {241, 243, 240, 242, 244, 245};
  for (int i = 1; i <= 6; ++i) {
    const uint16_t t = GetPaletteCellNoteType(i);
    EXPECT_EQ(t, types[i - 1]) << i;
    EXPECT_EQ(NoteTypePointerId(t), pointers[i - 1]) << i;
    EXPECT_EQ(NoteTypeCommandId(t), commands[i - 1]) << i;
    EXPECT_EQ(NoteTypePopupMenuId(t), commands[i - 1] - 240 + 1080) << i;
  }
  // An index outside the cells falls back to type 1, and an unknown type to the pointer of type 1,
  // so neither lookup yields an invalid id.
  EXPECT_EQ(GetPaletteCellNoteType(0), 1);
  EXPECT_EQ(NoteTypePointerId(9), 1950u);
}

// NotePaletteShape takes the outer frame size, while the table lists the room inside. The borders
// on both sides and the title bar are therefore added first. Six cells fit each shape exactly: a
// 200 by 40 area gives 6 by 1, and 30 by 100 gives 1 by 6.
TEST(NotePaletteCells, TheFrameSizeGivesTheShape) {
  const LONG bx = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  const LONG by = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER) + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  struct {
    LONG w, h;
    int columns, rows;
  } cases[] = {{200, 40, 6, 1}, {100, 40, 3, 2}, {60, 60, 3, 2}, {30, 100, 1, 6}, {60, 80, 2, 3}};
  for (const auto& c : cases) {
    int columns = 0, rows = 0;
    NotePaletteShape(c.w + bx, c.h + by, &columns, &rows);
    EXPECT_EQ(columns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(rows, c.rows) << c.w << "x" << c.h;
  }
}

// Globals, because the window procedure is a plain function with no access to the fixture. SetUp
// empties both lists, so one test does not see the messages of another.
std::vector<std::pair<ULONG, ULONG>> g_added;
std::vector<std::pair<ULONG, ULONG>> g_told;  // help requests and commands

// Plays the main window's client and records what the palette sends. UM_ADDNOTE is kept with both
// parameters, the note type in the high word of the second. A command carries its id in the low
// word of the first parameter, a help request uses the whole of it.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_ADDNOTE) {
    g_added.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
    return nullptr;
  }
  if (msg == UM_HELPFORID || msg == WM_COMMAND) {
    g_told.emplace_back(msg, msg == WM_COMMAND ? SHORT1FROMMP(mp1) : LONGFROMMP(mp1));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Sets up a main window with a palette anchored to its client at (10, 400). The client window and
// the anchor are set before the palette is placed and shown, and pumping the queue carries out the
// posted placement, so a test starts with the palette already in position.
class NotePaletteTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    g_added.clear();
    g_told.clear();
    // Options outlast a single test. Without this reset, the bit set by closing the palette would
    // keep ShowNotePalette from showing it in the next one.
    SetWindowOptions(0);
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.PalClient", &ClientProc, CS_CLIPCHILDREN, 0));
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    mainFrame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test.PalClient", "Main", 0, 0, 0, &client_);
    WinSetWindowPos(mainFrame_, 0, 100, 100, 700, 500, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    SetClientWindow(client_);
    ASSERT_EQ(CreateNotePalette(hab_, client_), 0);
    frame_ = NotePaletteFrame();
    window_ = WinWindowFromID(frame_, FID_CLIENT);
    SetNotePaletteAnchor(client_, 10, 400);
    PostNotePalettePlace();
    ShowNotePalette(true);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    // The handles are checked because TearDown also runs when an ASSERT ended SetUp early. The
    // palette goes first and the client is unregistered before its frame is destroyed, so nothing
    // refers to a window that no longer exists.
    if (frame_) WinDestroyWindow(frame_);
    SetClientWindow(0);
    if (mainFrame_) WinDestroyWindow(mainFrame_);
    DesktopWindowTest::TearDown();
  }
  SWP Pos(HWND w) {
    SWP p{};
    WinQueryWindowPos(w, &p);
    return p;
  }
  // The point repeats the anchor given in SetUp and must change with it. It is mapped to the
  // desktop because frame positions are desktop coordinates, so the result moves with the main
  // window.
  POINTL Anchor() {
    POINTL p{10, 400};
    WinMapWindowPoints(client_, HWND_DESKTOP, &p, 1);
    return p;
  }
  HWND mainFrame_ = 0, client_ = 0, frame_ = 0, window_ = 0;
};

TEST_F(NotePaletteTest, StandsAtTheAnchorWithSixCells) {
  const SWP p = Pos(frame_);
  EXPECT_EQ(p.x, Anchor().x);
  EXPECT_EQ(p.y, Anchor().y);
  LONG cx = 0, cy = 0;
  GetNotePaletteDefaultSize(frame_, &cx, &cy);
  EXPECT_EQ(p.cx, cx);
  EXPECT_EQ(p.cy, cy);
  const HWND vs = WinWindowFromID(window_, kNotePaletteValueSetId);
  ASSERT_NE(vs, 0u);
  // Items are addressed by row and column, both from 1. Row 1, column 3 holds type 1, hence
  // pointer 1950.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(vs, VM_QUERYITEM, MPFROM2SHORT(1, 3), nullptr)),
            static_cast<ULONG>(LoadPointerCached(1950)));
  EXPECT_FALSE(RenderPng(frame_, "note_palette").empty());
}

TEST_F(NotePaletteTest, EnterOnTheThirdCellAddsANotation) {
  const HWND vs = WinWindowFromID(window_, kNotePaletteValueSetId);
  WinSendMsg(vs, VM_SELECTITEM, MPFROM2SHORT(1, 3), nullptr);
  // The injected key goes to the window with the focus, so the value set must have it before Enter
  // is sent.
  WinSetFocus(HWND_DESKTOP, vs);
  gui::InjectVirtualKey(VK_ENTER);
  gui::PumpUntilIdle();
  ASSERT_EQ(g_added.size(), 1u);
  EXPECT_EQ(g_added[0].second >> 16, 1u);  // notation
}

// Never placed by the user, the palette follows every new anchor: the
// first one comes before the main window has its final layout.
TEST_F(NotePaletteTest, UntilTheUserPlacesItThePaletteFollowsTheAnchor) {
  // The anchor moves up and then down, so a palette that followed in one direction only would
  // fail. Sending the placement carries it out at once, and no pumping is needed before the
  // position is read.
  for (LONG y : {300L, 420L, 250L}) {
    SetNotePaletteAnchor(client_, 10, y);
    SendNotePalettePlace();
    POINTL want{10, y};
    WinMapWindowPoints(client_, HWND_DESKTOP, &want, 1);
    EXPECT_EQ(Pos(frame_).x, want.x) << y;
    EXPECT_EQ(Pos(frame_).y, want.y) << y;
  }
  // Moved by the user, it keeps its own place.
  WinSetWindowPos(frame_, 0, 30, 40, 0, 0, SWP_MOVE);
  // Records the place the palette was moved to, away from its anchor. From here on the new anchor
  // at 380 has no effect, and (30, 40) stays.
  CaptureNotePalettePlacement(0);
  SetNotePaletteAnchor(client_, 10, 380);
  SendNotePalettePlace();
  EXPECT_EQ(Pos(frame_).x, 30);
  EXPECT_EQ(Pos(frame_).y, 40);
}

TEST_F(NotePaletteTest, AContextMenuOpensTheCellsMenuAlsoOnTheSelectedCell) {
  const HWND vs = WinWindowFromID(window_, kNotePaletteValueSetId);
  SWP s{};
  // The size gives the point to click. With six cells in a row, the centre of cell n lies at (2n -
  // 1)/12 of the width, which is 3/12 for the second.
  WinQueryWindowPos(vs, &s);
  // The second cell of the row: a meeting.
  const POINTL at{s.cx * 3 / 12, s.cy / 2};
  const ULONG meetingMenu = NoteTypePopupMenuId(3);
  for (int round = 0; round < 2; ++round) {
    // The second round finds the cell selected already: no selection
    // notice comes, and the palette asks for one itself.
    WinSendMsg(vs, WM_CONTEXTMENU, MPFROM2SHORT(at.x, at.y), MPFROM2SHORT(0, FALSE));
    gui::PumpUntilIdle();
    const HWND menu = GetLoadedPopupMenu();
    ASSERT_NE(menu, 0u) << round;
    EXPECT_TRUE(WinIsWindowVisible(menu)) << round;
    EXPECT_EQ(WinQueryWindowUShort(menu, QWS_ID), meetingMenu) << round;
    // The answer packs the column into the high word and the row into the low one, so column 2 of
    // row 1 is (2 << 16) | 1.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(vs, VM_QUERYSELECTEDITEM, nullptr, nullptr)), (2u << 16) | 1u) << round;
    // Closing the menu leaves the cell selected, which is the state the second round needs, and
    // makes sure that round sees a newly opened menu.
    WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    gui::PumpUntilIdle();
    EXPECT_FALSE(WinIsWindowVisible(menu)) << round;
  }
}

// The cell menu's Help is the help of the cell's note type (as F1 on the
// cell), never a command the client does not know; Add and Lookup are the
// client's commands for the type.
TEST_F(NotePaletteTest, TheCellMenuAsksForTheCellsHelpAndPassesItsCommands) {
  const HWND vs = WinWindowFromID(window_, kNotePaletteValueSetId);
  WinSendMsg(vs, VM_SELECTITEM, MPFROM2SHORT(1, 2), nullptr);  // a meeting
  gui::PumpUntilIdle();
  // Emptied after the selection has been handled, so that the comparison covers just the three
  // commands sent below.
  g_told.clear();
  // The casts give the list elements one common type, which the loop over a braced list requires.
  for (USHORT command : {USHORT(IDM_KEY_HELP), USHORT(133), USHORT(143)}) {
    WinSendMsg(window_, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  }
  gui::PumpUntilIdle();
  const std::vector<std::pair<ULONG, ULONG>> want = {
      {UM_HELPFORID, NoteTypeCommandId(3)}, {WM_COMMAND, 133}, {WM_COMMAND, 143}};
  // Help reaches the client as UM_HELPFORID with 243, the command id of type 3, and not as a
  // WM_COMMAND. The other two pass unchanged, and the order counts too.
  EXPECT_EQ(g_told, want);
}

TEST_F(NotePaletteTest, AnAnchoredPaletteFollowsTheAnchor) {
  // Captured while the palette still stands at its anchor, so it does not count as placed by the
  // user and goes on following.
  CaptureNotePalettePlacement(0);
  WinSetWindowPos(mainFrame_, 0, 160, 60, 650, 520, SWP_MOVE | SWP_SIZE);
  gui::PumpUntilIdle();
  // The anchor numbers are the same as before, but they are relative to the client, so after the
  // main window's move they mean another place on the desktop.
  SetNotePaletteAnchor(client_, 10, 400);
  SendNotePalettePlace();
  EXPECT_EQ(Pos(frame_).x, Anchor().x);
  EXPECT_EQ(Pos(frame_).y, Anchor().y);
  // Too small is refused: the minimum is one icon and the borders.
  WinSetWindowPos(frame_, 0, 0, 0, 5, 5, SWP_SIZE);
  gui::PumpUntilIdle();
  // The requested width of 5 is raised to one icon plus the left and right borders.
  EXPECT_EQ(Pos(frame_).cx, WinQuerySysValue(HWND_DESKTOP, SV_CXICON) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER));
}

TEST_F(NotePaletteTest, PlacementsOutliveARestart) {
  WinSetWindowPos(frame_, 0, 30, 40, 90, 200, SWP_MOVE | SWP_SIZE);
  gui::PumpUntilIdle();
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  // Saved while the palette still exists and has the size and position to be kept.
  EXPECT_EQ(SaveNotePalettePlacement(hab_, mainFrame_, "Test"), 0);
  OpenProfile(hab_, nullptr);
  WinDestroyWindow(frame_);
  gui::PumpUntilIdle();
  // The old palette must be gone from the module's own state as well, so that the next
  // CreateNotePalette makes a new window.
  ASSERT_EQ(NotePaletteFrame(), 0u);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  // Loaded before the palette is created. No placement is requested afterwards, so the position
  // and size checked below come from what was loaded.
  LoadNotePalettePlacement(hab_, mainFrame_, "Test");
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(CreateNotePalette(hab_, client_), 0);
  // Takes over the new handle, so that TearDown destroys this window and not the one already
  // destroyed.
  frame_ = NotePaletteFrame();
  gui::PumpUntilIdle();
  const SWP p = Pos(frame_);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 40);
  EXPECT_EQ(p.cx, 90);
  EXPECT_EQ(p.cy, 200);
}

// Closing hides the palette and sets option 0x2000 without destroying the window. While that bit
// is set, ShowNotePalette(true) leaves it hidden.
TEST_F(NotePaletteTest, ClosingSetsItsOption) {
  WinSendMsg(window_, WM_CLOSE, nullptr, nullptr);
  EXPECT_FALSE(WinIsWindowVisible(frame_));
  EXPECT_TRUE(GetWindowOptions() & 0x2000);
  ShowNotePalette(true);
  EXPECT_FALSE(WinIsWindowVisible(frame_));
}

}  // namespace
}  // namespace olm::testing
