// The client's merge, tag, search and join operations on value lists.
#include "client/core/value_list_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/value_list.h"

namespace olm {
namespace {

// A list of `kind` with room for `room` entries.
std::vector<uint8_t> NewList(int kind, int room) {
  // The buffer is sized for exactly `room` entries, which lets the tests fill a list and provoke a
  // refusal.
  std::vector<uint8_t> list(ValueListSize(room, kind));
  InitValueList(list.data(), list.size(), kind);
  return list;
}

// ASSERT_EQ returns only from this helper, so after a failed add the calling test still runs on.
void Add(std::vector<uint8_t>* list, uint32_t id, const char* name, uint16_t tag = 0, uint32_t value = 0) {
  ASSERT_EQ(AddValueListEntryTagged(id, name, tag, value, list->data(), list->size()), 0);
}

// The ids come in stored order, so comparing them checks positions as well as membership.
std::vector<uint32_t> Ids(const std::vector<uint8_t>& list) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < ValueListCount(list.data(), list.size()); ++i) ids.push_back(GetValueListId(i, list.data(), list.size()));
  return ids;
}

// The size counts a terminating zero, so 30 allows 29 characters. Two names and a separator take
// 22 and the third would bring 34, so the ellipsis is added instead: 25. The id 0xFFFFFFFF selects
// every entry.
TEST(ValueListJoinTest, NamesThatNoLongerFitEndInAnEllipsis) {
  std::vector<uint8_t> list = NewList(kValueListNames, 3);
  Add(&list, 1, "Tenletters");
  Add(&list, 2, "Abcdefghij");
  Add(&list, 3, "Klmnopqrst");
  std::string text;
  ASSERT_EQ(JoinValueListNames(0xFFFFFFFF, list.data(), list.size(), &text, 30), 0);
  EXPECT_EQ(text, "Tenletters; Abcdefghij...");
  EXPECT_EQ(text.size(), 25u);

  // Size 11 leaves 10 characters, just the first name. Size 14 leaves 13, enough for the name and
  // the "+" but not for a second name. Size 5 cannot hold a name at all, only the ellipsis.
  struct Case {
    uint32_t id;
    size_t size;
    const char* separator;
    const char* ellipsis;
    const char* expected;
  } cases[] = {
      {0xFFFFFFFF, 64, nullptr, nullptr, "Tenletters; Abcdefghij; Klmnopqrst"},
      {0xFFFFFFFF, 64, ", ", nullptr, "Tenletters, Abcdefghij, Klmnopqrst"},
      {2, 64, nullptr, nullptr, "Abcdefghij"},
      {0xFFFFFFFF, 11, nullptr, nullptr, "Tenletters"},  // no room left for the ellipsis
      {0xFFFFFFFF, 14, nullptr, "+", "Tenletters+"},
      {0xFFFFFFFF, 5, nullptr, nullptr, "..."},
      {0xFFFFFFFF, 0, nullptr, nullptr, ""},  // a size of 0 writes nothing
  };
  for (const Case& c : cases) {
    // A null in the table leaves the optional unset, which picks the default "; " or "...". An
    // empty separator would be a different request.
    std::optional<std::string_view> sep, more;
    if (c.separator) sep = c.separator;
    if (c.ellipsis) more = c.ellipsis;
    // The old text must be gone in every case, including size 0.
    std::string out = "stale";
    JoinValueListNames(c.id, list.data(), list.size(), &out, c.size, sep, more);
    EXPECT_EQ(out, c.expected) << "size " << c.size;
    if (c.size > 0) {
      EXPECT_LT(out.size(), c.size);
    }
  }
  // An id list stores no names, so joining it gives an empty text even though it has an entry.
  std::vector<uint8_t> ids = NewList(kValueListIds, 2);
  ASSERT_EQ(AddValueListEntry(7, std::nullopt, ids.data(), ids.size()), 0);
  std::string none = "stale";
  JoinValueListNames(0xFFFFFFFF, ids.data(), ids.size(), &none, 30);
  EXPECT_EQ(none, "");
}

