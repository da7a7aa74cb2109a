// The icon list and the text list on real containers (offscreen): what a
// fill shows and selects, the hidden sort key, the sort order, the
// searches with their start and wrap rules, and scrolling a row into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/pointer_cache.h"
#include "client/views/icon_list.h"
#include "client/views/list_search.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "client/views/text_list.h"
#include "foundation/value_list.h"
#include "platform/gui/core/message_queue.h"

namespace olm::testing {
namespace {

MRESULT HolderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

std::vector<uint8_t> Tagged(const std::vector<std::pair<uint32_t, std::string>>& entries,
                            const std::vector<uint32_t>& values = {}) {
  std::vector<uint8_t> list(ValueListSize(static_cast<int>(entries.size()), kValueListTagged));
  InitValueList(list.data(), list.size(), kValueListTagged);
  for (size_t i = 0; i < entries.size(); ++i) {
    AddValueListEntryTagged(entries[i].first, entries[i].second, 0, i < values.size() ? values[i] : 0, list.data(),
                            list.size());
  }
  return list;
}

class ListsTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.ListHolder", &HolderProc, CS_CLIPCHILDREN, 0));
    holder_ = WinCreateWindow(HWND_DESKTOP, "Test.ListHolder", "", WS_VISIBLE, 20, 20, 420, 300, 0, HWND_TOP, 1,
                              nullptr, nullptr);
    list_ = WinCreateWindow(holder_, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL | CCS_READONLY, 0, 0, 420, 300,
                            holder_, HWND_TOP, 605, nullptr, nullptr);
    ASSERT_NE(list_, 0u);
  }
  void TearDown() override {
    if (holder_) WinDestroyWindow(holder_);
    DesktopWindowTest::TearDown();
  }
  std::vector<PRECORDCORE> Rows() {
    std::vector<PRECORDCORE> rows;
    for (PRECORDCORE r = Query(nullptr, CMA_FIRST); r; r = Query(r, CMA_NEXT)) rows.push_back(r);
    return rows;
  }
  PRECORDCORE Query(PRECORDCORE after, USHORT how) {
    PRECORDCORE r = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(list_, CM_QUERYRECORD, MPFROMP(after), MPFROM2SHORT(how, CMA_ITEMORDER))));
    return r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END) ? nullptr : r;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (PRECORDCORE r : Rows()) texts.push_back(GetTextRecordText(r));
    return texts;
  }
  void Render(const std::string& name) {
    WinInvalidateRect(holder_, nullptr, TRUE);
    gui::PumpUntilIdle();
    RenderPng(holder_, name);
  }

  HWND holder_ = 0, list_ = 0;
};

