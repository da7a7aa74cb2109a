// The summary pane against the real service and keeper: a window of the
// test's own holds the pane; the test process is the client whose reader
// thread passes the keeper's pieces to the summary list, which tells the
// pane. Rows, captions, the busy graph and the month grid are read back,
// and the pane is rendered to PNG.
#include "client/views/summary_pane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/popup_menu.h"
#include "client/views/busy_histogram.h"
#include "client/views/client_views.h"
#include "client/views/note_list.h"
#include "client/views/summary_graph.h"
#include "client/views/summary_list.h"
#include "client/views/summary_month.h"
#include "client/views/summary_request.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/message_queue.h"

namespace olm {
namespace {

class SummaryPaneTest : public testing::SummaryPaneRig {
 protected:
  const char* ClientWindowClass() const override { return "Test.PaneParent"; }
  PFNWP ClientWindowProc() const override { return &WinDefWindowProc; }

  bool Visible(HWND window) { return WinIsWindowVisible(window); }
  bool ColumnShown(int id) {
    for (PFIELDINFO f = static_cast<PFIELDINFO>(
             PVOIDFROMMR(WinSendMsg(paneList_, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST))));
         f; f = f->pNextFieldInfo) {
      if (reinterpret_cast<uintptr_t>(f->pUserData) == static_cast<uintptr_t>(id)) return !(f->flData & CFA_INVISIBLE);
    }
    return false;
  }
  static LONG PelRgb(HWND w, LONG x, LONG y) {
    const HPS hps = WinGetPS(w);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const POINTL p{x, y};
    const LONG rgb = GpiQueryPel(hps, &p);
    WinReleasePS(hps);
    return rgb;
  }
  static LONG SchemeRgb(HWND w, int area, int role) {
    const int32_t value = GetSchemeColor(area, role);
    if (value > 15) return value;
    const HPS hps = WinGetPS(w);
    const LONG rgb = GpiQueryRGBColor(hps, 0, value);
    WinReleasePS(hps);
    return rgb;
  }
};

TEST_F(SummaryPaneTest, AWeekViewShowsItsNotesAndFollowsTheKeepersPushes) {
  const uint32_t tuesday = week_ + 2 * 86400;
  Store(ScheduledNote(2, tuesday + 9 * 3600, 3600, "Dr Gray", "Dentist"));
  Store(ScheduledNote(3, tuesday + 9 * 3600 + 1800, 3600, "Board", "Budget review"));
  Store(ScheduledNote(4, week_ + 4 * 86400 + 14 * 3600, 900, "Ann Smith", "Call about the roof"));
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 3; }));
  EXPECT_TRUE(Visible(pane_));
  const std::vector<std::string> rows = RowTexts(paneList_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("Dentist"), std::string::npos);
  EXPECT_EQ(rows[0].rfind("*", 0), 0u);  // overlapping lines carry the mark
  EXPECT_NE(rows[2].find("Call about the roof"), std::string::npos);
  EXPECT_TRUE(ColumnShown(2));    // overlap
  EXPECT_TRUE(ColumnShown(10));   // start time
  EXPECT_FALSE(ColumnShown(20));  // no address in a schedule
  EXPECT_EQ(Text(pane_, 1110), "Weekly Schedule");
  EXPECT_EQ(Text(pane_, 1111), "3 Notes");
  EXPECT_TRUE(Visible(WinWindowFromID(pane_, 1118)));
  EXPECT_FALSE(Visible(WinWindowFromID(pane_, 1132)));
  EXPECT_TRUE(Visible(SummaryGraphWindow()));
  EXPECT_FALSE(Visible(SummaryMonthWindow()));
  // The busy bars of Tuesday 9:00 to 10:30.
  EXPECT_EQ(GetBusyHistogramBin(2 * 96 + 36), 1);
  EXPECT_EQ(GetBusyHistogramBin(2 * 96 + 38), 2);
  gui::PumpUntilIdle();
  // Captions in the pane's colours, the list on its own background.
  const HWND title = WinWindowFromID(pane_, 1110);
  EXPECT_EQ(PelRgb(title, 1, 1), SchemeRgb(title, 8, 0));
  EXPECT_EQ(PelRgb(paneList_, 400, 20), SchemeRgb(paneList_, 2, 0));
  const std::string png = RenderPng(client_, "summary_pane_week");
  EXPECT_FALSE(png.empty());

  // Another client stores a note: the pane refills with nobody asking.
  Store(ScheduledNote(1, week_ + 5 * 86400 + 8 * 3600, 0, "", "Pay the rent"));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 4; }));
  EXPECT_EQ(Text(pane_, 1111), "4 Notes");
  EXPECT_NE(RowTexts(paneList_)[3].find("Pay the rent"), std::string::npos);

  // The list goes to a file as text, one line a row.
  const std::string file = Logs().path() + "/rows.txt";
  SendToSummaryPane(UM_RENDERTOFILE, nullptr, MPFROMP(file.c_str()));
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.find('\t'), std::string::npos);
    if (line.rfind("    ", 0) != 0) ++lines;  // a row's details follow on indented lines
  }
  EXPECT_EQ(lines, 4);
}

