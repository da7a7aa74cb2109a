// The progress ruler: its scale, bar and timed advance as arithmetic, and
// the control itself drawn offscreen.
#include <gtest/gtest.h>

#include <vector>

#include "installer/prog_rule.h"
#include "installer/prog_rule_state.h"
#include "installer/install_progress.h"
#include "installer/tests/gui_fixture.h"

namespace olm {
namespace {

// Checks the ruler's arithmetic on a plain ProgRuleState and then the control drawn in a real
// window. The state tests share one set of metrics and go in a fixed order: the scale is laid out
// first, since bar corners and tick positions are computed from its unit width and origin. The
// timer tests then feed ticks and reports into the state and read back a percentage, which a
// caller hands on to the bar. The window test compares pixels before, during and after a bar is
// shown.
constexpr int32_t kCharWidth = 8;
constexpr int32_t kTextHeight = 20;

ProgRuleMetrics Metrics() { return MakeProgRuleMetrics(kCharWidth, kTextHeight); }

// A ruler whose scale has `unitWidth` pixels per percent (0 to 100).
ProgRuleState RulerWithUnitWidth(int32_t unitWidth) {
  const ProgRuleMetrics m = Metrics();
  ProgRuleState s = MakeProgRuleState(m);
  // Reverses the layout, which takes off both margins and divides the rest by 100 units: for 4
  // pixels a unit the width is 440, and (440 - 40) / 100 gives 4 again.
  LayOutProgRuleScale(&s, m, 100 * unitWidth + 2 * m.rulerMargin);
  return s;
}

std::vector<int> Labels(const ProgRuleState& s) {
  std::vector<int> labels;
  // Counts the ticks at the tens, because ProgRuleLabelShown takes that ordinal and not the
  // percentage: the label 20 is asked for as 2.
  int c = 0;
  for (int i = s.firstUnit; i <= s.lastUnit + 1; ++i) {
    if (i % 10 != 0) continue;
    if (ProgRuleLabelShown(s, Metrics(), c)) labels.push_back(i / 10 * 10);
    ++c;
  }
  return labels;
}

TEST(ProgRuleStateTest, MetricsGiveTheMarginAndTickHeights) {
  const ProgRuleMetrics m = Metrics();
  EXPECT_EQ(m.rulerMargin, 20);  // 2.5 characters
  EXPECT_EQ(m.tickHeights[0], 16);
  EXPECT_EQ(m.tickHeights[5], 12);
  EXPECT_EQ(m.tickHeights[1], 8);
}

TEST(ProgRuleStateTest, LabelDensityFollowsTheUnitWidth) {
  EXPECT_EQ(Labels(RulerWithUnitWidth(6)), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // At 2 pixels a unit the tens stand only 20 pixels apart, so every second label is left out; at
  // 1 pixel only every fourth stays. Both keep 40 pixels between labels, and in the latter case
  // 100, the tenth, gets none.
  EXPECT_EQ(Labels(RulerWithUnitWidth(2)), (std::vector<int>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(Labels(RulerWithUnitWidth(1)), (std::vector<int>{0, 40, 80}));
}

TEST(ProgRuleStateTest, WholeUnitsTrimAndCentreTheScale) {
  const ProgRuleMetrics m = Metrics();
  ProgRuleState s = MakeProgRuleState(m);
  // 350 / 100 is cut to 3 pixels a unit, so the scale takes 300 and 50 are left over. Half of
  // these, 25, go before the scale: the origin is 25 + 20 = 45 and the tick of 100 stands at 345.
  LayOutProgRuleScale(&s, m, 350 + 2 * m.rulerMargin);  // 3.5 pixels a unit
  EXPECT_EQ(s.unitWidth, 3);
  EXPECT_EQ(s.scaleWidth, 300);
  EXPECT_EQ(s.originX, (350 - 300) / 2 + m.rulerMargin);
  EXPECT_EQ(ProgRuleTickX(s, 100), s.originX + 300);
}

TEST(ProgRuleStateTest, TheBarIsClampedAndWidenedToOneCharacter) {
  const ProgRuleMetrics m = Metrics();
  ProgRuleState s = RulerWithUnitWidth(4);
  // An end before the start is raised to the start. The empty bar that results is still drawn one
  // character wide, though barFrom and barTo stay equal.
  SetProgRuleBarPosition(&s, m, 60, 30);
  EXPECT_EQ(s.barFrom, 60);
  EXPECT_EQ(s.barTo, 60);
  EXPECT_EQ(s.barToCorner.x - s.barFromCorner.x, kCharWidth);
  SetProgRuleBarPosition(&s, m, kProgRuleKeep, 250);
  EXPECT_EQ(s.barFrom, 60);
  EXPECT_EQ(s.barTo, 100);
  EXPECT_EQ(s.barFromCorner.y, m.tickHeights[1]);
  EXPECT_EQ(s.barToCorner.y, 0);
}

TEST(ProgRuleStateTest, TheTimedAdvanceFollowsTheEstimate) {
  ProgRuleState s = RulerWithUnitWidth(4);
  StartProgRuleTimer(&s, 0, 90);
  uint32_t p = 0;
  // Each tick counts one second, so 45 ticks of an estimated 90 seconds give 50 percent.
  for (int i = 0; i < 45; ++i) ASSERT_TRUE(ProgRuleTimerTick(&s, &p));
  EXPECT_EQ(p, 50u);
  for (int i = 0; i < 45; ++i) ProgRuleTimerTick(&s, &p);
  EXPECT_EQ(p, 100u);
  ProgRuleTimerTick(&s, &p);  // beyond the estimate: the bar's end is cut to 100
  SetProgRuleBarPosition(&s, Metrics(), kProgRuleKeep, p);
  EXPECT_EQ(s.barTo, 100);
}

TEST(ProgRuleStateTest, ReportsCorrectTheEstimateOrTheElapsedTime) {
  ProgRuleState s = RulerWithUnitWidth(4);
  StartProgRuleTimer(&s, 0, 90);
  uint32_t p = 0;
  for (int i = 0; i < 30; ++i) ProgRuleTimerTick(&s, &p);
  ASSERT_TRUE(ProgRuleTimedStep(&s, 50, -1, &p));  // 50 % after 30 s: 60 s in all
  EXPECT_EQ(s.estimatedSeconds, 60u);
  // The tick makes 31 of 60 seconds, 51.67 percent, which is cut to 51.
  ProgRuleTimerTick(&s, &p);
  EXPECT_EQ(p, 51u);

  // With both values given, the elapsed time is set to fit them: 40 percent of 120 is 48 seconds.
  ASSERT_TRUE(ProgRuleTimedStep(&s, 40, 120, &p));  // 40 % of 120 s
  EXPECT_EQ(p, 40u);
  EXPECT_EQ(s.elapsedSeconds, 48u);

  // A position of -1 means none is reported; the result is false because there is no new position
  // to show, and the elapsed time stays.
  EXPECT_FALSE(ProgRuleTimedStep(&s, -1, 200, &p));  // the estimate alone
  EXPECT_EQ(s.estimatedSeconds, 200u);
  EXPECT_EQ(s.elapsedSeconds, 48u);
}

TEST(ProgRuleStateTest, HeldSecondsAreNotCountedAndNoEstimateNeverDivides) {
  ProgRuleState s = RulerWithUnitWidth(4);
  StartProgRuleTimer(&s, 0, 100);
  uint32_t p = 0;
  s.timerHeld = true;
  EXPECT_FALSE(ProgRuleTimerTick(&s, &p));
  EXPECT_EQ(s.elapsedSeconds, 0u);
  s.timerHeld = false;

  // With an estimate of 0 there is nothing to divide by, so the tick reports no position.
  StartProgRuleTimer(&s, 0, 0);
  EXPECT_FALSE(ProgRuleTimerTick(&s, &p));
  ProgRuleState empty = RulerWithUnitWidth(4);
  SetProgRuleRange(&empty, 50, 50);
  LayOutProgRuleScale(&empty, Metrics(), 300);
  EXPECT_EQ(empty.unitWidth, 0);
  EXPECT_EQ(ProgRulePositionX(empty, 50), empty.originX);
}

TEST(InstallProgressTest, APositionIsScaledByTheDatabaseWeightAndNeverDividesByZero) {
  ResetProgressNumbers();
  EXPECT_EQ(ScaledProgressPosition(50), 50);
  // The position is multiplied by total / (total + base): 50 * 90 / (90 + 90) = 25.
  SetProgressBase(90);  // as long again as the copying
  EXPECT_EQ(ScaledProgressPosition(50), 25);
  // The base is still 90 here; a total of 0 leaves the position unscaled instead of turning it
  // into 0.
  SetProgressTotal(0);
  EXPECT_EQ(ScaledProgressPosition(50), 50);
  ResetProgressNumbers();
}

class ProgRuleWindowTest : public testing::InstallerGuiTest {};

TEST_F(ProgRuleWindowTest, TheRulerDrawsItsScaleAndAnInvertedBar) {
  ULONG flags = FCF_TITLEBAR;
  HWND client = 0;
  WinRegisterClass(hab_, "Test.RuleHolder", &WinDefWindowProc, CS_SIZEREDRAW, 0);
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.RuleHolder", "Ruler", 0, 0, 0, &client);
  ASSERT_NE(frame, 0u);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 480, 160, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  HWND rule = CreateProgRule(hab_, client);
  ASSERT_NE(rule, 0u);
  ShowProgRule(client, -1, TRUE);
  SetupProgRule(client, -1, 0, 100, 1);
  SetProgRuleGeometry(client, -1, 10, 10, 440, 90);
  // Sizing and painting are done through messages, which must be handled before the size or pixels
  // are read.
  gui::PumpUntilIdle();
  SWP swp{};
  WinQueryWindowPos(rule, &swp);
  EXPECT_EQ(swp.cx, 440);
  EXPECT_EQ(swp.cy, 90);

  // The scale is centred in 440 pixels, so 50 percent falls near x = 220: the first point lies
  // under the coming bar and the second beyond it.
  const uint32_t before = PixelAt(rule, 120, 2);
  const uint32_t beforePast = PixelAt(rule, 300, 2);
  SetProgRuleBar(client, -1, 0, 50);
  gui::PumpUntilIdle();
  EXPECT_EQ(PixelAt(rule, 120, 2), before ^ 0xFFFFFF) << "the bar inverts what is under it";
  EXPECT_EQ(PixelAt(rule, 300, 2), beforePast);
  EXPECT_FALSE(SavePng(frame, "progress-ruler").empty());

  // Keeping one end leaves that end alone, but keeping both is the request to take the bar away.
  SetProgRuleBar(client, -1, kProgRuleKeep, kProgRuleKeep);  // removes the bar
  gui::PumpUntilIdle();
  EXPECT_EQ(PixelAt(rule, 120, 2), before);
  WinDestroyWindow(frame);
}

}  // namespace
}  // namespace olm
