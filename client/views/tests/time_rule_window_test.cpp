// The time ruler as a window: picks by real mouse input through the window
// layer, the post to its owner, marks drawn and removed by inversion, the
// holding window's operations, and a look at the painted control.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "client/views/time_rule_scale.h"
#include "platform/gui/core/backend_events.h"

namespace olm::testing {
namespace {

constexpr uint32_t kHour = 3600;

struct Pick {
  uint32_t start, end;
};
std::vector<Pick> g_picks;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_TIMERULEPICK) {
    g_picks.push_back(Pick{LONGFROMMP(mp1), LONGFROMMP(mp2)});
    return nullptr;
  }
  if (msg == WM_PAINT) {
    RECTL rc{};
    HPS hps = WinBeginPaint(hwnd, 0, &rc);
    WinFillRect(hps, &rc, CLR_WHITE);
    WinEndPaint(hps);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class TimeRuleWindowTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    g_picks.clear();
    ASSERT_EQ(RegisterTimeRuleClass(), 0);
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.RulerOwner", &OwnerProc, 0, 0));
    dialog_ = WinCreateWindow(HWND_DESKTOP, "Test.RulerOwner", "", WS_VISIBLE, 100, 100, 420, 60, 0, HWND_TOP, 1,
                              nullptr, nullptr);
    ASSERT_NE(dialog_, 0u);
    ruler_ = WinCreateWindow(dialog_, kTimeRuleClass, "TimeRule", WS_VISIBLE, 0, 30, 420, 24, dialog_, HWND_TOP,
                             kTimeRuleControlId, nullptr, nullptr);
    ASSERT_NE(ruler_, 0u);
    SetupTimeRule(dialog_, -1, 8 * kHour, 17 * kHour, 24597, -1, 300);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    if (dialog_) WinDestroyWindow(dialog_);
    DesktopWindowTest::TearDown();
  }

  const TimeRuleState& State() { return *static_cast<TimeRuleState*>(WinQueryWindowPtr(ruler_, 0)); }

  void Mouse(gui::MouseAction action, LONG x) {
    // A press near the last click within the double-click time would come
    // as a double click: a button 3 click below the ruler first ends
    // any such pair.
    if (action == gui::MouseAction::kPress) gui::InjectClick(ToDesktop(dialog_, 2, 2), 3);
    gui::MouseEvent e;
    e.action = action;
    e.button = 1;
    e.pos = ToDesktop(ruler_, x, 10);
    gui::InjectMouse(e);
    gui::PumpUntilIdle();
  }

  void Drag(LONG fromX, LONG toX) {
    Mouse(gui::MouseAction::kPress, fromX);
    Mouse(gui::MouseAction::kMove, (fromX + toX) / 2);
    Mouse(gui::MouseAction::kMove, toX);
    Mouse(gui::MouseAction::kRelease, toX);
  }

  HWND dialog_ = 0, ruler_ = 0;
};

TEST_F(TimeRuleWindowTest, ADragPicksASpanAndTellsTheOwner) {
  const TimeRuleState& s = State();
  ASSERT_EQ(s.slotCount, 36);
  ASSERT_GT(s.slotWidth, 0);
  Drag(TimeRuleXOfTime(s, 10 * kHour), TimeRuleXOfTime(s, 12 * kHour));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].start, 10 * kHour);
  EXPECT_EQ(g_picks[0].end, 12 * kHour);
  EXPECT_TRUE(s.markShown);
  EXPECT_FALSE(s.tracking);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);

  // Beyond the right end of the scale (the pointer is captured): the range end.
  Drag(TimeRuleXOfTime(s, 10 * kHour), 415);
  ASSERT_EQ(g_picks.size(), 2u);
  EXPECT_EQ(g_picks[1].start, 10 * kHour);
  EXPECT_EQ(g_picks[1].end, 17 * kHour);
}

TEST_F(TimeRuleWindowTest, WithDeferFlagsOnlyThePressCounts) {
  SetTimeRuleMode(dialog_, -1, kMarkDefer);
  const TimeRuleState& s = State();
  Drag(TimeRuleXOfTime(s, 10 * kHour), TimeRuleXOfTime(s, 12 * kHour));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].start, 10 * kHour);
  EXPECT_EQ(g_picks[0].end, 10 * kHour);
}

