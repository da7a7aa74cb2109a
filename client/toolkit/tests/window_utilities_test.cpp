// Control and menu states, mnemonics, system-menu trimming, placing one
// window near another, help panels and the task-list entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/menu_item_states.h"
#include "client/toolkit/mnemonics.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/task_list.h"
#include "client/toolkit/tests/window_fixture.h"
#include "client/toolkit/window_relations.h"

namespace olm {
namespace {

constexpr ULONG kStatesMenu = 2990;

class WindowUtilitiesTest : public testing::WindowFixture {
 protected:
  bool ItemEnabled(HWND frame, ULONG id) {
    return WinIsMenuItemEnabled(WinWindowFromID(frame, FID_MENU), static_cast<USHORT>(id));
  }

  // The system menu's items, last to first is how the trimming visits
  // them; here first to last, separators as "-".
  std::vector<std::string> SystemItems(HWND frame) {
    const HWND bar = WinWindowFromID(frame, FID_SYSMENU);
    MENUITEM top{};
    WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), &top);
    const HWND menu = top.hwndSubMenu;
    std::vector<std::string> items;
    const int count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
    for (int pos = 0; pos < count; ++pos) {
      const USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), nullptr));
      switch (id) {
        case 0: items.push_back("-"); break;
        case SC_RESTORE: items.push_back("Restore"); break;
        case SC_MOVE: items.push_back("Move"); break;
        case SC_SIZE: items.push_back("Size"); break;
        case SC_MINIMIZE: items.push_back("Minimize"); break;
        case SC_MAXIMIZE: items.push_back("Maximize"); break;
        case SC_HIDE: items.push_back("Hide"); break;
        case SC_CLOSE: items.push_back("Close"); break;
        case SC_TASKMANAGER: items.push_back("WindowList"); break;
        default: items.push_back(std::to_string(id));
      }
    }
    return items;
  }
};

TEST_F(WindowUtilitiesTest, MenuItemStatesSetMenuItemsAndWindowsByCharacter) {
  HWND client = 0;
  const HWND frame = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER, 3000, &client, kStatesMenu);
  std::vector<HWND> children;
  for (ULONG id = 200; id <= 204; ++id) children.push_back(Child(frame, id, 0, 0, 10, 10));
  // Start from the opposite of what each character asks.
  SetMenuItemStates(hab_, frame, 200, "00000");
  for (HWND c : children) WinEnableWindow(c, TRUE);
  SetMenuItemStates(hab_, frame, 200, "1m w0");
  const bool menuExpected[] = {true, true, false, false, false};
  const bool windowExpected[] = {true, false, false, true, false};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ItemEnabled(frame, 200 + i), menuExpected[i]) << "menu item " << 200 + i;
    EXPECT_EQ(static_cast<bool>(WinIsWindowEnabled(children[i])), windowExpected[i]) << "window " << 200 + i;
  }
  // Case-blind, and "p" disables both.
  SetMenuItemStates(hab_, frame, 200, "MWP");
  EXPECT_TRUE(ItemEnabled(frame, 200));
  EXPECT_FALSE(WinIsWindowEnabled(children[0]));
  EXPECT_FALSE(ItemEnabled(frame, 201));
  EXPECT_TRUE(WinIsWindowEnabled(children[1]));
  EXPECT_FALSE(ItemEnabled(frame, 202));
  EXPECT_FALSE(WinIsWindowEnabled(children[2]));
  // The client window stands for its frame.
  SetMenuItemStates(hab_, client, IDM_COPY, "0");
  EXPECT_FALSE(ItemEnabled(frame, IDM_COPY));
}

TEST_F(WindowUtilitiesTest, PasteFollowsTheClipboardWhileItsGuardIsEnabled) {
  const HWND frame = Frame(FCF_TITLEBAR | FCF_MENU, 3001, nullptr, kStatesMenu);
  ASSERT_TRUE(gui::SetClipboardText("a note"));
  UpdatePasteMenuItem(hab_, frame, IDM_COPY, IDM_PASTE);
  EXPECT_TRUE(ItemEnabled(frame, IDM_PASTE));
  ASSERT_EQ(EmptyClipboard(hab_), 0);
  EXPECT_EQ(ClipboardHasText(hab_), 0);
  UpdatePasteMenuItem(hab_, frame, IDM_COPY, IDM_PASTE);
  EXPECT_FALSE(ItemEnabled(frame, IDM_PASTE));
  // A disabled guard leaves Paste alone.
  ASSERT_TRUE(gui::SetClipboardText("again"));
  WinEnableMenuItem(WinWindowFromID(frame, FID_MENU), IDM_COPY, FALSE);
  UpdatePasteMenuItem(hab_, frame, IDM_COPY, IDM_PASTE);
  EXPECT_FALSE(ItemEnabled(frame, IDM_PASTE));
}

