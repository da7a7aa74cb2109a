// Accelerators, dialogs and message boxes: keys reaching the frame before
// the focused control, a dialog from a resource template run modally with a
// scripted answer, the default dialog procedure, and message boxes answered
// by the test hook and by a scripted click.
#include <cstring>

#include "platform/gui/frames/accelerator.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/core/backend_internal.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/controls/button.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/controls/entry_field.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/frames/help.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/frames/message_box.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

using gui_test::NameWindow;
using gui_test::Recorder;

std::vector<std::string> g_events;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) g_events.push_back("command " + std::to_string(SHORT1FROMMP(mp1)));
  if (msg == WM_HELP) g_events.push_back("help");
  if (msg == WM_SUBSTITUTESTRING) return MRFROMP(SHORT1FROMMP(mp1) == 1 ? "Ann" : "?");
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT FieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
    const USHORT vk = SHORT2FROMMP(mp2);
    g_events.push_back(vk ? "key vk " + std::to_string(vk)
                          : "key char " + std::string(1, static_cast<char>(SHORT1FROMMP(mp2))));
    return MRFROMSHORT(TRUE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class AcceleratorsDialogsTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_events.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Client", &ClientProc, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Field", &FieldProc, 0, 0));
  }
};

TEST_F(AcceleratorsDialogsTest, AcceleratorsReachTheFrameBeforeTheFocusedControl) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_ACCELTABLE | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Client", "Keys", 0, 0, IDM_CORE_MAIN, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(WinQueryAccelTable(hab_, frame), 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 200, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  HWND field = WinCreateWindow(client, "Test.Field", "", WS_VISIBLE, 10, 10, 100, 20, client, HWND_TOP, 7, nullptr,
                               nullptr);
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, field));
  gui::InjectVirtualKey(VK_F5);                  // Open: translated
  gui::InjectChar('x');                          // no accelerator: the field's
  gui::InjectChar('s', /*ctrl=*/true);           // Save is disabled: not translated
  gui::InjectVirtualKey(VK_F9, /*shift=*/true);  // an item two submenus down
  gui::InjectVirtualKey(VK_F9);                  // Shift is part of the key
  gui::PumpUntilIdle();
  EXPECT_EQ(g_events, (std::vector<std::string>{"command 11", "key char x", "key char s", "command 21",
                                                "key vk " + std::to_string(VK_F9)}));
  // Enabling the item lets its key through.
  WinEnableMenuItem(WinWindowFromID(frame, FID_MENU), IDM_SAVE, TRUE);
  g_events.clear();
  gui::InjectChar('s', true);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_events, (std::vector<std::string>{"command 12"}));
  // A queue table applies to every frame of the thread.
  ACCELTABLE table{1, 437, {{AF_VIRTUALKEY | AF_CONTROL, VK_F2, 77}}};
  HACCEL qt = WinCreateAccelTable(hab_, &table);
  ASSERT_TRUE(WinSetAccelTable(hab_, qt, 0));
  g_events.clear();
  gui::InjectVirtualKey(VK_F2, false, true);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_events, (std::vector<std::string>{"command 77"}));
  WinSetAccelTable(hab_, 0, 0);
  WinDestroyAccelTable(qt);
  WinDestroyWindow(frame);
}

