// The icon bar's options dialogs run modally on the dialog frame, driven
// through the modal hook: the edge and availability reach the option word
// and the client's layout only on a real change; "Choose Icon" inserts,
// changes and leaves slots as the Parts say.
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

namespace olm::testing {
namespace {

std::vector<ULONG> g_layouts;
std::vector<LONG> g_findResults;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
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
        gui::PumpUntilIdle(200);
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

}  // namespace
}  // namespace olm::testing
