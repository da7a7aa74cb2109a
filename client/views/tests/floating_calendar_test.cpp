// The floating calendar: the month template for every first weekday, the
// grid in a real window, day picks and navigation by real clicks, the
// anchor over the main window, and the placements kept in the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/month_grid_fill.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/system/clock.h"

namespace olm::testing {
namespace {

// The visit index of a cell (column, row).
int Visit(int column, int row) { return (5 - row) * 7 + column; }
int Day(const MonthGridDays& g, int column, int row) { return g.day[Visit(column, row)]; }

TEST(MonthGridDays, EveryFirstWeekdayPutsTheFirstInItsColumn) {
  for (int w = 0; w < 7; ++w) {
    const MonthGridDays g = ComputeMonthGridDays(w, 30, 31, 0, false);
    EXPECT_EQ(Day(g, w, 5), 1) << w;
    EXPECT_FALSE(g.outside[Visit(w, 5)]);
    for (int c = 0; c < w; ++c) EXPECT_EQ(Day(g, c, 5), 0) << w << " " << c;
    int shown = 0;
    for (int v = 0; v < kMonthGridDayCells; ++v) shown += g.day[v] > 0;
    EXPECT_EQ(shown, 30) << w;
  }
}

TEST(MonthGridDays, ASaturdayFirstWithThirtyOneDaysNeedsTheSixthRow) {
  const MonthGridDays g = ComputeMonthGridDays(6, 31, 30, 0, true);
  EXPECT_EQ(Day(g, 6, 5), 1);
  EXPECT_EQ(Day(g, 0, 0), 30);
  EXPECT_EQ(Day(g, 1, 0), 31);
  EXPECT_FALSE(g.outside[Visit(0, 0)]);
  EXPECT_FALSE(g.outside[Visit(1, 0)]);
  EXPECT_EQ(Day(g, 2, 0), 1);  // the cell before the navigation buttons: the next month
  EXPECT_TRUE(g.outside[Visit(2, 0)]);
  // The previous month's last days stand before the 1st, outside.
  EXPECT_EQ(Day(g, 0, 5), 25);
  EXPECT_EQ(Day(g, 5, 5), 30);
  EXPECT_TRUE(g.outside[Visit(5, 5)]);
}

TEST(MonthGridDays, NeighbouringDaysFollowTheMonth) {
  // February starting on a Sunday: nothing before, March after.
  MonthGridDays g = ComputeMonthGridDays(0, 28, 31, 0, true);
  EXPECT_EQ(Day(g, 0, 5), 1);
  EXPECT_EQ(Day(g, 0, 1), 1);  // March 1st in the fifth row
  EXPECT_TRUE(g.outside[Visit(0, 1)]);
  EXPECT_EQ(Day(g, 6, 1), 7);
  EXPECT_EQ(Day(g, 0, 0), 8);
  EXPECT_EQ(Day(g, 1, 0), 9);
  // Without neighbours days 29 to 31 are blanked for a 28-day month.
  g = ComputeMonthGridDays(0, 28, 31, 0, false);
  EXPECT_EQ(Day(g, 0, 1), 0);
  EXPECT_EQ(Day(g, 1, 1), 0);
  EXPECT_EQ(Day(g, 6, 4), 28 - 14);
}

TEST(MonthGridDays, TodayIsMarkedOnlyInsideTheMonth) {
  const MonthGridDays g = ComputeMonthGridDays(3, 31, 30, 29, true);
  ASSERT_GE(g.todayIndex, 0);
  EXPECT_EQ(g.day[g.todayIndex], 29);
  EXPECT_FALSE(g.outside[g.todayIndex]);
  const MonthGridDays none = ComputeMonthGridDays(3, 31, 30, 0, true);
  EXPECT_EQ(none.todayIndex, -1);
}

constexpr uint32_t kJan1999 = 915148800 + 8 * 3600;  // 1999-01-01 00:00, a Friday

std::vector<std::pair<ULONG, ULONG>> g_posted;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_SHOWSCHEDULE) {
    g_posted.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class CalendarTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    g_posted.clear();
    DefaultContextRecord();
    sys::SetFixedNow(kJan1999 + 20 * 86400 + 10 * 3600);  // 1999-01-21 10:00
    SetWindowOptions(0);
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.CalClient", &ClientProc, CS_CLIPCHILDREN, 0));
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    mainFrame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test.CalClient", "Main", 0, 0, 0, &client_);
    ASSERT_NE(mainFrame_, 0u);
    WinSetWindowPos(mainFrame_, 0, 100, 100, 700, 500, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    SetClientWindow(client_);
    ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
    SetCalendarState(kJan1999, 0x42);
    ShowCalendarMonth(kJan1999);
    gui::PumpUntilIdle();
    frame_ = CalendarFrame();
    ASSERT_NE(frame_, 0u);
    window_ = WinWindowFromID(frame_, FID_CLIENT);
  }
  void TearDown() override {
    if (frame_) WinDestroyWindow(frame_);
    SetClientWindow(0);
    if (mainFrame_) WinDestroyWindow(mainFrame_);
    sys::SetNowSource(nullptr);
    DesktopWindowTest::TearDown();
  }
  std::string Text(HWND w) {
    char text[100] = {};
    WinQueryWindowText(w, sizeof text, text);
    return text;
  }
  HWND Cell(int column, int row) { return WinWindowFromID(window_, 4096 + column * 7 + row); }
  SWP Pos(HWND w) {
    SWP p{};
    WinQueryWindowPos(w, &p);
    return p;
  }
  void Click(HWND w) {
    gui::InjectClick(ToDesktop(w, 3, 3));
    gui::PumpUntilIdle();
  }
  HWND mainFrame_ = 0, client_ = 0, frame_ = 0, window_ = 0;
};

TEST_F(CalendarTest, ShowsTheMonthAndPicksADay) {
  EXPECT_TRUE(IsCalendarShown());
  EXPECT_TRUE(WinIsWindowVisible(frame_));
  EXPECT_EQ(GetCalendarMonth(), kJan1999);
  EXPECT_NE(Text(frame_).find("January"), std::string::npos) << Text(frame_);
  EXPECT_EQ(Text(Cell(5, 5)), "  1 ");  // Friday
  EXPECT_EQ(Text(Cell(0, 6)).substr(0, 2), " S");
  // Today (the 21st, a Thursday) is the default button.
  EXPECT_EQ(Text(Cell(4, 2)), " 21 ");
  EXPECT_TRUE(WinQueryWindowULong(Cell(4, 2), QWL_STYLE) & BS_DEFAULT);
  // December's 27th stands before the 1st: picking it gives that day.
  ASSERT_EQ(Text(Cell(0, 5)), " 27 ");
  Click(Cell(0, 5));
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].first, static_cast<ULONG>(kUnitDay));
  EXPECT_EQ(g_posted[0].second, kJan1999 - 5 * 86400);
  Click(Cell(2, 3));  // the 12th
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[1].second, kJan1999 + 11 * 86400);
  WinInvalidateRect(frame_, nullptr, TRUE);
  gui::PumpUntilIdle();
  EXPECT_FALSE(RenderPng(frame_, "floating_calendar").empty());

  // Later, earlier and now by their buttons.
  Click(WinWindowFromID(window_, IDM_KEY_LATER));
  EXPECT_EQ(GetCalendarMonth(), kJan1999 + 31 * 86400);
  EXPECT_EQ(Text(Cell(1, 5)), "  1 ");  // February 1999 begins on a Monday
  Click(WinWindowFromID(window_, IDM_KEY_EARLIER));
  Click(WinWindowFromID(window_, IDM_KEY_EARLIER));
  EXPECT_EQ(GetCalendarMonth(), TruncateToUnit(kUnitMonth, kJan1999 - 86400));
  Click(WinWindowFromID(window_, IDM_KEY_DEFAULT));
  EXPECT_EQ(GetCalendarMonth(), kJan1999);
  // The restore button shows only in desktop mode.
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(window_, 92)));
}

