/*
 * Makes and removes a client main window for tests that need no back end; MakeClientMainWindow is
 * a free function so that other fixtures can share it. SetUp prepares directories and queue only,
 * and the test then calls MakeMainWindow with a role before it sizes or renders anything.
 */
#include "client/app/tests/client_window_rig.h"

#include <cstdlib>

#include "client/app/analysis_window.h"
#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "foundation/diagnostic_log.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"

namespace olm::testing {

void ClientWindowRig::SetUp() {
  // The directories are in the environment before OpenLog runs in MakeClientMainWindow.
  setenv("ZORVEL_RUNTIME", runtime_.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
  hab_ = GetAnchorBlock();
  hmq_ = WinCreateMsgQueue(hab_, 100);
}

void ClientWindowRig::TearDown() {
  // A test may never have made a window, so the frame can be null here.
  if (frame_) WinDestroyWindow(frame_);
  gui::PumpUntilIdle(1000);
  if (HWND analysis = AnalysisFrame()) WinDestroyWindow(analysis);
  WinDestroyMsgQueue(hmq_);
  CloseLog();
}

void MakeClientMainWindow(HAB hab, int role, ClientState* state, HWND* frame, HWND* client) {
  SetProcessRole(role);
  OpenLog(role);
  // What start-up hands the toolkit before it makes the window.
  RegisterNoteEntryDialogs();
  ResetClientState(state, static_cast<uint8_t>(role));
  ASSERT_EQ(RegisterClientClass(hab), 0);
  ASSERT_EQ(RegisterAnalysisClass(hab), 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_ICON | FCF_ACCELTABLE;
  *frame = WinCreateStdWindow(role == 5 ? HWND_DESKTOP : HWND_OBJECT, role == 5 ? WS_VISIBLE : 0, &flags,
                              kClientClass, "Zorvel", 0, 0, ID_MAINFRAME, client);
  ASSERT_NE(*frame, 0u);
  ASSERT_NE(*client, 0u);
  // Filled in before the message below hands the state to the client; the state must outlive the
  // window.
  state->anchorBlock = hab;
  state->mainFrame = *frame;
  if (role == 5) SubclassClientFrame(*frame);
  WinPostMsg(*client, UM_INITCLIENT, MPFROMP(state), nullptr);
  // Sent, so it reaches the client ahead of the posted UM_INITCLIENT, which waits for the pump.
  WinSendMsg(*client, UM_STARTUPDONE, nullptr, nullptr);
  gui::PumpUntilIdle();
}

void ClientWindowRig::MakeMainWindow(int role) { MakeClientMainWindow(hab_, role, &state_, &frame_, &client_); }

void ClientWindowRig::SizeClient(LONG cx, LONG cy) {
  RECTL rc{0, 0, cx, cy};
  // With FALSE the call turns a client rectangle into the frame rectangle around it, whose corner
  // need not be 0, 0; hence the differences below.
  WinCalcFrameRect(frame_, &rc, FALSE);
  WinSetWindowPos(frame_, 0, 40, 40, rc.xRight - rc.xLeft, rc.yTop - rc.yBottom, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  gui::PumpUntilIdle();
}

bool ClientWindowRig::RenderPng(HWND window, const std::string& path) {
  bool ok = false;
  gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  return ok;
}

}  // namespace olm::testing
