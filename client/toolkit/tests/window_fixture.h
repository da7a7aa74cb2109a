// A fixture for the toolkit's window tests: the shared toolkit fixture
// (anchor block, message queue, private configuration directory, Qt's
// offscreen screen) with a plain window class and frames made with it.
#ifndef CLIENT_TOOLKIT_TESTS_WINDOW_FIXTURE_H_
#define CLIENT_TOOLKIT_TESTS_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <vector>

#include "client/toolkit/tests/toolkit_test_support.h"
#include "platform/gui/pm.h"

namespace olm::testing {

class WindowFixture : public ToolkitTest {
 protected:
  static constexpr const char* kPlainClass = "Test.Plain";

  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab_, kPlainClass, &WinDefWindowProc, 0, 4));
  }

  void TearDown() override {
    for (HWND w : windows_) {
      if (WinIsWindow(hab_, w)) WinDestroyWindow(w);
    }
    ToolkitTest::TearDown();
  }

  // A frame on the desktop with the given creation flags and frame id, its
  // client of the plain class in *client (may be null).
  HWND Frame(ULONG fcf, ULONG id, HWND* client = nullptr, ULONG resourceId = 0) {
    HWND c = 0;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kPlainClass, "Frame", 0, 0,
                                          resourceId ? resourceId : id, &c);
    EXPECT_NE(frame, 0u);
    WinSetWindowUShort(frame, QWS_ID, static_cast<USHORT>(id));
    if (client) *client = c;
    windows_.push_back(frame);
    return frame;
  }

  // A child window of the plain class.
  HWND Child(HWND parent, ULONG id, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE) {
    const HWND w = WinCreateWindow(parent, kPlainClass, "", style, x, y, cx, cy, parent, HWND_TOP, id, nullptr,
                                   nullptr);
    EXPECT_NE(w, 0u);
    return w;
  }

  SWP Pos(HWND w) {
    SWP p{};
    WinQueryWindowPos(w, &p);
    return p;
  }

  std::vector<HWND> windows_;
};

}  // namespace olm::testing

#endif  // CLIENT_TOOLKIT_TESTS_WINDOW_FIXTURE_H_
