// The workspace dialogs driven through the modal hook on a main frame of
// the test's own, with the test's own profile: parts saved now and the
// save-at-close choice reach the profile, a saved layout is restored, the
// open-window boxes show and hide the note palette at once, and Cancel
// changes nothing. Both dialogs are rendered to PNG.
#include "client/views/workspace_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/toolkit/client_state.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/saved_state.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/frames/dialog.h"

namespace olm::testing {
namespace {

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

void Press(HWND dialog, ULONG id) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(id)), nullptr); }
void Click(HWND dialog, ULONG id) { WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr); }
bool Checked(HWND dialog, ULONG id) { return WinQueryButtonCheckstate(dialog, id) != 0; }
bool Enabled(HWND dialog, ULONG id) { return WinIsControlEnabled(dialog, id) != 0; }

class WorkspaceDialogTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    LoadStringById(hab_, 0);
    SetWindowOptions(0);
    if (!registered_) {
      ASSERT_TRUE(WinRegisterClass(hab_, "Test.WsClient", &ClientProc, CS_CLIPCHILDREN, 0));
      registered_ = true;
    }
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test.WsClient", "Main", 0, 0, 0, &client_);
    WinSetWindowPos(frame_, 0, 100, 100, 700, 500, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    SetClientWindow(client_);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    state_.mainFrame = frame_;
    ASSERT_EQ(CreateNotePalette(hab_, client_), 0);
    ShowNotePalette(true);
    ContextRecord context = ClientContext();
    context.flags2 |= kContext2ClockWhileShown;
    SetClientContext(context);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    gui::SetModalHook({});
    if (HWND palette = NotePaletteFrame()) WinDestroyWindow(palette);
    SetClientWindow(0);
    if (frame_) WinDestroyWindow(frame_);
    DesktopWindowTest::TearDown();
  }
  // Runs the workspace dialog; `steps` drive 2605 and, when it is opened,
  // 2695 (each gets the dialog's id and window).
  void Run(const std::function<void(ULONG, HWND)>& steps) {
    gui::SetModalHook([&](HWND dialog) { steps(WinQueryWindowUShort(dialog, QWS_ID), dialog); });
    EXPECT_EQ(RunWorkspaceDialog(client_, &state_), 0);
    gui::SetModalHook({});
    gui::PumpUntilIdle();
  }
  uint32_t Flags(int which) {
    uint32_t flags = 0;
    QuerySavedStateFlags(hab_, which, &flags);
    return flags;
  }
  SWP Pos() {
    SWP p{};
    WinQueryWindowPos(frame_, &p);
    return p;
  }

  static inline bool registered_ = false;
  HWND frame_ = 0, client_ = 0;
  ClientState state_;
};

