// Frames and menus: the layout of a frame's controls, minimise, maximise
// and restore with owned windows, menu items and their attributes through
// submenus, menu mode from the keyboard and a press outside a bar left in
// it, popup menus.
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

using gui_test::NameWindow;
using gui_test::Recorder;

class FramesMenusTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Rec", &gui_test::RecordingProc, 0, 0));
  }
  SWP Pos(HWND h) {
    SWP p{};
    WinQueryWindowPos(h, &p);
    return p;
  }
};

TEST_F(FramesMenusTest, FrameLaysOutItsControlsInsideTheBorder) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Layout", 0, 0, IDM_CORE_MAIN, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 400, 300, SWP_SIZE));
  const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  const LONG t = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  ASSERT_EQ(b, 4);
  const SWP sys = Pos(WinWindowFromID(frame, FID_SYSMENU));
  EXPECT_EQ(sys.x, b);
  EXPECT_EQ(sys.y, 300 - b - t);
  EXPECT_EQ(sys.cx, t);
  const SWP mm = Pos(WinWindowFromID(frame, FID_MINMAX));
  EXPECT_EQ(mm.cx, 2 * t);
  EXPECT_EQ(mm.x + mm.cx, 400 - b);
  const SWP title = Pos(WinWindowFromID(frame, FID_TITLEBAR));
  EXPECT_EQ(title.x, b + t);
  EXPECT_EQ(title.x + title.cx, mm.x);
  const SWP menu = Pos(WinWindowFromID(frame, FID_MENU));
  EXPECT_EQ(menu.x, b);
  EXPECT_EQ(menu.cx, 400 - 2 * b);
  EXPECT_EQ(menu.y + menu.cy, 300 - b - t);
  const SWP c = Pos(client);
  EXPECT_EQ(c.x, b);
  EXPECT_EQ(c.y, b);
  EXPECT_EQ(c.cx, 400 - 2 * b);
  EXPECT_EQ(c.cy + c.y, menu.y);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMECTLCOUNT, nullptr, nullptr)), 4u);
  // A program can trim a frame control away and have the frame lay out anew.
  WinDestroyWindow(WinWindowFromID(frame, FID_MENU));
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  EXPECT_EQ(Pos(client).cy + b, 300 - b - t);
  RECTL r{0, 0, 400, 300};
  ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
  EXPECT_EQ(r.xLeft, b);
  EXPECT_EQ(r.yTop, 300 - b - t);
  WinDestroyWindow(frame);
}

// A frame without a client (a dialog's) has a client area all the same:
// what lies inside its border, below its title row and shown action bar.
TEST_F(FramesMenusTest, ClientAreaOfAFrameWithoutClient) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MENU;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Dialog", 0, 0, IDM_CORE_MAIN, nullptr);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 400, 300, SWP_SIZE));
  const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG t = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  const SWP menu = Pos(WinWindowFromID(frame, FID_MENU));
  RECTL r{0, 0, 400, 300};
  ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
  EXPECT_EQ(r.xLeft, b);
  EXPECT_EQ(r.yBottom, b);
  EXPECT_EQ(r.xRight, 400 - b);
  EXPECT_EQ(r.yTop, menu.y);
  // A hidden action bar leaves the area to the controls below it.
  WinShowWindow(WinWindowFromID(frame, FID_MENU), FALSE);
  r = RECTL{0, 0, 400, 300};
  ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
  EXPECT_EQ(r.yTop, 300 - b - t);
  // And back: the frame around a client area.
  ASSERT_TRUE(WinCalcFrameRect(frame, &r, FALSE));
  EXPECT_EQ(r.xLeft, 0);
  EXPECT_EQ(r.yBottom, 0);
  EXPECT_EQ(r.xRight, 400);
  EXPECT_EQ(r.yTop, 300);
  WinDestroyWindow(frame);
}