// A day under a dragged note shows drop-target emphasis, which goes when
// the drag leaves; a date is never dropped on a date.
TEST_F(CalendarTest, ADayUnderADragShowsTargetEmphasis) {
  const HWND day12 = Cell(2, 3);
  ASSERT_EQ(Text(day12), " 12 ");
  gui::PumpUntilIdle();
  const std::vector<uint32_t> before = Pixels(frame_);
  PDRAGINFO note = MakeDragInfo(0, kDragNote, 7);
  PDRAGINFO date = MakeDragInfo(0, kDragDate, kJan1999);
  const POINTL at = ToDesktop(day12, 3, 3);
  const MRESULT answer = WinSendMsg(day12, DM_DRAGOVER, MPFROMP(note), MPFROM2SHORT(at.x, at.y));
  EXPECT_EQ(SHORT1FROMMR(answer), DOR_DROP);
  EXPECT_EQ(SHORT2FROMMR(answer), DO_MOVE);
  EXPECT_NE(Pixels(frame_), before);
  EXPECT_FALSE(RenderPng(frame_, "calendar_drop_target").empty());
  WinSendMsg(day12, DM_DRAGLEAVE, MPFROMP(note), nullptr);
  EXPECT_EQ(Pixels(frame_), before);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(day12, DM_DRAGOVER, MPFROMP(date), MPFROM2SHORT(at.x, at.y))), DOR_NEVERDROP);
  WinSendMsg(day12, DM_DRAGLEAVE, MPFROMP(date), nullptr);
  // A navigation button carries no day and gets the default answer.
  const HWND later = WinWindowFromID(window_, IDM_KEY_LATER);
  ASSERT_NE(later, 0u);
  const MRESULT none = WinSendMsg(later, DM_DRAGOVER, MPFROMP(note), MPFROM2SHORT(at.x, at.y));
  EXPECT_EQ(SHORT1FROMMR(none), DOR_NODROP);
  EXPECT_EQ(Pixels(frame_), before);
  for (PDRAGINFO i : {note, date}) {
    DrgDeleteDraginfoStrHandles(i);
    DrgFreeDraginfo(i);
  }
}

