// Mouse and keyboard input: clicks and their gestures (click, context
// menu, begin-drag), the capture, activation by a click, key flags, keys
// typed ahead of a focus change, and a dialog's own action bar and
// accelerator table.
#include <thread>

#include "platform/gui/frames/accelerator.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/gui/core/window_create.h"

namespace {

std::vector<std::string> g_seen;

std::string Where(MPARAM mp1) {
  return std::to_string(static_cast<SHORT>(SHORT1FROMMP(mp1))) + "," +
         std::to_string(static_cast<SHORT>(SHORT2FROMMP(mp1)));
}

MRESULT MouseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const std::string name = gui_test::NameOf(hwnd);
  switch (msg) {
    case WM_BUTTON1DOWN:
      g_seen.push_back(name + " down1 " + Where(mp1));
      break;
    case WM_BUTTON1UP:
      g_seen.push_back(name + " up1 " + Where(mp1));
      break;
    case WM_BUTTON1DBLCLK:
      g_seen.push_back(name + " dbl1");
      break;
    case WM_BUTTON1CLICK:
      g_seen.push_back(name + " click1");
      break;
    case WM_BUTTON2DOWN:
      g_seen.push_back(name + " down2");
      break;
    case WM_BUTTON2UP:
      g_seen.push_back(name + " up2");
      break;
    case WM_BUTTON2CLICK:
      g_seen.push_back(name + " click2");
      break;
    case WM_CONTEXTMENU:
      g_seen.push_back(name + " contextmenu " + (SHORT1FROMMP(mp2) ? "pointer" : "keyboard"));
      break;
    case WM_BUTTON2MOTIONSTART:
      g_seen.push_back(name + " motion2");
      break;
    case WM_BUTTON2MOTIONEND:
      g_seen.push_back(name + " motionend2");
      break;
    case WM_BEGINDRAG:
      g_seen.push_back(name + " begindrag " + Where(mp1));
      break;
    case WM_CHAR:
      if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        g_seen.push_back(name + " char " + std::to_string(SHORT1FROMMP(mp2)) + " flags " +
                         std::to_string(SHORT1FROMMP(mp1) & (KC_CHAR | KC_VIRTUALKEY | KC_SHIFT | KC_CTRL | KC_ALT)));
        return MRFROMSHORT(TRUE);
      }
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class InputTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_seen.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Mouse", &MouseProc, 0, 0));
  }
  HWND Make(HWND parent, const char* name, LONG x, LONG y, LONG cx, LONG cy) {
    HWND h = WinCreateWindow(parent, "Test.Mouse", name, WS_VISIBLE, x, y, cx, cy, parent == HWND_DESKTOP ? 0 : parent,
                             HWND_TOP, 1, nullptr, nullptr);
    gui_test::NameWindow(h, name);
    return h;
  }
};

