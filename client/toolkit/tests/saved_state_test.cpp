/*
 * Checks that the main window's placement and colours can be saved, put back and reset, and that
 * the profile remembers which parts to restore. Placements are stored under a group named after
 * the screen height, while the colour map and the flags go under the common application name.
 * SaveWindowState writes and marks the parts, LoadWindowState only reads placements,
 * ApplySavedPlacement puts them on a frame, and RestoreWindowState brings the marked parts back.
 * The tests compare both the stored text and the live frame.
 */
#include "client/toolkit/saved_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/tests/toolkit_test_support.h"

namespace olm {
namespace {

class SavedStateTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // With empty services no placement keeper is registered; the test that needs keepers installs
    // its own.
    SetStateServices(StateServices{});
    InitColorScheme();
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Zorvel", 0, 0, 1000, nullptr);
    ASSERT_NE(frame_, 0u);
    // The normal place that the expected texts and positions below rely on: 30, 40, 400 by 300.
    WinSetWindowPos(frame_, HWND_TOP, 30, 40, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    height_ = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Follows the screen the tests run on, so no test may assume a fixed group name for the frame.
    group_ = std::to_string(height_) + "ResolutionGroup";
  }
  void TearDown() override {
    WinDestroyWindow(frame_);
    SetStateServices(StateServices{});
    InitColorScheme();
    ToolkitTest::TearDown();
  }
  // Opens the private profile around the choice, since the choice depends on the groups stored
  // there, and closes it again so that the next StoreText starts with no profile open. The open is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string Choose(LONG height) {
    EXPECT_EQ(OpenProfile(hab_, "*"), 0);
    std::string app = ChooseResolutionApplication(height, 0);
    OpenProfile(hab_, nullptr);
    return app;
  }
  // Collects the three flag words by their numbers: 1 is what to save, 2 what has been saved, 3
  // what to restore. The version is not queried and keeps the struct's default.
  SavedStateInfo Info() {
    uint32_t v = 0;
    SavedStateInfo info;
    QuerySavedStateFlags(hab_, 1, &v);
    info.saveWhat = static_cast<int32_t>(v);
    QuerySavedStateFlags(hab_, 2, &v);
    info.saved = static_cast<int32_t>(v);
    QuerySavedStateFlags(hab_, 3, &v);
    info.restore = static_cast<int32_t>(v);
    return info;
  }
  HWND frame_ = 0;
  LONG height_ = 0;
  std::string group_;
};

TEST_F(SavedStateTest, ResolutionGroups) {
  // 1200 pixels high: its own group, else the 1024 group, and no further.
  EXPECT_EQ(Choose(1200), "Vexmoor Zorvel");
  StoreText("768ResolutionGroup", kKeyScreenResolution, "2;1024;768;");
  EXPECT_EQ(Choose(1200), "Vexmoor Zorvel");  // one fallback step only
  StoreText("1024ResolutionGroup", kKeyScreenResolution, "2;1280;1024;");
  EXPECT_EQ(Choose(1200), "1024ResolutionGroup");
  StoreText("1200ResolutionGroup", kKeyScreenResolution, "2;1600;1200;");
  EXPECT_EQ(Choose(1200), "1200ResolutionGroup");
  StoreText("1200ResolutionGroup", kKeyScreenResolution, "2;0;1200;");  // width 0: not in use
  EXPECT_EQ(Choose(1200), "1024ResolutionGroup");

  // 480 pixels high and nothing below it.
  EXPECT_EQ(Choose(480), "Vexmoor Zorvel");
  // Heights without a group in use of their own fall to the next lower step: 600 finds the 480
  // group, and 1000 finds the 768 group stored earlier. Height 0 matches no group, even with all
  // of these present.
  StoreText("480ResolutionGroup", kKeyScreenResolution, "2;640;480;");
  EXPECT_EQ(Choose(480), "480ResolutionGroup");
  EXPECT_EQ(Choose(600), "480ResolutionGroup");
  EXPECT_EQ(Choose(1024), "1024ResolutionGroup");  // its own group
  EXPECT_EQ(Choose(1000), "768ResolutionGroup");
  EXPECT_EQ(Choose(0), "Vexmoor Zorvel");

  // With this flag the height's own group is returned although its stored width is 0, so a group
  // can be named before it is in use.
  EXPECT_EQ(ChooseResolutionApplication(1200, kResolutionCurrentGroup), "1200ResolutionGroup");
}