TEST_F(SummaryPaneTest, AMonthViewShowsTheGridWithDayCounts) {
  const uint32_t month = TruncateToUnit(kUnitMonth, week_ + 40 * 86400);
  const uint32_t third = month + 2 * 86400;
  Store(ScheduledNote(2, third + 9 * 3600, 1800, "", "One"));
  Store(ScheduledNote(2, third + 11 * 3600, 1800, "", "Two"));
  Request(kUnitMonth, month);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
  EXPECT_TRUE(Visible(SummaryMonthWindow()));
  EXPECT_FALSE(Visible(SummaryGraphWindow()));
  EXPECT_FALSE(Visible(WinWindowFromID(pane_, 1110)));
  EXPECT_EQ(Text(pane_, 1127), "Monthly Schedule");
  EXPECT_EQ(Text(pane_, 1128), "2 Notes");
  // The 3rd carries its two notes; the other days their bare numbers.
  int found = 0, days = 0;
  for (int i = 0; i < 49; ++i) {
    char text[40] = {};
    WinQueryWindowText(WinWindowFromID(SummaryMonthWindow(), kMonthCellBase + i), sizeof text, text);
    const int day = atoi(text);
    if (day >= 1 && day <= 31) ++days;
    if (day == 3) {
      EXPECT_NE(std::string(text).find("(2)"), std::string::npos) << text;
      ++found;
    } else {
      EXPECT_EQ(std::string(text).find('('), std::string::npos) << text;
    }
  }
  EXPECT_GE(days, 28);
  EXPECT_EQ(found, 1);
  gui::PumpUntilIdle();
  EXPECT_FALSE(RenderPng(client_, "summary_pane_month").empty());
}

TEST_F(SummaryPaneTest, EnterOnALineAsksToReviseItAndFindWrapsAround) {
  Store(ScheduledNote(2, week_ + 86400 + 9 * 3600, 600, "", "Alpha"));
  Store(ScheduledNote(2, week_ + 86400 + 10 * 3600, 600, "", "Beta"));
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
  int found = 0;
  EXPECT_EQ(FindTextInNoteList(paneList_, 0, 0, 0, "Beta", &found), 0);
  EXPECT_EQ(found, 1);
  const uint32_t beta = QueryCursoredListNote(paneList_);
  EXPECT_NE(beta, 0u);
  EXPECT_EQ(FindTextInNoteList(paneList_, 0, 0, 0, "Alpha", &found), 0);  // wraps to the top
  EXPECT_EQ(found, 1);
  EXPECT_NE(QueryCursoredListNote(paneList_), beta);
  EXPECT_EQ(FindTextInNoteList(paneList_, 0, 0, 0, "Gamma", &found), 0);
  EXPECT_EQ(found, 0);
  gui::PumpUntilIdle();
  uint32_t cursor = 0;
  QuerySummaryCursorNote(&cursor);
  EXPECT_EQ(cursor, QueryCursoredListNote(paneList_));
}

