// The editing model of the entry field and the multi-line editor: edits
// within the limit, the selection, and the clipboard's side of cut, copy and
// paste in each line form.
#include "platform/gui/controls/edit_model.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gui/services/clipboard.h"

namespace gui {
namespace {

// Checks the editing model without a window: each test builds an EditModel with this helper, acts
// on it and compares its text, cursor and anchor. The first runs a table of replacements against a
// limit, the second follows one selection through several calls, and the third passes text through
// the clipboard. In the last two, the order of steps matters, as each expectation builds on what
// the calls before it left behind.
EditModel Model(const std::string& text, int limit, EditModel::Lines lines = EditModel::Lines::kSingle) {
  EditModel m(limit, lines);
  m.text = text;
  return m;
}

TEST(EditModelTest, ReplaceKeepsTheLimitWholeOrWhatFits) {
  struct Case {
    const char* name;
    EditModel::Fit fit;
    int lo, hi;
    const char* in;
    const char* text_after;
    bool refused, overflow, changed;
    int cursor_after;
  };
  // All cases start from "abcd" with a limit of 5, so there is room for one more character. Adding
  // "XYZ" at 4 is refused under kWhole, while kWhatFits takes the "X" and still reports the
  // overflow. Where nothing changes the cursor stays at its initial 0.
  const Case cases[] = {
      {"fits", EditModel::Fit::kWhole, 1, 2, "XY", "aXYcd", false, false, true, 3},
      {"too long, whole", EditModel::Fit::kWhole, 4, 4, "XYZ", "abcd", true, true, false, 0},
      {"too long, what fits", EditModel::Fit::kWhatFits, 4, 4, "XYZ", "abcdX", false, true, true, 5},
      {"range clamped", EditModel::Fit::kWhole, -3, 99, "Z", "Z", false, false, true, 1},
      {"nothing to do", EditModel::Fit::kWhole, 2, 2, "", "abcd", false, false, false, 0},
  };
  for (const Case& c : cases) {
    EditModel m = Model("abcd", 5);
    int before_calls = 0;
    const EditModel::Edit e = m.Replace(c.lo, c.hi, c.in, c.fit, [&] { ++before_calls; });
    EXPECT_EQ(m.text, c.text_after) << c.name;
    EXPECT_EQ(e.refused, c.refused) << c.name;
    EXPECT_EQ(e.overflow, c.overflow) << c.name;
    EXPECT_EQ(e.changed, c.changed) << c.name;
    EXPECT_EQ(before_calls, c.changed ? 1 : 0) << c.name;  // undo is taken only for a real change
    EXPECT_EQ(m.cursor, c.cursor_after) << c.name;
    EXPECT_EQ(m.anchor, m.cursor) << c.name;
    EXPECT_LE(m.Size(), m.limit) << c.name;
  }
}

TEST(EditModelTest, SelectionAndALowerLimitStayWithinTheText) {
  EditModel m = Model("abcdef", 10);
  m.Select(4, 99);
  EXPECT_EQ(m.SelMin(), 4);
  EXPECT_EQ(m.SelMax(), 6);
  EXPECT_EQ(m.Selected(), "ef");
  // Extending keeps the anchor at 4 and moves the cursor to 2, so the selection now runs backwards
  // over "cd".
  m.MoveTo(2, /*extend=*/true);
  EXPECT_EQ(m.Selected(), "cd");
  // Room counts the given range as replaceable: the limit of 10 less the 4 characters outside it
  // leaves 6.
  EXPECT_EQ(m.Room(m.SelMin(), m.SelMax()), 6);
  m.SetLimit(3);
  EXPECT_EQ(m.text, "abc");
  EXPECT_LE(m.anchor, 3);
  EXPECT_LE(m.cursor, 3);
  m.MoveTo(-1, /*extend=*/false);
  EXPECT_EQ(m.cursor, 0);
  EXPECT_FALSE(m.HasSelection());
}

TEST(EditModelTest, CopyAndPasteConvertLineEndsByTheModelsLineForm) {
  EditModel multi = Model("one\ntwo", 100, EditModel::Lines::kMulti);
  multi.Select(0, multi.Size());
  ASSERT_TRUE(multi.Copy());
  std::string raw;
  ASSERT_TRUE(QueryClipboardText(&raw));
  EXPECT_EQ(raw, "one\r\ntwo");

  // Two kinds of line end in one text: both become "\n" in the multi-line form, and the
  // single-line form stops at the first.
  ASSERT_TRUE(SetClipboardText("first\r\nsecond\rthird"));
  std::string pasted;
  ASSERT_TRUE(multi.ClipboardText(&pasted));
  EXPECT_EQ(pasted, "first\nsecond\nthird");
  EditModel single = Model("", 100);
  ASSERT_TRUE(single.ClipboardText(&pasted));
  EXPECT_EQ(pasted, "first");

  EditModel empty = Model("abc", 100);
  EXPECT_FALSE(empty.Copy());  // nothing selected: the clipboard keeps its text
  ASSERT_TRUE(QueryClipboardText(&raw));
  EXPECT_EQ(raw, "first\r\nsecond\rthird");
}

}  // namespace
}  // namespace gui
