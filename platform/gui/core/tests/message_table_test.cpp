// The one table of window messages: names, numbers and properties agree with
// the constants made from it.
#include "platform/gui/core/message_table.h"

#include <gtest/gtest.h>

#include "platform/gui/core/messages.h"

namespace {

TEST(MessageTableTest, NamesNumbersAndPropertiesComeFromOneTable) {
  struct Case {
    ULONG msg;
    const char* name;
    gui::MessagePosting posting;
    bool ptr1, ptr2;
  };
  // The rows cover the four pointer combinations: both parameters (WM_CREATE), the first only
  // (WM_ADJUSTWINDOWPOS), the second only (WM_DDE_DATA) and neither. WM_DDE_DATA also shows that a
  // postable message may carry a pointer.
  const Case cases[] = {
      {WM_CREATE, "WM_CREATE", gui::MessagePosting::kSentOnly, true, true},
      {WM_COMMAND, "WM_COMMAND", gui::MessagePosting::kPostable, false, false},
      {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS", gui::MessagePosting::kSentOnly, true, false},
      {WM_DDE_DATA, "WM_DDE_DATA", gui::MessagePosting::kPostable, false, true},
      {WM_CHAR, "WM_CHAR", gui::MessagePosting::kPostable, false, false},
      {WM_ENDSELECT, "WM_ENDSELECT", gui::MessagePosting::kPostable, false, false},
  };
  for (const Case& c : cases) {
    const gui::MessageInfo* m = gui::FindMessageInfo(c.msg);
    // An assertion, because the next lines dereference `m`; a missing entry ends the test here.
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_STREQ(m->name, c.name);
    EXPECT_EQ(m->number, c.msg);
    EXPECT_EQ(m->posting, c.posting) << c.name;
    // Message parameters are counted from 1, so 1 is mp1 and 2 is mp2.
    EXPECT_EQ(gui::MessageCarriesPointer(c.msg, 1), c.ptr1) << c.name;
    EXPECT_EQ(gui::MessageCarriesPointer(c.msg, 2), c.ptr2) << c.name;
  }
}

// A number without an entry is named in hexadecimal with four digits; numbers from WM_USER up are
// named by their offset, which is written even when it is 0.
TEST(MessageTableTest, NumbersOutsideTheTableGetAReadableName) {
  EXPECT_EQ(gui::FindMessageInfo(0x0003), nullptr);
  EXPECT_EQ(gui::MessageName(0x0003), "0x0003");
  EXPECT_EQ(gui::MessageName(WM_USER), "WM_USER+0");
  EXPECT_EQ(gui::MessageName(WM_USER + 5), "WM_USER+5");
  EXPECT_EQ(gui::MessageName(WM_PAINT), "WM_PAINT");
}

}  // namespace
