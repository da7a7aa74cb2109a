// The main window's small panes: the geometry pattern, the prompt line with
// hints and posted texts, the widget strip's buttons and glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "client/views/pane_geometry.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "platform/gui/core/backend_events.h"

namespace olm::testing {
namespace {

struct GeometryCase {
  PaneLayout layout;
  RECTL expected;  // x, y, cx, cy
};

TEST(PaneGeometry, NegativeValuesTakeTheRestOfTheParent) {
  // Parent 600 x 400; default units 8 x 16.
  const GeometryCase cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}},
      {{-1, 0, 90, 20}, {510, 0, 90, 20}},      // right edge
      {{-1, 0, -1, 20}, {592, 0, 8, 20}},       // default width, stretched to the edge
      {{0, 20, 100, -1}, {0, 20, 100, 380}},    // up to the top
      {{0, -1, 100, -1}, {0, 384, 100, 16}},    // default height at the top
      {{5, -1, -1, 30}, {5, 370, 595, 30}},
  };
  for (const GeometryCase& c : cases) {
    const RECTL r = ResolvePaneLayout(c.layout, 600, 400, 8, 16);
    EXPECT_EQ(r.xLeft, c.expected.xLeft) << c.layout.x << "," << c.layout.y << "," << c.layout.cx << "," << c.layout.cy;
    EXPECT_EQ(r.yBottom, c.expected.yBottom);
    EXPECT_EQ(r.xRight, c.expected.xRight);
    EXPECT_EQ(r.yTop, c.expected.yTop);
  }
  // The prompt line resolves only its size.
  const RECTL p = ResolvePaneSize(PaneLayout{-1, 4, -1, -1}, 600, 400);
  EXPECT_EQ(p.xLeft, -1);
  EXPECT_EQ(p.xRight, 601);
  EXPECT_EQ(p.yTop, 396);
  // The set-layout parameters carry signed halves.
  const PaneLayout back = PaneLayoutFromParams(PaneLayoutParam1(-1, 90), PaneLayoutParam2(-300, -1));
  EXPECT_EQ(back.x, -1);
  EXPECT_EQ(back.cx, 90);
  EXPECT_EQ(back.y, -300);
  EXPECT_EQ(back.cy, -1);
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  static char substitution[64];
  switch (msg) {
    case WM_SUBSTITUTESTRING: {
      const std::string text = GetSubstitutionText(SHORT1FROMMP(mp1));
      std::strncpy(substitution, text.c_str(), sizeof substitution - 1);
      return MPFROMP(substitution);
    }
    case WM_PAINT: {
      RECTL rc{};
      HPS hps = WinBeginPaint(hwnd, 0, &rc);
      WinFillRect(hps, &rc, CLR_PALEGRAY);
      WinEndPaint(hps);
      return nullptr;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<ULONG> g_commands;

MRESULT CommandRecorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    g_commands.push_back(SHORT1FROMMP(mp1));
    return nullptr;
  }
  return ClientProc(hwnd, msg, mp1, mp2);
}

class PanesTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    g_commands.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Client", &CommandRecorder, CS_CLIPCHILDREN, 0));
    client_ = WinCreateWindow(HWND_DESKTOP, "Test.Client", "", WS_VISIBLE, 50, 50, 600, 200, 0, HWND_TOP, 1000,
                              nullptr, nullptr);
    ASSERT_NE(client_, 0u);
  }
  void TearDown() override {
    if (client_) WinDestroyWindow(client_);
    DesktopWindowTest::TearDown();
  }
  SWP Pos(HWND w) {
    SWP p{};
    WinQueryWindowPos(w, &p);
    return p;
  }
  HWND client_ = 0;
};

TEST_F(PanesTest, ThePromptLineShowsHintsAndPostedTexts) {
  const HWND prompt = CreateClientPromptWindow(hab_, client_);
  ASSERT_NE(prompt, 0u);
  EXPECT_EQ(WinQueryWindowUShort(prompt, QWS_ID), ID_CLIENTPROMPT);
  PostClientPromptGeometry(client_, 0, 0, -1, 24);
  gui::PumpUntilIdle();
  EXPECT_EQ(Pos(prompt).cx, 600);
  EXPECT_EQ(Pos(prompt).cy, 24);

  PostPromptHint(IDM_VIEW_DAY, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "  Show the schedule of one day.");
  EXPECT_FALSE(RenderPng(client_, "prompt_line").empty());

  // Substitution slot 1 fills the "%1" of a hint.
  SetSubstitutionText(1, "dentist");
  PostPromptHint(6101, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "  Found dentist in the list.");

  // A hint without a string: an empty line.
  PostPromptHint(4444, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "");

  // The poster's buffer may change at once: the prompt shows what was posted.
  char buffer[400];
  std::strcpy(buffer, "  Copying program files...");
  PostPromptText(buffer);
  std::strcpy(buffer, "overwritten");
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "  Copying program files...");
  // A text beyond the bound is cut, not overrun.
  std::memset(buffer, 'x', sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  PostPromptText(buffer);
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText().size(), 255u);
  PostPromptText(nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "");
}

