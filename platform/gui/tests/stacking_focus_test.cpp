// Stacking and the keyboard: owned windows above their owner in the order
// they had, a modal dialog above (and holding the keyboard from) the
// windows it blocks, nested modal dialogs, the first tab stop of a dialog
// that left the focus outside, the help window closing with Escape and
// giving the activation back, a key the menu has no use for leaving menu
// mode, and the shell's place for a new window passing over a held one.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/controls/button.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/frames/help.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

std::vector<ULONG> g_commands;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) g_commands.push_back(SHORT1FROMMP(mp1));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A dialog procedure that says it sees to the focus and does not.
MRESULT SaysItFocusesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) return MRFROMSHORT(TRUE);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class StackingFocusTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_commands.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.StackClient", &ClientProc, 0, 0));
  }

  // A visible frame with a client at (x, y), owned by `owner` (0: none).
  HWND Frame(const char* title, LONG x, LONG y, HWND owner, HWND* client = nullptr, ULONG fcf = 0) {
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | fcf;
    HWND c = 0;
    const HWND f = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.StackClient", title, 0, 0, IDM_CORE_MAIN, &c);
    if (owner) WinSetOwner(f, owner);
    WinSetWindowPos(f, HWND_TOP, x, y, 200, 150, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    if (client) *client = c;
    return f;
  }

  // The shown top-level windows among `of`, topmost first.
  static std::vector<HWND> ZOrder(const std::vector<HWND>& of) {
    std::vector<HWND> order;
    for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
      if (std::find(of.begin(), of.end(), h) != of.end() && WinIsWindowVisible(h)) order.push_back(h);
    }
    return order;
  }

  static HWND ActiveTop() { return WinQueryActiveWindow(HWND_DESKTOP); }
  // Presses Escape; should it not end the dialog (it went elsewhere), the
  // dialog ends with OK instead, so that the test goes on to fail.
  static void EndByEscape(HWND dlg) {
    gui::InjectVirtualKey(VK_ESC);
    gui::PumpUntilIdle();
    if (!(WinQueryWindowUShort(dlg, QWS_FLAGS) & FF_DLGDISMISSED)) {
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    }
  }
  static bool FocusIn(HWND top) {
    const HWND f = WinQueryFocus(HWND_DESKTOP);
    return f && (f == top || WinIsChild(f, top));
  }
};

// Activating the owner brings its windows back above it, each where it was
// among them: the higher of two stays the higher.
TEST_F(StackingFocusTest, OwnedWindowsComeBackAboveTheirOwnerInTheirOrder) {
  HWND client = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client);
  const HWND lower = Frame("Lower", 150, 150, client);
  const HWND upper = Frame("Upper", 180, 180, client);
  ASSERT_EQ(ZOrder({main, lower, upper}), (std::vector<HWND>{upper, lower, main}));
  WinSetActiveWindow(HWND_DESKTOP, main);
  gui::PumpUntilIdle();
  EXPECT_EQ(ZOrder({main, lower, upper}), (std::vector<HWND>{upper, lower, main}));
  // The lower one activated comes up, above the other, both above the owner.
  WinSetActiveWindow(HWND_DESKTOP, lower);
  WinSetActiveWindow(HWND_DESKTOP, main);
  gui::PumpUntilIdle();
  EXPECT_EQ(ZOrder({main, lower, upper}), (std::vector<HWND>{lower, upper, main}));
}

