// The icon bar's options dialogs run modally on the dialog frame, driven
// through the modal hook: the edge and availability reach the option word
// and the client's layout only on a real change; "Choose Icon" inserts a
// command (the slots behind it move on), changes one, leaves the bar as it
// was for Cancel or the same command, turns a deleted button blank, says
// when the bar is full, and its commands can be dragged onto the bar while
// the dialogs are up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/views/client_views.h"
#include "client/views/icon_bar_table.h"
#include "client/views/icon_list.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/message_queue.h"

namespace olm::testing {
namespace {

std::vector<ULONG> g_layouts;
std::vector<LONG> g_findResults;
// The rest of a drag with the mouse, played once the drag runs: the
// client's window is disabled under the dialogs, and pointer input over a
// disabled window before the drag captures the pointer would be lost.
constexpr ULONG kDragTimer = 77;
std::function<void()> g_restOfDrag;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == kDragTimer) {
    if (gui::DragInProgress() && g_restOfDrag) {
      WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kDragTimer);
      auto rest = std::move(g_restOfDrag);
      g_restOfDrag = nullptr;
      rest();
    }
    return nullptr;
  }
  if (msg == UM_LAYOUTCLIENT) {
    g_layouts.push_back(msg);
    return nullptr;
  }
  if (msg == UM_FINDRESULT) {
    g_findResults.push_back(LONGFROMMP(mp1));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

uint16_t CommandAt(int slot) {
  uint16_t command = 0;
  GetIconBarSlot(slot, nullptr, &command, nullptr);
  return command;
}

class IconBarDialogsTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    g_layouts.clear();
    g_findResults.clear();
    ResetIconBarTable();
    SetIconBarOptions(0x200);
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.DlgClient", &ClientProc, CS_CLIPCHILDREN, 0));
    client_ = WinCreateWindow(HWND_DESKTOP, "Test.DlgClient", "", WS_VISIBLE, 30, 30, 800, 500, 0, HWND_TOP, 1000,
                              nullptr, nullptr);
    SetClientWindow(client_);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
  }
  void TearDown() override {
    gui::SetModalHook({});
    SetClientWindow(0);
    if (client_) WinDestroyWindow(client_);
    ResetIconBarTable();
    SetIconBarOptions(0x200);
    DesktopWindowTest::TearDown();
  }
  // Runs `steps` on the first dialog that opens.
  void OnDialog(std::function<void(HWND)> steps) {
    gui::SetModalHook([steps, this](HWND dialog) {
      const ULONG id = WinQueryWindowUShort(dialog, QWS_ID);
      if (id == 2751 && !png_.empty()) {
        WinInvalidateRect(dialog, nullptr, TRUE);
        gui::PumpUntilIdle();
        RenderPng(dialog, png_);
        png_.clear();
      }
      steps(dialog);
    });
  }
  HWND client_ = 0;
  ClientState state_;
  std::string png_;
};

void Press(HWND dialog, ULONG id) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(id)), nullptr); }
void Check(HWND dialog, ULONG id, bool on) {
  WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), nullptr);
}

TEST_F(IconBarDialogsTest, TheOptionsChangeTheWordAndTheLayoutOnlyOnAChange) {
  OnDialog([](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), 2750);
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 11501));
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 11511));
    Check(dialog, 11501, false);
    Check(dialog, 11511, false);
    Check(dialog, 11513, true);
    Press(dialog, DID_OK);
  });
  state_.chooserFlags = 77;
  RunIconBarOptions(client_, &state_);
  gui::PumpUntilIdle();
  EXPECT_EQ(GetIconBarOptions(), 0x4000u | 0x0800u);
  EXPECT_EQ(g_layouts.size(), 1u);
  EXPECT_EQ(state_.chooserFlags, 77u);  // restored

  // OK without a change posts nothing.
  OnDialog([](HWND dialog) { Press(dialog, DID_OK); });
  RunIconBarOptions(client_, &state_);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_layouts.size(), 1u);
  // Cancel leaves the word.
  OnDialog([](HWND dialog) {
    Check(dialog, 11501, true);
    Press(dialog, DID_CANCEL);
  });
  RunIconBarOptions(client_, &state_);
  EXPECT_EQ(GetIconBarOptions(), 0x4000u | 0x0800u);
}

