// The main window's tool windows (the floating calendar and the note
// palette) across a maximize and a restore of the main window, on an X
// server of the test's own with no window manager and under openbox: while
// the main window is maximized neither covers its title bar or its menu
// bar; after the restore both stand where they stood before the maximize,
// and they stand there again after the program is ended and started anew.
#include <ostream>
#include <string>

#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
}

class ToolWindowsMaximizeTest : public testing::ScenarioRig, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (Managed() && !testing::XDisplay::WindowManagerAvailable()) {
      GTEST_SKIP() << "openbox and xprop are needed";
    }
    ScenarioRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (Managed()) {
      ASSERT_TRUE(x_.StartWindowManager()) << "the window manager did not take the screen";
    }
  }
  bool Managed() const { return GetParam(); }

  Rect Geometry(unsigned long id) {
    Rect r;
    x_.WindowGeometry(id, &r.x, &r.y, &r.w, &r.h);
    return r;
  }
  static bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

  // Starts the organizer, finds its windows and clicks the main window's
  // prompt line (its bottom row), as a person does before typing.
  void Start() {
    StartOrganizer();
    main_ = x_.WaitForWindow(testing::kMainTitle);
    calendar_ = x_.WaitForWindow(testing::kCalendarTitle);
    palette_ = x_.WaitForWindow("^Note Palette$");
    ASSERT_NE(main_, 0u);
    ASSERT_NE(calendar_, 0u);
    ASSERT_NE(palette_, 0u);
    const Rect m = Geometry(main_);
    ASSERT_TRUE(x_.ClickAt(m.x + 60, m.y + m.h - 8, main_));
    ASSERT_TRUE(PollUntil([&] { return x_.FocusWindow() == main_; })) << "the main window has no keyboard";
  }
  // Waits until the tool windows have stood still for a few looks (they
  // are placed by posted messages after the main window has changed).
  bool ToolsSettle() {
    Rect c, p;
    int still = 0;
    return PollUntil([&] {
      const Rect c2 = Geometry(calendar_), p2 = Geometry(palette_);
      still = Same(c, c2) && Same(p, p2) ? still + 1 : 0;
      c = c2;
      p = p2;
      return still >= 5;
    });
  }
  bool Keys(const std::vector<std::string>& keys) { return x_.KeysToWindow(main_, keys); }
  // Neither tool window covers the maximized main window's title bar or
  // menu bar, nor lies off its sides. The icon bar's buttons lie in a row
  // under the menu bar, their middle 58 pixels below the main window's top
  // at scale 1: what lies above their top edge is the title and menu bars.
  void ExpectToolsOffTheMenuBar() {
    const Rect big = Geometry(main_);
    const int menuBottom = big.y + 46;
    for (const auto& [name, id] : {std::pair<const char*, unsigned long>{"calendar", calendar_}, {"palette", palette_}}) {
      const Rect r = Geometry(id);
      EXPECT_GE(r.y, menuBottom) << "the " << name << " covers the menu bar: " << r << " in " << big;
      EXPECT_GE(r.x, big.x) << "the " << name << " lies off the main window: " << r << " in " << big;
      EXPECT_LE(r.x + r.w, big.x + big.w) << "the " << name << " lies off the main window: " << r << " in " << big;
    }
  }

  unsigned long main_ = 0, calendar_ = 0, palette_ = 0;
};

TEST_P(ToolWindowsMaximizeTest, ToolWindowsStayOffTheMenuBarAndComeBackAfterTheRestore) {
  InstallFromBuild();
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ToolsSettle());
  const Rect normal = Geometry(main_), calendar = Geometry(calendar_), palette = Geometry(palette_);
  Shot("01-normal");

  // Alt+F10 maximizes the main window.
  ASSERT_TRUE(Keys({"alt+F10"}));
  ASSERT_TRUE(PollUntil([&] { return Geometry(main_).w > normal.w && Geometry(main_).h > normal.h; }))
      << "the main window did not grow: " << Geometry(main_);
  ASSERT_TRUE(ToolsSettle());
  Shot("02-maximized");
  ExpectToolsOffTheMenuBar();

  // Alt+F5 restores it; the tool windows are back where they stood.
  ASSERT_TRUE(Keys({"alt+F5"}));
  ASSERT_TRUE(PollUntil([&] { return Same(Geometry(main_), normal); }))
      << "the main window was not restored: " << Geometry(main_) << ", was " << normal;
  ASSERT_TRUE(ToolsSettle());
  Shot("03-restored");
  EXPECT_TRUE(Same(Geometry(calendar_), calendar)) << "calendar " << Geometry(calendar_) << ", was " << calendar;
  EXPECT_TRUE(Same(Geometry(palette_), palette)) << "palette " << Geometry(palette_) << ", was " << palette;

  // F3 ends the client; started anew, it shows them there again.
  ASSERT_TRUE(Keys({"F3"}));
  ASSERT_TRUE(PollUntil([&] { return client_.HasEnded(); }, 30)) << "F3 did not end the client";
  ASSERT_TRUE(x_.WaitForNoWindow(testing::kMainTitle));
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ToolsSettle());
  Shot("04-restarted");
  EXPECT_TRUE(Same(Geometry(main_), normal)) << "main " << Geometry(main_) << ", was " << normal;
  EXPECT_TRUE(Same(Geometry(calendar_), calendar)) << "calendar " << Geometry(calendar_) << ", was " << calendar;
  EXPECT_TRUE(Same(Geometry(palette_), palette)) << "palette " << Geometry(palette_) << ", was " << palette;
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// Ended while maximized, the program keeps the tool windows' places
// beside the normal window: started anew (maximized), they keep off the
// menu bar, and after a restore they stand where they stood before the
// maximize.
TEST_P(ToolWindowsMaximizeTest, EndedWhileMaximizedItKeepsTheToolWindowsNormalPlaces) {
  InstallFromBuild();
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ToolsSettle());
  const Rect normal = Geometry(main_), calendar = Geometry(calendar_), palette = Geometry(palette_);
  ASSERT_TRUE(Keys({"alt+F10"}));
  ASSERT_TRUE(PollUntil([&] { return Geometry(main_).w > normal.w && Geometry(main_).h > normal.h; }));
  ASSERT_TRUE(ToolsSettle());
  ASSERT_TRUE(Keys({"F3"}));
  ASSERT_TRUE(PollUntil([&] { return client_.HasEnded(); }, 30)) << "F3 did not end the client";
  ASSERT_TRUE(x_.WaitForNoWindow(testing::kMainTitle));

  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PollUntil([&] { return Geometry(main_).w > normal.w && Geometry(main_).h > normal.h; }))
      << "the main window did not start maximized: " << Geometry(main_);
  ASSERT_TRUE(ToolsSettle());
  Shot("01-restarted-maximized");
  ExpectToolsOffTheMenuBar();
  ASSERT_TRUE(Keys({"alt+F5"}));
  ASSERT_TRUE(PollUntil([&] { return Same(Geometry(main_), normal); }))
      << "the main window was not restored: " << Geometry(main_) << ", was " << normal;
  ASSERT_TRUE(ToolsSettle());
  Shot("02-restored");
  EXPECT_TRUE(Same(Geometry(calendar_), calendar)) << "calendar " << Geometry(calendar_) << ", was " << calendar;
  EXPECT_TRUE(Same(Geometry(palette_), palette)) << "palette " << Geometry(palette_) << ", was " << palette;
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ToolWindowsMaximizeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openbox" : "Bare");
                         });

}  // namespace
}  // namespace olm