TEST_F(TimeRuleWindowTest, BandsAreDrawnAndRemovedByInversion) {
  const std::vector<uint32_t> clean = Pixels(dialog_);
  ASSERT_FALSE(clean.empty());
  SetTimeRuleMarks(dialog_, -1, 9 * kHour, 11 * kHour);
  gui::PumpUntilIdle();
  const std::vector<uint32_t> marked = Pixels(dialog_);
  EXPECT_NE(marked, clean);
  // The same band again, then no band: every pixel as before.
  SetTimeRuleMarks(dialog_, -1, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1));
  gui::PumpUntilIdle();
  EXPECT_EQ(Pixels(dialog_), clean);
  EXPECT_FALSE(State().markShown);
  // A moved mark leaves nothing of the old one.
  SetTimeRuleMarks(dialog_, -1, 9 * kHour, 11 * kHour);
  SetTimeRuleMarks(dialog_, -1, 13 * kHour, 14 * kHour);
  SetTimeRuleMarks(dialog_, -1, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1));
  EXPECT_EQ(Pixels(dialog_), clean);
  // A drag in progress, then released: its tracking band is gone, the mark shows.
  Mouse(gui::MouseAction::kPress, 100);
  Mouse(gui::MouseAction::kMove, 200);
  EXPECT_TRUE(State().tracking);
  Mouse(gui::MouseAction::kRelease, 200);
  SetTimeRuleMarks(dialog_, -1, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1));
  EXPECT_EQ(Pixels(dialog_), clean);
}

TEST_F(TimeRuleWindowTest, MarksFromANoteAndTheLook) {
  NoteRecord note{};
  note.granularity = 4;
  const uint32_t day = 915148800 + 8 * kHour;
  note.startTime = day + 9 * kHour + 30 * 60;
  note.endTime = day + 13 * kHour;
  SetTimeRuleMarksFromNote(dialog_, 55, &note);
  EXPECT_TRUE(State().markShown);
  EXPECT_EQ(State().markStart, 9 * kHour + 30 * 60);
  EXPECT_EQ(State().markEnd, 13 * kHour);
  WinInvalidateRect(dialog_, nullptr, TRUE);
  gui::PumpUntilIdle();
  EXPECT_FALSE(RenderPng(dialog_, "time_rule").empty());
  EXPECT_TRUE(State().markShown);
  // A missing control is no error and changes nothing.
  SetTimeRuleMarksFromNote(dialog_, 77, &note);
  EXPECT_EQ(SetTimeRuleMarks(dialog_, 77, 1, 2), 0);
}

// The hour labels follow the format word the dialog gives (the context's),
// whatever the busy graph of the process was last told: a reminder dialog
// of the reporter, which has no summary pane, showed 12-hour labels under
// 24-hour settings.
TEST_F(TimeRuleWindowTest, HourLabelsFollowTheFormatTheDialogGives) {
  constexpr uint16_t kTwelveHour = 24597;                   // bit 0x0004 set
  constexpr uint16_t kTwentyFourHour = 24597 & ~0x0004;     // bit 0x0004 clear
  constexpr uint16_t kTwoDigits = kTwentyFourHour | 0x0080;  // leading zero
  struct Case {
    uint16_t format;
    int32_t tick;  // slot number; a label every 8 slots, hour = tick / 8 * 2
    const char* label;
  };
  const Case cases[] = {
      {kTwentyFourHour, 56, "14"}, {kTwentyFourHour, 96, "24"}, {kTwentyFourHour, 0, "0"},
      {kTwelveHour, 56, "2p"},     {kTwelveHour, 0, "12a"},     {kTwoDigits, 32, "08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetupTimeRule(dialog_, -1, 8 * kHour, 17 * kHour, c.format, -1, 300);
    gui::PumpUntilIdle();
    EXPECT_EQ(State().formatWord, c.format);
    EXPECT_EQ(TimeRuleHourLabel(State(), c.tick), c.label);
  }
  WinInvalidateRect(dialog_, nullptr, TRUE);
  gui::PumpUntilIdle();
  EXPECT_FALSE(RenderPng(dialog_, "time_rule_two_digit_hours").empty());
}

TEST_F(TimeRuleWindowTest, LayoutTakesTheRestOfTheParent) {
  SetTimeRuleGeometry(dialog_, -1, 10, 5, -1, 20);
  gui::PumpUntilIdle();
  SWP swp{};
  WinQueryWindowPos(ruler_, &swp);
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 5);
  EXPECT_EQ(swp.cx, 410);
  EXPECT_EQ(swp.cy, 20);
  EXPECT_EQ(State().availableWidth, 410 - 2 * State().rightMargin);
  // A ruler too narrow for its scale paints only its bottom line.
  SetTimeRuleGeometry(dialog_, -1, 0, 30, 20, 24);
  gui::PumpUntilIdle();
  EXPECT_EQ(State().slotWidth, 0);
  Drag(5, 15);
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].start, 8 * kHour);
}

}  // namespace
}  // namespace olm::testing