TEST_F(IconBarDialogsTest, ChooseIconInsertsChangesAndRefusesNothingChanged) {
  // Insert on slot 4 with the same command and gap: nothing changes.
  OnDialog([](HWND dialog) { Press(dialog, DID_OK); });
  InsertIconBarCommand(client_, &state_, 4);
  EXPECT_EQ(CountIconBarSlots(), 27);

  // Insert Snooze with a spacer before slot 4: slots 4.. move on.
  const uint16_t fourth = CommandAt(4);
  png_ = "choose_icon";
  OnDialog([](HWND dialog) {
    const HWND list = WinWindowFromID(dialog, 11505);
    PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(list, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    ASSERT_NE(r, nullptr);  // the first catalogue command is Snooze
    WinSendMsg(list, CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(TRUE, CRA_CURSORED | CRA_SELECTED));
    Check(dialog, 11507, true);
    Press(dialog, DID_OK);
  });
  InsertIconBarCommand(client_, &state_, 4);
  EXPECT_EQ(CountIconBarSlots(), 28);
  EXPECT_EQ(CommandAt(4), IDM_SNOOZE);
  EXPECT_EQ(CommandAt(5), fourth);
  uint16_t flags = 0;
  GetIconBarSlot(4, &flags, nullptr, nullptr);
  EXPECT_EQ(flags, kIconBarGapFlag);

  // Change slot 0 to the same: nothing; Cancel: nothing.
  OnDialog([](HWND dialog) { Press(dialog, DID_CANCEL); });
  ChangeIconBarCommand(client_, &state_, 0);
  EXPECT_EQ(CommandAt(0), IDM_VIEW_TODAY);

  // Delete the last used button: it turns blank and the count stays.
  const int used = CountIconBarSlots();
  RemoveIconBarCommand(client_, &state_, used - 1);
  EXPECT_EQ(CountIconBarSlots(), used);
  EXPECT_EQ(CommandAt(used - 1), kBlankCommand);
}

// With all thirty buttons in use, Insert says that the bar is full and
// opens nothing; the bar stays as it was.
TEST_F(IconBarDialogsTest, InsertingIntoAFullBarSaysSo) {
  for (int s = CountIconBarSlots(); s < kIconBarSlots; ++s) SetIconBarSlot(s, 0, IDM_SNOOZE, 0);
  ASSERT_EQ(CountIconBarSlots(), kIconBarSlots);
  std::vector<std::string> boxes;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return static_cast<ULONG>(MBID_CANCEL);
  });
  bool opened = false;
  OnDialog([&](HWND dialog) {
    opened = true;
    Press(dialog, DID_CANCEL);
  });
  EXPECT_NE(InsertIconBarCommand(client_, &state_, 4), 0);
  gui::SetMessageBoxHook(nullptr);
  EXPECT_FALSE(opened);
  EXPECT_EQ(boxes, std::vector<std::string>{"Sorry, the icon bar is full: delete an icon before inserting another."});
  EXPECT_EQ(CountIconBarSlots(), kIconBarSlots);
  EXPECT_EQ(CommandAt(kIconBarSlots - 1), IDM_SNOOZE);
}

TEST_F(IconBarDialogsTest, ChooseIconFindsInItsCatalogueAndTellsTheClient) {
  uint32_t afterSearch = 0, afterTyping = 0, afterMiss = 0;
  OnDialog([&](HWND dialog) {
    const HWND list = WinWindowFromID(dialog, 11505);
    // Find (from the client): case-blind, anywhere in the name.
    static char text[] = "SNOOZE";
    WinSendMsg(dialog, UM_SUMMARYFIND, MPFROMLONG(0), MPFROMP(text));
    afterSearch = QueryCursoredIconId(list);
    // A text typed into the list searches from the selected row on, so the
    // selected row matches itself.
    WinSendMsg(dialog, UM_FINDTEXT, nullptr, MPFROMP(text));
    afterTyping = QueryCursoredIconId(list);
    static char none[] = "no such command";
    WinSendMsg(dialog, UM_SUMMARYFIND, MPFROMLONG(0), MPFROMP(none));
    afterMiss = QueryCursoredIconId(list);
    Press(dialog, DID_CANCEL);
  });
  int32_t command = IDM_VIEW_TODAY, flags = 0;
  RunChooseIconDialog(client_, &state_, &command, &flags);
  gui::PumpUntilIdle();
  EXPECT_EQ(afterSearch, IDM_SNOOZE);
  EXPECT_EQ(afterTyping, IDM_SNOOZE);
  EXPECT_EQ(afterMiss, IDM_SNOOZE);
  EXPECT_EQ(g_findResults, (std::vector<LONG>{1, 1, 0}));
  EXPECT_EQ(command, IDM_VIEW_TODAY);  // cancelled
}