TEST_F(InputTest, ClicksActivateAndArriveWithTheirGestures) {
  HWND back = Make(HWND_DESKTOP, "back", 0, 0, 300, 300);
  HWND front = Make(HWND_DESKTOP, "front", 400, 0, 200, 200);
  HWND child = Make(front, "child", 50, 50, 40, 40);
  WinSetActiveWindow(HWND_DESKTOP, back);
  gui::InjectClick(POINTL{460, 70});  // 10,20 into the child
  gui::PumpUntilIdle();
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), front);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"child down1 10,20", "child up1 10,20", "child click1"}));
  // A second click soon after is a double click.
  g_seen.clear();
  gui::InjectClick(POINTL{460, 70});
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"child dbl1", "child up1 10,20", "child click1"}));
  // Button 2: click and context menu.
  g_seen.clear();
  gui::InjectClick(POINTL{420, 10}, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"front down2", "front up2", "front click2", "front contextmenu pointer"}));
  // Button 2 held and moved (later than a double click could be): a drag
  // begins where the button went down.
  gui::SetManualMessageClock(gui::MessageClockNow() + 10000);
  g_seen.clear();
  gui::MouseEvent e;
  e.pos = POINTL{420, 10};
  e.action = gui::MouseAction::kPress;
  e.button = 2;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kMove;
  e.pos = POINTL{440, 30};
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kRelease;
  gui::InjectMouse(e);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"front down2", "front motion2", "front begindrag 20,10", "front up2",
                                              "front motionend2"}));
  // Shift+F10 asks for the context menu from the keyboard.
  WinSetFocus(HWND_DESKTOP, child);
  g_seen.clear();
  gui::InjectVirtualKey(VK_F10, /*shift=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen.back(), "child contextmenu keyboard");
  WinDestroyWindow(back);
  WinDestroyWindow(front);
}

// A drag whose moves the screen reports off every window (the pointer left
// the window in one jump) still begins in the window pressed, and a release
// off every window ends it: a move after it, with no button down, begins
// nothing.
TEST_F(InputTest, ADragThatLeavesEveryWindowBeginsAndEndsThereAllTheSame) {
  gui::SetManualMessageClock(gui::MessageClockNow() + 20000);  // no double click with a click before
  HWND w = Make(HWND_DESKTOP, "w", 100, 100, 100, 100);
  gui::MouseEvent e;
  e.button = 2;
  e.pos = POINTL{190, 150};
  e.action = gui::MouseAction::kPress;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kMove;
  e.pos = POINTL{400, 400};
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kRelease;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kMove;
  e.pos = POINTL{500, 300};
  gui::InjectMouse(e);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"w down2", "w motion2", "w begindrag 90,50", "w motionend2"}));
  WinDestroyWindow(w);
}

TEST_F(InputTest, TheCaptureTakesTheMouseAndDisabledWindowsTakeNone) {
  HWND top = Make(HWND_DESKTOP, "top", 0, 0, 300, 300);
  HWND a = Make(top, "a", 0, 0, 100, 100);
  HWND b = Make(top, "b", 150, 150, 100, 100);
  ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), a);
  gui::InjectClick(POINTL{160, 170});  // over b, but a has the capture
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen[0], "a down1 160,170");
  WinSetCapture(HWND_DESKTOP, 0);
  g_seen.clear();
  WinEnableWindow(b, FALSE);
  const int beeps = gui::NullBackendBeepCount();
  gui::InjectClick(POINTL{160, 170});
  gui::PumpUntilIdle();
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(gui::NullBackendBeepCount(), beeps + 1);
  POINTL where;
  WinQueryPointerPos(HWND_DESKTOP, &where);
  EXPECT_EQ(where.x, 160);
  EXPECT_EQ(where.y, 170);
  // The capture dies with its window.
  WinSetCapture(HWND_DESKTOP, a);
  WinDestroyWindow(a);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
  // And with the tree it is part of.
  WinSetCapture(HWND_DESKTOP, b);
  WinDestroyWindow(top);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(InputTest, KeysTypedAheadFollowTheFocusWhenTheyAreTaken) {
  HWND top = Make(HWND_DESKTOP, "top", 0, 0, 300, 300);
  HWND a = Make(top, "a", 0, 0, 100, 100);
  HWND b = Make(top, "b", 150, 150, 100, 100);
  WinSetFocus(HWND_DESKTOP, a);
  gui::InjectChar('x');
  // The focus moves before the key is taken from the queue.
  WinSetFocus(HWND_DESKTOP, b);
  gui::InjectChar('Y');
  gui::InjectChar('q', false, /*alt=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"b char 120 flags 1", "b char 89 flags 9", "b char 113 flags 33"}));
  EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_F1) & 0x8000, 0);
  WinDestroyWindow(top);
}

std::vector<ULONG> g_dialog_commands;
MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) != DID_OK && SHORT1FROMMP(mp1) != DID_CANCEL) {
    g_dialog_commands.push_back(SHORT1FROMMP(mp1));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(InputTest, ADialogHasItsOwnActionBarAndAcceleratorTable) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &DialogProc, 0, IDD_EVERY_CONTROL, nullptr);
  ASSERT_NE(dlg, 0u);
  // The action bar is loaded, laid out, and hidden until asked for.
  HWND bar = WinLoadMenu(dlg, 0, IDM_CORE_MAIN);
  ASSERT_EQ(WinWindowFromID(dlg, FID_MENU), bar);
  WinSendMsg(dlg, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  WinShowWindow(bar, FALSE);
  HACCEL table = WinLoadAccelTable(hab_, 0, IDA_CORE_MAIN);
  ASSERT_TRUE(WinSetAccelTable(hab_, table, dlg));
  gui::SetModalHook([&](HWND d) {
    // F5 is the dialog's accelerator for Open even in the entry field.
    gui::InjectVirtualKey(VK_F5);
    gui::PumpUntilIdle();
    // The hidden action bar dropped down from the keyboard: Edit, Undo.
    WinShowWindow(bar, TRUE);
    WinSendMsg(bar, MM_STARTMENUMODE, MPFROM2SHORT(FALSE, FALSE), nullptr);
    gui::InjectVirtualKey(VK_RIGHT);
    gui::InjectVirtualKey(VK_DOWN);
    gui::InjectVirtualKey(VK_NEWLINE);
    gui::PumpUntilIdle();
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  g_dialog_commands.clear();
  EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
  EXPECT_EQ(g_dialog_commands, (std::vector<ULONG>{IDM_OPEN, IDM_UNDO}));
  WinDestroyWindow(dlg);
  WinDestroyAccelTable(table);
}

TEST_F(InputTest, WindowsOfAnotherThreadAreMovedAndRenamedOnTheirThread) {
  HWND worker_window = 0;
  std::atomic<bool> ready{false}, done{false};
  std::thread worker([&] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 10);
    worker_window = WinCreateWindow(HWND_OBJECT, "Test.Mouse", "old", 0, 0, 0, 10, 10, 0, HWND_TOP, 3, nullptr,
                                    nullptr);
    ready = true;
    QMSG q;
    while (!done) {
      if (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
        WinDispatchMsg(hab, &q);
      } else {
        WinWaitMsg(hab, 0, 0);
      }
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  while (!ready) std::this_thread::yield();
  ASSERT_TRUE(WinSetWindowPos(worker_window, 0, 5, 6, 70, 80, SWP_MOVE | SWP_SIZE));
  ASSERT_TRUE(WinSetWindowText(worker_window, "new"));
  SWP pos;
  WinQueryWindowPos(worker_window, &pos);
  EXPECT_EQ(pos.cx, 70);
  char text[8];
  WinQueryWindowText(worker_window, sizeof(text), text);
  EXPECT_STREQ(text, "new");
  EXPECT_FALSE(WinDestroyWindow(worker_window));  // only its own thread may
  done = true;
  WinPostMsg(worker_window, WM_NULL, nullptr, nullptr);
  worker.join();
}

}  // namespace
