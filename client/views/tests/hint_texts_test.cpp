// Hint texts by control and note type, string-table hints with their
// substitution slots, and the slots themselves.
#include "client/views/hint_texts.h"

#include <gtest/gtest.h>

#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "platform/gui/pm.h"

namespace olm {
namespace {

class HintTextsTest : public ::testing::Test {
 protected:
  // Runs before each test, so the string-table lookups come after a load made with an anchor
  // block; the loaded text itself is ignored.
  void SetUp() override { LoadStringById(WinInitialize(0), 0); }
};

TEST_F(HintTextsTest, TextsByControlAndNoteType) {
  struct Case {
    // The same id appears with different types because the pair selects the text: 542 gives the
    // priority wording for type 7 and the starting-date wording for type 2.
    uint32_t id;
    int type;
    // Compared whole, including the two leading spaces. In the row for 209 the space after \x19
    // also ends the hex escape; a hex digit there would be read as part of it.
    const char* text;
  } cases[] = {
      {311, 4, "  Who needs to be called."},
      {311, 99, "  Information about who is involved."},
      {301, 7, "  Time (and date) task must be done by (optional)."},
      {585, 5, "  Value to match parameters passed to program."},
      {584, 1, "  Value to match \"where\" information in notes."},
      {209, 0, "  Use \x18\x19 to select group."},
      {542, 7, "  List each note ordered by priority, date and time."},
      {542, 2, "  List each note ordered by starting date and time."},
      {651, kHintExport, "  Export the text to a file."},
      {651, 0, "  Import the text from a file."},
      {583, kHintPhoneBook, "  Value to match the name of phone book entries."},
      {586, kHintPhoneBook, "  Value to match the address of phone book entries."},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetControlHintText(c.id, c.type), c.text) << c.id << " " << c.type;
}

TEST_F(HintTextsTest, StringTableHintsAndTheirSlots) {
  // An unknown id must give an empty string, since EXPECT_STREQ fails on a null pointer.
  EXPECT_STREQ(GetControlHintText(64000, 0), "");  // no such string
  ASSERT_EQ(SetSubstitutionText(1, "dentist"), 0);
  EXPECT_STREQ(GetControlHintText(6101, 0), "  Found dentist in the list.");
  // Controls that name their string by the second argument.
  EXPECT_STREQ(GetControlHintText(533, 6101), "  Found dentist in the list.");
}

TEST_F(HintTextsTest, SlotsKeepTheirTextsAndRefuseOtherIndexes) {
  const std::string longText(100, 'x');
  EXPECT_EQ(SetSubstitutionText(3, longText), 0);
  EXPECT_EQ(GetSubstitutionText(3), longText);
  // A shorter text replaces the 100 characters completely, with no tail left behind.
  EXPECT_EQ(SetSubstitutionText(3, "short"), 0);
  EXPECT_EQ(GetSubstitutionText(3), "short");
  EXPECT_EQ(SetSubstitutionText(10, "no"), -1);
  EXPECT_EQ(SetSubstitutionText(-1, "no"), -1);
  EXPECT_EQ(GetSubstitutionText(10), "");
  // No test here fills slot 7, so an unset slot reads the same as a refused index.
  EXPECT_EQ(GetSubstitutionText(7), "");
}

}  // namespace
}  // namespace olm
