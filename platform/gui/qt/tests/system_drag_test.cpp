// The window manager's move of a window by the pointer, on an X server of
// the test's own with the user's hands (xdotool): it is asked only of a
// manager that takes it and only while button 1 is down; asked then, the
// manager moves the window with the pointer, the point pressed staying
// under it, and ends with the button.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

#include "platform/gui/core/backend.h"
#include "platform/gui/qt/system_drag_qt.h"
#include "tests/support/polling.h"
#include "tests/support/x_display.h"

namespace {

using olm::testing::PollUntil;
using olm::testing::XDisplay;

TEST(SystemDragTest, EachSideAndCornerHasItsDirection) {
  const struct {
    unsigned edges;
    uint32_t direction;
  } rows[] = {
      {0, gui::qt::kXDragMove},
      {gui::kEdgeTop | gui::kEdgeLeft, gui::qt::kXDragSizeTopLeft},
      {gui::kEdgeTop, gui::qt::kXDragSizeTop},
      {gui::kEdgeTop | gui::kEdgeRight, gui::qt::kXDragSizeTopRight},
      {gui::kEdgeRight, gui::qt::kXDragSizeRight},
      {gui::kEdgeBottom | gui::kEdgeRight, gui::qt::kXDragSizeBottomRight},
      {gui::kEdgeBottom, gui::qt::kXDragSizeBottom},
      {gui::kEdgeBottom | gui::kEdgeLeft, gui::qt::kXDragSizeBottomLeft},
      {gui::kEdgeLeft, gui::qt::kXDragSizeLeft},
  };
  for (const auto& row : rows) {
    uint32_t direction = 99;
    EXPECT_TRUE(gui::qt::XDragDirection(row.edges, &direction)) << row.edges;
    EXPECT_EQ(direction, row.direction) << row.edges;
  }
  uint32_t direction = 99;
  EXPECT_FALSE(gui::qt::XDragDirection(gui::kEdgeLeft | gui::kEdgeRight, &direction));
  EXPECT_FALSE(gui::qt::XDragDirection(gui::kEdgeTop | gui::kEdgeBottom, &direction));
}

class SystemDragOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XDisplay::Available() || !XDisplay::WindowManagerAvailable()) {
      GTEST_SKIP() << "Xvfb, xdotool and openbox are needed (scripts/install-deps)";
    }
    ASSERT_TRUE(x_.Start());
    c_ = xcb_connect(x_.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c_), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    // The window hears when the pointer leaves it, also for another
    // client's grab (PointerTaken).
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_LEAVE_WINDOW};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 200, 200, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const std::string title = "Drag Me";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
  }
  void TearDown() override {
    if (c_) xcb_disconnect(c_);
    x_.Stop();
  }

  struct Place {
    int x = 0, y = 0;
  };
  Place Where() {
    Place p;
    int w = 0, h = 0;
    x_.WindowGeometry(window_, &p.x, &p.y, &w, &h);
    return p;
  }
  // True when the window lies in a frame of the manager's, not on the root.
  bool Framed() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, window_), nullptr);
    const bool framed = r && r->parent != root;
    std::free(r);
    return framed;
  }
  // True when no other client holds the pointer (a manager's move does
  // while it runs): a grab of our own is granted.
  bool PointerFree() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        c_,
        xcb_grab_pointer(c_, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (free) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    return free;
  }
  // True when, since the last call, the pointer left the window for a grab
  // of another client's (as a manager's move takes it) while over it.
  bool PointerTaken() {
    bool taken = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_LEAVE_NOTIFY) {
        const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(e);
        taken = taken || (leave->event == window_ && leave->mode == XCB_NOTIFY_MODE_GRAB);
      }
      std::free(e);
    }
    return taken;
  }
  // Holds button 1 down over the window, (dx, dy) in from its corner.
  bool PressOver(const Place& at, int dx, int dy) {
    return x_.Xdo({"mousemove", "--sync", std::to_string(at.x + dx), std::to_string(at.y + dy), "mousedown", "1"});
  }

  XDisplay x_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
};

TEST_F(SystemDragOnXTest, TheManagerIsAskedOnlyWhileButtonOneIsDownAndMovesWithThePointer) {
  xcb_map_window(c_, window_);
  xcb_flush(c_);
  ASSERT_NE(x_.WaitForWindow("^Drag Me$"), 0u);

  // No window manager: none to ask.
  Place at = Where();
  ASSERT_TRUE(PressOver(at, 40, 30));
  EXPECT_TRUE(PollUntil([&] { return gui::qt::XButtonOneDown(c_); }));
  EXPECT_FALSE(gui::qt::StartXDrag(c_, window_, at.x + 40, at.y + 30, gui::qt::kXDragMove));
  ASSERT_TRUE(x_.Xdo({"mouseup", "1"}));

  ASSERT_TRUE(x_.StartWindowManager());
  // The window shown before the manager came stands in its frame, where
  // the manager put it, before the test reads where it is.
  ASSERT_TRUE(Framed()) << "the manager has not framed the window yet";
  ASSERT_NE(x_.WaitForWindow("^Drag Me$"), 0u);
  // The button up already (a click that came and went): nothing is asked,
  // and the manager leaves the window and the pointer alone.
  EXPECT_TRUE(PollUntil([&] { return !gui::qt::XButtonOneDown(c_); }));
  at = Where();
  EXPECT_FALSE(gui::qt::StartXDrag(c_, window_, at.x + 40, at.y + 30, gui::qt::kXDragMove));
  EXPECT_TRUE(PointerFree());
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(at.x + 140), std::to_string(at.y + 90)}));
  EXPECT_EQ(Where().x, at.x);
  EXPECT_EQ(Where().y, at.y);

  // Held: the manager takes the pointer, the window goes with it from the
  // point pressed and stays where the button comes up. The manager follows
  // the pointer only from when it has taken it (on a busy machine, maybe
  // long after it was asked): the hand moves from then on.
  PointerTaken();  // what went before (the test's own grab above)
  ASSERT_TRUE(PressOver(at, 40, 30));
  ASSERT_TRUE(PollUntil([&] { return gui::qt::XButtonOneDown(c_); }));
  EXPECT_FALSE(PointerTaken());
  EXPECT_TRUE(gui::qt::StartXDrag(c_, window_, at.x + 40, at.y + 30, gui::qt::kXDragMove));
  ASSERT_TRUE(PollUntil([&] { return PointerTaken(); })) << "the manager did not take the pointer";
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(x_.Xdo({"sleep", "0.1", "mousemove", "--sync", std::to_string(at.x + 40 + 25 * step),
                        std::to_string(at.y + 30 + 15 * step)}));
  }
  EXPECT_TRUE(PollUntil([&] { return Where().x == at.x + 100 && Where().y == at.y + 60; }))
      << "the window stands at " << Where().x << "," << Where().y << ", was " << at.x << "," << at.y;
  ASSERT_TRUE(x_.Xdo({"sleep", "0.1", "mouseup", "1"}));
  // The manager lets the pointer go with the button; the window stays.
  EXPECT_TRUE(PollUntil([&] { return PointerFree(); })) << "the manager kept the pointer";
  const Place moved = Where();
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", "20", "20"}));
  EXPECT_EQ(Where().x, moved.x);
  EXPECT_EQ(Where().y, moved.y);
}

}  // namespace
