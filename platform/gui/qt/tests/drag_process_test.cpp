// A drag from a window of one process onto a window of another, on an X
// server of the test's own with the user's hands (xdotool): the target
// gets the item as a drag of its own process, and the source learns what
// became of it (taken or not, and the flags the target ended the
// conversation with).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/gui/qt/tests/peer_support.h"
#include "platform/gui/services/drag.h"
#include "tests/support/polling.h"
#include "tests/support/x_display.h"

namespace {

using gui_peer_test::PeerTest;
using olm::testing::XDisplay;

// Both peers' windows on a 1024x768 screen, side by side: the source's at
// (100, 300) of the desktop, the target's at (600, 300), 200 pixels square.
// The drag starts near the source's left edge, so that the first step of
// the pointer is still inside the window (the drag begins there).
constexpr int kSourceX = 150, kTargetX = 700, kScreenY = 768 - 400;

class DragProcessTest : public PeerTest {
 protected:
  void SetUp() override {
    if (!XDisplay::Available()) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    PeerTest::SetUp();
    ASSERT_TRUE(x_.Start());
  }

  void TearDown() override {
    if (!XDisplay::Available()) return;
    PeerTest::TearDown();  // the peers end before their server
    x_.Stop();
  }

  // Starts both peers on the X server (this process stays on its own
  // headless screen).
  void StartPeers(const std::string& answer) {
    ++runs_;
    source_ = dir_ + "/source" + std::to_string(runs_) + ".txt";
    target_ = dir_ + "/target" + std::to_string(runs_) + ".txt";
    setenv("DISPLAY", x_.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    StartPeer({"drag-source", source_, "100", "300"});
    StartPeer({"drag-target", target_, "600", "300", answer});
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_NE(x_.WaitForWindow("^Peer Source$"), 0u);
    ASSERT_NE(x_.WaitForWindow("^Peer Target$"), 0u);
  }

  bool SourceSays(const std::string& line) {
    return olm::testing::PollUntil([&] { return HasLine(source_, line); });
  }
  bool TargetSays(const std::string& line) {
    return olm::testing::PollUntil([&] { return HasLine(target_, line); });
  }

  // Lets a "held" target go on from its drop.
  void ReleaseTarget() { std::ofstream(target_ + ".go") << "go"; }

  void StopPeers() {
    for (sys::ChildProcess& p : peers_) {
      p.Kill();
      int code = 0;
      p.Wait(&code, 10000);
    }
    peers_.clear();
    ASSERT_TRUE(x_.WaitForNoWindow("^Peer (Source|Target)$"));
  }

  XDisplay x_;
  int runs_ = 0;
  std::string source_, target_;
};

// Moved onto the other process's window: the target has the item with its
// type and id; the source's drag was taken and its item's conversation is
// ended with the target's own flags.
TEST_F(DragProcessTest, TheSourceLearnsTheTargetsResult) {
  const struct {
    const char* answer;
    const char* ended;
  } cases[] = {{"succeed", "ended 42 1"}, {"fail", "ended 42 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    StartPeers(c.answer);
    ASSERT_TRUE(x_.Drag(kSourceX, kScreenY, kTargetX, kScreenY));
    EXPECT_TRUE(TargetSays("over"));
    EXPECT_TRUE(TargetSays("dropped Peer Item 42 " + std::to_string(DO_DEFAULT))) << ReadFile(target_);
    EXPECT_TRUE(SourceSays("dragged taken")) << ReadFile(source_);
    EXPECT_TRUE(SourceSays(c.ended)) << ReadFile(source_);
    StopPeers();
  }
}

// A target that refuses the item takes no drop, and the source hears so;
// the pointer passing over it and on to empty screen leaves it.
TEST_F(DragProcessTest, ARefusedOrMissedDropIsNoDrop) {
  StartPeers("refuse");
  ASSERT_TRUE(x_.Drag(kSourceX, kScreenY, kTargetX, kScreenY));
  EXPECT_TRUE(SourceSays("dragged none")) << ReadFile(source_);
  EXPECT_TRUE(TargetSays("over"));
  EXPECT_FALSE(HasLine(target_, "dropped Peer Item 42 " + std::to_string(DO_DEFAULT)));

  StopPeers();
  StartPeers("succeed");
  ASSERT_TRUE(x_.Drag(kSourceX, kScreenY, kTargetX + 150, kScreenY));
  EXPECT_TRUE(SourceSays("dragged none")) << ReadFile(source_);
  EXPECT_TRUE(TargetSays("leave")) << ReadFile(target_);
  EXPECT_EQ(ReadFile(source_).find("ended"), std::string::npos);
}

// A target too busy to answer for seconds still gets the drop, and the
// source learns that it was taken: the source waits for the answer as long
// as the target lives. (The target would take the drop all the same once
// it ran again; a source that gave up meanwhile would believe its item
// stayed.)
TEST_F(DragProcessTest, ADropWaitsForATargetThatIsSlowToAnswer) {
  StartPeers("held");
  ASSERT_TRUE(x_.Drag(kSourceX, kScreenY, kTargetX, kScreenY));
  ASSERT_TRUE(TargetSays("holding")) << ReadFile(target_);
  // Time passes with the target busy: longer than a busy target was once
  // given before its drop counted as none.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_FALSE(HasLine(source_, "dragged none")) << ReadFile(source_);
  ReleaseTarget();
  EXPECT_TRUE(TargetSays("dropped Peer Item 42 " + std::to_string(DO_DEFAULT))) << ReadFile(target_);
  EXPECT_TRUE(SourceSays("dragged taken")) << ReadFile(source_);
  EXPECT_TRUE(SourceSays("ended 42 1")) << ReadFile(source_);
}

// A target that ends while the source waits for its answer is no drop:
// the source does not wait for it for ever.
TEST_F(DragProcessTest, ATargetThatEndsWithoutAnsweringIsNoDrop) {
  StartPeers("held");
  ASSERT_TRUE(x_.Drag(kSourceX, kScreenY, kTargetX, kScreenY));
  ASSERT_TRUE(TargetSays("holding")) << ReadFile(target_);
  peers_.back().Kill();
  EXPECT_TRUE(SourceSays("dragged none")) << ReadFile(source_);
  EXPECT_EQ(ReadFile(source_).find("ended"), std::string::npos);
}

// F1 over the other process's window asks that window for help, and the
// drag ends there without a drop.
TEST_F(DragProcessTest, F1OverTheOtherProcessAsksItsWindowForHelp) {
  StartPeers("succeed");
  const std::string y = std::to_string(kScreenY);
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(kSourceX), y, "sleep", "0.3", "mousedown", "3", "sleep",
                      "0.3"}));
  for (int x = kSourceX + 140; x <= kTargetX; x += 140) {
    ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(x), y, "sleep", "0.15"}));
  }
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(kTargetX), y, "sleep", "0.3", "key", "F1", "sleep", "0.3",
                      "mouseup", "3"}));
  EXPECT_TRUE(TargetSays("help")) << ReadFile(target_);
  EXPECT_TRUE(SourceSays("dragged none")) << ReadFile(source_);
  EXPECT_FALSE(HasLine(target_, "dropped Peer Item 42 " + std::to_string(DO_DEFAULT)));
}

}  // namespace