TEST_F(IconBarDialogsTest, ACommandDraggedFromChooseIconLandsOnTheBarWhileTheOptionsAreOpen) {
  const HWND bar = CreateIconBar(hab_, client_);
  ASSERT_NE(bar, 0u);
  LONG cx = 0, cy = 0;
  GetIconCellSize(bar, &cx, &cy);
  PostIconBarGeometry(client_, 0, -1, -1, cy);
  PostIconBarVisible(true);
  gui::PumpUntilIdle();
  int findSlot = -1;
  for (int s = 0; s < 30 && findSlot < 0; ++s) {
    if (CommandAt(s) == IDM_FIND) findSlot = s;
  }
  ASSERT_GE(findSlot, 0);
  const HWND find = WinWindowFromID(bar, IDM_FIND);
  ASSERT_NE(find, 0u);

  HWND options = 0;
  bool chooseRan = false, clientDisabledAfter = false, landedWhileOpen = false;
  std::string shot;
  // The steps in "Choose Icon"; both dialogs are cancelled whatever they
  // find.
  auto steps = [&](HWND dialog) {
    // The dialog below the bar, so that the bar's buttons can be reached.
    WinSetWindowPos(dialog, HWND_TOP, 40, 0, 0, 0, SWP_MOVE);
    gui::PumpUntilIdle();
    const HWND list = WinWindowFromID(dialog, 11505);
    PRECORDCORE snooze = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    while (snooze && GetIconRecordId(snooze) != IDM_SNOOZE) {
      snooze = static_cast<PRECORDCORE>(
          PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORD, MPFROMP(snooze), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
    ASSERT_NE(snooze, nullptr);
    Check(dialog, 11507, true);  // with a spacer before it
    RECTL r{};
    QUERYRECORDRECT q{sizeof q, snooze, FALSE, CMA_ICON};
    WinSendMsg(list, CM_QUERYRECORDRECT, MPFROMP(&r), MPFROMP(&q));
    POINTL from{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(list, HWND_DESKTOP, &from, 1);
    POINTL to = ToDesktop(find, 5, 5);
    ASSERT_EQ(WinWindowFromPoint(HWND_DESKTOP, &to, TRUE), find);
    ASSERT_FALSE(WinIsWindowEnabled(client_));  // the dialogs keep the client disabled
    auto mouse = [](gui::MouseAction action, POINTL p, int button) {
      gui::MouseEvent e;
      e.action = action;
      e.pos = p;
      e.button = button;
      gui::InjectMouse(e);
    };
    g_restOfDrag = [&] {
      mouse(gui::MouseAction::kMove, to, 0);
      mouse(gui::MouseAction::kMove, POINTL{to.x + 1, to.y}, 0);
      mouse(gui::MouseAction::kRelease, to, 2);
    };
    WinStartTimer(hab_, client_, kDragTimer, 50);
    mouse(gui::MouseAction::kMove, from, 0);
    mouse(gui::MouseAction::kPress, from, 2);
    mouse(gui::MouseAction::kMove, POINTL{from.x + 12, from.y + 12}, 0);
    gui::PumpUntilIdle();
    WinStopTimer(hab_, client_, kDragTimer);
    EXPECT_EQ(g_restOfDrag, nullptr);  // the drag ran
    g_restOfDrag = nullptr;
    landedWhileOpen = CommandAt(findSlot) == IDM_SNOOZE;
    clientDisabledAfter = !WinIsWindowEnabled(client_);
    shot = RenderPng(client_, "choose_icon_drag_bar");
  };
  gui::SetModalHook([&](HWND dialog) {
    const ULONG id = WinQueryWindowUShort(dialog, QWS_ID);
    if (id == 2750) {
      options = dialog;
      Press(dialog, 11502);  // ~Icons...
    } else if (id == 2751) {
      chooseRan = true;
      steps(dialog);
      Press(dialog, DID_CANCEL);
      Press(options, DID_CANCEL);
    }
  });
  RunIconBarOptions(client_, &state_);
  gui::PumpUntilIdle();
  ASSERT_TRUE(chooseRan);
  EXPECT_TRUE(landedWhileOpen);
  EXPECT_TRUE(clientDisabledAfter);
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(WinIsWindowEnabled(client_));
  uint16_t flags = 0;
  GetIconBarSlot(findSlot, &flags, nullptr, nullptr);
  EXPECT_EQ(CommandAt(findSlot), IDM_SNOOZE);
  EXPECT_EQ(flags, kIconBarGapFlag);
  EXPECT_EQ(WinQueryWindowUShort(find, QWS_ID), IDM_SNOOZE);
}

}  // namespace
}  // namespace olm::testing
