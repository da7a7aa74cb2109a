// Walks over the notes and items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/item_search.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Runs the search calls step by step over small stored sets and compares the control numbers they
// return, in order. A walk starts with a call that has plain flags, goes on with kSearchContinue
// added, and ends at the first non-zero result. Overlapping and Due wrap that loop for notes,
// while the item tests also look at the number left in the buffer, since an item search can return
// 0 without a match. Some tests read, change or delete records between two steps, which must not
// move the walk's position.
class NoteSearchTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }
  // The control numbers a whole walk of FindNoteOverlapRange returns.
  std::vector<uint32_t> Overlapping(uint32_t from, uint32_t to, unsigned flags, const olm::NoteRecord* templ) {
    std::vector<uint32_t> out;
    olm::NoteRecord found;
    olm::NoteRecord t = templ != nullptr ? *templ : olm::NoteRecord{};
    // The first call carries only the caller's flags; later ones add kSearchContinue to the same
    // flags, so a choice such as kSearchTypeQualified holds for the whole walk. Without a template
    // the search gets null, not the blank record in t.
    for (unsigned f = flags; FindNoteOverlapRange(from, to, f, &found, templ ? &t : nullptr) == 0;
         f = flags | kSearchContinue) {
      out.push_back(found.controlNumber);
      // A walk that never ends stops after 1001 numbers, so the comparison fails instead of the
      // test hanging.
      if (out.size() > 1000) break;
    }
    return out;
  }
  std::vector<uint32_t> Due(uint32_t from, uint32_t to, unsigned flags, const olm::NoteRecord* templ, int low,
                            int high) {
    std::vector<uint32_t> out;
    olm::NoteRecord found;
    // low and high bound the note's status and, like the template, are passed again on each step.
    for (unsigned f = flags; FindOverlapAbsolute(from, to, f, &found, templ, low, high) == 0;
         f = flags | kSearchContinue) {
      out.push_back(found.controlNumber);
      if (out.size() > 1000) break;
    }
    return out;
  }
};

using Numbers = std::vector<uint32_t>;

TEST_F(NoteSearchTest, RangeWalksFindNotesThatBeganEarlierUnlessTheyStartAtTheRange) {
  ASSERT_EQ(AddNote(MakeNote(1, 100 + 315561600, 300 + 315561600)), 0);  // [100, 300)
  ASSERT_EQ(AddNote(MakeNote(2, 250 + 315561600, 260 + 315561600)), 0);
  ASSERT_EQ(AddNote(MakeNote(3, 400 + 315561600, 500 + 315561600)), 0);  // starts at the end
  ASSERT_EQ(AddNote(MakeNote(4, 50 + 315561600, 0)), 0);                // a point before
  const uint32_t base = 315561600;
  // Note 1 began at 100 but runs to 300, so it reaches into [200, 400). Note 3 starts at 400,
  // which the range no longer includes, and note 4 is a point at 50.
  EXPECT_EQ(Overlapping(base + 200, base + 400, 0, nullptr), (Numbers{1, 2}));
  // With this flag the start itself must lie in the range, which drops note 1 and leaves note 2 at
  // 250.
  EXPECT_EQ(Overlapping(base + 200, base + 400, kSearchFromRangeStart, nullptr), (Numbers{2}));
  EXPECT_EQ(Overlapping(base + 0, base + 1000, 0, nullptr), (Numbers{4, 1, 2, 3})) << "start-time order";
}