// While a modal dialog runs, the owner's frame and the windows it owns (a
// tool window like the floating calendar) stay beneath it and cannot take
// the keyboard: activating them, clicking them or giving one of them the
// focus leaves the dialog active; the focus given waits for the dialog's
// end. Escape reaches the dialog.
TEST_F(StackingFocusTest, AModalDialogStaysAboveAndKeepsTheKeyboardFromWhatItBlocks) {
  HWND client = 0, toolClient = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client);
  const HWND button = WinCreateWindow(client, WC_BUTTON, "Go", WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 20, client,
                                      HWND_TOP, 77, nullptr, nullptr);
  const HWND tool = Frame("Tool", 400, 300, client, &toolClient);
  WinSetActiveWindow(HWND_DESKTOP, main);
  gui::PumpUntilIdle();
  std::vector<std::string> failures;
  auto check = [&](HWND dlg, const std::string& after) {
    gui::PumpUntilIdle();
    if (ActiveTop() != dlg) failures.push_back(after + ": the dialog is not active");
    if (!FocusIn(dlg)) failures.push_back(after + ": the focus left the dialog");
    if (ZOrder({main, tool, dlg}).front() != dlg) failures.push_back(after + ": the dialog is not on top");
  };
  bool escaped = false;
  gui::SetModalHook([&](HWND dlg) {
    check(dlg, "opened");
    WinSetActiveWindow(HWND_DESKTOP, tool);
    check(dlg, "tool activated");
    WinSetWindowPos(tool, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    check(dlg, "tool raised");
    WinSetActiveWindow(HWND_DESKTOP, main);
    check(dlg, "owner activated");
    WinSetFocus(HWND_DESKTOP, toolClient);
    check(dlg, "focus given to the tool");
    WinSetFocus(HWND_DESKTOP, button);
    check(dlg, "focus given to the owner's button");
    // A click on the tool goes to it, but the keyboard stays.
    SWP at;
    WinQueryWindowPos(tool, &at);
    gui::InjectClick(POINTL{at.x + at.cx - 10, at.y + 10});
    check(dlg, "tool clicked");
    escaped = true;
    EndByEscape(dlg);
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, &WinDefDlgProc, 0, IDD_SMALL, nullptr), DID_CANCEL);
  gui::SetModalHook(nullptr);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(failures, std::vector<std::string>{});
  // The owner is active again, with the focus it was given meanwhile.
  gui::PumpUntilIdle();
  EXPECT_EQ(ActiveTop(), main);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), button);
}

// A modal dialog opened while another runs, by the same owner, lies above
// the first, which it blocks in turn; when it ends the first has the
// keyboard again (not their owner).
TEST_F(StackingFocusTest, ANestedModalDialogOfTheSameOwnerCoversTheFirst) {
  HWND client = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client);
  WinSetActiveWindow(HWND_DESKTOP, main);
  HWND outer = 0, inner = 0;
  std::vector<std::string> failures;
  gui::SetModalHook([&](HWND dlg) {
    gui::PumpUntilIdle();
    if (WinQueryWindowUShort(dlg, QWS_ID) == IDD_SMALL) {
      outer = dlg;
      EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, &WinDefDlgProc, 0, IDD_EVERY_CONTROL, nullptr), DID_CANCEL);
      gui::PumpUntilIdle();
      if (ActiveTop() != outer) failures.push_back("the first dialog is not active again");
      if (ZOrder({main, outer}).front() != outer) failures.push_back("the first dialog is not on top again");
      WinPostMsg(outer, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
      return;
    }
    inner = dlg;
    if (ZOrder({main, outer, inner}) != std::vector<HWND>{inner, outer, main}) failures.push_back("opened");
    WinSetActiveWindow(HWND_DESKTOP, outer);
    gui::PumpUntilIdle();
    if (ActiveTop() != inner || ZOrder({outer, inner}).front() != inner) failures.push_back("first activated");
    EndByEscape(inner);
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, &WinDefDlgProc, 0, IDD_SMALL, nullptr), DID_OK);
  gui::SetModalHook(nullptr);
  EXPECT_NE(inner, 0u);
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// A dialog procedure that answers TRUE to WM_INITDLG (it would see to the
// focus) and leaves the focus outside still opens with the keyboard on its
// first tab stop: typed text lands there.
TEST_F(StackingFocusTest, ADialogThatLeftTheFocusOutsideOpensOnItsFirstTabStop) {
  HWND client = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client);
  WinSetActiveWindow(HWND_DESKTOP, main);
  std::string typed;
  HWND focused = 0, first = 0;
  gui::SetModalHook([&](HWND dlg) {
    gui::PumpUntilIdle();
    focused = WinQueryFocus(HWND_DESKTOP);
    first = WinWindowFromID(dlg, ID_ENTRY_NAME);
    WinSetWindowText(first, "");
    for (char c : std::string("Ann")) gui::InjectChar(static_cast<UCHAR>(c));
    gui::PumpUntilIdle();
    char text[32] = {};
    WinQueryWindowText(first, sizeof text, text);
    typed = text;
    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  });
  WinDlgBox(HWND_DESKTOP, client, &SaysItFocusesProc, 0, IDD_EVERY_CONTROL, nullptr);
  gui::SetModalHook(nullptr);
  EXPECT_EQ(focused, first);
  EXPECT_EQ(typed, "Ann");
}

