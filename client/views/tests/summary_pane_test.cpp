// The summary pane against the real service and keeper: a window of the
// test's own holds the pane; the test process is the client whose reader
// thread passes the keeper's pieces to the summary list, which tells the
// pane. Rows, captions, the busy graph and the month grid are read back,
// and the pane is rendered to PNG.
#include "client/views/summary_pane.h"

#include <gtest/gtest.h>

#include <fstream>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/views/busy_histogram.h"
#include "client/views/client_views.h"
#include "client/views/note_list.h"
#include "client/views/summary_graph.h"
#include "client/views/summary_list.h"
#include "client/views/summary_month.h"
#include "client/views/summary_request.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/time_arithmetic.h"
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
  gui::PumpUntilIdle(500);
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
  gui::PumpUntilIdle(500);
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
  gui::PumpUntilIdle(200);
  uint32_t cursor = 0;
  QuerySummaryCursorNote(&cursor);
  EXPECT_EQ(cursor, QueryCursoredListNote(paneList_));
}

}  // namespace
}  // namespace olm
