// Owner lists, this server's identity and distribution copies.
#include <gtest/gtest.h>

#include <set>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/profile_value.h"
#include "foundation/value_list.h"
#include "notedb/distribution_lists.h"
#include "notedb/item_store.h"
#include "notedb/note_store.h"
#include "notedb/owner_lists.h"
#include "notedb/server_identity.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Sizes the buffer for exactly these entries and adds them in the order given, an order the
// distribution test relies on when it checks the copies.
std::vector<uint8_t> NamedList(std::initializer_list<std::pair<uint32_t, const char*>> entries, int kind) {
  std::vector<uint8_t> list(olm::ValueListSize(static_cast<int>(entries.size()), kind), 0);
  olm::InitValueList(list.data(), list.size(), kind);
  for (const auto& [id, name] : entries) olm::AddValueListEntry(id, std::string_view(name), list.data(), list.size());
  return list;
}

class OwnerListsTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }
  // A server profile item: itemId 17, a typed ProfileValue naming `owner`
  // at offset 12 (and `subject` at offset 4).
  void AddProfile(uint32_t controlNumber, int16_t itemNumber, uint32_t owner, uint32_t subject = 0) {
    // The item is built in three layers: the fixed part from 0, the value header at 20 and the
    // ProfileValue at 44. The owner at offset 12 of the value therefore lies at 56 in the item.
    std::vector<uint8_t> item(480, 0);
    olm::InitItemRecord(item.data(), item.size());
    sys::StoreU32(item.data() + olm::kItemControlNumberOffset, controlNumber);
    sys::StoreU16(item.data() + olm::kItemItemIdOffset, 17);
    // Item number 0 makes a user's profile and 1 this server's identity; the tests below depend on
    // the two being told apart.
    sys::StoreU16(item.data() + olm::kItemItemNumberOffset, static_cast<uint16_t>(itemNumber));
    olm::InitItemValueHeader(item.data() + 20, item.size() - 20);
    // Decoded, changed and encoded again, so that the other header fields keep what
    // InitItemValueHeader gave them.
    olm::ItemValueHeader header = olm::DecodeItemValueHeader(item.data() + 20);
    header.valueCode = 32;
    header.valueLength = olm::kProfileValueSize;
    olm::EncodeItemValueHeader(header, item.data() + 20);
    olm::ProfileValue value;
    olm::InitProfileValue(&value, 2);
    value.subjectId = subject;
    value.values[0] = owner;
    olm::EncodeProfileValue(value, item.data() + 44);
    ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  }
  // Any nonzero result of the read counts as absent.
  bool ItemExists(uint32_t controlNumber) {
    std::vector<uint8_t> item(480, 0);
    sys::StoreU32(item.data() + olm::kItemControlNumberOffset, controlNumber);
    uint32_t length = 0;
    return ReadItemByNumber(item.data(), 0, &length) == 0;
  }
};

TEST_F(OwnerListsTest, TheSharedListAnswersNamesDetailsAndCounts) {
  EXPECT_FALSE(LookUpOwnerName(5).has_value()) << "no list";
  const std::vector<uint8_t> list = NamedList({{5, "Ann"}, {6, "Bob"}}, olm::kValueListNames);
  ASSERT_EQ(SetSharedOwnerList(list.data(), list.size()), 0);
  EXPECT_EQ(LookUpOwnerName(5).value_or(""), "Ann");
  EXPECT_FALSE(LookUpOwnerName(0).has_value());
  EXPECT_FALSE(LookUpOwnerName(9).has_value());
  EXPECT_EQ(CountSharedOwners(), 2);
  // Filled beforehand to show that a lookup of id 0 clears the name while still returning 0.
  // Details that aren't wanted are passed as null.
  std::optional<std::string> name = "stale";
  EXPECT_EQ(LookUpOwnerDetails(0, &name, nullptr, nullptr), 0);
  EXPECT_FALSE(name.has_value());
  EXPECT_EQ(LookUpOwnerDetails(6, &name, nullptr, nullptr), 0);
  EXPECT_EQ(name.value_or(""), "Bob");
  ASSERT_TRUE(GetSharedOwnerList().has_value());
  EXPECT_EQ(*GetSharedOwnerList(), list);
  // A null list of length 0 takes the shared list away.
  SetSharedOwnerList(nullptr, 0);
  EXPECT_EQ(CountSharedOwners(), 0);
  // A list whose count claims more than its bytes hold is kept as far as it goes.
  std::vector<uint8_t> cut = list;
  // Keeps the 4-byte head, one 46-byte entry and 10 bytes of the second. The head still counts
  // two, but only Ann's entry is whole, so the count must come out as 1.
  cut.resize(4 + 46 + 10);
  ASSERT_EQ(SetSharedOwnerList(cut.data(), cut.size()), 0);
  EXPECT_EQ(CountSharedOwners(), 1);
}