TEST_F(WorkspaceDialogTest, SavedPartsComeBackAndNothingSavedCannotBeRestored) {
  // A fresh profile: every part is saved at close, none was saved yet, so
  // Restore Workspace offers no "Restore saved".
  Run([this](ULONG id, HWND dialog) {
    if (id == kWorkspaceDialogId) {
      for (ULONG box : {10914u, 10924u, 10934u, 10944u}) EXPECT_TRUE(Checked(dialog, box)) << box;
      for (ULONG box : {10911u, 10921u, 10931u, 10941u}) EXPECT_FALSE(Checked(dialog, box)) << box;
      EXPECT_TRUE(Checked(dialog, 11592));
      EXPECT_TRUE(Enabled(dialog, 11593));
      WinInvalidateRect(dialog, nullptr, TRUE);
      gui::PumpUntilIdle();
      EXPECT_FALSE(RenderPng(dialog, "workspace_2605").empty());
      Press(dialog, 678);
      Press(dialog, DID_CANCEL);
      return;
    }
    EXPECT_EQ(id, kRestoreWorkspaceDialogId);
    for (ULONG button : {10912u, 10922u, 10932u, 10942u}) EXPECT_FALSE(Enabled(dialog, button)) << button;
    for (ULONG button : {10910u, 10920u, 10930u, 10940u}) EXPECT_TRUE(Checked(dialog, button)) << button;
    Press(dialog, DID_CANCEL);
  });
  EXPECT_EQ(Flags(2), 0u);

  // Save the layout now, colours no longer at close, the palette closed.
  const SWP saved = Pos();
  Run([](ULONG, HWND dialog) {
    WinCheckButton(dialog, 10931, 1);
    WinCheckButton(dialog, 10914, 0);
    WinCheckButton(dialog, 11592, 0);
    Press(dialog, DID_OK);
  });
  EXPECT_EQ(Flags(2) & kStatePartPositions, kStatePartPositions);
  EXPECT_EQ(Flags(1) & 0x0F, kStatePartFonts | kStatePartPositions | kStatePartView);
  EXPECT_TRUE(GetWindowOptions() & 0x2000);
  EXPECT_FALSE(IsNotePaletteShown());

  // The frame moves; Restore Workspace puts the saved layout back, and
  // only the saved part can be restored.
  WinSetWindowPos(frame_, 0, 220, 160, 640, 420, SWP_MOVE | SWP_SIZE);
  gui::PumpUntilIdle();
  Run([this](ULONG id, HWND dialog) {
    if (id == kWorkspaceDialogId) {
      EXPECT_FALSE(Checked(dialog, 11592));
      EXPECT_FALSE(Checked(dialog, 10914));
      Press(dialog, 678);
      return;
    }
    EXPECT_TRUE(Enabled(dialog, 10932));
    EXPECT_FALSE(Enabled(dialog, 10912));
    WinInvalidateRect(dialog, nullptr, TRUE);
    gui::PumpUntilIdle();
    EXPECT_FALSE(RenderPng(dialog, "workspace_restore_2695").empty());
    Click(dialog, 10932);
    Press(dialog, DID_OK);
    // Then OK in 2605, once 2695 has ended.
    Press(WinQueryWindow(dialog, QW_OWNER), DID_OK);
  });
  const SWP back = Pos();
  EXPECT_EQ(back.x, saved.x);
  EXPECT_EQ(back.y, saved.y);
  EXPECT_EQ(back.cx, saved.cx);
  EXPECT_EQ(back.cy, saved.cy);

  // The palette's box on again shows it at once.
  Run([](ULONG, HWND dialog) {
    WinCheckButton(dialog, 11592, 1);
    Press(dialog, DID_OK);
  });
  EXPECT_FALSE(GetWindowOptions() & 0x2000);
  EXPECT_TRUE(IsNotePaletteShown());
}

TEST_F(WorkspaceDialogTest, CancelChangesNothingAndTheClockBoxFollowsTheSettings) {
  const uint32_t atClose = Flags(1);
  Run([](ULONG, HWND dialog) {
    WinCheckButton(dialog, 10924, 0);
    WinCheckButton(dialog, 10941, 1);
    WinCheckButton(dialog, 11592, 0);
    Press(dialog, DID_CANCEL);
  });
  EXPECT_EQ(Flags(1), atClose);
  EXPECT_EQ(Flags(2), 0u);
  EXPECT_EQ(GetWindowOptions(), 0);

  // No desktop clock in the settings: "Time and date" cannot be chosen; a
  // clock only while minimised says so.
  ContextRecord context = ClientContext();
  context.flags2 &= static_cast<uint16_t>(~(kContext2ClockWhileShown | kContext2ClockWhileMinimised));
  SetClientContext(context);
  Run([](ULONG, HWND dialog) {
    EXPECT_FALSE(Enabled(dialog, 11593));
    EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dialog, 32)));
    Press(dialog, DID_CANCEL);
  });
  context.flags2 |= kContext2ClockWhileMinimised;
  SetClientContext(context);
  Run([](ULONG, HWND dialog) {
    EXPECT_TRUE(Enabled(dialog, 11593));
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dialog, 32)));
    Press(dialog, DID_CANCEL);
  });
}

}  // namespace
}  // namespace olm::testing
