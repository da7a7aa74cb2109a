// The time display: when it wakes, what it says while reminders are held,
// the thread feeding the time line through the client window (on the
// replaceable clock), pausing, and the desktop clock with its placement.
#include "client/views/time_display.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/views/client_views.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "tests/support/polling.h"

namespace olm::testing {
namespace {

constexpr uint32_t kDay = 915148800 + 8 * 3600;  // 1999-01-01 00:00 in the fixed zone
constexpr uint32_t At(int h, int m, int s) { return kDay + h * 3600 + m * 60 + s; }

TEST(TimeDisplayWait, WakesAtTheNextBoundaryOrTheSnoozeEnd) {
  struct {
    int unit;
    uint32_t now, snooze, wait;
  } cases[] = {
      {kUnitMinute, At(10, 15, 42), 0, 18},
      {kUnitMinute, At(10, 16, 0), 0, 60},
      {kUnitMinute, At(10, 15, 42), At(10, 16, 20), 38},   // the snooze ends first
      {kUnitMinute, At(10, 16, 20), At(10, 16, 20), 40},   // ended: back to the boundary
      {kUnitMinute, At(10, 15, 42), At(11, 0, 0), 18},     // ends later than the boundary
      {kUnitSecond, At(10, 15, 42), 0, 1},
      {kUnitHour, At(10, 15, 42), 0, 44 * 60 + 18},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeDisplayWait(c.unit, c.now, c.snooze), c.wait) << c.unit << " " << c.now - kDay;
  }
}

TEST(TimeDisplayTexts, SayWhileRemindersAreHeld) {
  const uint16_t format = 24693;
  char expected[kTimeTextSize];
  FormatTimeText(kUnitMinute, At(10, 15, 42), format, expected);
  TimeDisplayTexts t = MakeTimeDisplayTexts(kUnitMinute, At(10, 15, 42), format, 0);
  EXPECT_EQ(t.longText, expected);
  FormatTimeText(kUnitMinute, At(10, 15, 42), format & ~0x60, expected);
  EXPECT_EQ(t.shortText, expected);
  t = MakeTimeDisplayTexts(kUnitMinute, At(10, 15, 42), format, At(10, 16, 20));
  EXPECT_NE(t.longText.find(" -- Reminders Snoozing"), std::string::npos);
  EXPECT_NE(t.shortText.find(" -- Snoozing"), std::string::npos);
  t = MakeTimeDisplayTexts(kUnitMinute, At(10, 16, 20), format, At(10, 16, 20));
  EXPECT_EQ(t.longText.find("Snoozing"), std::string::npos);
}

// A client window that hands the texts on as the real one does.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_TIMETEXT) {
    PostClientTimeText(mp1, mp2);
    PostDesktopTimeText(mp1, mp2);
    return nullptr;
  }
  if (msg == WM_PAINT) {
    RECTL rc{};
    HPS hps = WinBeginPaint(hwnd, 0, &rc);
    WinFillRect(hps, &rc, CLR_PALEGRAY);
    WinEndPaint(hps);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class TimeDisplayTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    sys::SetFixedNow(At(10, 15, 42));
    SetWindowOptions(0);
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.TimeClient", &ClientProc, CS_CLIPCHILDREN, 0));
    client_ = WinCreateWindow(HWND_DESKTOP, "Test.TimeClient", "", WS_VISIBLE, 20, 300, 500, 60, 0, HWND_TOP,
                              ID_MAINFRAME, nullptr, nullptr);
    ASSERT_NE(client_, 0u);
    line_ = CreateClientTimeWindow(hab_, client_);
    ASSERT_NE(line_, 0u);
    PostClientTimeGeometry(client_, 0, 0, -1, 30);
    SetTimeDisplayWindow(client_);
    SetTimeDisplayFormat(kUnitMinute, 24693);
    SetTimeDisplaySnooze(0, kUnitMinute, 24693);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    StopTimeDisplayThread();
    SetTimeDisplayWindow(0);
    if (DesktopTimeFrame()) WinDestroyWindow(DesktopTimeFrame());
    if (client_) WinDestroyWindow(client_);
    sys::SetNowSource(nullptr);
    DesktopWindowTest::TearDown();
  }

  std::string Expected(uint32_t t, uint16_t format = 24693) {
    char text[kTimeTextSize];
    FormatTimeText(kUnitMinute, t, format, text);
    return text;
  }

  // Pumps the window thread until the time line shows `text`.
  bool LineShows(const std::string& text) {
    return PollUntil([&] {
      gui::PumpUntilIdle(50);
      return QueryClientTimeText() == text;
    });
  }

  HWND client_ = 0, line_ = 0;
};