// Alt and a letter opens the action bar item with that mnemonic, as F10
// and the arrows do; accelerators keep their keys.
TEST_F(AcceleratorsDialogsTest, AltAndAMnemonicChoosesAnActionBarItemAfterTheAccelerators) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_ACCELTABLE | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Client", "Keys", 0, 0, IDM_CORE_MAIN, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 200, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, client));
  const HWND bar = WinWindowFromID(frame, FID_MENU);
  // Alt+E: Edit's pull-down opens with Undo selected; Enter chooses it.
  gui::InjectChar('e', false, /*alt=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), bar);
  gui::InjectVirtualKey(VK_NEWLINE);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"command " + std::to_string(IDM_UNDO)}));
  // Upper case too; a letter that no item has leaves the keys alone.
  g_events.clear();
  for (UCHAR ch : {'Z', 'F'}) {
    gui::InjectChar(ch, false, true);
    gui::PumpUntilIdle();
    EXPECT_EQ(gui::MenuModeWindow(), ch == 'F' ? bar : 0u) << ch;
  }
  gui::InjectVirtualKey(VK_ESC);
  gui::InjectVirtualKey(VK_ESC);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  // An accelerator on Alt+F wins over File's mnemonic.
  ACCELTABLE table{1, 437, {{AF_CHAR | AF_ALT, 'f', 78}}};
  HACCEL qt = WinCreateAccelTable(hab_, &table);
  ASSERT_TRUE(WinSetAccelTable(hab_, qt, 0));
  gui::InjectChar('f', false, true);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::MenuModeWindow(), 0u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"command 78"}));
  WinSetAccelTable(hab_, 0, 0);
  WinDestroyAccelTable(qt);
  WinDestroyWindow(frame);
}

struct DialogSeen {
  PVOID param = nullptr;
  HWND first_focus = 0;
  std::string name;
  std::string subst;
  ULONG check = 0;
  ULONG commands = 0;
};
DialogSeen g_seen;

MRESULT EveryControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      g_seen.param = mp2;
      g_seen.first_focus = HWNDFROMMP(mp1);
      WinSendDlgItemMsg(hwnd, ID_LIST_KIND, 0x0161 /* LM_INSERTITEM */, MPFROMSHORT(static_cast<USHORT>(-1)),
                        MPFROMP("Meeting"));
      return MRFROMSHORT(FALSE);
    case WM_COMMAND:
      ++g_seen.commands;
      if (SHORT1FROMMP(mp1) == DID_OK) {
        char buf[64];
        WinQueryDlgItemText(hwnd, ID_ENTRY_NAME, sizeof(buf), buf);
        g_seen.name = buf;
        WinQueryDlgItemText(hwnd, ID_STATIC_SUBST, sizeof(buf), buf);
        g_seen.subst = buf;
        g_seen.check = WinQueryButtonCheckstate(hwnd, ID_CHECK_REMIND);
      }
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(AcceleratorsDialogsTest, DialogFromTemplateRunsModallyWithAScriptedAnswer) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Test.Client", "Owner", 0, 0, 1, &client);
  WinSetWindowPos(frame, 0, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE);
  int creation_parameter = 42;
  g_seen = DialogSeen{};
  HWND seen_dialog = 0;
  bool owner_was_disabled = false;
  gui::SetModalHook([&](HWND dlg) {
    seen_dialog = dlg;
    owner_was_disabled = !WinIsWindowEnabled(frame);
    // Type a name over the selected text, tick the box with its mnemonic,
    // then press Enter (the default push button, OK).
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, ID_ENTRY_NAME));
    EXPECT_EQ(g_seen.first_focus, WinWindowFromID(dlg, ID_ENTRY_NAME));
    for (char c : std::string("Carol")) gui::InjectChar(static_cast<UCHAR>(c));
    gui::InjectChar('r', false, /*alt=*/true);
    gui::InjectVirtualKey(VK_NEWLINE);
  });
  const ULONG result = WinDlgBox(HWND_DESKTOP, client, &EveryControlProc, 0, IDD_EVERY_CONTROL, &creation_parameter);
  EXPECT_EQ(result, DID_OK);
  EXPECT_EQ(g_seen.param, &creation_parameter);
  EXPECT_EQ(g_seen.name, "Carol");
  EXPECT_EQ(g_seen.subst, "Dear Ann");
  EXPECT_EQ(g_seen.check, 1u);
  EXPECT_TRUE(owner_was_disabled);
  EXPECT_TRUE(WinIsWindowEnabled(frame));
  EXPECT_FALSE(WinIsWindow(hab_, seen_dialog));
  WinDestroyWindow(frame);
}