TEST_F(WindowUtilitiesTest, TrimmingFitsTheSystemMenuToTheFrame) {
  const std::vector<std::string> full = {"Restore", "Move", "Size", "Minimize", "Maximize",
                                         "Hide",    "-",    "Close", "-",       "WindowList"};
  const HWND sizable = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_HIDEBUTTON, 3002);
  ASSERT_EQ(SystemItems(sizable), full);
  ASSERT_EQ(TrimSystemMenu(sizable), 0);
  EXPECT_EQ(SystemItems(sizable),
            (std::vector<std::string>{"Restore", "Move", "Size", "Maximize", "-", "Close"}));

  HWND client = 0;
  const HWND dialog = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 3003, &client);
  ASSERT_EQ(TrimSystemMenu(client), 0);  // the client stands for its frame
  EXPECT_EQ(SystemItems(dialog), (std::vector<std::string>{"Move", "Close"}));

  // A frame with the icon style keeps everything.
  const HWND iconic = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_ICON, 3004);
  const std::vector<std::string> before = SystemItems(iconic);
  ASSERT_EQ(TrimSystemMenu(iconic), 0);
  EXPECT_EQ(SystemItems(iconic), before);

  const HWND bare = Frame(FCF_TITLEBAR, 3005);
  EXPECT_EQ(TrimSystemMenu(bare), -1);
  EXPECT_EQ(RemoveSystemMenuItem(bare, 0, false), -1);
}

TEST_F(WindowUtilitiesTest, RemovingCloseKeepsOrTakesTheSeparatorAboveIt) {
  const HWND one = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_HIDEBUTTON, 3006);
  ASSERT_EQ(RemoveSystemMenuItem(one, 0, false), 0);
  EXPECT_EQ(SystemItems(one), (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize", "Hide",
                                                        "-", "-", "WindowList"}));
  const HWND all = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_HIDEBUTTON, 3007);
  ASSERT_EQ(RemoveSystemMenuItem(all, SC_CLOSE, true), 0);
  EXPECT_EQ(SystemItems(all), (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize", "Hide",
                                                        "-", "WindowList"}));
}

TEST_F(WindowUtilitiesTest, PositionWindowNearPlacesByPerMilleOfTheFreeSpace) {
  const HWND parent = Child(HWND_DESKTOP, 3010, 0, 0, 800, 600);
  const HWND reference = Child(parent, 1, 100, 200, 300, 100);
  const HWND window = Child(parent, 2, 5, 7, 100, 50);
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  ASSERT_GT(bx, 0);
  struct Case {
    LONG fx, fy;
    LONG x, y;
  } cases[] = {
      {0, 0, 100, 200},                // left and bottom edges aligned
      {1000, 1000, 300, 250},          // right and top edges aligned
      {500, 500, 200, 225},            // centred
      {1001, 0, 300 + bx, 200},        // flush right, one border further
      {-5, 2000, 100 - bx, 250 + by},  // flush left less a border; flush top plus one
      {-1, 500, 200, 225},             // x kept from the previous case's result
  };
  for (const Case& c : cases) {
    const SWP before = Pos(window);
    PositionWindowNear(window, reference, c.fx, c.fy);
    const SWP after = Pos(window);
    const LONG expectedX = c.fx == -1 ? before.x : c.x;
    EXPECT_EQ(after.x, expectedX) << c.fx << "," << c.fy;
    EXPECT_EQ(after.y, c.y) << c.fx << "," << c.fy;
    EXPECT_EQ(after.cx, 100);  // moved, never sized
    EXPECT_EQ(after.cy, 50);
  }
  // A reference with another parent is mapped into the window's parent.
  const HWND other = Child(HWND_DESKTOP, 3011, 40, 30, 500, 500);
  const HWND farReference = Child(other, 3, 10, 20, 100, 50);
  PositionWindowNear(window, farReference, 0, 0);
  EXPECT_EQ(Pos(window).x, 50);
  EXPECT_EQ(Pos(window).y, 50);
  // A window larger than its reference overhangs it evenly when centred.
  const HWND small = Child(parent, 4, 400, 400, 20, 20);
  PositionWindowNear(window, small, 500, 500);
  EXPECT_EQ(Pos(window).x, 360);
  EXPECT_EQ(Pos(window).y, 385);
}

