// Presentation parameters on a tree of windows: inherited and not, the
// nearest window winning, colour index forms answered as RGB, the
// changed-parameter message reaching exactly the windows whose value
// changed, removal, and parameter blocks given at creation.
#include "platform/gui/core/presparam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/window.h"

namespace {

// WM_PRESPARAMCHANGED seen, as (window, parameter id).
std::vector<std::pair<HWND, ULONG>> g_changes;

// Notes the window and the parameter id from mp1 before the default procedure runs, so g_changes
// holds the order in which windows were told.
MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PRESPARAMCHANGED) g_changes.emplace_back(hwnd, LONGFROMMP(mp1));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each test gets the same tree: the parent has the children child_ and sibling_, and grandchild_
// lies below child_. Inheritance is tested down the long branch, with the sibling as the
// comparison.
class PresParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_TRUE(WinRegisterClass(hab_, "PresParamTest", RecordingProc, 0, 0));
    parent_ = Make(HWND_DESKTOP, 1, nullptr);
    child_ = Make(parent_, 2, nullptr);
    grandchild_ = Make(child_, 3, nullptr);
    sibling_ = Make(parent_, 4, nullptr);
    // Drops anything noted while the tree was built, so a test sees the changes it makes itself.
    g_changes.clear();
  }
  void TearDown() override {
    // Destroying the parent takes its descendants with it, so they need no calls of their own. The
    // windows go before the queue, and the queue before the anchor block.
    WinDestroyWindow(parent_);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  // A non-null pres_params is a parameter block laid out as a byte count followed by records of
  // id, length and value.
  HWND Make(HWND parent, ULONG id, void* pres_params) {
    const HWND hwnd = WinCreateWindow(parent, "PresParamTest", "", 0, 0, 0, 50, 50, parent, HWND_TOP, id,
                                      nullptr, pres_params);
    EXPECT_NE(hwnd, NULLHANDLE);
    return hwnd;
  }

  // A failed ASSERT in a helper returns from the helper, not from the test, so the test goes on
  // and may report further failures.
  static void SetColour(HWND hwnd, ULONG id, ULONG value) { ASSERT_TRUE(WinSetPresParam(hwnd, id, 4, &value)); }
  static void SetFont(HWND hwnd, const char* font) {
    // The length counts the terminating null, so a query gives back a complete C string.
    ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, std::strlen(font) + 1, font));
  }
  static std::string Font(HWND hwnd, ULONG options) {
    char buffer[64] = {};
    ULONG found = 0;
    const ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof buffer, buffer, options);
    return n == 0 ? "<none>" : std::string(buffer);
  }
  // Windows that were told of a change of `id`, in the order told.
  static std::vector<HWND> Told(ULONG id) {
    std::vector<HWND> told;
    // Filters by id but keeps the order of arrival, which the tests compare.
    for (const auto& [hwnd, changed] : g_changes)
      if (changed == id) told.push_back(hwnd);
    return told;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND parent_ = 0, child_ = 0, grandchild_ = 0, sibling_ = 0;
};

TEST_F(PresParamTest, InheritedUnlessAskedNotTo) {
  SetFont(parent_, "8.Helv");
  EXPECT_EQ(Font(grandchild_, 0), "8.Helv");
  EXPECT_EQ(Font(grandchild_, QPF_NOINHERIT), "<none>");
  EXPECT_EQ(Font(parent_, QPF_NOINHERIT), "8.Helv");
  // A font on the child splits the tree: the grandchild now takes this one, while the sibling
  // still gets the parent's.
  SetFont(child_, "12.Tms Rmn");
  EXPECT_EQ(Font(grandchild_, 0), "12.Tms Rmn");  // the nearest window wins
  EXPECT_EQ(Font(sibling_, 0), "8.Helv");
  EXPECT_EQ(gui::QueryPresParamFont(grandchild_), "12.Tms Rmn");
}

TEST_F(PresParamTest, FirstIdFoundOnTheNearestWindowAndIndexFormsAsRgb) {
  SetColour(parent_, PP_BACKGROUNDCOLOR, 0x00FF8000);
  // The child holds the index form and its parent the RGB form, so the query must choose between
  // the nearer window and the id that was asked for first.
  SetColour(child_, PP_BACKGROUNDCOLORINDEX, CLR_DARKBLUE);
  ULONG value = 0, found = 0;
  // The child's index form is nearer than the parent's RGB form.
  ASSERT_EQ(WinQueryPresParam(grandchild_, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &value, 0), 4u);
  EXPECT_EQ(found, PP_BACKGROUNDCOLORINDEX);
  EXPECT_EQ(value, static_cast<ULONG>(CLR_DARKBLUE));
  // The same lookup with QPF_ID2COLORINDEX turns the stored index into a colour: CLR_DARKBLUE
  // comes back as 0x000080.
  ASSERT_EQ(WinQueryPresParam(grandchild_, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &value,
                              QPF_ID2COLORINDEX),
            4u);
  EXPECT_EQ(value, 0x000080u);
  ULONG rgb = 0;
  // The sibling does not see the child's index form and falls back to the parent's RGB value.
  ASSERT_TRUE(gui::QueryPresParamColor(sibling_, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &rgb));
  EXPECT_EQ(rgb, 0x00FF8000u);
  EXPECT_FALSE(gui::QueryPresParamColor(sibling_, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &rgb));
}