TEST_F(NoteSearchTest, TemplatesGroupsAndTypeQualifiedWalks) {
  const uint32_t d = Day(1998, 3, 2, 9);
  struct Shape {
    uint32_t number;
    int16_t type;
    int16_t priority;
    uint32_t group;
    const char* who;
  };
  const Shape shapes[] = {
      {1, 2, 1, 0, "Anne"}, {2, 2, 2, 7, "Bob"}, {3, 3, 1, 7, "Anna"}, {4, 7, 1, 0, "Ann"}, {5, 2, 1, 0, "Carl"},
  };
  for (const Shape& s : shapes) {
    // Starts are a minute apart in number order, so a plain walk returns ascending numbers and any
    // other order comes from the index used.
    olm::NoteRecord n = MakeNote(s.number, d + s.number * 60, d + s.number * 60 + 30, s.type);
    n.priority = s.priority;
    n.groupId = s.group;
    olm::SetFieldText(n.who, s.who);
    ASSERT_EQ(AddNote(n), 0);
  }
  olm::NoteRecord t;
  // The name matches as a prefix without regard to case: "an" takes Anne, Anna and Ann, and leaves
  // Bob and Carl.
  olm::SetFieldText(t.who, "an");
  EXPECT_EQ(Overlapping(d, d + 3600, 0, &t), (Numbers{1, 3, 4}));
  // The template is still passed, but this flag keeps it from filtering, so Bob and Carl come
  // back.
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchNoTemplate, &t), (Numbers{1, 2, 3, 4, 5}));
  // The record is blanked before the next case, or the name set above would go on narrowing the
  // result. Fields left blank do not filter.
  t = {};
  t.groupId = 7;
  EXPECT_EQ(Overlapping(d, d + 3600, 0, &t), (Numbers{2, 3}));
  t = {};
  t.type = 0x100 | 0x02 | 0x40;  // appointments and to-dos: the walk covers the first type only
  // In type, then priority, then start order.
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchTypeQualified, &t), (Numbers{1, 5, 2}));
  t.priority = 1;
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchTypeQualified, &t), (Numbers{1, 5}));
  t = {};
  t.type = 7;
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchTypeQualified, &t), (Numbers{4}));
}

TEST_F(NoteSearchTest, APositionedWalkStartsAtOrJustAfterTheNamedNote) {
  const uint32_t d = Day(1998, 3, 2, 9);
  // Numbers and start times rise together, so starting at a number and starting at its time give
  // the same rest of the walk.
  for (uint32_t n = 1; n <= 5; ++n) ASSERT_EQ(AddNote(MakeNote(n * 10, d + n * 60, d + n * 60 + 30)), 0);
  olm::NoteRecord t;
  t.controlNumber = 30;
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchAtTemplateNote, &t), (Numbers{30, 40, 50}));
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchAfterTemplateNote, &t), (Numbers{40, 50}));
  t.controlNumber = 31;  // the first note at or above that number
  EXPECT_EQ(Overlapping(d, d + 3600, kSearchAtTemplateNote, &t), (Numbers{40, 50}));
  // 51 lies above the highest stored number, 50, so there is no note to start from and the walk is
  // empty.
  t.controlNumber = 51;
  EXPECT_TRUE(Overlapping(d, d + 3600, kSearchAtTemplateNote, &t).empty());
}

// A walk resumes after the last note it returned even when notes were
// changed, added or deleted in between.
TEST_F(NoteSearchTest, AWalkSurvivesChangesBetweenItsSteps) {
  const uint32_t d = Day(1998, 3, 2, 9);
  for (uint32_t n = 1; n <= 60; ++n) ASSERT_EQ(AddNote(MakeNote(n, d + n * 60, d + n * 60 + 30)), 0);
  std::vector<uint32_t> seen;
  olm::NoteRecord found;
  for (unsigned f = 0; FindNoteOverlapRange(d, d + 86400, f, &found, nullptr) == 0; f = kSearchContinue) {
    seen.push_back(found.controlNumber);
    // Even notes are rewritten and odd multiples of five (5, 15, 25 and so on) are deleted while
    // the walk stands on them, so resuming cannot depend on the last record being unchanged or
    // even present.
    if (found.controlNumber % 2 == 0) {
      olm::SetFieldText(found.comment, "seen");
      ASSERT_EQ(UpdateNote(found), 0);
    } else if (found.controlNumber % 5 == 0) {
      // DeleteNote takes a pointer it can write through, so it gets a copy and found stays as the
      // walk returned it.
      olm::NoteRecord gone = found;
      ASSERT_EQ(DeleteNote(&gone, 0), 0);
    }
    if (found.controlNumber == 30) {
      // Note 100 starts at d + 10, while the walk already stands at note 30, which starts at d +
      // 1800. It must not turn up in what follows.
      ASSERT_EQ(AddNote(MakeNote(100, d + 10, d + 20)), 0);  // behind the walk
    }
    // A walk that fell back and repeated notes would fail here instead of looping forever.
    ASSERT_LT(seen.size(), 100u);
  }
  // Deleted notes belong in the list too, since they were returned before they went. Note 100 does
  // not.
  Numbers expected;
  for (uint32_t n = 1; n <= 60; ++n) expected.push_back(n);
  EXPECT_EQ(seen, expected);
}