TEST_F(WindowUtilitiesTest, ChainsAndOverlap) {
  const HWND parent = Child(HWND_DESKTOP, 3020, 0, 0, 400, 400);
  const HWND a = Child(parent, 1, 0, 0, 100, 100);
  const HWND b = Child(parent, 2, 50, 50, 100, 100);
  const HWND c = Child(parent, 3, 200, 200, 10, 10);
  WinSetOwner(b, a);
  EXPECT_EQ(IsWindowInOwnerChain(b, a), 1);
  EXPECT_EQ(IsWindowInOwnerChain(b, parent), 1);  // a has no owner: its parent
  EXPECT_EQ(IsWindowInOwnerChain(a, b), 0);
  EXPECT_EQ(IsWindowInParentChain(a, parent), 1);
  EXPECT_EQ(IsWindowInParentChain(a, b), 0);
  EXPECT_EQ(WindowsOverlap(hab_, a, b), 1);
  EXPECT_EQ(WindowsOverlap(hab_, a, c), 0);
}

TEST_F(WindowUtilitiesTest, ControlStatesAndMnemonics) {
  const HWND dialog = Child(HWND_DESKTOP, 3030, 0, 0, 300, 200);
  const HWND control = Child(dialog, 40, 0, 0, 10, 10);
  struct Case {
    int state;
    bool shown, enabled;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, true}, {4, false, true},
               {7, true, true}};
  for (const Case& c : cases) {
    SetControlState(dialog, c.state, 40);
    EXPECT_EQ(static_cast<bool>(WinQueryWindowULong(control, QWL_STYLE) & WS_VISIBLE), c.shown) << c.state;
    EXPECT_EQ(IsControlEnabled(dialog, 40), c.enabled ? 1 : 0) << c.state;
  }
  SetControlState(dialog, 1, 999);  // no such control: nothing happens
  EXPECT_EQ(IsControlEnabled(dialog, 999), 1);
  EXPECT_EQ(QueryButtonCheck(dialog, 999), 0);

  const HWND ok = WinCreateWindow(dialog, WC_BUTTON, "~OK", WS_VISIBLE, 0, 0, 40, 14, dialog, HWND_TOP, 1, nullptr,
                                  nullptr);
  const HWND other = WinCreateWindow(dialog, WC_BUTTON, "~Other", WS_VISIBLE, 0, 0, 40, 14, dialog, HWND_TOP, 77,
                                     nullptr, nullptr);
  char text[32];
  SetKeepMnemonics(true);
  StripDialogMnemonics(dialog);
  WinQueryWindowText(ok, sizeof text, text);
  EXPECT_STREQ(text, "~OK");
  SetKeepMnemonics(false);
  StripDialogMnemonics(dialog);
  WinQueryWindowText(ok, sizeof text, text);
  EXPECT_STREQ(text, "OK");
  WinQueryWindowText(other, sizeof text, text);
  EXPECT_STREQ(text, "~Other");  // not a common push button

  const HWND check = WinCreateWindow(dialog, WC_BUTTON, "Check", WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 40, 14, dialog,
                                     HWND_TOP, 50, nullptr, nullptr);
  ASSERT_NE(check, 0u);
  SetButtonCheck(dialog, 50, 1);
  EXPECT_EQ(QueryButtonCheck(dialog, 50), 1);
  EXPECT_EQ(SetControlDataValue(ok, 0x12345678), 0);
  BTNCDATA data{};
  WNDPARAMS params{WPM_CTLDATA, 0, nullptr, 0, nullptr, sizeof data, &data};
  ASSERT_TRUE(WinSendMsg(ok, WM_QUERYWINDOWPARAMS, &params, nullptr));
  // Copied out first: the packed field is not aligned for the reference
  // EXPECT_EQ binds to it.
  const LHANDLE image = data.hImage;
  EXPECT_EQ(image, 0x12345678u);
  EXPECT_EQ(SetControlDataValue(0, 1), -1);

  // Logical ids: only the listed controls answer their window word 0.
  const HWND listed = Child(dialog, 271, 0, 0, 5, 5);
  WinSetWindowUShort(listed, QWS_USER, 9271);
  const HWND unlisted = Child(dialog, 272, 0, 0, 5, 5);
  WinSetWindowUShort(unlisted, QWS_USER, 9272);
  EXPECT_EQ(GetLogicalControlId(listed), 9271u);
  EXPECT_EQ(GetLogicalControlId(unlisted), 272u);
  EXPECT_EQ(GetLogicalControlId(0), 0u);
}