TEST_F(ListsTest, TheIconListShowsTheCatalogueWithItsPointersAndSelection) {
  SetIconListView(list_);
  // The second entry has no pointer of its own: it shows the one of its id.
  const std::vector<uint8_t> list = Tagged({{101, "Appointment"}, {1953, "Meeting"}, {103, "Phone call"}},
                                           {1951, 0, 1952});
  FillIconList(list_, list.data(), list.size(), 1953);
  const std::vector<PRECORDCORE> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(LoadPointerCached(1953), 0u);
  EXPECT_EQ(rows[1]->hptrIcon, LoadPointerCached(1953));
  EXPECT_EQ(rows[0]->hptrIcon, LoadPointerCached(1951));
  EXPECT_TRUE(rows[0]->flRecordAttr & CRA_RECORDREADONLY);
  EXPECT_STREQ(GetIconRecordText(rows[2]), "Phone call");
  EXPECT_EQ(GetIconRecordId(rows[2]), 103u);
  EXPECT_EQ(GetIconRecordId(nullptr), 0u);
  EXPECT_EQ(QueryCursoredIconId(list_), 1953u);

  // Contains-anywhere and case-blind, from the row after the selection,
  // round to the top once.
  int found = -1;
  EXPECT_EQ(FindTextInIconList(list_, 0, "POINT", &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(QueryCursoredIconId(list_), 101u);
  EXPECT_EQ(FindTextInIconList(list_, 0, "call", &found), 0);
  EXPECT_EQ(QueryCursoredIconId(list_), 103u);
  EXPECT_EQ(FindTextInIconList(list_, 0, "zebra", &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(QueryCursoredIconId(list_), 103u);
  // From the selected row itself: it matches.
  EXPECT_EQ(FindTextInIconList(list_, 1, "phone", &found), 0);
  EXPECT_EQ(QueryCursoredIconId(list_), 103u);

  SetIconListEmphasis(list_, rows[0], 1);
  EXPECT_TRUE(rows[0]->flRecordAttr & CRA_SOURCE);
  SetIconListEmphasis(list_, nullptr, 0);
  EXPECT_FALSE(rows[0]->flRecordAttr & CRA_SOURCE);
  Render("icon_list");
}

TEST_F(ListsTest, TheTextListSortsByItsHiddenKeyAndShowsTheRest) {
  SetTextListDetails(list_);
  ClearTextList(list_);
  SetListSortOrder(list_, 0);
  AddTextListRecord(list_, 3, "c\tthird", 0);
  AddTextListRecord(list_, 1, "A\tfirst", 0);
  AddTextListRecord(list_, 2, "b\tsecond", 1);
  AddTextListRecord(list_, 4, "no key", 0);
  FillTextList(list_, nullptr, 0, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second", "third", "no key"}));
  // The row the add marked is the one shown; its whole text has the key.
  EXPECT_EQ(QueryCursoredListId(list_), 2u);
  EXPECT_EQ(QueryCursoredListText(list_), "b\tsecond");

  // Descending, case-blind; rows added later are sorted in too.
  ClearTextList(list_);
  EXPECT_EQ(QueryCursoredListId(list_), 0u);
  EXPECT_EQ(QueryCursoredListText(list_), "");
  SetListSortOrder(list_, 0x4000);
  for (const char* t : {"apple", "Cherry", "banana"}) AddTextListRecord(list_, 0, t, 0);
  FillTextList(list_, nullptr, 0, 0);
  AddTextListRecord(list_, 0, "BLUEBERRY", 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Cherry", "BLUEBERRY", "banana", "apple"}));
  SetListSortOrder(list_, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"apple", "banana", "BLUEBERRY", "Cherry"}));
}

TEST_F(ListsTest, AFillWithNothingToSelectShowsTheFirstRowEvenWhenItWasSelected) {
  SetTextListDetails(list_);
  const std::vector<uint8_t> list = Tagged({{7, "seven"}, {8, "eight"}});
  FillTextList(list_, list.data(), list.size(), 0);
  EXPECT_EQ(QueryCursoredListId(list_), 7u);
  FillTextList(list_, nullptr, 0, 0);
  EXPECT_EQ(QueryCursoredListId(list_), 7u);
  // And the row of the id asked for.
  ClearTextList(list_);
  FillTextList(list_, list.data(), list.size(), 8);
  EXPECT_EQ(QueryCursoredListId(list_), 8u);
}

TEST_F(ListsTest, ALongTextIsCutAtTheRowsBufferAndKeepsItsKey) {
  SetTextListDetails(list_);
  const std::string key(20, 'k');
  const std::string text = key + "\t" + std::string(490, 'x');
  AddTextListRecord(list_, 9, text.c_str(), 1);
  FillTextList(list_, nullptr, 0, 0);
  const std::string whole = QueryCursoredListText(list_);
  EXPECT_EQ(whole.size(), kTextListTextSize - 1);
  EXPECT_EQ(whole.substr(0, 21), key + "\t");
  EXPECT_EQ(std::string(GetTextRecordText(Rows()[0])).size(), kTextListTextSize - 1 - 21);
  // A text ending in its tab shows nothing and still scrolls into view.
  AddTextListRecord(list_, 10, (std::string(402, 'a') + "\t").c_str(), 0);
  EXPECT_STREQ(GetTextRecordText(Rows()[1]), "");
  ScrollTextRecordIntoView(list_, Rows()[1]);
  EXPECT_EQ(QueryCursoredListId(list_), 10u);
}

TEST_F(ListsTest, TheTextSearchFollowsTheBeginsWithAndCaseFlags) {
  SetTextListDetails(list_);
  for (const char* t : {"1\tAnn Smith", "2\tBob Smithers", "3\tsmith & co", "4\tCarol"}) {
    AddTextListRecord(list_, static_cast<uint32_t>(t[0] - '0'), t, 0);
  }
  FillTextList(list_, nullptr, 0, 0);  // the first row selected
  struct Case {
    int fromSelected, beginsWith, caseSensitive;
    const char* text;
    uint32_t selected;
    int found;
  } cases[] = {
      {0, 0, 0, "smith", 2, 1},   // after Ann: Bob Smithers
      {0, 0, 0, "smith", 3, 1},   // then smith & co
      {0, 0, 0, "smith", 1, 1},   // round to the top: Ann Smith
      {0, 0, 1, "smith", 3, 1},   // case sensitive: only the lower-case one
      {0, 1, 0, "smith", 3, 1},   // begins with: smith & co again (round)
      {1, 0, 0, "smith & co", 3, 1},  // from the selected row: stays
      {0, 1, 1, "Carol", 4, 1},
      {0, 0, 0, "nobody", 4, 0},  // nothing found: the selection stays
  };
  for (const Case& c : cases) {
    int found = -1;
    EXPECT_EQ(FindTextInList(list_, c.fromSelected, c.beginsWith, c.caseSensitive, c.text, &found), 0) << c.text;
    EXPECT_EQ(found, c.found) << c.text;
    EXPECT_EQ(QueryCursoredListId(list_), c.selected) << c.text;
  }
  Render("text_list");
}

}  // namespace
}  // namespace olm::testing