TEST_F(FramesMenusTest, MinimiseAndRestoreKeepTheRestorePositionAndOwnedWindows) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Main", 0, 0, 1, &client);
  NameWindow(client, "client");
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  ULONG tool_fcf = FCF_TITLEBAR;
  HWND tool = WinCreateStdWindow(HWND_DESKTOP, 0, &tool_fcf, nullptr, "Tool", 0, 0, 2, nullptr);
  ULONG clock_fcf = FCF_TITLEBAR | FCF_NOMOVEWITHOWNER;
  HWND clock = WinCreateStdWindow(HWND_DESKTOP, 0, &clock_fcf, nullptr, "Clock", 0, 0, 3, nullptr);
  WinSetOwner(tool, client);
  WinSetOwner(clock, client);
  WinSetWindowPos(tool, 0, 100, 100, 50, 50, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(clock, 0, 10, 10, 50, 20, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  // Moving the owner moves owned windows, except those that refuse.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 70, 65, 0, 0, SWP_MOVE));
  EXPECT_EQ(Pos(tool).x, 120);
  EXPECT_EQ(Pos(tool).y, 105);
  EXPECT_EQ(Pos(clock).x, 10);
  Recorder::Get().Clear();
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  EXPECT_TRUE(Pos(frame).fl & SWP_MINIMIZE);
  EXPECT_EQ(WinQueryWindowUShort(frame, QWS_XRESTORE), 70);
  EXPECT_EQ(WinQueryWindowUShort(frame, QWS_CXRESTORE), 300);
  EXPECT_FALSE(WinIsWindowVisible(client));
  EXPECT_FALSE(WinIsWindowVisible(tool));
  EXPECT_TRUE(WinQueryWindowUShort(tool, QWS_FLAGS) & FF_OWNERHIDDEN);
  EXPECT_FALSE(WinIsWindowVisible(clock));
  EXPECT_EQ(Recorder::Get().Only({WM_MINMAXFRAME, WM_SHOW}),
            (std::vector<std::string>{"client:WM_MINMAXFRAME", "client:WM_SHOW"}));
  // The minimise button turned into restore.
  EXPECT_TRUE(WinIsMenuItemValid(WinWindowFromID(frame, FID_MINMAX), SC_RESTORE));
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  const SWP back = Pos(frame);
  EXPECT_FALSE(back.fl & SWP_MINIMIZE);
  EXPECT_EQ(back.x, 70);
  EXPECT_EQ(back.cy, 200);
  EXPECT_TRUE(WinIsWindowVisible(client));
  EXPECT_TRUE(WinIsWindowVisible(tool));
  EXPECT_FALSE(WinQueryWindowUShort(tool, QWS_FLAGS) & FF_OWNERHIDDEN);
  // Maximised, the frame covers the screen with its border off the edges.
  WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  const SWP max = Pos(frame);
  EXPECT_TRUE(max.fl & SWP_MAXIMIZE);
  EXPECT_EQ(max.x, -4);
  EXPECT_EQ(max.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) + 8);
  WinDestroyWindow(frame);
  EXPECT_FALSE(WinIsWindow(hab_, tool));
  WinDestroyWindow(clock);
}

// A program that makes a window owned by its main frame while the frame is
// still being created: the frame's first placement (from no size to its
// shell position) must not carry the owned window along with it.
TEST_F(FramesMenusTest, AnOwnersFirstPlacementLeavesItsOwnedWindowsWhereTheyWere) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
  HWND owner = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Main", 0, 0, 1, nullptr);
  ULONG editor_fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND editor = WinCreateStdWindow(HWND_DESKTOP, 0, &editor_fcf, nullptr, "Editor", 0, 0, 2, nullptr);
  ASSERT_TRUE(owner && editor);
  WinSetOwner(editor, owner);
  const SWP given = Pos(editor);
  ASSERT_GT(given.cy, 0);
  ASSERT_TRUE(WinSetWindowPos(owner, 0, 120, 216, 640, 480, SWP_MOVE | SWP_SIZE));
  EXPECT_EQ(Pos(editor).x, given.x);
  EXPECT_EQ(Pos(editor).y, given.y);
  // Once placed, the owner carries it along.
  ASSERT_TRUE(WinSetWindowPos(owner, 0, 100, 200, 0, 0, SWP_MOVE));
  EXPECT_EQ(Pos(editor).x, given.x - 20);
  EXPECT_EQ(Pos(editor).y, given.y - 16);
  WinDestroyWindow(editor);
  WinDestroyWindow(owner);
}