// The help window comes up active; Escape and its Close button close it,
// and the window that asked for help has the keyboard again, not a window
// it owns that stands higher (the note palette).
TEST_F(StackingFocusTest, TheHelpWindowClosesWithEscapeOrCloseAndGivesTheKeyboardBack) {
  HWND client = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client);
  const HWND tool = Frame("Tool", 400, 300, client);
  WinSetActiveWindow(HWND_DESKTOP, main);
  HELPINIT init{};
  init.cb = sizeof init;
  init.pszHelpWindowTitle = const_cast<PSZ>("Test Help");
  const HWND help = WinCreateHelpInstance(hab_, &init);
  ASSERT_NE(help, 0u);
  ASSERT_TRUE(WinAssociateHelpInstance(help, main));
  for (const char* how : {"escape", "close button"}) {
    SCOPED_TRACE(how);
    WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(0), MPFROMSHORT(HM_RESOURCEID));
    gui::PumpUntilIdle();
    const HWND window = ActiveTop();
    ASSERT_NE(window, main);
    ASSERT_NE(window, tool);
    EXPECT_TRUE(WinIsWindowVisible(window));
    if (std::string(how) == "escape") {
      gui::InjectVirtualKey(VK_ESC);
    } else {
      const HWND close = WinWindowFromID(WinWindowFromID(window, FID_CLIENT), 0x7F02);
      ASSERT_NE(close, 0u);
      char text[16] = {};
      WinQueryWindowText(close, sizeof text, text);
      EXPECT_STREQ(text, "Close");
      WinSendMsg(close, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
    }
    gui::PumpUntilIdle();
    EXPECT_FALSE(WinIsWindowVisible(window));
    EXPECT_EQ(ActiveTop(), main);
  }
  WinDestroyHelpInstance(help);
}

// After Escape closed the pull-down, the action bar alone stays selected;
// a function key then leaves the menu and does what it does in the window
// (its accelerator), where before the menu swallowed it.
TEST_F(StackingFocusTest, AFunctionKeyInMenuModeLeavesTheMenuAndReachesTheWindow) {
  HWND client = 0;
  const HWND main = Frame("Main", 100, 100, 0, &client, FCF_MENU | FCF_ACCELTABLE);
  WinSetActiveWindow(HWND_DESKTOP, main);
  gui::PumpUntilIdle();
  const HWND bar = WinWindowFromID(main, FID_MENU);
  ASSERT_NE(bar, 0u);
  for (USHORT vk : {VK_F10, VK_DOWN, VK_ESC}) {
    gui::InjectVirtualKey(vk);
    gui::PumpUntilIdle();
  }
  ASSERT_EQ(gui::MenuModeWindow(), bar) << "the bar should still be selected after one Escape";
  gui::InjectVirtualKey(VK_F5);  // IDM_OPEN in the frame's accelerator table
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  EXPECT_EQ(g_commands, std::vector<ULONG>{IDM_OPEN});
  // A letter with no mnemonic stays the menu's.
  gui::InjectVirtualKey(VK_F10);
  gui::InjectChar('q');
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), bar);
  gui::InjectVirtualKey(VK_ESC);
  gui::PumpUntilIdle();
}

// The shell's next place is passed over when a window's top-left corner
// stands there already.
TEST_F(StackingFocusTest, TheShellsPlaceForANewWindowPassesOverAHeldOne) {
  // The places step down and to the right from the first, which lies a
  // quarter of the spare width in.
  const LONG step = 24;
  SWP place{};
  LONG first = -1;
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(WinQueryTaskSizePos(hab_, 0, &place));
    first = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - place.cx) / 4;
    if (place.x == first) break;
  }
  ASSERT_EQ(place.x, first) << "the shell never gave its first place";
  // The second place is held by a window of this process.
  const HWND holder = Frame("Holder", 0, 0, 0);
  WinSetWindowPos(holder, 0, place.x + step, place.y - step, place.cx, place.cy, SWP_MOVE | SWP_SIZE);
  SWP next{};
  ASSERT_TRUE(WinQueryTaskSizePos(hab_, 0, &next));
  EXPECT_EQ(next.x, place.x + 2 * step);
  EXPECT_EQ(next.y + next.cy, place.y + place.cy - 2 * step);
  WinDestroyWindow(holder);
}

}  // namespace
