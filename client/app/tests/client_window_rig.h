// A client window in the test process, made the way start-up makes it (the
// main frame with menu, icon and accelerators of the program's resources,
// the frame subclassed, UM_INITCLIENT posted), on Qt's offscreen platform,
// with private runtime, profile and log directories.
#ifndef CLIENT_APP_TESTS_CLIENT_WINDOW_RIG_H_
#define CLIENT_APP_TESTS_CLIENT_WINDOW_RIG_H_

#include <gtest/gtest.h>

#include <string>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

// Makes the main window for `role` the way start-up makes it (4 keeps it
// hidden under the object window) on the thread's anchor block, its client
// started on `state`.
void MakeClientMainWindow(HAB hab, int role, ClientState* state, HWND* frame, HWND* client);

class ClientWindowRig : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the main window for `role` (4 keeps it hidden under the object window).
  void MakeMainWindow(int role);
  // Sizes the frame so that its client is `cx` by `cy`, and pumps.
  void SizeClient(LONG cx, LONG cy);
  // Writes the frame to a PNG file (false when it could not).
  bool RenderPng(HWND window, const std::string& path);

  sys::testing::ScratchDirectory runtime_, config_, logs_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND frame_ = 0, client_ = 0;
  ClientState state_;
};

}  // namespace olm::testing

#endif  // CLIENT_APP_TESTS_CLIENT_WINDOW_RIG_H_