// A window its owner lays out on WM_SIZE (a tool window kept at a corner
// of the client area) stands where the layout put it after the owner is
// maximized and restored: it is not carried along by the owner's move as
// well, to a place it was never given (it showed there for a moment, and
// off the top of the screen).
HWND g_laid_out_tool = 0;
MRESULT LayingOutProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SIZE && g_laid_out_tool) {
    // The tool's lower-left corner 10 pels inside the client's upper-right.
    SWP c{};
    WinQueryWindowPos(hwnd, &c);
    POINTL at{c.cx - 60, c.cy - 40};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &at, 1);
    WinSetWindowPos(g_laid_out_tool, 0, at.x, at.y, 50, 30, SWP_MOVE | SWP_SIZE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(FramesMenusTest, AnOwnedWindowLaidOutAsItsOwnerChangesIsNotCarriedAlongAsWell) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.LayingOut", &LayingOutProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.LayingOut", "Main", 0, 0, 1, &client);
  ULONG tool_fcf = FCF_TITLEBAR;
  HWND tool = WinCreateStdWindow(HWND_DESKTOP, 0, &tool_fcf, nullptr, "Tool", 0, 0, 2, nullptr);
  HWND other = WinCreateStdWindow(HWND_DESKTOP, 0, &tool_fcf, nullptr, "Other", 0, 0, 3, nullptr);
  ASSERT_TRUE(frame && tool && other);
  WinSetOwner(tool, client);
  WinSetOwner(other, client);
  WinSetWindowPos(other, 0, 300, 400, 50, 30, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(tool, 0, 0, 0, 50, 30, SWP_SHOW);
  g_laid_out_tool = tool;
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 96, 240, 640, 480, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  // Where the layout puts the tool for the client as it stands.
  auto laid_out = [&] {
    SWP c{};
    WinQueryWindowPos(client, &c);
    POINTL at{c.cx - 60, c.cy - 40};
    WinMapWindowPoints(client, HWND_DESKTOP, &at, 1);
    return at;
  };
  const POINTL normal = laid_out();
  ASSERT_EQ(Pos(tool).x, normal.x);
  const SWP other_normal = Pos(other);
  for (USHORT cmd : {SC_MAXIMIZE, SC_RESTORE}) {
    SCOPED_TRACE(cmd == SC_MAXIMIZE ? "maximized" : "restored");
    const SWP before = Pos(frame), other_before = Pos(other);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    const SWP after = Pos(frame);
    ASSERT_NE(after.x, before.x);
    const POINTL want = laid_out();
    EXPECT_EQ(Pos(tool).x, want.x);
    EXPECT_EQ(Pos(tool).y, want.y);
    // A window nobody placed still goes along with its owner.
    EXPECT_EQ(Pos(other).x, other_before.x + after.x - before.x);
    EXPECT_EQ(Pos(other).y, other_before.y + after.y - before.y);
  }
  EXPECT_EQ(Pos(other).x, other_normal.x);
  EXPECT_EQ(Pos(other).y, other_normal.y);
  g_laid_out_tool = 0;
  WinDestroyWindow(frame);
}

// However a frame with a title bar is placed, moved with its owner or
// shown, its title bar stays where the pointer can reach it.
TEST_F(FramesMenusTest, AFramesTitleBarIsNeverPlacedOffTheScreen) {
  const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  const LONG screen_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG screen_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  struct Case {
    const char* what;
    LONG x, y;            // asked for, 400x300
    LONG want_x, want_y;  // where the frame ends up
  } cases[] = {
      {"on the screen", 100, 200, 100, 200},
      {"top above the screen", 216, 600, 216, screen_cy + b - 300},
      {"title bar below the bottom", 50, -290, 50, -300 + b + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR)},
      {"beyond the right edge", screen_cx + 10, 100, screen_cx - 32 - b - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 100},
      {"beyond the left edge", -1000, 100, 32 - 400 + b + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Placed", 0, 0, 1, nullptr);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, c.x, c.y, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    EXPECT_EQ(Pos(frame).x, c.want_x);
    EXPECT_EQ(Pos(frame).y, c.want_y);
    WinDestroyWindow(frame);
  }
  // A window without a title bar goes where it is told.
  HWND plain = WinCreateWindow(HWND_DESKTOP, "Test.Rec", "", WS_VISIBLE, -50, 900, 100, 100, 0, HWND_TOP, 9,
                               nullptr, nullptr);
  EXPECT_EQ(Pos(plain).y, 900);
  WinDestroyWindow(plain);
  // An owned frame moved with its owner is held on the screen too.
  ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND owner = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Owner", 0, 0, 1, nullptr);
  HWND owned = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Owned", 0, 0, 2, nullptr);
  WinSetOwner(owned, owner);
  WinSetWindowPos(owner, 0, 10, 10, 200, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(owned, 0, 10, screen_cy - 200, 200, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(owner, 0, 10, 200, 0, 0, SWP_MOVE);
  EXPECT_EQ(Pos(owned).y + 200 - b, screen_cy);
  WinDestroyWindow(owned);
  WinDestroyWindow(owner);
}

// A window the owner owns stays above it: a dialog that closes activates
// its owner again, which must not bury the owner's tool windows under it.
TEST_F(FramesMenusTest, OwnedWindowsStayAboveTheirOwnerWhenItComesToTheTop) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Main", 0, 0, 1, &client);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 50, 60, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  ULONG tool_fcf = FCF_TITLEBAR;
  HWND tool = WinCreateStdWindow(HWND_DESKTOP, 0, &tool_fcf, nullptr, "Tool", 0, 0, 2, nullptr);
  WinSetOwner(tool, client);
  WinSetWindowPos(tool, HWND_TOP, 100, 100, 50, 50, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  HWND other = WinCreateStdWindow(HWND_DESKTOP, 0, &tool_fcf, nullptr, "Other", 0, 0, 3, nullptr);
  ASSERT_TRUE(WinSetWindowPos(other, HWND_TOP, 0, 0, 80, 80, SWP_SIZE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE));
  ASSERT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);

  // Brought to the top by activation, and by a plain raise.
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, frame));
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), tool);
  EXPECT_EQ(WinQueryWindow(tool, QW_NEXT), frame);
  ASSERT_TRUE(WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), tool);
  EXPECT_EQ(WinQueryWindow(tool, QW_NEXT), frame);
  // A hidden owned window stays where it is.
  WinShowWindow(tool, FALSE);
  ASSERT_TRUE(WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), frame);
  WinDestroyWindow(other);
  WinDestroyWindow(frame);
}

