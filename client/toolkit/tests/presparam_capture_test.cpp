/*
 * Checks how a presentation parameter set on a window ends up in the colour scheme or the font
 * table. A test first puts the value on a real static window, because CapturePresParamChange is
 * given only the window and the parameter's id, and then calls the capture by hand. The outcome is
 * read from the two out flags, from the scheme or font table, and from the messages handed to the
 * postToClient service. Scheme, fonts, services and the capture switch outlive a single test, so
 * the fixture sets them up and puts them back each time.
 */
#include "client/toolkit/presparam_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/tests/toolkit_test_support.h"

namespace olm {
namespace {

// Ids given to postToClient, in order. It is a global because the service lambda captures nothing.
std::vector<ULONG> g_posted;

class PresParamCaptureTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    InitColorScheme();
    InitFontTable();
    g_posted.clear();
    StateServices s;
    s.postToClient = [](ULONG msg, MPARAM, MPARAM) { g_posted.push_back(msg); };
    SetStateServices(s);
    window_ = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_TEXT, 0, 0, 40, 20, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    WinDestroyWindow(window_);
    SetStateServices(StateServices{});
    // The colour test ends with capture switched off, so it must be switched on again here for the
    // tests that follow.
    SetPresParamCapture(true);
    InitColorScheme();
    InitFontTable();
    ToolkitTest::TearDown();
  }
  void Drop(ULONG id, LONG value) { WinSetPresParam(window_, id, sizeof value, &value); }
  // The + 1 includes the terminating zero, so the stored value is a complete C string.
  void DropFont(const char* font) { WinSetPresParam(window_, PP_FONTNAMESIZE, std::strlen(font) + 1, font); }
  HWND window_ = 0;
};

TEST_F(PresParamCaptureTest, DroppedColoursAreStoredInTheArea) {
  int color = -1, font = -1;
  Drop(PP_FOREGROUNDCOLOR, 10);  // a very dark blue: kept as RGB
  ASSERT_EQ(CapturePresParamChange(window_, 8, -1, PP_FOREGROUNDCOLOR, &color, &font), 0);
  EXPECT_EQ(color, 1);
  EXPECT_EQ(font, 0);
  // 266 is 10 + 256, or 0x00010A: a plain 10 would read back as a colour index, so the stored
  // value is moved out of the index range.
  EXPECT_EQ(GetSchemeColor(8, 3), 266);  // role 3 for a negative role

  Drop(PP_BACKGROUNDCOLOR, 0x0000FF);  // exactly the fixed blue: its index
  CapturePresParamChange(window_, 8, 2, PP_BACKGROUNDCOLOR, &color, &font);
  EXPECT_EQ(GetSchemeColor(8, 0), CLR_BLUE);
  Drop(PP_BACKGROUNDCOLOR, 0x336699);
  CapturePresParamChange(window_, 8, 2, PP_BACKGROUNDCOLOR, &color, &font);
  EXPECT_EQ(GetSchemeColor(8, 0), 0x336699);
  EXPECT_EQ(g_posted, (std::vector<ULONG>{UM_SCHEMECHANGED, UM_SCHEMECHANGED, UM_SCHEMECHANGED}));

  // Highlights belong to area 0 only.
  Drop(PP_HILITEBACKGROUNDCOLOR, 0x00FF00);
  // color still holds 1 from the call before, so the 0 proves that the flag is written even when
  // nothing is taken.
  CapturePresParamChange(window_, 8, 2, PP_HILITEBACKGROUNDCOLOR, &color, &font);
  EXPECT_EQ(color, 0);
  CapturePresParamChange(window_, 0, 2, PP_HILITEBACKGROUNDCOLOR, &color, &font);
  EXPECT_EQ(color, 1);
  EXPECT_EQ(GetSchemeColor(0, 0), CLR_GREEN);  // exactly the fixed green

  // Nothing is captured while the window sets its own parameters.
  SetPresParamCapture(false);
  Drop(PP_FOREGROUNDCOLOR, 0x445566);
  CapturePresParamChange(window_, 8, 2, PP_FOREGROUNDCOLOR, &color, &font);
  EXPECT_EQ(color, 0);
  // Role 2 was never written in area 8: the background drops above went to role 0 although 2 was
  // passed.
  EXPECT_EQ(GetSchemeColor(8, 2), -1);
}

TEST_F(PresParamCaptureTest, FontsTakeASlotOnlyWhenTheyDiffer) {
  int color = -1, font = -1;
  DropFont(GetFontName(8, 2).c_str());
  CapturePresParamChange(window_, 8, 2, PP_FONTNAMESIZE, &color, &font);
  EXPECT_EQ(font, 0);  // the same font changes nothing
  DropFont("11.Courier");
  CapturePresParamChange(window_, 8, -1, PP_FONTNAMESIZE, &color, &font);
  EXPECT_EQ(font, 1);
  EXPECT_EQ(GetFontName(8, 2), "11.Courier");
}

TEST_F(PresParamCaptureTest, EverythingDroppedOnTheMainWindowIsTakenForTheWholeClient) {
  Drop(PP_FOREGROUNDCOLOR, 0x111111);
  Drop(PP_BACKGROUNDCOLOR, 0x222222);
  Drop(PP_HILITEFOREGROUNDCOLOR, 0x333333);
  Drop(PP_HILITEBACKGROUNDCOLOR, 0x444444);
  DropFont("9.Tms Rmn");
  int color = -1, font = -1;
  // Parameter id 0 makes the capture look at everything set on the window. Both flags stay 0
  // although colours and font are taken, and a single UM_REFRESHALLLOOKS replaces the message per
  // colour.
  ASSERT_EQ(CapturePresParamChange(window_, 1, 2, 0, &color, &font), 0);
  EXPECT_EQ(color, 0);
  EXPECT_EQ(font, 0);
  EXPECT_EQ(GetSchemeColor(0, 2), 0x333333);
  EXPECT_EQ(GetSchemeColor(0, 0), 0x444444);
  for (int area : {1, 2, 7, 8}) {
    EXPECT_EQ(GetSchemeColor(area, 2), 0x111111) << area;
    EXPECT_EQ(GetSchemeColor(area, 0), 0x222222) << area;
  }
  EXPECT_EQ(GetSchemeColor(6, 0), 5);  // the calendar keeps its colours
  EXPECT_EQ(GetFontName(1, 2), "9.Tms Rmn");
  EXPECT_EQ(g_posted, std::vector<ULONG>{UM_REFRESHALLLOOKS});
}

}  // namespace
}  // namespace olm