TEST_F(SavedStateTest, SavedStateInfoVersions) {
  // The stored text is the count 4, then version, what to save, saved and restore. Version 210
  // gains 0xF0, so 5 becomes 245; version 220 gains 0xC0, so 5 becomes 197; 221 to 299 are taken
  // as they are. A version of 209 or 300, or no entry, gives the defaults 255, 0 and 0.
  struct Case {
    const char* stored;
    SavedStateInfo read;
  } cases[] = {
      {"4;210;5;1;1;", {221, 5 + 0xF0, 1, 1}},
      {"4;210;255;1;1;", {221, 255, 1, 1}},  // the bits are added, never carried
      {"4;220;5;1;1;", {221, 5 + 0xC0, 1, 1}},
      {"4;221;5;1;1;", {221, 5, 1, 1}},
      {"4;299;5;1;1;", {221, 5, 1, 1}},
      {"4;300;5;1;1;", {221, 255, 0, 0}},
      {"4;209;5;1;1;", {221, 255, 0, 0}},
      {"", {221, 255, 0, 0}},
  };
  for (const Case& c : cases) {
    StoreText(kProfileApp, kKeySavedStateInfo, c.stored);
    const SavedStateInfo got = Info();
    EXPECT_EQ(got.saveWhat, c.read.saveWhat) << c.stored;
    EXPECT_EQ(got.saved, c.read.saved) << c.stored;
    EXPECT_EQ(got.restore, c.read.restore) << c.stored;
    // Whatever was stored, the state held in memory carries version 221.
    EXPECT_EQ(CurrentSavedStateInfo().version, 221);
  }
  StoreText(kProfileApp, kKeySavedStateInfo, "4;210;5;1;1;");
  // Only the restore word is set, yet the old entry is brought up to date on the way: 5 + 0xF0 =
  // 245.
  ASSERT_EQ(SetSavedStateFlags(hab_, 3, 9), 0);
  EXPECT_EQ(StoredText(kProfileApp, kKeySavedStateInfo), "4;221;245;1;9;");  // every write stores 221
  ASSERT_EQ(SetSavedStateFlags(hab_, 1, 0x05), 0);
  // 0x05 + 0x40 + 0x80 = 197, so these two bits are stored even when the caller leaves them out.
  EXPECT_EQ(StoredText(kProfileApp, kKeySavedStateInfo), "4;221;197;1;9;");  // 0x40 and 0x80 added
  EXPECT_EQ(IsStateSaved(hab_), 1);
}

TEST_F(SavedStateTest, SavesColoursAndPositionsAndMarksThemForRestoring) {
  SetSchemeColor(1, 0, 0x123456);
  ASSERT_EQ(SaveWindowState(hab_, frame_, kStatePartColors | kStatePartPositions), 0);
  EXPECT_EQ(StoredText(group_.c_str(), kKeyPrimaryWindow), "30;40;400;300;");
  // Tests only that the text starts with a count of 2, because the width and height depend on the
  // screen.
  EXPECT_EQ(StoredText(group_.c_str(), kKeyScreenResolution).rfind("2;", 0), 0u);
  // A frame in its normal state has no separate restore placement, and its own entry has four
  // numbers without a flag word.
  EXPECT_EQ(StoredText(group_.c_str(), kKeyRestoreWindow), "");
  EXPECT_FALSE(StoredText(kProfileApp, kKeyDualColorMap).empty());
  const SavedStateInfo info = Info();
  // Colours are 0x01 and positions 0x04, which together give 5.
  EXPECT_EQ(info.saved, 0x05);
  EXPECT_EQ(info.restore, 0x05);

  // Restored on a later start: the frame goes back to its place.
  WinSetWindowPos(frame_, HWND_TOP, 5, 5, 200, 100, SWP_MOVE | SWP_SIZE);
  InitColorScheme();
  // A part mask of 0 goes by the marks left in the profile, so both colours and position come
  // back.
  ASSERT_EQ(RestoreWindowState(hab_, frame_, 0), 0);
  SWP now{};
  WinQueryWindowPos(frame_, &now);
  EXPECT_EQ(now.x, 30);
  EXPECT_EQ(now.cx, 400);
  EXPECT_EQ(GetSchemeColor(1, 0), 0x123456);
  QMSG qmsg;
  // Both messages are posted, so they wait in the queue until they are taken out here.
  EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, frame_, UM_SCHEMECHANGED, UM_SCHEMECHANGED, PM_REMOVE));
  EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, frame_, UM_REFRESHALLLOOKS, UM_REFRESHALLLOOKS, PM_REMOVE));

  // A reset of the colours leaves the rest marked.
  ASSERT_EQ(ResetWindowState(hab_, frame_, kStatePartColors), 0);
  // 9 is the scheme's initial colour for this entry. The reset takes 0x01 out of the restore word,
  // 5 to 4, but the saved word keeps both parts.
  EXPECT_EQ(GetSchemeColor(1, 0), 9);
  EXPECT_EQ(Info().restore, 0x04);
  EXPECT_EQ(Info().saved, 0x05);
}