TEST_F(NoteSearchTest, DueWalksUseStatusBoundsAndTheDueTime) {
  const uint32_t d = Day(1998, 3, 2, 9);
  const int16_t statuses[] = {1, 3, 5, 9, 10};
  for (uint32_t i = 0; i < 5; ++i) {
    olm::NoteRecord n = MakeNote(i + 1, d + i * 60, d + i * 60 + 30, 2, statuses[i]);
    ASSERT_EQ(AddNote(n), 0);
  }
  // Notes 1 to 5 have the statuses 1, 3, 5, 9 and 10, so an upper bound of 8 leaves the first
  // three.
  EXPECT_EQ(Due(d, d + 3600, 0, nullptr, 0, 8), (Numbers{1, 2, 3}));
  // Both bounds are inclusive: 3 admits note 2 and 9 admits note 4.
  EXPECT_EQ(Due(d, d + 3600, 0, nullptr, 3, 9), (Numbers{2, 3, 4}));
  // Bounds of 0 and 0 do not mean status 0 alone, as notes with the statuses 3 and 5 come back.
  // Notes 2 and 3 start at d + 60 and d + 120.
  EXPECT_EQ(Due(d + 60, d + 180, 0, nullptr, 0, 0), (Numbers{2, 3}));
  olm::NoteRecord t;
  t.type = 2;
  EXPECT_EQ(Due(d, d + 3600, kSearchTypeQualified, &t, 0, 8), (Numbers{1, 2, 3}));
}

TEST_F(NoteSearchTest, ThePhoneBookTemplateFindsTheEntries) {
  olm::NoteRecord entry = MakeNote(1, olm::kPhoneBookStartTime, olm::kPhoneBookStartTime, olm::kNotePhoneCall);
  entry.duration = 0;
  ASSERT_EQ(AddNote(entry), 0);
  // The second note has the same type but an ordinary date, so only the time can keep it out of
  // the result.
  ASSERT_EQ(AddNote(MakeNote(2, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10), olm::kNotePhoneCall)), 0);
  olm::NoteRecord t;
  t.startTime = olm::kPhoneBookStartTime;
  // The range leaves out its end, so it must reach one second past the entries' common start time
  // to hold them.
  t.endTime = olm::kPhoneBookStartTime + 1;
  t.type = olm::kNotePhoneCall;
  EXPECT_EQ(Overlapping(t.startTime, t.endTime, kSearchFromRangeStart, &t), (Numbers{1}));
}

TEST_F(NoteSearchTest, ThePhysicalWalkVisitsEveryNote) {
  for (uint32_t n = 1; n <= 7; ++n) ASSERT_EQ(AddNote(MakeNote(n, Day(1998, 3, n), Day(1998, 3, n, 1))), 0);
  EXPECT_EQ(AllNotes().size(), 7u);
  olm::NoteRecord t;
  olm::SetFieldText(t.who, "Who 3");
  olm::NoteRecord found;
  ASSERT_EQ(FindOverlapRange(0, &found, &t), 0);
  EXPECT_EQ(found.controlNumber, 3u);
  // Only one note fits the template, so the next step runs to the end of the notes and reports -1.
  EXPECT_EQ(FindOverlapRange(kSearchContinue, &found, &t), -1);
}