TEST_F(AcceleratorsDialogsTest, EscapeAndCloseCancelAndTabWalksTheTabStops) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &EveryControlProc, 0, IDD_EVERY_CONTROL, nullptr);
  ASSERT_NE(dlg, 0u);
  const std::vector<ULONG> tab_order = {ID_ENTRY_NAME, ID_CHECK_REMIND, ID_RADIO_ONE, ID_RADIO_TWO,
                                        ID_LIST_KIND,  ID_MLE_MEMO,     DID_OK,       DID_CANCEL};
  gui::SetModalHook([&](HWND d) {
    std::vector<ULONG> seen;
    for (size_t i = 0; i < tab_order.size(); ++i) {
      seen.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
      gui::InjectVirtualKey(VK_TAB);
      gui::PumpUntilIdle();
    }
    EXPECT_EQ(seen, tab_order);
    // Back to the first: Shift+Tab goes the other way round.
    gui::InjectVirtualKey(VK_TAB, /*shift=*/true);
    gui::PumpUntilIdle();
    EXPECT_EQ(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID), DID_CANCEL);
    WinPostMsg(d, WM_CHAR, MPFROMLONG(KC_VIRTUALKEY | (1u << 16)), MPFROM2SHORT(0x1B, VK_ESC));
  });
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  gui::SetModalHook([](HWND d) { WinPostMsg(d, WM_CLOSE, nullptr, nullptr); });
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  WinDestroyWindow(dlg);
}

// Dialogs nested three deep, the innermost asking to end every loop beyond
// the first `keep`: it and those it is nested in down to that depth end as
// if cancelled, innermost first, each caller going on; a dialog opened
// after that beyond `keep` ends unshown; a loop kept runs on, and once the
// end is lifted dialogs run again.
constexpr ULONG kOpenInner = 500;
constexpr ULONG kEndLoops = WM_USER + 1;
struct Nesting {
  int keep = 0;
  int shown = 0;
  std::vector<std::string> seen;
};
Nesting g_nest;

MRESULT NestingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == kOpenInner) {
    const std::string depth = std::to_string(gui::ModalDepth() + 1);
    const ULONG inner = WinDlgBox(HWND_DESKTOP, hwnd, &NestingProc, 0, IDD_EVERY_CONTROL, nullptr);
    g_nest.seen.push_back("ended " + depth + " " + std::to_string(inner));
    // What a cancelled dialog's caller may open next.
    const ULONG after = WinDlgBox(HWND_DESKTOP, hwnd, &NestingProc, 0, IDD_EVERY_CONTROL, nullptr);
    g_nest.seen.push_back("after " + depth + " " + std::to_string(after));
    if (gui::ModalDepth() == g_nest.keep && g_nest.keep > 0) {
      gui::EndModalLoopsBeyond(-1);
      const ULONG again = WinDlgBox(HWND_DESKTOP, hwnd, &NestingProc, 0, IDD_EVERY_CONTROL, nullptr);
      g_nest.seen.push_back("again " + depth + " " + std::to_string(again));
      WinDismissDlg(hwnd, DID_OK);
    }
    return nullptr;
  }
  if (msg == kEndLoops) {
    gui::EndModalLoopsBeyond(g_nest.keep);
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(AcceleratorsDialogsTest, EndingModalLoopsCancelsTheNestedDialogsInnermostFirst) {
  const std::string c = std::to_string(DID_CANCEL);
  const struct {
    int keep;
    ULONG outer;
    std::vector<std::string> seen;
  } cases[] = {
      {0, DID_CANCEL, {"shown 1", "shown 2", "shown 3", "ended 3 " + c, "after 3 " + c, "ended 2 " + c, "after 2 " + c}},
      {1,
       DID_OK,
       {"shown 1", "shown 2", "shown 3", "ended 3 " + c, "after 3 " + c, "ended 2 " + c, "after 2 " + c, "shown 2",
        "again 2 " + c}},
  };
  for (const auto& t : cases) {
    g_nest = Nesting{};
    g_nest.keep = t.keep;
    gui::SetModalHook([](HWND dlg) {
      const int depth = gui::ModalDepth();
      g_nest.seen.push_back("shown " + std::to_string(depth));
      ++g_nest.shown;
      if (g_nest.shown > 3) {
        WinPostMsg(dlg, WM_CLOSE, nullptr, nullptr);  // the dialog run once the end is lifted
      } else if (depth < 3) {
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(kOpenInner), nullptr);
      } else {
        WinPostMsg(dlg, kEndLoops, nullptr, nullptr);
      }
    });
    const ULONG outer = WinDlgBox(HWND_DESKTOP, 0, &NestingProc, 0, IDD_EVERY_CONTROL, nullptr);
    EXPECT_EQ(outer, t.outer) << t.keep;
    EXPECT_EQ(g_nest.seen, t.seen) << t.keep;
    EXPECT_EQ(gui::ModalDepth(), 0);
    gui::EndModalLoopsBeyond(-1);
  }
  gui::SetModalHook(nullptr);
}

