// The busy-time graph: its geometry and time under a point as tables, the
// hour labels, and its bars read back as pixels of an offscreen window.
#include "client/views/summary_graph.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/views/busy_histogram.h"
#include "client/views/summary_request.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"

namespace olm {
namespace {

TEST(SummaryGraphGeometry, WholeBinsAndNoDivisionByZero) {
  GraphGeometry g = ComputeGraphGeometry(700, 200, 8, 16, 0, 86400);
  EXPECT_EQ(g.leftMargin, 4 + 16);
  EXPECT_EQ(g.binCount, 96);
  EXPECT_EQ(g.pixelsPerBin, (700 - 40) / 96);
  EXPECT_EQ(g.drawingWidth, g.pixelsPerBin * 96);
  EXPECT_EQ(g.axisY, 200 + 1 - 32);
  EXPECT_EQ(ComputeGraphGeometry(30, 200, 8, 16, 0, 86400).pixelsPerBin, 0);  // narrower than its margins
  EXPECT_EQ(ComputeGraphGeometry(700, 200, 8, 16, 3600, 3600).pixelsPerBin, 0);  // no bins
  EXPECT_EQ(ComputeGraphGeometry(0, 0, 0, 0, 0, 0).drawingWidth, 0);
}

TEST(SummaryGraphGeometry, TheTimeUnderAPointRoundsToFiveMinutesAndKeepsInRange) {
  const GraphGeometry g = ComputeGraphGeometry(40 + 96 * 6, 7 * 16 + 40, 8, 16, 0, 86400);
  ASSERT_EQ(g.pixelsPerBin, 6);
  EXPECT_EQ(GraphTimeOfDayAt(g, g.leftMargin + 56 * 6, 0, 86400), 14u * 3600);  // bin 56 = 14:00
  EXPECT_EQ(GraphTimeOfDayAt(g, 0, 0, 86400), 0u);
  EXPECT_EQ(GraphTimeOfDayAt(g, 5000, 0, 86400), 86400u);
  EXPECT_EQ(GraphTimeOfDayAt(g, g.leftMargin + 1, 0, 86400) % 300, 0u);
  // The third row of a week.
  EXPECT_EQ(GraphRowAt(g, g.axisY - 2 * g.rowHeight - 3, 7), 2);
  EXPECT_EQ(GraphRowAt(g, -500, 7), 6);
  EXPECT_EQ(GraphRowAt(g, g.axisY + 50, 7), 0);
}

// The labels stand one row above the axis while the font's characters fit
// between there and the top edge; a taller font lowers them just enough
// that their boxes end at the edge, never lower than the axis.
TEST(SummaryGraphGeometry, LabelsStayInsideTheTopEdge) {
  const struct {
    LONG height, L, ascender;
  } cases[] = {{200, 16, 6}, {200, 16, 12}, {200, 15, 12}, {200, 15, 15}, {134, 19, 15}, {60, 13, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "L " << c.L << ", ascender " << c.ascender);
    const GraphGeometry g = ComputeGraphGeometry(700, c.height, 8, c.L, 0, 86400);
    const LONG designed = g.axisY + c.L * 40 / 100 + c.L;
    const LONG baseline = GraphLabelBaseline(g, c.height, c.ascender);
    EXPECT_LE(baseline + c.ascender, c.height);
    EXPECT_EQ(baseline, std::min(designed, c.height - c.ascender));
    EXPECT_GT(baseline, g.axisY + c.L * 40 / 100);
  }
}

TEST(SummaryGraphLabels, TwelveAndTwentyFourHourClocks) {
  EXPECT_EQ(FormatGraphHourIn(0, 0x0004), "12a");
  EXPECT_EQ(FormatGraphHourIn(2, 0x0004), "2a");
  EXPECT_EQ(FormatGraphHourIn(12, 0x0004), "12p");
  EXPECT_EQ(FormatGraphHourIn(14, 0x0004), "2p");
  EXPECT_EQ(FormatGraphHourIn(22, 0x0004), "10p");
  EXPECT_EQ(FormatGraphHourIn(24, 0x0004), "12p");
  EXPECT_EQ(FormatGraphHourIn(2, 0x0004 | 0x0080), "02a");
  EXPECT_EQ(FormatGraphHourIn(14, 0), "14");
  EXPECT_EQ(FormatGraphHourIn(24, 0), "24");
}

MRESULT ParentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

class SummaryGraphWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetFixedTimeZone(), 0);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    InitColorScheme();
    WinRegisterClass(hab_, "Test.GraphParent", &ParentProc, CS_CLIPCHILDREN, 0);
    parent_ = WinCreateWindow(HWND_DESKTOP, "Test.GraphParent", "", WS_VISIBLE, 0, 0, 700, 200, 0, HWND_TOP, 1,
                              nullptr, nullptr);
    ASSERT_EQ(CreateSummaryGraph(hab_, parent_), 0);
    SetSummaryGraphGeometry(parent_, 0, 0, 700, 200);
    ShowSummaryGraph(true);
  }
  void TearDown() override {
    WinDestroyWindow(parent_);
    gui::PumpUntilIdle(200);
    WinDestroyMsgQueue(hmq_);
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
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND parent_ = 0;
};