TEST_F(FramesMenusTest, MenuAttributesAreSetAndReadThroughSubmenus) {
  HWND menu = WinLoadMenu(HWND_OBJECT, 0, IDM_CORE_MAIN);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)), 2u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), nullptr)), IDM_EDIT);
  // The disabled attribute from the resource.
  EXPECT_FALSE(WinIsMenuItemEnabled(menu, IDM_SAVE));
  // Set in a submenu two levels down, through the top menu.
  EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_DEEP, TRUE),
                         MPFROM2SHORT(MIA_DISABLED | MIA_CHECKED, MIA_DISABLED | MIA_CHECKED)));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_DEEP, TRUE),
                                    MPFROMSHORT(MIA_DISABLED | MIA_CHECKED | MIA_HILITED))),
            MIA_DISABLED | MIA_CHECKED);
  // Without "include submenus" only the top level is searched.
  EXPECT_FALSE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_DEEP, FALSE), MPFROM2SHORT(MIA_CHECKED, 0)));
  // The attribute lives in the submenu window itself.
  MENUITEM file{};
  ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_FILE, FALSE), &file));
  EXPECT_TRUE(file.afStyle & MIS_SUBMENU);
  ASSERT_NE(file.hwndSubMenu, 0u);
  MENUITEM more{};
  ASSERT_TRUE(WinSendMsg(file.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(IDM_MORE, FALSE), &more));
  EXPECT_TRUE(WinIsMenuItemChecked(more.hwndSubMenu, IDM_DEEP));
  EXPECT_EQ(more.iPosition, 3);
  MENUITEM sep{};
  WinSendMsg(file.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(0, FALSE), &sep);
  EXPECT_TRUE(sep.afStyle & MIS_SEPARATOR);
  // Texts, deleting, inserting.
  ASSERT_TRUE(WinSetMenuItemText(menu, IDM_DEEP, "Deeper"));
  char text[32];
  WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_DEEP, sizeof(text)), text);
  EXPECT_STREQ(text, "Deeper");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(IDM_SAVE, TRUE), nullptr)), 3u);
  EXPECT_FALSE(WinIsMenuItemValid(menu, IDM_SAVE));
  MENUITEM mi{MIT_END, MIS_TEXT, 0, 99, 0, 0};
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_INSERTITEM, &mi, const_cast<char*>("~Added"))), 2);
  EXPECT_TRUE(WinIsMenuItemValid(menu, 99));
  WinDestroyWindow(menu);
  EXPECT_FALSE(WinIsWindow(hab_, file.hwndSubMenu));
}