TEST_F(TimeDisplayTest, TheThreadKeepsTheTimeLineCurrent) {
  ASSERT_EQ(StartTimeDisplayThread(), 0);
  WakeTimeDisplay();
  ASSERT_TRUE(LineShows(Expected(At(10, 15, 42))));
  EXPECT_FALSE(RenderPng(client_, "time_line").empty());

  sys::SetFixedNow(At(10, 17, 5));
  WakeTimeDisplay();
  EXPECT_TRUE(LineShows(Expected(At(10, 17, 5))));

  // Held reminders: the line says so, in the long text that fits.
  SetTimeDisplaySnooze(At(10, 30, 0), kUnitMinute, 24693);
  WakeTimeDisplay();
  EXPECT_TRUE(LineShows(Expected(At(10, 17, 5)) + " -- Reminders Snoozing"));

  // Paused, it shows nothing new until resumed.
  SuspendTimeDisplay();
  SetTimeDisplaySnooze(0, kUnitMinute, 24693);
  sys::SetFixedNow(At(11, 0, 0));
  WakeTimeDisplay();
  ResumeTimeDisplay();
  EXPECT_TRUE(LineShows(Expected(At(11, 0, 0))));

  StopTimeDisplayThread();
  StopTimeDisplayThread();  // a second stop is nothing
}

TEST_F(TimeDisplayTest, ANarrowTimeLineShowsTheShortText) {
  PostClientTimeGeometry(client_, 0, 0, 40, 30);
  gui::PumpUntilIdle();
  ASSERT_EQ(StartTimeDisplayThread(), 0);
  SetTimeDisplaySnooze(At(10, 30, 0), kUnitMinute, 24693);
  WakeTimeDisplay();
  EXPECT_TRUE(LineShows(Expected(At(10, 15, 42), 24693 & ~0x60) + " -- Snoozing"));
}

TEST_F(TimeDisplayTest, TheDesktopClockTakesTheTimeAsItsTitleAndKeepsItsPlace) {
  ASSERT_EQ(CreateDesktopTimeWindow(hab_, client_), 0);
  const HWND clock = DesktopTimeFrame();
  ASSERT_NE(clock, 0u);
  gui::PumpUntilIdle();
  ShowDesktopTimeWindow(true);
  ASSERT_EQ(StartTimeDisplayThread(), 0);
  WakeTimeDisplay();
  char title[128] = {};
  ASSERT_TRUE(PollUntil([&] {
    gui::PumpUntilIdle(50);
    WinQueryWindowText(clock, sizeof title, title);
    return Expected(At(10, 15, 42)) == title;
  }));
  SWP swp{};
  WinQueryWindowPos(clock, &swp);
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  EXPECT_EQ(swp.x, -bx);  // the default corner, borders off the screen
  EXPECT_TRUE(swp.y == -by - 1 || swp.y == -by) << swp.y;
  EXPECT_GT(swp.cx, 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON));
  EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) + 2 * by);
  EXPECT_FALSE(RenderPng(clock, "desktop_clock").empty());

  // In its corner the clock is not stored.
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  SaveDesktopTimePlacement(hab_, 0, "Test");
  OpenProfile(hab_, nullptr);
  SWP stored{};
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ReadWindowPlacement(hab_, "Test", kKeyDesktopTime, &stored);
  OpenProfile(hab_, nullptr);
  EXPECT_EQ(stored.x, 0);

  // Moved, it is stored, and a new clock (a restart) comes back there.
  WinSetWindowPos(clock, 0, 300, 200, 0, 0, SWP_MOVE);
  gui::PumpUntilIdle();
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(SaveDesktopTimePlacement(hab_, 0, "Test"), 0);
  OpenProfile(hab_, nullptr);
  StopTimeDisplayThread();
  WinDestroyWindow(clock);
  gui::PumpUntilIdle();
  EXPECT_EQ(DesktopTimeFrame(), 0u);

  ASSERT_EQ(CreateDesktopTimeWindow(hab_, client_), 0);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(RestoreDesktopTimePlacement(hab_, 0, "Test"), 0);
  OpenProfile(hab_, nullptr);
  gui::PumpUntilIdle();
  WinQueryWindowPos(DesktopTimeFrame(), &swp);
  EXPECT_EQ(swp.x, 300);
  EXPECT_EQ(swp.y, 200);

  // Dragged back to the corner it counts as not moved: reset keeps the corner.
  ResetDesktopTimePlacement(hab_, 0, "Test");
  gui::PumpUntilIdle();
  WinQueryWindowPos(DesktopTimeFrame(), &swp);
  EXPECT_EQ(swp.x, -bx);
}

TEST_F(TimeDisplayTest, ClosingTheClockKeepsItHidden) {
  ASSERT_EQ(CreateDesktopTimeWindow(hab_, client_), 0);
  const HWND clock = DesktopTimeFrame();
  ShowDesktopTimeWindow(true);
  gui::PumpUntilIdle();
  EXPECT_TRUE(WinIsWindowVisible(clock));
  WinSendMsg(WinWindowFromID(clock, FID_CLIENT), WM_CLOSE, nullptr, nullptr);
  gui::PumpUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(clock));
  EXPECT_TRUE(WinIsWindow(hab_, clock));
  EXPECT_TRUE(GetWindowOptions() & 0x1000);
  ShowDesktopTimeWindow(true);
  EXPECT_FALSE(WinIsWindowVisible(clock));
  SetWindowOptions(0);
  ShowDesktopTimeWindow(true);
  EXPECT_TRUE(WinIsWindowVisible(clock));
  // Maximise shows the day's schedule in the main window instead.
  WinSendMsg(clock, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
  SWP swp{};
  WinQueryWindowPos(clock, &swp);
  EXPECT_FALSE(swp.fl & SWP_MAXIMIZE);
}

}  // namespace
}  // namespace olm::testing
