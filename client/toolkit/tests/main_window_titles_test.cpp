#include <gtest/gtest.h>

#include <string>

#include "client/core/date_time_text.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/tests/window_fixture.h"
#include "client/toolkit/window_titles.h"
#include "foundation/context_file.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

uint32_t T(int year, int month, int day, int hour = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, 0, 0));
}

// A name replaces a window's own default name: 1023 shows "Tentative Analysis" without one and
// "Mine" with one. Windows 1061 and 1025 leave the product title out, so 1025 without a name gives
// an empty title.
TEST(WindowTitles, TitlesOfTheClientsWindows) {
  struct Case {
    ULONG id;
    const char* name;
    const char* title;
  } cases[] = {
      {1000, "", "Zorvel 2.2"},
      {1000, "Work", "Zorvel 2.2 - Work"},
      {1023, "", "Zorvel 2.2 - Tentative Analysis"},
      {1023, "Mine", "Zorvel 2.2 - Mine"},
      {1061, "", "Note Palette"},       // no product title
      {1025, "", ""},
      {1025, "April", "April"},
      {1090, "", "Zorvel 2.2 - Help"},
      {2100, "", "Zorvel 2.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeWindowTitle(c.id, c.name), c.title) << c.id << " " << c.name;

  EXPECT_EQ(GetProductTitle(), "Zorvel 2.2");
  EXPECT_EQ(SetProductTitle("My Days"), 0);
  EXPECT_EQ(GetProductTitle(), "My Days");
  EXPECT_EQ(MakeWindowTitle(1000), "My Days");
  EXPECT_EQ(MakeWindowTitle(1061), "Note Palette");
  // An empty title brings the default back, which also leaves the process as it was found.
  EXPECT_EQ(SetProductTitle(""), 0);
  EXPECT_EQ(MakeWindowTitle(1000), "Zorvel 2.2");
}

// A registered summary for the view-period texts.
NoteRecord g_request;
uint8_t g_kind = 0;

class ViewPeriodText : public ::testing::Test {
 protected:
  void SetUp() override {
    StateServices services;
    services.getSummaryRequest = [](NoteRecord* request, uint8_t* kind) {
      *request = g_request;
      *kind = g_kind;
      return 0;
    };
    services.getSummaryTitle = [](const NoteRecord&, uint8_t kind) { return "Title " + std::to_string(kind); };
    services.getSummaryCountText = [] { return std::string("One Appointment"); };
    SetStateServices(services);
    // The view's texts follow the format word the Display Format dialog
    // edits (offset 8), not the one before it.
    saved_ = ProcessContext();
    // The two format words share no bits, so a text built from the wrong one would differ from the
    // expected text.
    ProcessContext().dateFormat = 0x0010;
    ProcessContext().dateTimeFormat = 0x000C;
    InitNoteRecord(&g_request);
    g_request.startTime = T(1998, 4, 6);
    // One second before midnight of April 7, so the period ends at 23:59:59 on April 6 and covers
    // one day.
    g_request.endTime = T(1998, 4, 7) - 1;
  }
  void TearDown() override {
    SetStateServices(StateServices{});
    ProcessContext() = saved_;
  }
  ContextRecord saved_;

  // Expected texts come from FormatTimeText itself, so the cases check which unit and format word
  // are chosen, not how a time is spelled.
  static std::string Text(int unit, uint32_t time, uint16_t format) {
    char text[kTimeTextSize];
    FormatTimeText(unit, time, format, text);
    return text;
  }
};

// The expected formats keep the context's 0x0010 and add bits by view: 0x1070 is 0x0010 plus
// 0x1060, 0x0050 is 0x0010 plus 0x0040. Kind 2 shows only a start for units 6 to 8 but both ends
// for unit 5.
TEST_F(ViewPeriodText, StartAndEndByKindAndUnit) {
  struct Case {
    uint8_t kind;
    int unit;
    uint16_t format;
    bool end;
  } cases[] = {
      {1, 4, 0x0010, true},     // free period
      {2, 6, 0x1070, false},    // day schedule
      {2, 7, 0x1070, false},    // week schedule
      {2, 8, 0x0050, false},    // month schedule
      {2, 5, 0x0010, true},     // other units
      {4, 6, 0x0010, true},     // lookup
      {3, 6, 0x0010, false},    // to-do list
  };
  for (const Case& c : cases) {
    g_kind = c.kind;
    g_request.granularity = static_cast<int16_t>(c.unit);
    // Only end starts out filled: where no end is expected, it must be cleared and not just left
    // alone.
    std::string title, count, start, end = "old";
    EXPECT_EQ(GetViewPeriodText(&title, &count, &start, &end), 0);
    EXPECT_EQ(title, "Title " + std::to_string(c.kind));
    EXPECT_EQ(count, "One Appointment");
    EXPECT_EQ(start, Text(c.unit, g_request.startTime, c.format)) << int(c.kind) << " " << c.unit;
    EXPECT_EQ(end, c.end ? Text(c.unit, g_request.endTime, c.format) : "") << int(c.kind) << " " << c.unit;
    // Without this, two empty strings would compare equal above and hide a failed formatting.
    EXPECT_FALSE(start.empty());
  }
  // Nothing registered: empty texts.
  SetStateServices(StateServices{});
  std::string title = "x", count = "x", start = "x", end = "x";
  EXPECT_EQ(GetViewPeriodText(&title, &count, &start, &end), 0);
  EXPECT_EQ(title + count + start + end, "");
}

class MainWindowAccess : public testing::WindowFixture {
 protected:
  void TearDown() override {
    SetClientWindow(0);
    WindowFixture::TearDown();
  }
};

TEST_F(MainWindowAccess, HandlesPostsAndFrameState) {
  EXPECT_EQ(GetClientWindow(), 0u);
  EXPECT_EQ(GetClientFrame(), 0u);
  EXPECT_FALSE(PostToClient(WM_USER + 1, nullptr, nullptr));
  EXPECT_FALSE(PostFrameNull(nullptr, nullptr));
  EXPECT_FALSE(IsFrameMinimized());

  // Only the client handle is registered below; GetClientFrame must find the frame from it.
  HWND client = 0;
  const HWND frame = Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINMAX, 1000, &client);
  SetClientWindow(client);
  EXPECT_EQ(GetClientWindow(), client);
  EXPECT_EQ(GetClientFrame(), frame);
  EXPECT_TRUE(IsClientWindowThread());

  EXPECT_TRUE(PostToClient(WM_USER + 1, MPFROMLONG(7), MPFROMLONG(8)));
  EXPECT_TRUE(PostFrameNull(MPFROMLONG(3), nullptr));
  QMSG qmsg{};
  // Peeking by window handle shows where each message went: the first to the client, the WM_NULL
  // to its frame.
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, client, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.msg, WM_USER + 1);
  EXPECT_EQ(LONGFROMMP(qmsg.mp2), 8);
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, frame, 0, 0, PM_REMOVE));
  EXPECT_EQ(qmsg.msg, WM_NULL);
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 3);

  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_SHOW);
  EXPECT_TRUE(IsFrameMaximized());
  EXPECT_FALSE(IsFrameMinimized());
  // Minimizing starts from the maximized frame, so this also checks that the maximized state is no
  // longer reported.
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE);
  EXPECT_TRUE(IsFrameMinimized());
  EXPECT_FALSE(IsFrameMaximized());
}

}  // namespace
}  // namespace olm
