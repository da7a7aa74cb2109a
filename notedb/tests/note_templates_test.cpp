// Text matching, template matching and the range test, as tables.
#include <gtest/gtest.h>

#include "foundation/field_text.h"
#include "notedb/note_templates.h"

namespace notedb {
namespace {

// One row: MatchText(pattern, text, flags) must return expected. In the rows bit 0x0020 asks for
// whole-text equality, 0x0040 for the pattern anywhere in the text, 0x0400 for matching case and
// 0x0800 gives a leading \x07 its special meaning. With none of them the pattern is a prefix and
// case is ignored.
struct TextCase {
  const char* pattern;
  const char* text;
  unsigned flags;
  int expected;
};

// The rows also fix which bit wins: 0x0060 sets both contains and equal, and "ohn" still matches
// "John", so contains is decided first. An empty pattern matches even an empty text.
TEST(MatchTextTest, Table) {
  const TextCase cases[] = {
      {"", "anything", 0, 1},
      {"", "", 0, 1},
      {"jo", "John", 0, 1},               // prefix, case ignored
      {"jo", "John", 0x0400, 0},          // case-sensitive prefix
      {"Jo", "John", 0x0400, 1},
      {"jo", "JO", 0x0020, 1},            // whole text equal, case ignored
      {"jo", "John", 0x0020, 0},
      {"JO", "jo", 0x0420, 0},
      {"ohn", "John", 0, 0},              // not a prefix
      {"OHN", "John", 0x0040, 1},         // contains, case ignored
      {"ohn", "John", 0x0060, 1},         // contains before equal
      {"OHN", "John", 0x0440, 0},
      {"John Smith", "John", 0, 0},       // longer than the text
      {"\x07", "", 0x0800, 0},            // marker alone: the field must not be empty
      {"\x07", "x", 0x0800, 1},
      {"\x07jo", "John", 0x0800, 1},      // marker, then the rest compared
      {"\x07jo", "Mary", 0x0800, 0},
      {"\x07", "x", 0, 0},                // without the flag the marker is a character
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(MatchText(c.pattern, c.text, c.flags), c.expected)
        << "'" << c.pattern << "' vs '" << c.text << "' flags " << std::hex << c.flags;
  }
}

// The 300 a's and the b fit only at the very end of the 2001-character text, starting at index
// 1700, so the search has to recover from a long partial match at each earlier start. In the
// second check the pattern is one character longer than the text and must fail.
TEST(MatchTextTest, LongTextsAreComparedWithoutAWorkArea) {
  const std::string text(2000, 'a');
  EXPECT_EQ(MatchText(text.substr(0, 300) + "b", text + "b", 0x0040), 1);
  EXPECT_EQ(MatchText(std::string(2001, 'A'), text, 0x0040), 0);
}

// Builds the note that the templates are held against. The fixed values are what the rows below
// agree or disagree with: group 5, priority 2, granularity 6, memo 77. Changing one here changes
// the expected results there.
olm::NoteRecord Note(int16_t type, int16_t status, const char* who) {
  olm::NoteRecord n;
  n.type = type;
  n.status = status;
  n.groupId = 5;
  n.priority = 2;
  n.granularity = 6;
  n.memoNumber = 77;
  olm::SetFieldText(n.who, who);
  olm::SetFieldText(n.chimeTone, "T1800");
  return n;
}

TEST(NoteMatchesTemplateTest, Table) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the rows can't capture anything.
    void (*shape)(olm::NoteRecord*);
    unsigned flags;
    int16_t noteStatus;
    int expected;
  };
  // In a type set 0x100 marks the value as a set and type n is bit n-1: type 2 is 0x02, so 0x100 |
  // 0x40 leaves it out. Under 0x8000 a negative status -n keeps statuses from n up, and a positive
  // n keeps those below n. Status 11 is taken as 8, so it passes 9 (8 < 9) but not 8.
  const Case cases[] = {
      {"empty template", [](olm::NoteRecord*) {}, 0, 2, 1},
      {"group equal", [](olm::NoteRecord* t) { t->groupId = 5; }, 0, 2, 1},
      {"group differs", [](olm::NoteRecord* t) { t->groupId = 6; }, 0, 2, 0},
      {"type", [](olm::NoteRecord* t) { t->type = 2; }, 0, 2, 1},
      {"other type", [](olm::NoteRecord* t) { t->type = 3; }, 0, 2, 0},
      {"type set with the type", [](olm::NoteRecord* t) { t->type = 0x100 | 0x02 | 0x40; }, 0, 2, 1},
      {"type set without it", [](olm::NoteRecord* t) { t->type = 0x100 | 0x40; }, 0, 2, 0},
      {"who prefix", [](olm::NoteRecord* t) { olm::SetFieldText(t->who, "AN"); }, 0, 2, 1},
      {"who prefix, case-sensitive", [](olm::NoteRecord* t) { olm::SetFieldText(t->who, "AN"); }, 0x0400, 2, 0},
      {"chime tone text", [](olm::NoteRecord* t) { olm::SetFieldText(t->chimeTone, "X"); }, 0, 2, 0},
      {"chime tone ignored for owner -2",
       [](olm::NoteRecord* t) {
         olm::SetFieldText(t->chimeTone, "X");
         t->ownerId = static_cast<uint32_t>(-2);
       },
       0, 2, 1},
      {"memo differs", [](olm::NoteRecord* t) { t->memoNumber = 78; }, 0, 2, 0},
      {"priority differs", [](olm::NoteRecord* t) { t->priority = 3; }, 0, 2, 0},
      {"priority below 1 is no condition", [](olm::NoteRecord* t) { t->priority = -1; }, 0, 2, 1},
      {"exact: granularity 2 means any", [](olm::NoteRecord* t) { t->granularity = 2, t->status = 1; }, 0x1000, 2, 1},
      {"exact granularity differs", [](olm::NoteRecord* t) { t->granularity = 5; }, 0x1000, 2, 0},
      {"exact status differs", [](olm::NoteRecord* t) { t->granularity = 2, t->status = 3; }, 0x1000, 2, 0},
      {"threshold -3 keeps status 3", [](olm::NoteRecord* t) { t->status = -3; }, 0x8000, 3, 1},
      {"threshold -3 keeps status 9", [](olm::NoteRecord* t) { t->status = -3; }, 0x8000, 9, 1},
      {"threshold -3 drops status 2", [](olm::NoteRecord* t) { t->status = -3; }, 0x8000, 2, 0},
      {"threshold 3 keeps status 2", [](olm::NoteRecord* t) { t->status = 3; }, 0x8000, 2, 1},
      {"threshold 3 drops status 3", [](olm::NoteRecord* t) { t->status = 3; }, 0x8000, 3, 0},
      {"status 11 counts as 8 (kept below 9)", [](olm::NoteRecord* t) { t->status = 9; }, 0x8000, 11, 1},
      {"status 11 counts as 8 (dropped below 8)", [](olm::NoteRecord* t) { t->status = 8; }, 0x8000, 11, 0},
      {"status 1 filters nothing", [](olm::NoteRecord* t) { t->status = 1; }, 0x8000, 9, 1},
  };
  for (const Case& c : cases) {
    // A new template for each row, so that only the field set by shape can impose a condition.
    olm::NoteRecord templ;
    c.shape(&templ);
    EXPECT_EQ(NoteMatchesTemplate(templ, Note(2, c.noteStatus, "Anne"), c.flags), c.expected) << c.what;
  }
}

