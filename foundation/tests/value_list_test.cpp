/*
 * Checks lists kept as flat bytes: a small header with kind and entry count, followed by
 * fixed-size entries. Tests get a buffer from NewList, change it through the list functions, then
 * look at it both through the lookups and as raw bytes, so the stored layout is pinned as well as
 * the results. The functions keep no state outside the buffer, and each takes its byte size along
 * with the pointer. That size, not the stored count, sets how far a list may reach, which the
 * tests with false counts and short sizes rely on.
 */
#include "foundation/value_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/system/byte_codec.h"

namespace olm {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes NewList(int kind, int capacity) {
  // The 0xEE fill makes unwritten bytes visible: a zero found later was put there by the list
  // functions, not left over from the vector.
  Bytes list(ValueListSize(capacity, kind), 0xEE);
  InitValueList(list.data(), list.size(), kind);
  return list;
}

TEST(ValueList, Sizes) {
  // The header takes 4 bytes. Three entries of kind 0 add 3 * 4, giving 16; kinds 1 and 2 both use
  // 46 bytes an entry, so 4 + 3 * 46 = 142. An empty list still needs its header, while an unknown
  // kind or a negative count gives 0, which no real list can have.
  const struct {
    int count, kind;
    size_t expected;
  } cases[] = {{3, 0, 16}, {3, 2, 142}, {3, 1, 142}, {3, 5, 0}, {0, 0, 4}, {0, 1, 4}, {-1, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ValueListSize(c.count, c.kind), c.expected) << c.count << " " << c.kind;
}

// An entry of kind 2 holds the id at offset 0, the name in 36 bytes at 4, the tag at 40 and the
// value at 42. With the header in front, the first entry's fields therefore start at 4, 8, 44 and
// 46.
TEST(ValueList, ByteLayout) {
  Bytes list = NewList(2, 2);
  ASSERT_EQ(AddValueListEntryTagged(0x01020304, "Office", 0x0506, 0x0708090A, list.data(), list.size()), 0);
  ASSERT_EQ(AddValueListEntry(77, std::nullopt, list.data(), list.size()), 0);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(sys::LoadU16(list.data() + 2), 2);
  EXPECT_EQ(sys::LoadU32(list.data() + 4), 0x01020304u);
  EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + 8), "Office");
  // The rest of the name field must be zeroed, not just ended by one zero, or old buffer contents
  // would stay in the stored list.
  for (int i = 8 + 6; i < 8 + 36; ++i) ASSERT_EQ(list[i], 0) << i;
  EXPECT_EQ(sys::LoadU16(list.data() + 44), 0x0506);
  EXPECT_EQ(sys::LoadU32(list.data() + 46), 0x0708090Au);
  EXPECT_EQ(sys::LoadU32(list.data() + 50), 77u);  // second entry at 4 + 46
  EXPECT_EQ(list[54], 0);                    // empty name
  EXPECT_EQ(sys::LoadU16(list.data() + 90), 0);    // tag and value 0
  EXPECT_EQ(sys::LoadU32(list.data() + 92), 0u);

  Bytes ids = NewList(0, 2);
  // Kind 0 has no room for a name; one that is passed is dropped and the append still succeeds.
  AddValueListEntry(0xA1A2A3A4, "ignored", ids.data(), ids.size());
  EXPECT_EQ(ids[1], 0);
  EXPECT_EQ(sys::LoadU16(ids.data() + 2), 1);
  EXPECT_EQ(sys::LoadU32(ids.data() + 4), 0xA1A2A3A4u);
}

TEST(ValueList, NamesAreCutTo35Characters) {
  Bytes list = NewList(1, 2);
  const std::string longName(50, 'n');
  AddValueListEntry(1, longName, list.data(), list.size());
  EXPECT_EQ(GetValueListName(1, list.data(), list.size()), std::string(35, 'n'));
  // Header 4, id 4, then 35 characters: byte 43 is the last of the name field and stays zero as
  // the terminator.
  EXPECT_EQ(list[4 + 4 + 35], 0);
  // The replacing name has 51 characters, so replacing has to apply the same cut as appending.
  ReplaceValueListId(1, 2, longName + "x", list.data(), list.size());
  EXPECT_EQ(GetValueListName(2, list.data(), list.size()), std::string(35, 'n'));
}