TEST_F(SummaryGraphWindowTest, BarsGrowWithTheOverlappingNotes) {
  const uint32_t day = TruncateToUnit(kUnitDay, 1773500000);
  std::vector<NoteRecord> notes(5);
  for (NoteRecord& n : notes) {
    InitNoteRecord(&n);
    n.granularity = kUnitMinute;
  }
  notes[0].startTime = day + 9 * 3600;  // one note 9:00-10:00
  notes[0].endTime = day + 10 * 3600;
  for (int i = 1; i < 5; ++i) {  // four notes 14:00-15:00
    notes[i].startTime = day + 14 * 3600;
    notes[i].endTime = day + 15 * 3600;
  }
  BuildBusyHistogram(notes.data(), 5, 0, 2, kUnitDay, day, day + 86399);
  SetSummaryGraphRange(0, 86400, 1, 4, 0, 1);
  gui::PumpUntilIdle();
  const HWND graph = SummaryGraphWindow();
  RECTL rc{};
  WinQueryWindowRect(graph, &rc);
  FONTMETRICS fm{};
  const HPS hps = WinGetPS(graph);
  GpiQueryFontMetrics(hps, sizeof fm, &fm);
  WinReleasePS(hps);
  const GraphGeometry g = ComputeGraphGeometry(rc.xRight, rc.yTop, fm.lAveCharWidth, fm.lMaxBaselineExt, 0, 86400);
  ASSERT_GT(g.pixelsPerBin, 1);
  const LONG bottom = g.axisY - g.rowHeight;
  auto binX = [&](int bin) { return g.leftMargin + bin * g.pixelsPerBin + g.pixelsPerBin / 2; };
  const LONG fill = SchemeRgb(graph, 7, 2), back = SchemeRgb(graph, 7, 0);
  ASSERT_NE(fill, back);
  // One note fills a quarter of the row; four fill it.
  EXPECT_EQ(PelRgb(graph, binX(37), bottom + 1), fill);
  EXPECT_EQ(PelRgb(graph, binX(37), bottom + g.rowHeight / 2), back);
  EXPECT_EQ(PelRgb(graph, binX(57), bottom + g.rowHeight - 2), fill);
  EXPECT_EQ(PelRgb(graph, binX(41), bottom + 1), back);
  // The time under the 14:00 bin.
  const uint32_t at = static_cast<uint32_t>(LONGFROMMR(
      WinSendMsg(graph, UM_GRAPH_TIMEAT, MPFROMLONG(0), MPFROM2SHORT(g.leftMargin + 56 * g.pixelsPerBin, bottom + 2))));
  EXPECT_EQ(at - GetSummaryStart(), 14u * 3600);
}

// Drawn in the graph's own font and in fonts taller than the rows it was
// laid out in, every hour label shows whole: its characters end below the
// window's top edge (the pane's), with the row under the border free.
TEST_F(SummaryGraphWindowTest, HourLabelsShowWholeInAnyFont) {
  SetSummaryGraphRange(0, 86400, 7, 4, 0x0004, 1);
  const HWND graph = SummaryGraphWindow();
  for (const char* font : {"10.System Proportional", "12.Helv", "14.Helv"}) {
    SCOPED_TRACE(font);
    SetFontName(7, 3, font);
    WinSendMsg(graph, UM_REFRESHLOOK, nullptr, nullptr);
    gui::PumpUntilIdle();
    RECTL rc{};
    WinQueryWindowRect(graph, &rc);
    FONTMETRICS fm{};
    FONTMETRICS creation{};
    const HPS hps = WinGetPS(graph);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    // The layout's rows come from the font the graph measured at creation.
    const HPS plain = WinGetPS(parent_);
    GpiQueryFontMetrics(plain, sizeof creation, &creation);
    WinReleasePS(plain);
    const GraphGeometry g =
        ComputeGraphGeometry(rc.xRight, rc.yTop, creation.lAveCharWidth, creation.lMaxBaselineExt, 0, 86400);
    ASSERT_GT(g.pixelsPerBin, 1);
    const LONG ink = SchemeRgb(graph, 7, 3);
    const LONG underBorder = rc.yTop - 2;
    int labels = 0;
    for (int hour = 0; hour <= 24; hour += 2) {
      const LONG x = g.leftMargin + hour * 4 * g.pixelsPerBin;
      const LONG half = 2 * fm.lAveCharWidth;
      bool inked = false;
      // Inside the border, which is drawn in the same colour.
      for (LONG px = std::max<LONG>(1, x - half); px <= std::min<LONG>(rc.xRight - 2, x + half); ++px) {
        ASSERT_NE(PelRgb(graph, px, underBorder), ink) << "the label of " << hour << " runs into the top edge";
        for (LONG y = underBorder - fm.lMaxAscender; y < underBorder && !inked; ++y) inked = PelRgb(graph, px, y) == ink;
      }
      labels += inked;
    }
    EXPECT_GE(labels, 7) << "the labels are not drawn";
  }
  SetFontName(7, 3, "10.System Proportional");
}

}  // namespace
}  // namespace olm
