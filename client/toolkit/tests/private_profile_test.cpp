/*
 * Checks that settings survive a round trip through whichever profile is current. OpenProfile
 * makes the private file current, the read and write calls then work on it, and OpenProfile with
 * null closes it and makes the user profile current again. The tests look at the raw stored text
 * only after that close, which pins down the stored format as well as the values read back.
 */
#include "client/toolkit/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/toolkit/profile_keys.h"
#include "client/toolkit/tests/toolkit_test_support.h"

namespace olm {
namespace {

using PrivateProfileTest = testing::ToolkitTest;

TEST_F(PrivateProfileTest, StarAndEmptyOpenZorvelIniInTheConfigurationDirectory) {
  // The leading star or the empty name decides, so all three names must lead to the same path.
  for (const char* name : {"*", "", "*anything"}) {
    ASSERT_EQ(OpenProfile(hab_, name), 0) << name;
    EXPECT_NE(CurrentProfile(), HINI_USERPROFILE);
    EXPECT_EQ(gui::ProfilePath(CurrentProfile()), PrivateProfilePath());
    const int32_t v[] = {7};
    ASSERT_EQ(WriteProfileInts(hab_, kProfileApp, "K", 1, v), 0);
    ASSERT_EQ(OpenProfile(hab_, nullptr), 0);  // null only closes
    EXPECT_EQ(CurrentProfile(), HINI_USERPROFILE);
  }
  // Integer arrays are stored as their count followed by the values, each ended by a semicolon:
  // one value, 7.
  EXPECT_EQ(StoredText(kProfileApp, "K"), "1;7;");
  struct stat st;
  ASSERT_EQ(stat(PrivateProfilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // personal settings
}

TEST_F(PrivateProfileTest, AFailedOpenLeavesTheUserProfileCurrent) {
  // A directory where the file should be: it cannot be opened.
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  // The first open makes the file exist. It is closed and removed so that mkdir can take over its
  // path.
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(std::remove(PrivateProfilePath().c_str()), 0);
  ASSERT_EQ(mkdir(PrivateProfilePath().c_str(), 0700), 0);
  EXPECT_EQ(OpenProfile(hab_, "*"), -1);
  EXPECT_EQ(CurrentProfile(), HINI_USERPROFILE);
}

TEST_F(PrivateProfileTest, PlacementsThroughTheProfile) {
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  SWP maximised{};
  maximised.fl = 0x0800 | 0x0001;
  maximised.x = -4, maximised.y = -4, maximised.cx = 1032, maximised.cy = 776;
  ASSERT_EQ(WriteWindowPlacement(hab_, "768ResolutionGroup", kKeyPrimaryWindow, &maximised), 0);
  SWP normal{};
  normal.fl = 0x0003;
  normal.x = 10, normal.y = 20, normal.cx = 300, normal.cy = 400;
  ASSERT_EQ(WriteWindowPlacement(hab_, "768ResolutionGroup", kKeyRestoreWindow, &normal), 0);

  SWP read{};
  // A marker that the read must leave alone.
  read.hwnd = 77;
  ASSERT_EQ(ReadWindowPlacement(hab_, "768ResolutionGroup", kKeyPrimaryWindow, &read), 0);
  EXPECT_EQ(read.fl, 0x0801u);
  EXPECT_EQ(read.cx, 1032);
  EXPECT_EQ(read.hwnd, 77u);  // other fields untouched
  // A missing key is the empty placement (callers see cx and cy 0).
  ASSERT_EQ(ReadWindowPlacement(hab_, "768ResolutionGroup", "Nothing", &read), 0);
  EXPECT_EQ(read.cx, 0);
  EXPECT_EQ(read.cy, 0);
  ASSERT_EQ(DeleteProfileKey(hab_, "768ResolutionGroup", kKeyRestoreWindow), 0);
  ASSERT_EQ(OpenProfile(hab_, nullptr), 0);

  // A placement has no count in front: x, y, cx, cy, then the flag word, here 0x0800 + 0x0001 =
  // 2049.
  EXPECT_EQ(StoredText("768ResolutionGroup", kKeyPrimaryWindow), "-4;-4;1032;776;2049;");
  EXPECT_EQ(StoredText("768ResolutionGroup", kKeyRestoreWindow), "");

  // Two numbers are too few for a placement and give -1, whereas a missing key above succeeds with
  // zeros.
  StoreText(kProfileApp, "Short", "10;20;");
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_EQ(ReadWindowPlacement(hab_, kProfileApp, "Short", &read), -1);
}

TEST_F(PrivateProfileTest, ArraysAndRawData) {
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  const int32_t screen[] = {1024, 768};
  ASSERT_EQ(WriteProfileInts(hab_, kProfileApp, kKeyScreenResolution, 2, screen), 0);
  // The nines show that slots beyond the stored values are overwritten: two are stored, three are
  // asked for, and the third becomes 0.
  int32_t back[3] = {9, 9, 9};
  ASSERT_EQ(ReadProfileInts(hab_, kProfileApp, kKeyScreenResolution, 3, back), 0);
  EXPECT_EQ(back[0], 1024);
  EXPECT_EQ(back[1], 768);
  EXPECT_EQ(back[2], 0);
  ASSERT_EQ(ReadProfileInts(hab_, kProfileApp, "Missing", 3, back), 0);  // missing reads as zeros
  EXPECT_EQ(back[0], 0);

  char names[3][40] = {"10.Helv", "", "8.Helv"};
  // A null separator means the semicolon, as the stored text at the end of the test shows.
  ASSERT_EQ(WriteProfileStrings(hab_, kProfileApp, kKeyFontNameMap, nullptr, 3, names[0], 40), 0);
  char semicolon[1][40] = {"a;b"};
  // The text contains its own separator and would read back as two strings, so the write is
  // refused.
  EXPECT_EQ(WriteProfileStrings(hab_, kProfileApp, "Bad", ";", 1, semicolon[0], 40), -1);
  char slots[4][8];
  // Filled with x so that a slot the read skipped could not pass as empty. Each slot has 8 bytes,
  // just enough for the seven characters of "10.Helv" and its terminating zero.
  std::memset(slots, 'x', sizeof slots);
  ASSERT_EQ(ReadProfileStrings(hab_, kProfileApp, kKeyFontNameMap, ";", 4, slots[0], 8), 0);
  EXPECT_STREQ(slots[0], "10.Helv");
  EXPECT_STREQ(slots[1], "");
  EXPECT_STREQ(slots[2], "8.Helv");
  EXPECT_STREQ(slots[3], "");

  unsigned char record[480];
  // The bytes wrap round after 255, so record[1] is 1, the value looked for after the short read
  // below.
  for (int i = 0; i < 480; ++i) record[i] = static_cast<unsigned char>(i);
  ASSERT_EQ(WriteProfileData(hab_, kProfileApp, kKeyViewModel, 480, record), 0);
  unsigned char in[480] = {};
  EXPECT_EQ(ReadProfileData(hab_, kProfileApp, kKeyViewModel, 480, in), 0);
  EXPECT_EQ(std::memcmp(in, record, 480), 0);
  // Raw data must have exactly the size asked for: 480 bytes stored against 360 asked is an error,
  // and so is the reverse below.
  EXPECT_EQ(ReadProfileData(hab_, kProfileApp, kKeyViewModel, 360, in), -1);  // longer than asked
  ASSERT_EQ(WriteProfileData(hab_, kProfileApp, kKeyPrintOptions, 360, record), 0);
  // Cleared first, so that a 1 in in[1] can only come from the read that reports failure.
  std::memset(in, 0, sizeof in);
  EXPECT_EQ(ReadProfileData(hab_, kProfileApp, kKeyPrintOptions, 480, in), -1);  // shorter than asked
  EXPECT_EQ(in[1], 1);  // what could be read is there
  EXPECT_EQ(ReadProfileData(hab_, kProfileApp, "Missing", 480, in), -1);
  ASSERT_EQ(OpenProfile(hab_, nullptr), 0);
  // The empty second name keeps its place as two semicolons in a row, so the third name is still
  // read into the third slot.
  EXPECT_EQ(StoredText(kProfileApp, kKeyFontNameMap), "3;10.Helv;;8.Helv;");
}

TEST_F(PrivateProfileTest, ANamelessApplicationIsTheDefaultOne) {
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  const int32_t v[] = {5};
  ASSERT_EQ(WriteProfileInts(hab_, nullptr, "K", 1, v), 0);
  ASSERT_EQ(WriteProfileInts(hab_, "", "L", 1, v), 0);
  ASSERT_EQ(OpenProfile(hab_, nullptr), 0);
  EXPECT_EQ(StoredText(kDefaultProfileApp, "K"), "1;5;");
  EXPECT_EQ(StoredText(kDefaultProfileApp, "L"), "1;5;");
}

}  // namespace
}  // namespace olm