// Id 6 is already in the target and keeps its place and name. Ids 5 and 7 are appended in source
// order, with empty names because the source has none to give.
TEST(ValueListMergeTest, AddsMissingIdsInTheTargetsKind) {
  std::vector<uint8_t> source = NewList(kValueListIds, 3);
  for (uint32_t id : {5u, 6u, 7u}) ASSERT_EQ(AddValueListEntry(id, std::nullopt, source.data(), source.size()), 0);
  std::vector<uint8_t> target = NewList(kValueListNames, 4);
  Add(&target, 6, "Six");
  ASSERT_EQ(MergeValueList(target.data(), target.size(), source.data(), source.size()), 0);
  EXPECT_EQ(Ids(target), (std::vector<uint32_t>{6, 5, 7}));
  EXPECT_EQ(GetValueListName(5, target.data(), target.size()), std::optional<std::string>(""));
  EXPECT_EQ(GetValueListName(6, target.data(), target.size()), std::optional<std::string>("Six"));

  // Tags and values travel from kind 2 to kind 2.
  std::vector<uint8_t> tagged = NewList(kValueListTagged, 2);
  Add(&tagged, 9, "Nine", 3, 900);
  std::vector<uint8_t> into = NewList(kValueListTagged, 2);
  ASSERT_EQ(MergeValueList(into.data(), into.size(), tagged.data(), tagged.size()), 0);
  std::optional<std::string> name;
  uint32_t value = 0;
  uint16_t tag = 0;
  GetValueListEntry(9, into.data(), into.size(), &name, &value, &tag);
  EXPECT_EQ(name, std::optional<std::string>("Nine"));
  EXPECT_EQ(value, 900u);
  EXPECT_EQ(tag, 3);
}

// Ids 1 and 3 are missing but only one slot is free, so the merge is refused as a whole; not even
// the one that would fit is added.
TEST(ValueListMergeTest, AMergeThatDoesNotFitChangesNothing) {
  std::vector<uint8_t> source = NewList(kValueListNames, 3);
  Add(&source, 1, "One");
  Add(&source, 2, "Two");
  Add(&source, 3, "Three");
  std::vector<uint8_t> target = NewList(kValueListNames, 2);  // room for two
  Add(&target, 2, "Two");
  // A copy of the raw bytes, so the comparison also catches changes outside the entries.
  const std::vector<uint8_t> before = target;
  EXPECT_EQ(MergeValueList(target.data(), target.size(), source.data(), source.size()), -1);
  EXPECT_EQ(target, before);
  // Room for exactly what is missing is enough.
  std::vector<uint8_t> roomy = NewList(kValueListNames, 3);
  Add(&roomy, 2, "Two");
  EXPECT_EQ(MergeValueList(roomy.data(), roomy.size(), source.data(), source.size()), 0);
  EXPECT_EQ(Ids(roomy), (std::vector<uint32_t>{2, 1, 3}));
  // An append to a full list is refused as well.
  EXPECT_EQ(AddValueListEntryTagged(4, "Four", 0, 0, roomy.data(), roomy.size()), -1);
}

TEST(ValueListTagTest, RemovingATagKeepsTheOrderOfTheRest) {
  std::vector<uint8_t> list = NewList(kValueListTagged, 5);
  const uint16_t tags[] = {1, 2, 1, 2, 3};
  for (uint32_t i = 0; i < 5; ++i) Add(&list, 10 + i, "x", tags[i], i);
  // The 99 makes sure that the index is really written, also when it becomes -1.
  int first = 99;
  // The tags 1, 2, 1, 2, 3 have a 2 at indexes 1 and 3. The 0 is the index where counting starts,
  // and `first` receives the first hit from there.
  EXPECT_EQ(CountValueListTag(2, list.data(), list.size(), 0, &first), 2);
  EXPECT_EQ(first, 1);
  // Starting at index 2 passes over the hit at 1, but the index reported is still counted from the
  // head of the list.
  EXPECT_EQ(CountValueListTag(2, list.data(), list.size(), 2, &first), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(CountValueListTag(4, list.data(), list.size(), 0, &first), 0);
  EXPECT_EQ(first, -1);

  ASSERT_EQ(RemoveValueListEntriesByTag(2, list.data(), list.size()), 0);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{10, 12, 14}));
  std::vector<uint16_t> left;
  for (int i = 0; i < 3; ++i) left.push_back(GetValueListEntryAt(i, list.data(), list.size())->tag);
  EXPECT_EQ(left, (std::vector<uint16_t>{1, 1, 3}));

  // Names lists carry no tags, so removal by tag fails on them, as it does on a null list.
  // Counting does not fail but answers 0, even for tag 0.
  std::vector<uint8_t> named = NewList(kValueListNames, 1);
  EXPECT_EQ(RemoveValueListEntriesByTag(1, named.data(), named.size()), -1);
  EXPECT_EQ(RemoveValueListEntriesByTag(1, nullptr, 0), -1);
  EXPECT_EQ(CountValueListTag(0, named.data(), named.size(), 0, &first), 0);
}