TEST(NoteInRangeAndMatchesTest, RangeEdges) {
  struct Case {
    uint32_t start, end, from, to;
    int expected;
  };
  // The range includes from and excludes to. A note with a proper interval matches when start < to
  // and end > from: 100-300 fails against 300-400 because 300 > 300 is false. An end of 0, or one
  // equal to the start, makes the note a point, which needs from <= start < to.
  const Case cases[] = {
      {100, 0, 50, 200, 1},    // a point in time inside
      {100, 0, 150, 200, 0},   // a point before the range
      {100, 300, 200, 400, 1}, // began before, still running
      {100, 300, 300, 400, 0}, // ended as the range began
      {100, 300, 0, 100, 0},   // starts at the range's end
      {100, 100, 100, 101, 1}, // no proper interval, at the start
  };
  for (const Case& c : cases) {
    olm::NoteRecord note;
    note.startTime = c.start;
    note.endTime = c.end;
    EXPECT_EQ(NoteInRangeAndMatches(c.from, c.to, 0, note, nullptr), c.expected)
        << c.start << "-" << c.end << " in " << c.from << "-" << c.to;
  }
}

TEST(NoteInRangeAndMatchesTest, TemplateGroupAndTypeQualifiedConditions) {
  // The note runs from 100 to 200, well inside 0-1000, so the results below depend on the template
  // alone.
  olm::NoteRecord note = Note(2, 2, "Anne");
  note.startTime = 100;
  note.endTime = 200;
  olm::NoteRecord templ;
  templ.groupId = 6;
  EXPECT_EQ(NoteInRangeAndMatches(0, 1000, 0, note, &templ), 0);
  EXPECT_EQ(NoteInRangeAndMatches(0, 1000, 0x0010, note, &templ), 1) << "template not applied";
  // Group 0 lifts the group condition, which would otherwise fail the remaining checks.
  templ.groupId = 0;
  templ.type = 0x100 | 0x04 | 0x02;  // first type of the set is 2
  templ.priority = 2;
  EXPECT_EQ(NoteInRangeAndMatches(0, 1000, 0x2000, note, &templ), 1);
  templ.priority = 1;
  EXPECT_EQ(NoteInRangeAndMatches(0, 1000, 0x2000, note, &templ), 0);
  templ.priority = 0;
  templ.type = 0x100 | 0x04 | 0x40;  // first type 3: note of type 2 does not qualify
  EXPECT_EQ(NoteInRangeAndMatches(0, 1000, 0x2000, note, &templ), 0);
}

}  // namespace
}  // namespace notedb