// The pane's cursored note is a line its list shows selected: a note made
// current shows under the cursor, a refill that still shows it keeps it,
// and one that no longer shows it leaves nothing cursored, also when the
// note comes back into view later. A note made current for a view still on
// its way is cursored once that view shows it.
TEST_F(SummaryPaneTest, TheCursoredNoteIsALineTheListShows) {
  const uint32_t alpha = Store(ScheduledNote(2, week_ + 86400 + 9 * 3600, 600, "", "Alpha"));
  const uint32_t beta = Store(ScheduledNote(2, week_ + 86400 + 10 * 3600, 600, "", "Beta"));
  auto cursored = [] {
    uint32_t id = 0;
    QuerySummaryCursorNote(&id);
    return id;
  };
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
  EXPECT_FALSE(IsSummaryNoteCursored());

  SendSummaryCursorNote(beta);
  EXPECT_EQ(cursored(), beta);
  EXPECT_EQ(QueryCursoredListNote(paneList_), beta);  // the person sees it under the cursor

  // A re-delivery of the same view (another note stored) keeps it.
  Store(ScheduledNote(2, week_ + 86400 + 11 * 3600, 600, "", "Gamma"));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 3; }));
  EXPECT_EQ(cursored(), beta);

  // Another week shows none of them: nothing is cursored, and stays so
  // back in the first week.
  const uint64_t refills = GetSummaryPaneRefillCount();
  Request(kUnitWeek, week_ + 7 * 86400);
  ASSERT_TRUE(PumpUntil([&] { return GetSummaryPaneRefillCount() > refills && Rows() == 0; }));
  EXPECT_FALSE(IsSummaryNoteCursored());
  EXPECT_EQ(TakeSummaryCursorNote(), 0u);
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 3; }));
  EXPECT_FALSE(IsSummaryNoteCursored());

  // Made current while the empty week shows, it is cursored once its
  // week is back.
  Request(kUnitWeek, week_ + 7 * 86400);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 0; }));
  SendSummaryCursorNote(alpha);
  EXPECT_FALSE(IsSummaryNoteCursored());
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 3; }));
  EXPECT_EQ(cursored(), alpha);
  EXPECT_EQ(QueryCursoredListNote(paneList_), alpha);
}

// A line's context menu opens at the pointer wherever the client window
// stands on the screen (the menu's place is in the window's coordinates).
TEST_F(SummaryPaneTest, ALinesContextMenuOpensAtThePointer) {
  Store(ScheduledNote(2, week_ + 86400 + 9 * 3600, 600, "", "Alpha"));
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }));
  WinSetWindowPos(client_, 0, 160, 120, 0, 0, SWP_MOVE);
  gui::PumpUntilIdle();
  SWP window{};
  WinQueryWindowPos(client_, &window);
  const POINTL pointer{window.x + window.cx / 2, window.y + window.cy / 2};
  WinSendMsg(paneList_, CM_SETRECORDEMPHASIS, MPFROMP(RowWith(paneList_, "Alpha")),
             MPFROM2SHORT(TRUE, CRA_CURSORED | CRA_SELECTED));
  WinSetPointerPos(HWND_DESKTOP, pointer.x, pointer.y);
  WinSendMsg(paneList_, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, FALSE));
  gui::PumpUntilIdle();
  const HWND menu = GetLoadedPopupMenu();
  ASSERT_NE(menu, 0u);
  EXPECT_TRUE(WinIsWindowVisible(menu));
  RECTL at{};
  WinQueryWindowRect(menu, &at);
  WinMapWindowPoints(menu, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&at), 2);
  WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
  EXPECT_LE(std::abs(at.xLeft - pointer.x), 40) << at.xLeft << " " << pointer.x;
  EXPECT_TRUE(at.yBottom - 40 <= pointer.y && pointer.y <= at.yTop + 40)
      << at.yBottom << ".." << at.yTop << " " << pointer.y;
}

// The pane's state ends with its window: nothing answers for a destroyed
// pane or its parent, and hints take their "%n" texts from the slots again
// rather than asking a window that no longer exists.
TEST_F(SummaryPaneTest, ItsStateEndsWithItsWindow) {
  ASSERT_EQ(SummaryPaneOwner(), client_);
  ASSERT_EQ(SetSubstitutionText(1, "dentist"), 0);
  WinDestroyWindow(client_);
  client_ = 0;
  gui::PumpUntilIdle();
  EXPECT_FALSE(WinIsWindow(hab_, pane_));
  EXPECT_EQ(SummaryPaneWindow(), 0u);
  EXPECT_EQ(SummaryPaneOwner(), 0u);
  EXPECT_FALSE(IsSummaryNoteCursored());
  EXPECT_STREQ(GetControlHintText(6101, 0), "  Found dentist in the list.");
}