TEST(ValueList, AppendRefusesWhenFull) {
  for (int kind = 0; kind <= 2; ++kind) {
    Bytes list = NewList(kind, 2);
    EXPECT_EQ(AddValueListEntry(1, "a", list.data(), list.size()), 0);
    EXPECT_EQ(AddValueListEntryTagged(2, "b", 3, 4, list.data(), list.size()), 0);
    const Bytes before = list;
    EXPECT_EQ(AddValueListEntry(3, "c", list.data(), list.size()), -1) << kind;
    EXPECT_EQ(AddValueListEntryTagged(3, "c", 1, 1, list.data(), list.size()), -1) << kind;
    EXPECT_EQ(list, before);  // nothing written
  }
  // A count that claims more than the bytes hold gets nothing appended.
  Bytes broken = NewList(0, 2);
  // The 12 bytes hold two ids, but a count of 9 would put the next entry at 4 + 9 * 4 = 40, far
  // behind the end.
  sys::StoreU16(broken.data() + 2, 9);
  EXPECT_EQ(AddValueListEntry(1, std::nullopt, broken.data(), broken.size()), -1);
}

// On an unknown kind the appends return 0 although nothing is stored, while removing and replacing
// return -1. A result of 0 from an append is thus no proof that the entry is in the list.
TEST(ValueList, OtherKindsAreLeftAlone) {
  Bytes list(100, 0);
  list[1] = 3;
  const Bytes before = list;
  EXPECT_EQ(AddValueListEntry(5, "x", list.data(), list.size()), 0);
  EXPECT_EQ(AddValueListEntryTagged(5, "x", 1, 2, list.data(), list.size()), 0);
  EXPECT_EQ(list, before);
  EXPECT_FALSE(ValueListContains(0, list.data(), list.size()));
  EXPECT_EQ(GetValueListId(0, list.data(), list.size()), 0u);
  EXPECT_EQ(RemoveValueListEntry(0, list.data(), list.size()), -1);
  EXPECT_EQ(ReplaceValueListId(0, 1, std::nullopt, list.data(), list.size()), -1);
  EXPECT_EQ(ValueListSize(1, list[1]), 0u);
}

TEST(ValueList, TaggedAppendByKind) {
  Bytes named = NewList(1, 1);
  Bytes tagged = NewList(2, 1);
  AddValueListEntryTagged(9, "nine", 3, 33, named.data(), named.size());
  AddValueListEntryTagged(9, "nine", 3, 33, tagged.data(), tagged.size());
  // Starting from 1 shows that the lookup itself writes the zeros, both for a kind without these
  // fields and for an id that is not found.
  uint32_t value = 1;
  uint16_t tag = 1;
  std::optional<std::string> name;
  GetValueListEntry(9, named.data(), named.size(), &name, &value, &tag);
  EXPECT_EQ(name, "nine");
  EXPECT_EQ(value, 0u);  // kind 1 has no tag and value
  EXPECT_EQ(tag, 0);
  GetValueListEntry(9, tagged.data(), tagged.size(), &name, &value, &tag);
  EXPECT_EQ(name, "nine");
  EXPECT_EQ(value, 33u);
  EXPECT_EQ(tag, 3);
  GetValueListEntry(8, tagged.data(), tagged.size(), &name, &value, &tag);
  EXPECT_EQ(name, std::nullopt);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(tag, 0);
}