TEST_F(SavedStateTest, AMaximisedMainWindowComesBackMaximised) {
  WinSetWindowPos(frame_, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE);
  SWP max{};
  WinQueryWindowPos(frame_, &max);
  ASSERT_TRUE(max.fl & SWP_MAXIMIZE);
  ASSERT_EQ(SaveWindowState(hab_, frame_, kStatePartPositions), 0);
  const std::string primary = StoredText(group_.c_str(), kKeyPrimaryWindow);
  // x, y, cx, cy and the flags make five semicolons. The flag word is what tells a maximised
  // placement from a normal one.
  ASSERT_EQ(std::count(primary.begin(), primary.end(), ';'), 5) << primary;  // with the flag word
  EXPECT_EQ(StoredText(group_.c_str(), kKeyRestoreWindow), "30;40;400;300;");

  SWP p{}, r{};
  ASSERT_EQ(LoadWindowState(hab_, 0, &p, &r, kStatePartPositions), 0);
  EXPECT_TRUE(p.fl & SWP_MAXIMIZE);
  EXPECT_NE(p.cx, 0);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 40);
  EXPECT_EQ(r.cx, 400);
  EXPECT_EQ(r.cy, 300);

  // Restoring a maximised placement onto a restored frame maximises it and
  // keeps its restore position.
  WinSetWindowPos(frame_, HWND_TOP, 50, 60, 320, 200, SWP_RESTORE | SWP_MOVE | SWP_SIZE);
  ASSERT_EQ(RestoreWindowState(hab_, frame_, kStatePartPositions), 0);
  SWP now{};
  WinQueryWindowPos(frame_, &now);
  EXPECT_TRUE(now.fl & SWP_MAXIMIZE);
  // The frame keeps 50 and 320, the place it had just before, not the saved 30 and 400. The window
  // words are unsigned, so the cast to SHORT gives a negative position its sign back.
  EXPECT_EQ(static_cast<SHORT>(WinQueryWindowUShort(frame_, QWS_XRESTORE)), 50);
  EXPECT_EQ(static_cast<SHORT>(WinQueryWindowUShort(frame_, QWS_CXRESTORE)), 320);
}