// What a click on a caption told the client window: the unit and start of
// each schedule it asked to show.
std::vector<std::pair<ULONG, ULONG>> g_shown;

MRESULT CaptionClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_SHOWSCHEDULE) {
    g_shown.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class CaptionDateTest : public SummaryPaneTest {
 protected:
  const char* ClientWindowClass() const override { return "Test.CaptionParent"; }
  PFNWP ClientWindowProc() const override { return &CaptionClientProc; }
  void SetUpClient() override { g_shown.clear(); }
  // The date a caption showing `text` reads as (0: none).
  uint32_t DateOf(HWND caption, const std::string& text) {
    WinSetWindowText(caption, text.c_str());
    uint32_t date = 12345;
    GetDateFromWindow(caption, &date);
    return date;
  }
  static uint32_t Local(int year, int month, int day) {
    BrokenDownTime bt{};
    bt.year = year - 1900;
    bt.month = month - 1;
    bt.day = day;
    bt.isDst = -1;
    return MakeTime(&bt);
  }
};

TEST_F(CaptionDateTest, OnlyARealDateInACaptionIsReadAsOne) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Text(pane_, 1110) == "Weekly Schedule"; }));
  const uint32_t tuesday = StepTimeForward(kUnitDay, week_ + 86400, week_);
  // The day captions the pane made read as their days.
  for (ULONG id = 1112; id <= 1118; ++id) {
    uint32_t day = week_;
    for (ULONG i = 1112; i < id; ++i) day = StepTimeForward(kUnitDay, day, day);
    const std::string shown = Text(pane_, id);
    uint32_t date = 0;
    EXPECT_EQ(GetDateFromWindow(WinWindowFromID(pane_, id), &date), 0) << shown;
    EXPECT_EQ(date, day) << shown;
  }
  char dayText[kTimeTextSize] = {};
  FormatTimeText(kUnitDay, tuesday, static_cast<uint16_t>(ProcessContext().dateFormat | 0x60), dayText);
  const struct {
    const char* text;
    uint32_t date;
  } cases[] = {
      // Titles and count texts of every view: none is a date.
      {"Weekly Schedule", 0}, {"Daily Schedule", 0}, {"Monthly Schedule", 0}, {"Schedule", 0},
      {"Weekly Calendar", 0}, {"To Do List", 0}, {"Completed To Do List", 0}, {"Overdue List", 0},
      {"Inbox", 0}, {"Phone Book", 0}, {"Floating Notes", 0}, {"Uncompleted Floating Notes", 0},
      {"Lookup Appointments", 0}, {"3 Notes", 0}, {"No Notes", 0}, {"1 Note", 0}, {"", 0},
      // Real dates, in words and in numbers.
      {dayText, tuesday}, {"December 16, 2026", Local(2026, 12, 16)}, {"Wednesday, December 16, 2026", Local(2026, 12, 16)},
      {"Dec 16 2026", Local(2026, 12, 16)}, {"12/16/2026", Local(2026, 12, 16)},
  };
  const HWND caption = WinWindowFromID(pane_, 1113);
  for (const auto& c : cases) EXPECT_EQ(DateOf(caption, c.text), c.date) << '"' << c.text << '"';
}

TEST_F(CaptionDateTest, AClickOnTheTitleOpensNothingAndOnADayOpensThatDay) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return Text(pane_, 1110) == "Weekly Schedule"; }));
  gui::PumpUntilIdle();
  auto click = [&](ULONG id) {
    SWP swp{};
    const HWND caption = WinWindowFromID(pane_, id);
    WinQueryWindowPos(caption, &swp);
    POINTL p{swp.cx / 2, swp.cy / 2};
    WinMapWindowPoints(caption, HWND_DESKTOP, &p, 1);
    gui::InjectClick(p);
    gui::PumpUntilIdle();
  };
  click(1110);
  click(1111);  // the count
  EXPECT_TRUE(g_shown.empty());
  click(1114);  // the third day of the week
  const uint32_t third = StepTimeForward(kUnitDay, StepTimeForward(kUnitDay, week_, week_), week_);
  EXPECT_EQ(g_shown, (std::vector<std::pair<ULONG, ULONG>>{{kUnitDay, third}}));
}

}  // namespace
}  // namespace olm