TEST(ValueList, Convert) {
  Bytes tagged = NewList(2, 2);
  AddValueListEntryTagged(11, "eleven", 1, 111, tagged.data(), tagged.size());
  AddValueListEntryTagged(12, "twelve", 2, 122, tagged.data(), tagged.size());

  Bytes ids = NewList(0, 2);
  EXPECT_EQ(ConvertValueList(ids.data(), ids.size(), tagged.data(), tagged.size()), 0);
  EXPECT_EQ(ValueListCount(ids.data(), ids.size()), 2);
  EXPECT_EQ(ValueListSize(ValueListCount(ids.data(), ids.size()), ids[1]), 12u);
  EXPECT_EQ(GetValueListId(0, ids.data(), ids.size()), 11u);
  EXPECT_EQ(GetValueListId(1, ids.data(), ids.size()), 12u);

  Bytes back = NewList(2, 2);
  // Going from kind 0 to kind 2 cannot bring back what the ids never carried: names come out
  // empty, tags and values 0.
  EXPECT_EQ(ConvertValueList(back.data(), back.size(), ids.data(), ids.size()), 0);
  for (int i = 0; i < 2; ++i) {
    const auto e = GetValueListEntryAt(i, back.data(), back.size());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, 11u + i);
    EXPECT_EQ(e->name, "");
    EXPECT_EQ(e->tag, 0);
    EXPECT_EQ(e->value, 0u);
  }

  Bytes named = NewList(1, 2);
  EXPECT_EQ(ConvertValueList(named.data(), named.size(), tagged.data(), tagged.size()), 0);
  EXPECT_EQ(GetValueListName(12, named.data(), named.size()), "twelve");

  // A target of another kind becomes kind 0 first.
  Bytes odd(ValueListSize(2, 0), 0);
  odd[1] = 7;
  EXPECT_EQ(ConvertValueList(odd.data(), odd.size(), tagged.data(), tagged.size()), 0);
  EXPECT_EQ(odd[1], 0);
  EXPECT_EQ(GetValueListId(1, odd.data(), odd.size()), 12u);

  // Entries that do not fit the target are refused whole.
  Bytes small = NewList(1, 1);
  const Bytes before = small;
  // Two named entries need 4 + 2 * 46 = 96 bytes and the target has 50. The first would fit, yet
  // it is not copied either.
  EXPECT_EQ(ConvertValueList(small.data(), small.size(), tagged.data(), tagged.size()), -1);
  EXPECT_EQ(small, before);
}

TEST(ValueList, CopyAndClear) {
  Bytes source = NewList(1, 2);
  AddValueListEntry(5, "five", source.data(), source.size());
  Bytes target(200, 0xEE);
  EXPECT_EQ(CopyValueList(target.data(), target.size(), source.data(), source.size()), 0);
  EXPECT_EQ(GetValueListName(5, target.data(), target.size()), "five");
  // One entry takes 50 bytes, so byte 50 is the first behind the copy, although the source buffer
  // itself is 96 bytes long.
  EXPECT_EQ(target[ValueListSize(1, 1)], 0xEE);  // only the list's own size
  Bytes tiny(10, 0);
  EXPECT_EQ(CopyValueList(tiny.data(), tiny.size(), source.data(), source.size()), -1);
  EXPECT_EQ(CopyValueList(target.data(), target.size(), nullptr, 0), 0);  // absent source clears
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(target[1], 0);
  EXPECT_EQ(sys::LoadU16(target.data() + 2), 0);
  // Clearing also resets the kind to 0, so a list that held names must be initialized again before
  // it can take names.
  EXPECT_EQ(ClearValueList(source.data(), source.size()), 0);
  EXPECT_EQ(source[1], 0);
  EXPECT_EQ(ValueListCount(source.data(), source.size()), 0);
  // Three bytes cannot hold the 4-byte header.
  EXPECT_EQ(ClearValueList(source.data(), 3), -1);
}