TEST_F(CalendarTest, DaysAcrossTheDaylightChangesAreWholeDays) {
  // April 1999: daylight time begins on Sunday the 4th. October 1999: it
  // ends on Sunday the 31st. Picking the day after each change gives its
  // midnight by the wall clock.
  const uint32_t april = 922953600;  // 1999-04-01 00:00 PST
  ShowCalendarMonth(april);
  gui::PumpUntilIdle();
  ASSERT_EQ(GetCalendarMonth(), april);
  EXPECT_EQ(Text(Cell(4, 5)), "  1 ");  // a Thursday
  EXPECT_EQ(Text(Cell(1, 4)), "  5 ");
  Click(Cell(1, 4));
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].second, april + 4 * 86400 - 3600);  // 1999-04-05 00:00 PDT
  const uint32_t october = 938761200;  // 1999-10-01 00:00 PDT
  ShowCalendarMonth(october);
  gui::PumpUntilIdle();
  ASSERT_EQ(GetCalendarMonth(), october);
  EXPECT_EQ(Text(Cell(0, 0)), " 31 ");  // the 31st, a Sunday, in the sixth row
  Click(Cell(0, 0));
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[1].second, october + 30 * 86400);  // still daylight time at midnight
}

TEST_F(CalendarTest, SitsOverTheMainWindowsCornerAndFollowsIt) {
  SWP cal = Pos(frame_);
  POINTL corner{0, 0};
  SWP client = Pos(client_);
  WinMapWindowPoints(client_, HWND_DESKTOP, &corner, 1);
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  EXPECT_EQ(cal.x + cal.cx, corner.x + client.cx + bx);
  EXPECT_EQ(cal.y + cal.cy, corner.y + client.cy + by);
  LONG dcx = 0, dcy = 0;
  GetCalendarDefaultSize(frame_, &dcx, &dcy);
  EXPECT_EQ(cal.cx, dcx);
  EXPECT_EQ(cal.cy, dcy);

  // Captured there, it is anchored: after the main window moves and sizes,
  // placing it puts it at the new corner.
  CaptureCalendarPlacement(client_);
  WinSetWindowPos(mainFrame_, 0, 150, 80, 600, 450, SWP_MOVE | SWP_SIZE);
  gui::PumpUntilIdle();
  SendCalendarPlace(client_);
  cal = Pos(frame_);
  corner = POINTL{0, 0};
  client = Pos(client_);
  WinMapWindowPoints(client_, HWND_DESKTOP, &corner, 1);
  EXPECT_EQ(cal.x + cal.cx, corner.x + client.cx + bx);
  EXPECT_EQ(cal.y + cal.cy, corner.y + client.cy + by);

  // Moved away by the user, it keeps its own place.
  WinSetWindowPos(frame_, 0, 20, 30, 0, 0, SWP_MOVE);
  CaptureCalendarPlacement(client_);
  SendCalendarPlace(client_);
  EXPECT_EQ(Pos(frame_).x, 20);
  EXPECT_EQ(Pos(frame_).y, 30);

  // Desktop mode: no owner, the restore button; back to normal: owned again.
  SetCalendarPlacementMode(client_, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(WinQueryWindow(frame_, QW_OWNER), 0u);
  EXPECT_TRUE(WinQueryWindowULong(frame_, QWL_STYLE) & FS_NOMOVEWITHOWNER);
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(window_, 92)));
  SetCalendarPlacementMode(client_, 1);
  gui::PumpUntilIdle();
  EXPECT_EQ(WinQueryWindow(frame_, QW_OWNER), client_);
  EXPECT_FALSE(WinQueryWindowULong(frame_, QWL_STYLE) & FS_NOMOVEWITHOWNER);
}