// A template's size is the dialog's client area, its origin the area's
// lower-left corner: the frame's border and title bar go around it, so a
// control at the template's top stands right under the title bar and one
// from edge to edge right inside the border.
TEST_F(AcceleratorsDialogsTest, TheFrameGoesAroundTheTemplatesArea) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &WinDefDlgProc, 0, IDD_EDGE_TO_EDGE, nullptr);
  ASSERT_NE(dlg, 0u);
  const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG t = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  auto pos = [](HWND h) {
    SWP p{};
    WinQueryWindowPos(h, &p);
    return p;
  };
  const SWP frame = pos(dlg);
  EXPECT_EQ(frame.x, 20);
  EXPECT_EQ(frame.y, 20);
  EXPECT_EQ(frame.cx, 300 + 2 * b);
  EXPECT_EQ(frame.cy, 120 + 2 * b + t);
  RECTL client{0, 0, frame.cx, frame.cy};
  ASSERT_TRUE(WinCalcFrameRect(dlg, &client, TRUE));
  EXPECT_EQ(client.xLeft, b);
  EXPECT_EQ(client.yBottom, b);
  EXPECT_EQ(client.xRight, b + 300);
  EXPECT_EQ(client.yTop, b + 120);
  const SWP banner = pos(WinWindowFromID(dlg, ID_STATIC_BANNER));
  EXPECT_EQ(banner.x, b);
  EXPECT_EQ(banner.cx, 300);
  EXPECT_EQ(banner.y + banner.cy, pos(WinWindowFromID(dlg, FID_TITLEBAR)).y);
  const SWP band = pos(WinWindowFromID(dlg, ID_STATIC_BAND));
  EXPECT_EQ(band.x, b);
  EXPECT_EQ(band.y, b);
  EXPECT_EQ(band.x + band.cx, frame.cx - b);
  const SWP ok = pos(WinWindowFromID(dlg, DID_OK));
  EXPECT_EQ(ok.x, b + 12);
  EXPECT_EQ(ok.y, b + 28);
  WinDestroyWindow(dlg);
}

TEST_F(AcceleratorsDialogsTest, AutoRadioButtonsOfAGroupExcludeEachOther) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &EveryControlProc, 0, IDD_EVERY_CONTROL, nullptr);
  WinSendDlgItemMsg(dlg, ID_RADIO_ONE, BM_CLICK, nullptr, nullptr);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ID_RADIO_ONE), 1);
  WinSendDlgItemMsg(dlg, ID_RADIO_TWO, BM_CLICK, nullptr, nullptr);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ID_RADIO_ONE), 0);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg, ID_RADIO_TWO), 1);
  EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(dlg, ID_RADIO_ONE, BM_QUERYCHECKINDEX, nullptr, nullptr)), 1);
  // Buttons owner-drawn by the dialog ask it to paint with their state.
  EXPECT_TRUE(WinSendDlgItemMsg(dlg, DID_OK, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr));
  EXPECT_FALSE(WinQueryWindowULong(WinWindowFromID(dlg, DID_OK), QWL_STYLE) & BS_DEFAULT);
  WinDestroyWindow(dlg);
}