TEST_F(PresParamTest, ChangeReachesTheWindowsThatInheritIt) {
  // Setting the child's font is itself a change that gets reported, so the list is cleared before
  // the parent's font is set.
  SetFont(child_, "10.Helv");
  g_changes.clear();
  SetFont(parent_, "8.Helv");
  // The child keeps its own font: neither it nor its child are told.
  EXPECT_EQ(Told(PP_FONTNAMESIZE), (std::vector<HWND>{parent_, sibling_}));
  g_changes.clear();
  SetColour(parent_, PP_FOREGROUNDCOLOR, 0x123456);
  const auto told = Told(PP_FOREGROUNDCOLOR);
  // No window below the parent has a foreground colour of its own, so all four windows change. The
  // parent must be told first; the order of the others is left open.
  EXPECT_EQ(told.size(), 4u);
  EXPECT_EQ(told.front(), parent_);
}

TEST_F(PresParamTest, RemoveTellsAndFailsForMissingOnes) {
  SetColour(child_, PP_BORDERCOLOR, 0xFF);
  g_changes.clear();
  EXPECT_TRUE(WinRemovePresParam(child_, PP_BORDERCOLOR));
  // The grandchild had inherited the colour, so removing it from the child changes the
  // grandchild's value too.
  EXPECT_EQ(Told(PP_BORDERCOLOR), (std::vector<HWND>{child_, grandchild_}));
  ULONG value = 0;
  EXPECT_EQ(WinQueryPresParam(child_, PP_BORDERCOLOR, 0, nullptr, 4, &value, 0), 0u);
  g_changes.clear();
  // Removing it a second time finds nothing, which must fail without telling any window.
  EXPECT_FALSE(WinRemovePresParam(child_, PP_BORDERCOLOR));
  EXPECT_TRUE(g_changes.empty());
}

TEST_F(PresParamTest, BadArgumentsFail) {
  ULONG value = 1;
  EXPECT_FALSE(WinSetPresParam(0x7FFFFF, PP_BORDERCOLOR, 4, &value));
  // The low 16 bits of the error value hold the error code; the mask drops the severity above
  // them.
  EXPECT_EQ(WinGetLastError(hab_) & 0xFFFF, PMERR_INVALID_HWND);
  // A zero length and a null value are both refused, even though the window is valid.
  EXPECT_FALSE(WinSetPresParam(parent_, PP_BORDERCOLOR, 0, &value));
  EXPECT_FALSE(WinSetPresParam(parent_, PP_BORDERCOLOR, 4, nullptr));
  EXPECT_EQ(WinQueryPresParam(parent_, PP_BORDERCOLOR, 0, nullptr, 4, &value, 0x100), 0u);
}

TEST_F(PresParamTest, ShortBufferGetsTheFirstBytes) {
  SetFont(parent_, "10.System Monospaced");
  // Exactly four bytes are copied and no terminating null is added, so the string below is built
  // with an explicit length.
  char buffer[4];
  EXPECT_EQ(WinQueryPresParam(child_, PP_FONTNAMESIZE, 0, nullptr, sizeof buffer, buffer, 0), 4u);
  EXPECT_EQ(std::string(buffer, 4), "10.S");
}

TEST_F(PresParamTest, CreationBlockIsBoundedByItsSize) {
  // Two records, then a third whose length runs past the block's size.
  std::vector<unsigned char> block;
  auto put = [&](ULONG v) {
    // Writes a value low byte first: 0x00ABCDEF becomes EF CD AB 00.
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(0);  // cb, set below
  put(PP_FOREGROUNDCOLOR);
  put(4);
  put(0x00ABCDEF);
  put(PP_FONTNAMESIZE);
  put(7);
  // The explicit length 7 takes in the terminating null after the six characters of "8.Helv",
  // matching the length put just before.
  for (char c : std::string("8.Helv", 7)) block.push_back(static_cast<unsigned char>(c));
  put(PP_BORDERCOLOR);
  put(400);  // claims more than is there
  put(0x11);
  // The count leaves out its own four bytes. The records take 12, 15 and 12 bytes, so cb is 39 in
  // a block of 43, and only 4 value bytes remain where the last record claims 400.
  const ULONG cb = static_cast<ULONG>(block.size() - 4);
  std::memcpy(block.data(), &cb, 4);
  const HWND w = Make(parent_, 9, block.data());
  ULONG rgb = 0;
  ASSERT_TRUE(gui::QueryPresParamColor(w, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &rgb));
  EXPECT_EQ(rgb, 0x00ABCDEFu);
  // QPF_NOINHERIT shows that the font came from the block and not from the parent.
  EXPECT_EQ(Font(w, QPF_NOINHERIT), "8.Helv");
  ULONG border = 0;
  // The overlong record is dropped, while the two complete ones before it still count.
  EXPECT_EQ(WinQueryPresParam(w, PP_BORDERCOLOR, 0, nullptr, 4, &border, QPF_NOINHERIT), 0u);
}

}  // namespace