TEST_F(OwnerListsTest, WithoutASharedListEveryUserProfileIsDeleted) {
  AddProfile(100, 0, 5);
  AddProfile(200, 0, 0);       // no owner: kept
  AddProfile(300, 1, 0, 77);   // this server's identity: not a user profile
  AddProfile(400, 0, 6);
  std::optional<ValueListBytes> list;
  // Loading is what deletes the profiles. The caller still gets a list, but one with no entries.
  LoadOwnerList(&list);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(olm::ValueListCount(list->data(), list->size()), 0);
  EXPECT_FALSE(ItemExists(100));
  EXPECT_TRUE(ItemExists(200));
  EXPECT_TRUE(ItemExists(300));
  EXPECT_FALSE(ItemExists(400));
  // The 100 is the item's control number, not its owner, which is 5. The rest is searched for
  // literally, including the characters %ld.
  EXPECT_NE(LogText().find("100 *** deleting server profile for unknown user: %ld\n"), std::string::npos) << LogText();
}

// Known owners are the overlap of two sets: 5, 6 and 8 are shared, while 5, 9 and 6 have profiles,
// which leaves 5 and 6.
TEST_F(OwnerListsTest, KnownOwnersAreThoseWithProfilesInTheSharedList) {
  const std::vector<uint8_t> shared = NamedList({{5, "Ann"}, {6, "Bob"}, {8, "Cy"}}, olm::kValueListTagged);
  SetSharedOwnerList(shared.data(), shared.size());
  AddProfile(100, 0, 5);
  AddProfile(150, 1, 0, 77);
  AddProfile(200, 0, 9);  // not shared: deleted
  AddProfile(250, 0, 6);
  // An item of another kind, numbered after the profiles, which must come through the clean-up
  // untouched.
  std::vector<uint8_t> after = MakeTextItem(500, 18, 0, "another kind");
  ASSERT_EQ(AddItem(after.data(), after.size()), 0);
  olm::NoteRecord note;
  note.ownerId = 5;
  EXPECT_TRUE(IsKnownOwner(note));
  note.ownerId = 6;
  EXPECT_TRUE(IsKnownOwner(note));
  note.ownerId = 8;
  EXPECT_FALSE(IsKnownOwner(note)) << "shared, but without a profile";
  note.ownerId = 9;
  EXPECT_FALSE(IsKnownOwner(note));
  EXPECT_EQ(CountOwners(), 2);
  // Nothing here loads the list explicitly, so the queries above must have done it and deleted the
  // profile of owner 9 on the way.
  EXPECT_FALSE(ItemExists(200));
  EXPECT_TRUE(ItemExists(500));
}

// The first lookup finds nothing, and that 0 is remembered: the profile added afterwards goes
// unseen until a call with create set looks again. It then finds subject 77, so nothing new is
// made or sent to the service.
TEST_F(OwnerListsTest, TheServerIdIsLookedUpOnceUnlessCreated) {
  EXPECT_EQ(SetThisServerId(nullptr, 0, false), 0u);
  AddProfile(300, 1, 0, 77);
  EXPECT_EQ(SetThisServerId(nullptr, 0, false), 0u) << "looked up once only";
  EXPECT_EQ(SetThisServerId(nullptr, 0, true), 77u) << "create looks again and finds it";
  EXPECT_NE(LogText().find("77 ... found this server's id: \n"), std::string::npos) << LogText();
  EXPECT_TRUE(TheRecorder().items.empty());
}

TEST_F(OwnerListsTest, ANewServerIdIsStoredAndSentToTheService) {
  olm::ProfileValue given;
  olm::InitProfileValue(&given, 2);
  // The first value of the profile passed in supplies the new id. It becomes both the control
  // number of the stored item and the subject id inside its value.
  given.values[0] = 4711;
  uint8_t profile[olm::kProfileValueSize];
  olm::EncodeProfileValue(given, profile);
  EXPECT_EQ(SetThisServerId(profile, sizeof profile, true), 4711u);
  EXPECT_TRUE(ItemExists(4711));
  ASSERT_EQ(TheRecorder().itemIds.size(), 1u);
  EXPECT_EQ(TheRecorder().itemIds[0], 104);
  const std::vector<uint8_t>& sent = TheRecorder().items[0];
  EXPECT_EQ(olm::ItemLength(sent.data(), sent.size()), 480u);
  EXPECT_EQ(olm::DecodeProfileValue(sent.data() + 44).subjectId, 4711u);
  EXPECT_EQ(SetThisServerId(nullptr, 0, false), 4711u);
  // Known from the stored item from now on.
  ResetServerIdForTesting();
  // The reset forgets the remembered id, so 4711 can now only come from the item stored above.
  EXPECT_EQ(SetThisServerId(nullptr, 0, false), 4711u);
}

