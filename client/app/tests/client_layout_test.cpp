/*
 * Checks ComputeClientLayout by arithmetic alone, without making a window. Base supplies one set
 * of metrics with no icon bar, and the tests vary the size, the bar options or the covering
 * calendar and compare the rectangles that result. Rectangles are x, y, width, height with y
 * counted up from the bottom, so the prompt at y 0 lies below the time line. The expected numbers
 * repeat Base's metrics, so a change there must be carried into the tests.
 */
#include "client/app/client_layout.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

LayoutInput Base(int w, int h) {
  LayoutInput in;
  in.width = w;
  in.height = h;
  in.charWidth = 8;
  in.lineHeight = 20;
  in.border = 1;
  in.calendarWidth = 300;
  in.calendarHeight = 160;
  in.iconCellWidth = 28;
  in.iconCellHeight = 30;
  in.iconBarOptions = 0x4000;  // no bar
  return in;
}

TEST(ClientLayout, WithoutBarOrCalendarThePaneFillsBetweenPromptAndTimeLine) {
  const int m = 8 + 4;
  for (int w : {400, 640, 1024}) {
    for (int h : {300, 480, 768}) {
      const ClientLayout l = ComputeClientLayout(Base(w, h));
      // For 640 by 480 this is {12, 20, 616, 436}: a margin of 12 on both sides, a text line above
      // and below, and a fifth of a line as gap.
      EXPECT_EQ(l.summary, (PaneRect{m, 20, w - 2 * m, h - 2 * 20 - 20 / 5})) << w << "x" << h;
      EXPECT_EQ(l.timeLine, (PaneRect{0, h - 20, w, 20}));
      EXPECT_EQ(l.prompt, (PaneRect{0, 0, w - 72, 20}));
      EXPECT_EQ(l.widget, (PaneRect{w - 72, 0, 72, 20}));
      EXPECT_TRUE(l.promptShown);
      EXPECT_FALSE(l.iconBarVisible);
      EXPECT_EQ(l.iconBarSide, kIconBarNone);
      EXPECT_EQ(l.paletteX, m);
      // The palette starts one border below the pane's top edge: at height 480, 20 + 436 - 1 =
      // 455.
      EXPECT_EQ(l.paletteY, 20 + (h - 44) - 1);
    }
  }
}

TEST(ClientLayout, TheIconBarTakesItsSideAndInsetsThePanes) {
  struct Case {
    uint32_t options;
    IconBarSide side;
    PaneRect bar, prompt, summary, timeLine;
  };
  const int W = 640, H = 480, m = 12;
  // A top or bottom bar costs 30 of height, a left or right one 28 of width. On the left the bar
  // replaces the margin of 12 instead of adding to it, so the pane starts at 28 and is 640 - 28 -
  // 12 = 600 wide.
  const Case cases[] = {
      {0x200, kIconBarTop, {0, H - 30, W, 30}, {0, 0, W - 72, 20}, {m, 20, W - 2 * m, H - 30 - 44}, {0, H - 30 - 20, W, 20}},
      {0x400, kIconBarBottom, {0, 0, W, 30}, {0, 30, W - 72, 20}, {m, 50, W - 2 * m, H - 30 - 44}, {0, H - 20, W, 20}},
      {0x800, kIconBarLeft, {0, 0, 28, H}, {28, 0, W - 28 - 72, 20}, {28, 20, W - 28 - m, H - 44}, {28, H - 20, W - 28, 20}},
      {0x1000, kIconBarRight, {W - 28, 0, 28, H}, {0, 0, W - 28 - 72, 20}, {m, 20, W - 28 - m, H - 44}, {0, H - 20, W - 28, 20}},
  };
  for (const Case& c : cases) {
    LayoutInput in = Base(W, H);
    in.iconBarOptions = c.options;
    const ClientLayout l = ComputeClientLayout(in);
    EXPECT_EQ(l.iconBarSide, c.side) << c.options;
    EXPECT_TRUE(l.iconBarVisible);
    EXPECT_EQ(l.iconBar, c.bar) << c.options;
    EXPECT_EQ(l.prompt, c.prompt) << c.options;
    EXPECT_EQ(l.summary, c.summary) << c.options;
    EXPECT_EQ(l.timeLine, c.timeLine) << c.options;
  }
}

TEST(ClientLayout, NotAvailableOrAmbiguousSideMeansNoInset) {
  // In turn: a side given together with the no-bar bit, two sides at once (0x200 and 0x400), and
  // no side. The last two still report a visible bar, though nothing is inset.
  for (uint32_t options : {0x4000u | 0x800u, 0x600u, 0u}) {
    LayoutInput in = Base(640, 480);
    in.iconBarOptions = options;
    const ClientLayout l = ComputeClientLayout(in);
    EXPECT_EQ(l.iconBarSide, kIconBarNone) << options;
    EXPECT_EQ(l.summary.x, 12) << options;
    EXPECT_EQ(l.iconBarVisible, !(options & 0x4000)) << options;
  }
}

TEST(ClientLayout, ACoveringCalendarShortensThePaneAndTheTimeLine) {
  LayoutInput in = Base(800, 600);
  in.calendarCovers = true;
  const ClientLayout l = ComputeClientLayout(in);
  // 600 + 2 - 160 - 20 = 422, against 556 without the calendar; the 2 is twice the border.
  EXPECT_EQ(l.summary.cy, 600 + 2 - 0 - 160 - 20);
  EXPECT_EQ(l.timeLine, (PaneRect{0, 580, 800 - 300, 20}));

  // The calendar stands below a top bar and left of a right one: the
  // pane's band and the time line make room for the bar as well.
  in.iconBarOptions = 0x200;
  const ClientLayout top = ComputeClientLayout(in);
  EXPECT_EQ(top.summary.cy, 600 + 2 - 30 - 0 - 160 - 20);
  EXPECT_EQ(top.timeLine, (PaneRect{0, 600 - 30 - 20, 800 - 300, 20}));
  EXPECT_EQ(top.paletteY, top.summary.y + top.summary.cy - 1);
  in.iconBarOptions = 0x1000;
  const ClientLayout right = ComputeClientLayout(in);
  EXPECT_EQ(right.summary.cy, 600 + 2 - 160 - 20);
  // A right bar narrows the time line to 472 and leaves the pane's height at 422.
  EXPECT_EQ(right.timeLine, (PaneRect{0, 580, 800 - 28 - 300, 20}));
}

TEST(ClientLayout, ThePromptLineHidesBelowTwoLines) {
  // Two lines of 20 make 40, the smallest height that still shows the prompt.
  EXPECT_FALSE(ComputeClientLayout(Base(640, 39)).promptShown);
  EXPECT_TRUE(ComputeClientLayout(Base(640, 40)).promptShown);
}

}  // namespace
}  // namespace olm