TEST_F(FramesMenusTest, ActionBarFromTheKeyboardSendsTheMenuNotifications) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Menus", 0, 0, IDM_CORE_MAIN, &client);
  NameWindow(client, "client");
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  Recorder::Get().Clear();
  gui::InjectVirtualKey(VK_F10);  // the action bar
  gui::InjectVirtualKey(VK_DOWN);  // File's pull-down
  gui::InjectVirtualKey(VK_NEWLINE);  // Open
  gui::PumpUntilIdle();
  const auto seen = Recorder::Get().Only({WM_INITMENU, WM_MENUEND, WM_COMMAND});
  EXPECT_EQ(seen, (std::vector<std::string>{"client:WM_INITMENU", "client:WM_INITMENU", "client:WM_MENUEND",
                                            "client:WM_MENUEND", "client:WM_COMMAND"}));
  bool open_seen = false;
  for (const auto& l : Recorder::Get().Lines()) open_seen |= l == "client:WM_COMMAND";
  EXPECT_TRUE(open_seen);
  WinDestroyWindow(frame);
}

std::vector<ULONG> g_commands;
std::vector<HWND> g_menu_ends;  // the windows told that a menu ended
MRESULT CommandProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) g_commands.push_back(SHORT1FROMMP(mp1));
  if (msg == WM_MENUEND) g_menu_ends.push_back(hwnd);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// In a pull-down of the action bar, Right on a cascade item ("More ▸")
// opens its cascade, with its first item selected; Left closes it again;
// Right on a plain item goes on to the next menu of the bar.
TEST_F(FramesMenusTest, RightOpensTheCascadeOfAnItemInAPullDown) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Cmd", &CommandProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Cmd", "Menus", 0, 0, IDM_CORE_MAIN, &client);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  const HWND bar = WinWindowFromID(frame, FID_MENU);
  auto selected = [bar] { return SHORT1FROMMR(WinSendMsg(bar, MM_QUERYSELITEMID, MPFROM2SHORT(0, TRUE), nullptr)); };
  struct Step {
    std::vector<USHORT> keys;
    USHORT selected;  // the selected item of the deepest open menu after them
  } steps[] = {
      {{VK_F10, VK_DOWN}, IDM_OPEN},
      {{VK_UP}, IDM_MORE},  // up from the first item wraps round to More
      {{VK_RIGHT}, IDM_DEEP},
      {{VK_LEFT}, IDM_MORE},
      {{VK_UP}, IDM_SAVE},
      {{VK_RIGHT}, IDM_UNDO},  // Save has no cascade: on to Edit
      {{VK_LEFT, VK_UP, VK_RIGHT}, IDM_DEEP},
  };
  g_commands.clear();
  for (const Step& s : steps) {
    for (USHORT vk : s.keys) gui::InjectVirtualKey(vk);
    gui::PumpUntilIdle();
    EXPECT_EQ(selected(), s.selected) << "after key " << s.keys.back();
  }
  gui::InjectVirtualKey(VK_NEWLINE);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_commands, (std::vector<ULONG>{IDM_DEEP}));
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  WinDestroyWindow(frame);
}

std::vector<ULONG> g_presses;  // the mouse messages a window outside the menus got
MRESULT PressProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_CONTEXTMENU) g_presses.push_back(msg);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Escape from a pull-down leaves the action bar in menu mode with its item
// selected and nothing pulled down. A press outside the bar then ends the
// menu mode and goes on to the window under the pointer, which gets its
// right click and context menu at the first try. With a pull-down open, a
// press outside only closes the menu; a press on the bar stays the bar's.
TEST_F(FramesMenusTest, APressOutsideABarLeftInMenuModeGoesOnToTheWindowThere) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Press", &PressProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Menus", 0, 0, IDM_CORE_MAIN, &client);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 300, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  HWND other = WinCreateWindow(HWND_DESKTOP, "Test.Press", "", WS_VISIBLE, 500, 100, 100, 100, 0, HWND_TOP, 7,
                               nullptr, nullptr);
  const HWND bar = WinWindowFromID(frame, FID_MENU);
  const POINTL outside{550, 150};

  g_presses.clear();
  for (USHORT vk : {VK_F10, VK_DOWN, VK_ESC}) gui::InjectVirtualKey(vk);
  gui::PumpUntilIdle();
  ASSERT_EQ(gui::MenuModeWindow(), bar);
  ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), bar);
  gui::InjectClick(outside, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_presses, (std::vector<ULONG>{WM_BUTTON2DOWN, WM_CONTEXTMENU}));
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYSELITEMID, MPFROM2SHORT(0, FALSE), nullptr)),
            static_cast<USHORT>(MIT_NONE));

  // A pull-down open: the press closes the menu and goes no further.
  g_presses.clear();
  WinSetActiveWindow(HWND_DESKTOP, frame);  // the click made the other window active
  for (USHORT vk : {VK_F10, VK_DOWN}) gui::InjectVirtualKey(vk);
  gui::PumpUntilIdle();
  ASSERT_EQ(gui::MenuModeWindow(), bar);
  gui::InjectClick(outside, 1);
  gui::PumpUntilIdle();
  EXPECT_TRUE(g_presses.empty());
  EXPECT_EQ(gui::MenuModeWindow(), 0u);

  // A press on the bar left in menu mode stays the bar's: it pulls the
  // item down.
  WinSetActiveWindow(HWND_DESKTOP, frame);
  for (USHORT vk : {VK_F10, VK_DOWN, VK_ESC}) gui::InjectVirtualKey(vk);
  gui::PumpUntilIdle();
  ASSERT_EQ(gui::MenuModeWindow(), bar);
  RECTL item{};
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEMRECT, MPFROM2SHORT(IDM_FILE, FALSE), MPFROMP(&item)));
  POINTL on{(item.xLeft + item.xRight) / 2, (item.yBottom + item.yTop) / 2};
  WinMapWindowPoints(bar, HWND_DESKTOP, &on, 1);
  gui::InjectClick(on, 1);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), bar);
  EXPECT_TRUE(g_presses.empty());
  gui::InjectVirtualKey(VK_F10);
  gui::PumpUntilIdle();
  WinDestroyWindow(other);
  WinDestroyWindow(frame);
}