// Without a match flag the text must begin the name, so "proj" finds entry 1 while "ome" does not
// find "Home". Case is ignored unless kFindCaseSensitive is given.
TEST(ValueListFindTest, MatchRulesCaseAndContinuation) {
  std::vector<uint8_t> list = NewList(kValueListTagged, 3);
  Add(&list, 1, "Project Apollo", 5, 50);
  Add(&list, 2, "apollo", 6, 60);
  Add(&list, 3, "Home", 7, 70);
  struct Case {
    const char* text;
    unsigned flags;
    uint32_t after;
    uint32_t expected;
  } cases[] = {
      {"APOLLO", kFindContains, 0, 1},
      {"APOLLO", kFindContains | kFindCaseSensitive, 0, 0},
      {"Apollo", kFindContains | kFindCaseSensitive, 0, 1},
      {"apollo", kFindEquals, 0, 2},
      {"proj", 0, 0, 1},
      {"ome", 0, 0, 0},
      {"apollo", kFindContains | kFindContinue, 1, 2},
      {"apollo", kFindContains | kFindContinue, 3, 0},   // after the last entry
      {"apollo", kFindContains | kFindContinue, 42, 0},  // an absent id
  };
  for (const Case& c : cases) {
    // The id goes both ways: on entry the one to continue after, on return the one found, or 0.
    uint32_t id = c.after;
    std::optional<std::string> name = "stale";
    uint32_t value = 1;
    uint16_t tag = 1;
    // Finding nothing is no error: the call still returns 0, and only the id tells the outcome.
    ASSERT_EQ(FindValueListName(c.text, c.flags, list.data(), list.size(), &id, &name, &value, &tag), 0);
    EXPECT_EQ(id, c.expected) << c.text << " flags " << c.flags;
    // A miss must also clear name, value and tag, so that nothing from an earlier search is taken
    // for a result.
    if (c.expected == 0) {
      EXPECT_EQ(name, std::nullopt);
      EXPECT_EQ(value, 0u);
      EXPECT_EQ(tag, 0);
    } else {
      // Follows from the entries added above: id 2 has value 2 * 10 + 40 = 60 and tag 2 + 4 = 6.
      EXPECT_EQ(value, c.expected * 10 + 40);
      EXPECT_EQ(tag, c.expected + 4);
    }
  }
  // Kind 1 gives no value or tag; kind 0 finds nothing.
  std::vector<uint8_t> named = NewList(kValueListNames, 1);
  Add(&named, 8, "Eight");
  uint32_t id = 0, value = 1;
  uint16_t tag = 1;
  std::optional<std::string> name;
  FindValueListName("eight", kFindEquals, named.data(), named.size(), &id, &name, &value, &tag);
  EXPECT_EQ(id, 8u);
  EXPECT_EQ(name, std::optional<std::string>("Eight"));
  EXPECT_EQ(value, 0u);
  std::vector<uint8_t> ids = NewList(kValueListIds, 1);
  id = 0;
  // An empty text would begin any name, yet an id list has none to compare. Null is accepted for
  // outputs that are not wanted.
  FindValueListName("", 0, ids.data(), ids.size(), &id, &name, nullptr, nullptr);
  EXPECT_EQ(id, 0u);
}

}  // namespace
}  // namespace olm