// A main window saved maximised or minimised comes back so on a fresh
// frame (as the program makes it at start-up, with no size yet) and, when
// restored, returns to the normal place it had when it was saved: not to
// the screen's size, nor to the icon's.
TEST_F(SavedStateTest, ASavedMinimisedOrMaximisedFrameReturnsToItsNormalPlace) {
  for (const ULONG state : {SWP_MAXIMIZE, SWP_MINIMIZE}) {
    SCOPED_TRACE(state);
    // Brings the frame back to normal first, since the second pass finds it still maximised from
    // the first.
    WinSetWindowPos(frame_, HWND_TOP, 30, 40, 400, 300, SWP_RESTORE | SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(frame_, HWND_TOP, 0, 0, 0, 0, state);
    ASSERT_EQ(SaveWindowState(hab_, frame_, kStatePartPositions), 0);
    SWP saved{}, restore{};
    ASSERT_EQ(LoadWindowState(hab_, 0, &saved, &restore, kStatePartPositions), 0);

    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON;
    const HWND fresh = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "Zorvel", 0, 0, 1001, nullptr);
    ASSERT_NE(fresh, 0u);
    // The fresh frame has no normal place of its own, so it needs both placements: the first for
    // its state, the second for where it goes when restored.
    ApplySavedPlacement(fresh, saved, restore);
    SWP now{};
    WinQueryWindowPos(fresh, &now);
    EXPECT_TRUE(now.fl & state);
    if (state == SWP_MINIMIZE) {
      EXPECT_EQ(now.x, saved.x);  // the icon where it was
      EXPECT_EQ(now.y, saved.y);
    }
    // No position is given with SWP_RESTORE, so the frame must use the restore place it was given:
    // 30, 40, 400 by 300.
    WinSetWindowPos(fresh, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(fresh, &now);
    EXPECT_FALSE(now.fl & (SWP_MINIMIZE | SWP_MAXIMIZE));
    EXPECT_EQ(now.x, 30);
    EXPECT_EQ(now.y, 40);
    EXPECT_EQ(now.cx, 400);
    EXPECT_EQ(now.cy, 300);
    WinDestroyWindow(fresh);
  }
}

TEST_F(SavedStateTest, LoadWithoutPositionsLeavesTheShellPlacement) {
  ASSERT_EQ(SaveWindowState(hab_, frame_, kStatePartPositions), 0);
  SWP p{}, r{};
  // Positions were saved, but only colours are asked for. The primary placement therefore stays
  // zero, which leaves the choice of place to the shell.
  ASSERT_EQ(LoadWindowState(hab_, 0, &p, &r, kStatePartColors), 0);
  EXPECT_EQ(p.cx, 0);
  EXPECT_EQ(p.cy, 0);
  EXPECT_EQ(r.cx, 400);  // the restore placement is read all the same
}

TEST_F(SavedStateTest, AProfileThatCannotBeOpenedIsNeverReplacedByTheUserProfile) {
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(std::remove(PrivateProfilePath().c_str()), 0);
  ASSERT_EQ(mkdir(PrivateProfilePath().c_str(), 0700), 0);

  EXPECT_EQ(SaveWindowState(hab_, frame_, 0), -1);
  EXPECT_EQ(SaveWindowState(hab_, frame_, kStatePartPositions | kStatePartColors), -1);
  EXPECT_EQ(SaveNormalSize(hab_, frame_), -1);
  EXPECT_EQ(SetSavedStateFlags(hab_, 3, 255), -1);
  EXPECT_EQ(ResetWindowState(hab_, frame_, 0), -1);
  SWP p{};
  // Values that must be gone afterwards: a failed load still empties the placement, so a caller
  // never applies what was there before.
  p.cx = p.cy = 99;
  EXPECT_EQ(LoadWindowState(hab_, 0, &p, nullptr, 0), -1);
  EXPECT_EQ(p.cx, 0);
  // Nothing reached the user profile.
  struct stat st;
  // stat fails because the user profile's file does not exist, so none of the failed calls created
  // it.
  EXPECT_NE(stat(gui::ProfilePath(HINI_USERPROFILE).c_str(), &st), 0);
}

TEST_F(SavedStateTest, PlacementKeepersAreCalledWithTheResolutionGroup) {
  // Static because the lambdas capture nothing. It outlives the test body, so it is emptied before
  // use.
  static std::vector<std::string> calls;
  calls.clear();
  StateServices services;
  // Each keeper gets only one of the three operations. A call for an operation that was not set
  // must be skipped, and the list shows that save, load and reset each reach the matching one with
  // the group name.
  services.calendar.save = [](HAB, HWND, const char* app) {
    calls.push_back(std::string("calendar save ") + app);
    return 0;
  };
  services.notePalette.load = [](HAB, HWND, const char* app) {
    calls.push_back(std::string("palette load ") + app);
    return 0;
  };
  services.desktopTime.reset = [](HAB, HWND, const char* app) {
    calls.push_back(std::string("clock reset ") + app);
    return 0;
  };
  SetStateServices(services);
  ASSERT_EQ(SaveWindowState(hab_, frame_, kStatePartPositions), 0);
  SWP p{};
  ASSERT_EQ(LoadWindowState(hab_, 0, &p, nullptr, kStatePartPositions), 0);
  ASSERT_EQ(ResetWindowState(hab_, frame_, kStatePartPositions), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"calendar save " + group_, "palette load " + group_,
                                             "clock reset " + group_}));
  // Saving had marked the positions for restoring, and the reset has taken that mark away.
  EXPECT_EQ(Info().restore, 0);
}

}  // namespace
}  // namespace olm