TEST_F(FramesMenusTest, PopupMenuPostsItsChoiceToTheOwner) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Cmd", &CommandProc, 0, 0));
  HWND owner = WinCreateWindow(HWND_DESKTOP, "Test.Cmd", "", WS_VISIBLE, 100, 100, 200, 200, 0, HWND_TOP, 1,
                               nullptr, nullptr);
  HWND popup = WinLoadMenu(owner, 0, IDM_CORE_POPUP);
  ASSERT_NE(popup, 0u);
  EXPECT_FALSE(WinIsWindowVisible(popup));
  g_commands.clear();
  ASSERT_TRUE(WinPopupMenu(owner, owner, popup, 20, 150, 0, PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD));
  EXPECT_TRUE(WinIsWindowVisible(popup));
  gui::InjectChar('s');  // the mnemonic of "~Second"
  gui::PumpUntilIdle();
  EXPECT_EQ(g_commands, (std::vector<ULONG>{62}));
  EXPECT_FALSE(WinIsWindowVisible(popup));
  // A click outside ends the popup without a command.
  ASSERT_TRUE(WinPopupMenu(owner, owner, popup, 20, 150, 0, PU_KEYBOARD));
  gui::InjectClick(POINTL{5, 5});
  gui::PumpUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(popup));
  EXPECT_EQ(g_commands.size(), 1u);
  WinDestroyWindow(owner);
}

// A popup tells the window that popped it up of its end, as of its choice,
// also when the menu was loaded for another window (one menu serves
// several windows).
TEST_F(FramesMenusTest, APopupsEndIsToldToTheWindowThatPoppedItUp) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Cmd", &CommandProc, 0, 0));
  HWND loader = WinCreateWindow(HWND_DESKTOP, "Test.Cmd", "", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP, 1, nullptr,
                                nullptr);
  HWND owner = WinCreateWindow(HWND_DESKTOP, "Test.Cmd", "", WS_VISIBLE, 100, 100, 200, 200, 0, HWND_TOP, 2,
                               nullptr, nullptr);
  HWND popup = WinLoadMenu(loader, 0, IDM_CORE_POPUP);
  ASSERT_NE(popup, 0u);
  g_commands.clear();
  g_menu_ends.clear();
  ASSERT_TRUE(WinPopupMenu(owner, owner, popup, 20, 150, 0, PU_KEYBOARD));
  gui::InjectVirtualKey(VK_ESC);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_menu_ends, std::vector<HWND>{owner});
  ASSERT_TRUE(WinPopupMenu(owner, owner, popup, 20, 150, 0, PU_KEYBOARD));
  gui::InjectChar('f');  // the mnemonic of "~First"
  gui::PumpUntilIdle();
  EXPECT_EQ(g_menu_ends, (std::vector<HWND>{owner, owner}));
  EXPECT_EQ(g_commands, std::vector<ULONG>{61});
  WinDestroyWindow(owner);
  WinDestroyWindow(loader);
}

}  // namespace