TEST_F(OwnerListsTest, TheNetworkServerTakesItsIdFromTheService) {
  SetNetworkRole(true);
  olm::ProfileValue given;
  olm::InitProfileValue(&given, 2);
  given.values[0] = 4711;
  uint8_t profile[olm::kProfileValueSize];
  olm::EncodeProfileValue(given, profile);
  // Read before the call, since taking a number from the service may move it on. The 4711 in the
  // given profile must not be used in this role.
  const uint32_t expected = TheRecorder().nextItemNumber;
  EXPECT_EQ(SetThisServerId(profile, sizeof profile, true), expected);
  EXPECT_TRUE(ItemExists(expected));
}

TEST_F(OwnerListsTest, ADistributionListMakesItsItemAndOneCopyPerOwner) {
  std::vector<uint8_t> memo = MakeTextItem(6100, 13, 0, "minutes");
  ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
  olm::NoteRecord note = MakeNote(Day(1998, 2, 27), Day(1998, 3, 4, 14), Day(1998, 3, 4, 15));
  note.originatorId = 5;
  note.memoNumber = 6100;
  note.specialFlags = 0x0040 | 0x0004;
  // One day after the note's own start, so the checks can tell which of the two times was used:
  // the list item is stamped with the start, the copies begin at the deferral.
  note.deferTime = Day(1998, 3, 5, 14);
  ASSERT_EQ(AddNote(note), 0);
  // Owner 5, the originator, is placed between two others, and an entry with id 0 is included that
  // must get no copy.
  const std::vector<uint8_t> owners = NamedList({{6, "Bob"}, {5, "Ann"}, {0, ""}, {7, "Cy"}}, olm::kValueListNames);
  ASSERT_EQ(AddDistributionListItem(&note, owners.data(), owners.size(), true), 0);

  // The list item.
  ASSERT_NE(note.distributionListId, 0u);
  std::vector<uint8_t> item(480, 0);
  sys::StoreU32(item.data() + olm::kItemControlNumberOffset, note.distributionListId);
  uint32_t length = 0;
  ASSERT_EQ(ReadItemByNumber(item.data(), 0, &length), 0);
  EXPECT_EQ(olm::DecodeItemFixedPart(item.data()).itemId, 20);
  EXPECT_EQ(olm::DecodeItemFixedPart(item.data()).ownerId, 5u);
  EXPECT_EQ(olm::DecodeItemValueHeader(item.data() + 20).valueStamp, Day(1998, 3, 4, 14));
  // 44 bytes up to the value, a 4-byte list head and four 4-byte ids make 64. The names are
  // dropped but the zero id stays in the list, so owner 7 is still at index 3.
  EXPECT_EQ(length, 44u + 4u + 4u * 4u);
  EXPECT_EQ(olm::ValueListKindOf(item.data() + 44, length - 44), 0);
  EXPECT_EQ(olm::GetValueListId(3, item.data() + 44, length - 44), 7u);

  // One copy per non-zero owner, each under a number of its own, with its
  // own copy of the memo.
  const std::vector<Notice>& sent = TheRecorder().sent;
  // An assertion, because the checks below index the first three notices. They come in list order:
  // 6, 5, 7.
  ASSERT_EQ(sent.size(), 3u);
  std::set<uint32_t> numbers;
  std::set<uint32_t> memos;
  for (const Notice& n : sent) {
    numbers.insert(n.note.controlNumber);
    memos.insert(n.note.memoNumber);
    EXPECT_NE(n.note.memoNumber, 6100u);
    EXPECT_EQ(n.note.startTime, Day(1998, 3, 5, 14)) << "a deferral becomes the copy's start";
    EXPECT_EQ(n.note.networkStamp, 0u);
  }
  // Three distinct control numbers and three distinct memo numbers show that no two copies share a
  // note number or a memo.
  EXPECT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers.count(0), 0u);
  EXPECT_EQ(memos.size(), 3u);
  EXPECT_EQ(sent[0].note.ownerId, 6u);
  // Bit 0x0008 is set on the copy for another owner and must be absent from the originator's own.
  EXPECT_TRUE(sent[0].note.specialFlags & 0x0008);
  EXPECT_EQ(sent[0].id, olm::kResetNote);
  EXPECT_EQ(sent[1].note.ownerId, 5u);
  EXPECT_FALSE(sent[1].note.specialFlags & 0x0008);
  EXPECT_EQ(sent[1].id, olm::kCloseNote) << "the originator's own copy is closed";
  EXPECT_EQ(sent[2].note.ownerId, 7u);
  EXPECT_EQ(sent[2].note.status, olm::kStatusScheduled) << "only the originator's copy is closed";
  EXPECT_EQ(sent[2].id, olm::kResetNote);
  EXPECT_EQ(note.specialFlags, 0x0040 | 0x0004) << "the note's flags are restored";
  olm::NoteRecord original;
  // The first argument of MakeNote above was the control number, so this looks for the note that
  // was distributed.
  original.controlNumber = Day(1998, 2, 27);
  EXPECT_EQ(GetNoteByControlNumber(&original), -1) << "the original was deleted";
}

}  // namespace
}  // namespace notedb::testing