TEST_F(AcceleratorsDialogsTest, MessageBoxAnsweredByTheHook) {
  std::vector<gui::MessageBoxRequest> asked;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& r) {
    asked.push_back(r);
    return r.style & MB_YESNO ? MBID_NO : MBID_OK;
  });
  const int beeps = gui::NullBackendBeepCount();
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Erase?", "Zorvel", 64785, MB_YESNO | MB_QUERY | MB_DEFBUTTON2),
            MBID_NO);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Done.", "Zorvel", 0, MB_OK | MB_INFORMATION), MBID_OK);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "Erase?");
  EXPECT_EQ(asked[0].id, 64785u);
  EXPECT_EQ(asked[0].style & MB_DEFBUTTON2, MB_DEFBUTTON2);
  // A hooked box sounds nothing.
  EXPECT_EQ(gui::NullBackendBeepCount(), beeps);
}

TEST_F(AcceleratorsDialogsTest, MessageBoxShownAndAnsweredByAScriptedClick) {
  const int beeps = gui::NullBackendBeepCount();
  HWND box = 0;
  ULONG default_focus = 0;
  gui::SetModalHook([&](HWND b) {
    box = b;
    default_focus = WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID);
    EXPECT_NE(WinWindowFromID(b, MBID_YES), 0u);
    EXPECT_NE(WinWindowFromID(b, MBID_CANCEL), 0u);
    WinSendMsg(WinWindowFromID(b, MBID_YES), BM_CLICK, nullptr, nullptr);
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Save the changes?", "Editor", 4000,
                          MB_YESNOCANCEL | MB_WARNING | MB_DEFBUTTON2 | MB_MOVEABLE),
            MBID_YES);
  EXPECT_EQ(default_focus, MBID_NO);
  EXPECT_EQ(WinQueryWindowUShort(box, QWS_ID), 0u);  // destroyed
  EXPECT_EQ(gui::NullBackendBeepCount(), beeps + 1);
  // Escape in a Yes/No box answers No; with the alarm off there is no beep.
  WinSetSysValue(HWND_DESKTOP, SV_ALARM, 0);
  gui::SetModalHook([](HWND) { gui::InjectVirtualKey(VK_ESC); });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Really?", "Editor", 0, MB_YESNO | MB_ERROR), MBID_NO);
  EXPECT_EQ(gui::NullBackendBeepCount(), beeps + 1);
  WinSetSysValue(HWND_DESKTOP, SV_ALARM, 1);
}

// A box sizes itself to the lines its text breaks into and stays on the
// screen with its buttons, however long the text: one taller than the
// screen scrolls. Before, the height was guessed from the text's width in
// one line (blank lines under a text of short sentences) and a long text
// (a repair's report at scale 2) made a box taller than the screen, its
// buttons out of reach.
TEST_F(AcceleratorsDialogsTest, AMessageBoxFitsItsTextAndTheScreen) {
  const LONG was_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG was_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // 1280 x 900 at scale 2, and at scale 3 (a screen narrower than the
  // widest text).
  for (const SIZEL screen : {SIZEL{640, 450}, SIZEL{426, 300}}) {
    gui::SetNullBackendScreen(screen.cx, screen.cy);
    SCOPED_TRACE(std::to_string(screen.cx) + " x " + std::to_string(screen.cy));
    const LONG line = gui::WindowTextMetrics(HWND_DESKTOP).height;
    struct Case {
      const char* name;
      std::string text;
      LONG lines;  // the lines it shows at once; 0: it scrolls
    };
    std::string sentences, many;
    for (int i = 1; i <= 6; ++i) {
      sentences += std::string(i > 1 ? "\n" : "") + "Short sentence number " + std::to_string(i) + ".";
    }
    for (int i = 1; i <= 60; ++i) {
      many += "Lost: the note of Tue 10 Mar 2026 at 08:" + std::to_string(10 + i % 50) + ".\n";
    }
    const std::vector<Case> cases = {
        {"one line", "Done.", 1},
        {"six short sentences", sentences, 6},
        {"taller than the screen", many, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      bool seen = false;
      gui::SetModalHook([&](HWND box) {
        seen = true;
        SWP b;
        ASSERT_TRUE(WinQueryWindowPos(box, &b));
        EXPECT_GE(b.x, 0);
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.x + b.cx, screen.cx);
        EXPECT_LE(b.y + b.cy, screen.cy);
        // The button is within the box and on the screen.
        const HWND ok = WinWindowFromID(box, MBID_OK);
        ASSERT_NE(ok, 0u);
        SWP o;
        ASSERT_TRUE(WinQueryWindowPos(ok, &o));
        EXPECT_GE(o.y, 0);
        EXPECT_LE(o.y + o.cy, b.cy);
        // The text: its control holds it whole, as tall as its lines.
        HWND text = 0;
        for (HWND child = WinQueryWindow(box, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
          char held[4096] = "";
          WinQueryWindowText(child, sizeof held, held);
          if (c.text == held) text = child;
        }
        ASSERT_NE(text, 0u);
        SWP t;
        ASSERT_TRUE(WinQueryWindowPos(text, &t));
        char kind[16] = "";
        WinQueryClassName(text, sizeof kind, kind);
        if (c.lines > 0) {
          EXPECT_EQ(t.cy, c.lines * line);
          EXPECT_STREQ(kind, WC_STATIC);
        } else {
          EXPECT_STREQ(kind, WC_MLE);
          EXPECT_GE(t.cy, 10 * line);
        }
        WinSendMsg(ok, BM_CLICK, nullptr, nullptr);
      });
      EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, c.text.c_str(), "Zorvel", 0, MB_OK), MBID_OK);
      EXPECT_TRUE(seen);
    }
  }
  gui::SetModalHook(nullptr);
  gui::SetNullBackendScreen(was_cx, was_cy);
}