TEST_F(CalendarTest, PlacementsOutliveARestart) {
  // In its default place it is not stored.
  CaptureCalendarPlacement(client_);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  SaveCalendarPlacement(hab_, mainFrame_, "Test");
  OpenProfile(hab_, nullptr);
  SWP stored{};
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ReadWindowPlacement(hab_, "Test", kKeyNormalCalendar, &stored);
  OpenProfile(hab_, nullptr);
  EXPECT_EQ(stored.cx, 0);

  WinSetWindowPos(frame_, 0, 40, 50, 300, 260, SWP_MOVE | SWP_SIZE);
  gui::PumpUntilIdle();
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(SaveCalendarPlacement(hab_, mainFrame_, "Test"), 0);
  OpenProfile(hab_, nullptr);

  WinDestroyWindow(frame_);
  gui::PumpUntilIdle();
  ASSERT_EQ(CalendarFrame(), 0u);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  LoadCalendarPlacement(hab_, mainFrame_, "Test");
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
  frame_ = CalendarFrame();
  gui::PumpUntilIdle();
  const SWP p = Pos(frame_);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(p.cx, 300);
  EXPECT_EQ(p.cy, 260);
}

TEST_F(CalendarTest, ClosingKeepsItHiddenUntilTheOptionIsCleared) {
  WinSendMsg(window_, WM_CLOSE, nullptr, nullptr);
  gui::PumpUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(frame_));
  EXPECT_TRUE(WinIsWindow(hab_, frame_));
  EXPECT_TRUE(GetWindowOptions() & 0x4000);
  ShowCalendarWindow(true);
  EXPECT_FALSE(WinIsWindowVisible(frame_));
  SetWindowOptions(0);
  ShowCalendarWindow(true);
  EXPECT_TRUE(WinIsWindowVisible(frame_));
  EXPECT_TRUE(CalendarOverlapsWindow(hab_, client_));
}

}  // namespace
}  // namespace olm::testing