TEST(ValueList, LookUpReplaceRemove) {
  Bytes list = NewList(1, 3);
  AddValueListEntry(1, "one", list.data(), list.size());
  AddValueListEntry(2, "two", list.data(), list.size());
  AddValueListEntry(3, "three", list.data(), list.size());
  EXPECT_TRUE(ValueListContains(2, list.data(), list.size()));
  EXPECT_FALSE(ValueListContains(4, list.data(), list.size()));
  EXPECT_FALSE(ValueListContains(1, nullptr, 0));
  EXPECT_EQ(GetValueListName(3, list.data(), list.size()), "three");
  EXPECT_EQ(GetValueListName(4, list.data(), list.size()), std::nullopt);
  EXPECT_EQ(GetValueListId(3, list.data(), list.size()), 0u);  // index equal to the count
  EXPECT_EQ(GetValueListId(-1, list.data(), list.size()), 0u);
  // A result of 0 also stands for a bad index or an absent list, so it cannot be told from a
  // stored id of 0.
  EXPECT_EQ(GetValueListId(0, nullptr, 0), 0u);

  // A missing name here means "keep the old one", unlike in an append, where it stores an empty
  // name.
  EXPECT_EQ(ReplaceValueListId(2, 20, std::nullopt, list.data(), list.size()), 0);
  EXPECT_EQ(GetValueListName(20, list.data(), list.size()), "two");  // name kept
  EXPECT_EQ(ReplaceValueListId(20, 22, "twenty-two", list.data(), list.size()), 0);
  EXPECT_EQ(GetValueListName(22, list.data(), list.size()), "twenty-two");
  EXPECT_EQ(ReplaceValueListId(99, 1, std::nullopt, list.data(), list.size()), -1);

  // Removing the first of three moves the third into its place.
  EXPECT_EQ(RemoveValueListEntry(1, list.data(), list.size()), 0);
  EXPECT_EQ(ValueListCount(list.data(), list.size()), 2);
  // The order is now 3, 22; shifting the entries down would have given 22, 3. Indexes taken before
  // a removal may therefore name other entries afterwards.
  EXPECT_EQ(GetValueListId(0, list.data(), list.size()), 3u);
  EXPECT_EQ(GetValueListName(3, list.data(), list.size()), "three");
  EXPECT_EQ(GetValueListId(1, list.data(), list.size()), 22u);
  EXPECT_EQ(RemoveValueListEntry(22, list.data(), list.size()), 0);  // the last: nothing moves
  EXPECT_EQ(ValueListCount(list.data(), list.size()), 1);
  EXPECT_EQ(RemoveValueListEntry(22, list.data(), list.size()), -1);
  EXPECT_EQ(RemoveValueListEntry(22, nullptr, 0), -1);
}

TEST(ValueList, CountsAreBoundedByTheBytes) {
  // A list read from an item whose count claims 1000 entries but whose
  // bytes hold two.
  Bytes list = NewList(1, 2);
  AddValueListEntry(1, "one", list.data(), list.size());
  AddValueListEntry(2, "two", list.data(), list.size());
  sys::StoreU16(list.data() + 2, 1000);
  // (96 - 4) / 46 = 2 entries fit, and the lower of that and the claimed 1000 counts.
  EXPECT_EQ(ValueListCount(list.data(), list.size()), 2);
  // Index 2 lies below the claimed count but behind the last entry that the bytes hold.
  EXPECT_EQ(GetValueListId(2, list.data(), list.size()), 0u);
  EXPECT_FALSE(ValueListContains(0xEEEEEEEE, list.data(), list.size()));
  Bytes target(2000, 0);
  // A copy sized by the claimed count would need 46004 bytes and could not fit in 2000; success
  // shows that the bounded count was used.
  EXPECT_EQ(CopyValueList(target.data(), target.size(), list.data(), list.size()), 0);
  EXPECT_EQ(sys::LoadU16(target.data() + 2), 2);  // the copy carries the real count
  // Names without a zero byte end at their field.
  std::memset(list.data() + 8, 'x', 36);
  // All 36 bytes come back, one more than an append would store, because the read stops at the
  // field's end and does not run on into the tag.
  EXPECT_EQ(GetValueListName(1, list.data(), list.size()), std::string(36, 'x'));
  EXPECT_EQ(ValueListCount(list.data(), 3), 0);
}

}  // namespace
}  // namespace olm