TEST_F(PanesTest, TheWidgetStripSplitsItsWidthAndForwardsCommands) {
  const HWND strip = CreateWidgetWindow(hab_, client_);
  ASSERT_NE(strip, 0u);
  gui::PumpUntilIdle();
  // Placed at the right edge with its default width (9 characters).
  const SWP placed = Pos(strip);
  EXPECT_GT(placed.cx, 0);
  EXPECT_EQ(placed.x + placed.cx, 600);
  EXPECT_EQ(placed.y, 0);

  PostWidgetGeometry(client_, -1, 0, 100, 30);
  gui::PumpUntilIdle();
  EXPECT_EQ(Pos(strip).x, 500);
  const HWND earlier = WinWindowFromID(strip, IDM_KEY_EARLIER);
  const HWND now = WinWindowFromID(strip, IDM_KEY_DEFAULT);
  const HWND later = WinWindowFromID(strip, IDM_KEY_LATER);
  ASSERT_TRUE(earlier && now && later);
  EXPECT_EQ(Pos(earlier).x, 0);
  EXPECT_EQ(Pos(now).x, 33);
  EXPECT_EQ(Pos(later).x, 66);
  EXPECT_EQ(Pos(now).cx, 33);
  EXPECT_EQ(Pos(now).cy, 30);
  char text[4] = {};
  WinQueryWindowText(earlier, sizeof text, text);
  EXPECT_STREQ(text, "\x11");
  WinQueryWindowText(now, sizeof text, text);
  EXPECT_STREQ(text, "\x04");
  WinQueryWindowText(later, sizeof text, text);
  EXPECT_STREQ(text, "\x10");

  // A click on "later" steps the view: the command reaches the client.
  gui::InjectClick(ToDesktop(later, 10, 10));
  gui::PumpUntilIdle();
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], IDM_KEY_LATER);

  ShowWidgetButtons(false);
  EXPECT_FALSE(WinIsWindowVisible(now));
  ShowWidgetButtons(true);
  EXPECT_TRUE(WinIsWindowVisible(now));
  WinInvalidateRect(client_, nullptr, TRUE);
  gui::PumpUntilIdle();
  EXPECT_FALSE(RenderPng(client_, "widget_strip").empty());
}

// Once the prompt line and the widget strip are gone, their operations
// reach nothing: no pane is made again, the prompt's text stays as it was,
// no command reaches the client and no message is left waiting.
TEST_F(PanesTest, OperationsWithoutTheirWindowDoNothing) {
  const HWND prompt = CreateClientPromptWindow(hab_, client_);
  const HWND strip = CreateWidgetWindow(hab_, client_);
  ASSERT_TRUE(prompt && strip);
  PostPromptText("  Before the panes went.");
  gui::PumpUntilIdle();
  ASSERT_EQ(QueryPromptText(), "  Before the panes went.");
  WinDestroyWindow(prompt);
  WinDestroyWindow(strip);
  gui::PumpUntilIdle();

  PostPromptHint(IDM_VIEW_DAY, 0);
  PostPromptText("nobody");
  PostClientPromptGeometry(client_, 0, 0, -1, 24);
  PostWidgetGeometry(client_, 0, 0, 10, 10);
  ShowWidgetButtons(false);
  RefreshWidgetColors();
  RefreshClientPromptColors();
  QMSG waiting{};
  EXPECT_FALSE(WinPeekMsg(hab_, &waiting, 0, 0, 0, PM_NOREMOVE)) << waiting.msg;
  gui::PumpUntilIdle();
  EXPECT_EQ(QueryPromptText(), "  Before the panes went.");
  EXPECT_EQ(WinQueryWindow(client_, QW_TOP), 0u);
  EXPECT_TRUE(g_commands.empty());
}

}  // namespace
}  // namespace olm::testing