// A site with the optional status index walks all notes of a status.
TEST_F(NoteSearchTest, TheStatusIndexWalksNotesByStatus) {
  // The database must be closed before its files are removed; they are then created again with a
  // layout that has the extra index.
  Close();
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().extension() == ".OLM") std::filesystem::remove(entry.path());
  }
  std::string parameters = isam::kDefaultParameterFileText;
  parameters.replace(0, 7, "6 9 4 2");
  // Both texts are 22 characters long. If the default text no longer held this line, find would
  // give npos and replace would throw std::out_of_range.
  parameters.replace(parameters.find("0 NOTE.OLM 480 512 2 5"), 22, "0 NOTE.OLM 480 512 2 6");
  const size_t items = parameters.find("1 ITEM.OLM");
  // The new index goes in just before the ITEM.OLM line, which places it among the entries that
  // follow NOTE.OLM.
  parameters.insert(items, "10 NSMATCH.OLM 18 1 0 0 1024 2 0 0 3\n  4 8 0\n  12 8 0\n  24 2 0\n");
  CreateDatabase(parameters);
  Open();
  const int16_t statuses[] = {5, 2, 9, 5, 3};
  for (uint32_t i = 0; i < 5; ++i) {
    olm::NoteRecord n = MakeNote(i + 1, Day(1998, 3, 2 + i), Day(1998, 3, 2 + i, 1), 2, statuses[i]);
    n.groupId = i == 3 ? 8 : 0;
    ASSERT_EQ(AddNote(n), 0);
  }
  auto walk = [](int low, int high, unsigned flags, const olm::NoteRecord* t) {
    Numbers out;
    olm::NoteRecord found;
    for (unsigned f = flags; FindTimestamp(low, high, f, &found, t) == 0; f = flags | kSearchContinue) {
      out.push_back(found.controlNumber);
    }
    return out;
  };
  EXPECT_EQ(walk(5, 5, 0, nullptr), (Numbers{1, 4}));
  // Status comes first in the order: note 2 has status 2, note 5 has 3, and notes 1 and 4 share 5.
  EXPECT_EQ(walk(2, 5, 0, nullptr), (Numbers{2, 5, 1, 4}));
  olm::NoteRecord t;
  t.groupId = 8;
  // The bounds admit all five notes, so the group alone picks note 4.
  EXPECT_EQ(walk(0, 20, 0, &t), (Numbers{4}));
}

// Item matches, from the memo item (itemId 13) examples.
class ItemSearchTest : public NoteSearchTest {
 protected:
  void AddText(uint32_t number, int16_t id, int16_t itemNumber, const std::string& text) {
    std::vector<uint8_t> item = MakeTextItem(number, id, itemNumber, text);
    ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  }
  struct Result {
    int rc;
    uint32_t controlNumber;
    uint32_t length;
  };
  Result Match(uint32_t number, int16_t id, int16_t itemNumber, const std::string& text, unsigned flags,
               size_t size = 480) {
    std::vector<uint8_t> item = MakeTextItem(number, id, itemNumber, text, size);
    uint32_t length = 0;
    // MatchItem writes its find over the template in the buffer, so the number is read back
    // afterwards. A number of 0 means nothing matched, whatever the return code says.
    const int rc = MatchItem(item.data(), flags, item.size(), &length);
    return {rc, sys::LoadU32(item.data() + olm::kItemControlNumberOffset), length};
  }
};

TEST_F(ItemSearchTest, MatchItemTable) {
  AddText(100, 4, 0, "Family");
  AddText(200, 13, 0, "first memo");
  AddText(300, 13, 0, "Second memo");
  AddText(400, 13, 2, "numbered memo");
  AddText(500, 20, 0, "a list");
  // With 600 characters this memo does not fit the 480 bytes that Match offers by default.
  AddText(600, 13, 0, std::string(600, 'z'));
  struct Case {
    const char* what;
    uint32_t number;
    int16_t id, itemNumber;
    const char* text;
    unsigned flags;
    int rc;
    uint32_t controlNumber;
  };
  // A miss has two forms: 0 with the number cleared when the search meets an item that ends it,
  // such as one with another id, and -1 when no stored id is as high as the one asked for. Callers
  // must look at the number as well as the return code.
  const Case cases[] = {
      {"first memo at or after 0", 0, 13, 0, "", 0, 0, 200},
      {"first memo at or after 250", 250, 13, 0, "", 0, 0, 300},
      {"text prefix", 0, 13, 0, "sec", 0, 0, 300},
      // Passes over the long memo and the numbered one, then meets another id.
      {"text prefix, case-sensitive", 0, 13, 0, "sec", 0x0400, 0, 0},
      {"an id between stored ones", 0, 10, 0, "", 0, 0, 0},
      {"an id above every stored one", 0, 30, 0, "", 0, -1, 0},
      {"a fixed item number", 0, 13, 2, "", 0, 0, 400},
      {"backwards, a fixed number", 0xFFFFFFF0u, 13, 2, "", 0x0004, 0, 400},
      // Backwards a 0 becomes -1, which passes over every other number.
      {"backwards, number 0", 0xFFFFFFF0u, 13, 0, "", 0x0004, 0, 0},
      {"backwards below the numbered memo", 300, 13, 2, "", 0x0004, 0, 0},
      {"groups", 0, 4, 0, "fam", 0, 0, 100},
  };
  for (const Case& c : cases) {
    const Result r = Match(c.number, c.id, c.itemNumber, c.text, c.flags);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.controlNumber, c.controlNumber) << c.what;
  }
  // The log is compared with the message's format text, so %d stands there unfilled.
  EXPECT_NE(LogText().find("101 ISAM Error finding record in MatchItem: %d\n"), std::string::npos);
}