MRESULT HelpClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == HM_HELPSUBITEM_NOT_FOUND) {
    g_events.push_back("subitem " + std::to_string(SHORT1FROMMP(mp2)) + " " + std::to_string(SHORT2FROMMP(mp2)));
    WinSendMsg(WinQueryHelpInstance(WinQueryWindow(hwnd, QW_PARENT)), HM_DISPLAY_HELP,
               MPFROMSHORT(SHORT2FROMMP(mp2)), MPFROMSHORT(HM_RESOURCEID));
    return MRFROMSHORT(TRUE);
  }
  if (msg == HM_QUERY_KEYS_HELP) return MRFROMSHORT(795);
  if (msg == HM_ERROR) {
    g_events.push_back("error " + std::to_string(LONGFROMMP(mp1)));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(AcceleratorsDialogsTest, HelpRequestsReachTheProgramAndShowPanels) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.HelpClient", &HelpClientProc, 0, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.HelpClient", "Main", 0, 0, 1000, &client);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 200, SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  HWND field = WinCreateWindow(client, "Test.Field", "", WS_VISIBLE, 0, 0, 10, 10, client, HWND_TOP, 301, nullptr,
                               nullptr);
  WinSetFocus(HWND_DESKTOP, field);
  HELPINIT hi{};
  hi.cb = sizeof(hi);
  hi.pszHelpWindowTitle = const_cast<PSZ>("Zorvel Help");
  hi.pszHelpLibraryName = const_cast<PSZ>("ZORVEL.HLP");
  HWND instance = WinCreateHelpInstance(hab_, &hi);
  ASSERT_NE(instance, 0u);
  ASSERT_TRUE(WinAssociateHelpInstance(instance, frame));
  gui::InjectVirtualKey(VK_F1);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_events, (std::vector<std::string>{"subitem 1000 301"}));
  EXPECT_EQ(gui::LastHelpPanel(), 301u);
  EXPECT_NE(gui::HelpWindowText().find("301"), std::string::npos);
  EXPECT_NE(gui::HelpWindowText().find("Zorvel Help"), std::string::npos);
  WinSendMsg(instance, HM_KEYS_HELP, nullptr, nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 795u);
  // No panel id: the panel on using help, not an error.
  g_events.clear();
  WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMLONG(0), MPFROMSHORT(HM_RESOURCEID));
  EXPECT_TRUE(g_events.empty()) << g_events.front();
  EXPECT_EQ(gui::LastHelpPanel(), 0u);
  EXPECT_EQ(gui::HelpWindowText().find("Using help\nPress F1"), 0u) << gui::HelpWindowText();
  EXPECT_TRUE(WinDestroyHelpInstance(instance));
  WinDestroyWindow(frame);
}

}  // namespace