TEST_F(WindowUtilitiesTest, TaskListTitleJoinsTheTaskTitleAndTheGroup) {
  EXPECT_EQ(JoinTitle("Zorvel", "Work"), "Zorvel - Work");
  EXPECT_EQ(JoinTitle("", "Work"), "Work");
  EXPECT_EQ(JoinTitle("Zorvel", ""), "Zorvel");
  EXPECT_EQ(JoinTitle(std::string(58, 'x'), "Work").size(), 60u);

  // Started by its program file name, the task title names a program file:
  // the program's own title is used instead.
  setenv("ZORVEL_TASK_TITLE", "ZORVEL.EXE", 1);
  const HWND frame = Frame(FCF_TITLEBAR, ID_MAINFRAME);
  const int entries = gui::SwitchEntryCount();
  SetTaskListEntry(frame, "Zorvel 2.2", "Work");
  EXPECT_EQ(gui::SwitchEntryCount(), entries + 1);
  char title[80];
  WinQueryWindowText(frame, sizeof title, title);
  EXPECT_STREQ(title, "Zorvel 2.2 - Work");
  SetTaskListEntry(frame, "ignored after the first call", "Home");
  EXPECT_EQ(gui::SwitchEntryCount(), entries + 1);  // changed, not added
  WinQueryWindowText(frame, sizeof title, title);
  EXPECT_STREQ(title, "Zorvel 2.2 - Home");
  const HSWITCH entry = WinQuerySwitchHandle(frame, 0);
  SWCNTRL control{};
  ASSERT_EQ(WinQuerySwitchEntry(entry, &control), 0u);
  EXPECT_STREQ(control.szSwtitle, "Zorvel 2.2 - Home");
  unsetenv("ZORVEL_TASK_TITLE");
}

TEST_F(WindowUtilitiesTest, HelpPanelsForNegativeIdsAndLogicalControls) {
  HWND client = 0;
  const HWND frame = Frame(FCF_TITLEBAR | FCF_SYSMENU, ID_MAINFRAME, &client);
  DisplayHelpPanel(5);  // no instance: nothing happens
  SetHelpEnabled(false);
  EXPECT_EQ(CreateHelpInstance(hab_, frame, "", "ZORVEL.HLP"), -1);
  SetHelpEnabled(true);
  ASSERT_EQ(CreateHelpInstance(hab_, frame, "", "ZORVEL.HLP"), 0);
  DisplayHelpPanel(-503);
  EXPECT_EQ(gui::LastHelpPanel(), 30503u);
  EXPECT_NE(gui::HelpWindowText().find("Zorvel - Help"), std::string::npos);

  // A focused control with a logical id shows that id's panel.
  const HWND field = Child(client, 283, 0, 0, 20, 20);
  WinSetWindowUShort(field, QWS_USER, 777);
  WinSetFocus(HWND_DESKTOP, field);
  DisplayHelpPanel(283);
  EXPECT_EQ(gui::LastHelpPanel(), 777u);
  // The help window took the keyboard; the field has it again when the
  // help manager asks.
  WinSetFocus(HWND_DESKTOP, field);
  EXPECT_EQ(LONGFROMMR(HandleHelpManagerMessage(client, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(HLPM_WINDOW),
                                                MPFROM2SHORT(ID_MAINFRAME, 283))),
            1u);
  EXPECT_EQ(gui::LastHelpPanel(), 777u);
  // A message box of a negative id asks for its own panel.
  HandleHelpManagerMessage(client, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(HLPM_WINDOW),
                           MPFROM2SHORT(static_cast<USHORT>(-509), 0xFFFF));
  EXPECT_EQ(gui::LastHelpPanel(), 30509u);
  // The client window leaves it to extended help.
  EXPECT_EQ(LONGFROMMR(HandleHelpManagerMessage(client, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(HLPM_WINDOW),
                                                MPFROM2SHORT(ID_MAINFRAME, FID_CLIENT))),
            0u);
  HandleHelpManagerMessage(client, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 790u);
  // Missing items are no error worth a box.
  EXPECT_EQ(LONGFROMMR(HandleHelpManagerMessage(client, HM_ERROR, MPFROMLONG(HMERR_NO_HELP_ITEM), nullptr)), 0u);
  EXPECT_EQ(LONGFROMMR(HandleHelpManagerMessage(client, WM_USER, nullptr, nullptr)), 1u);
  // The help manager's HM_INFORM of "help for help" shows the panel on
  // using help; other ids show nothing.
  HandleHelpManagerMessage(client, HM_INFORM, MPFROMLONG(195), nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 0u);
  DisplayHelpPanel(-503);
  HandleHelpManagerMessage(client, HM_INFORM, MPFROMLONG(194), nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 30503u);
  EXPECT_EQ(DestroyHelpInstance(frame), 0);
  EXPECT_EQ(DestroyHelpInstance(frame), 0);  // none left
}

}  // namespace
}  // namespace olm