TEST_F(ItemSearchTest, ALongMatchTellsItsLength) {
  AddText(600, 13, 0, std::string(600, 'z'));
  Result r = Match(0, 13, 0, "", 0);
  EXPECT_EQ(r.rc, -1) << "an empty text needs no comparison: the caller reads it larger";
  EXPECT_EQ(r.controlNumber, 600u);
  // The length is 20 bytes before the text, 600 characters and one more byte, 621 in all. The
  // number is filled in as well, which tells a long match from a miss.
  EXPECT_EQ(r.length, 621u);
  r = Match(0, 13, 0, "zz", 0);
  EXPECT_EQ(r.rc, -1) << "compared in a buffer of its own, then reported as too long";
  EXPECT_EQ(r.length, 621u);
  // 700 bytes hold the 621, so the same match now succeeds.
  r = Match(0, 13, 0, "", 0, 700);
  EXPECT_EQ(r.rc, 0);
}

TEST_F(ItemSearchTest, AContinuedMatchWalksOnWithItsFirstTemplate) {
  for (uint32_t n = 1; n <= 5; ++n) AddText(n * 100, 13, 0, n % 2 ? "odd" : "even");
  std::vector<uint8_t> item = MakeTextItem(0, 13, 0, "od");
  std::vector<uint32_t> found;
  uint32_t length = 0;
  // After the first match the buffer holds item 100 and no longer the text "od", so the continued
  // search has to remember the template it began with.
  for (unsigned flags = 0; MatchItem(item.data(), flags, item.size(), &length) == 0; flags = kSearchContinue) {
    const uint32_t number = sys::LoadU32(item.data() + olm::kItemControlNumberOffset);
    // Running out of matches can come back as 0 with no number, which the loop condition alone
    // would take for a find.
    if (number == 0) break;
    found.push_back(number);
    // Another item read in between does not derail the walk.
    std::vector<uint8_t> other = MakeTextItem(200, 13, 0, "");
    ReadItemByNumber(other.data(), 0, &length);
  }
  EXPECT_EQ(found, (Numbers{100, 300, 500}));
}

TEST_F(ItemSearchTest, FindItemVisitsEveryItemInFileOrder) {
  AddText(1, 13, 0, "a");
  AddText(2, 13, 0, std::string(600, 'b'));
  AddText(3, 4, 0, "c");
  std::vector<uint32_t> seen;
  std::vector<uint8_t> item(480, 0);
  uint32_t length = 0;
  for (unsigned flags = 0;; flags = kSearchContinue) {
    const int rc = FindItem(item.data(), flags, item.size(), &length);
    const uint32_t number = sys::LoadU32(item.data() + olm::kItemControlNumberOffset);
    // A failure with a number is an item too long for the buffer and the walk goes on; a failure
    // without one is the end.
    if (rc != 0 && number == 0) break;
    seen.push_back(number);
    if (rc != 0) {
      EXPECT_EQ(length, 621u);
      // The reported length sizes a second buffer, and the number must be put into it before the
      // read. This read falls between two steps of the walk and must not disturb it.
      std::vector<uint8_t> whole(length, 0);
      sys::StoreU32(whole.data() + olm::kItemControlNumberOffset, number);
      ASSERT_EQ(ReadItem(whole.data(), 0, whole.size(), &length), 0);
    }
  }
  // Item 3 has the lower id, 4, yet comes last, so ids play no part in the order.
  EXPECT_EQ(seen, (Numbers{1, 2, 3}));
  EXPECT_EQ(LogText().find("FindItem"), std::string::npos) << "the end is not an error";
}

}  // namespace
}  // namespace notedb::testing
