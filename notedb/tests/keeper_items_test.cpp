// The keeper program serving item requests: memo texts stored, replaced,
// read (also when longer than a one-note buffer), matched and deleted;
// items that claim more bytes than their buffer holds are refused.
#include <gtest/gtest.h>

#include <string>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/stored_numbers.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Sends item requests through a running service to a running keeper and checks what comes back.
// SetUp starts the service before the keeper that connects to it. Changes go through Store, which
// waits until the request's buffer is returned, and lookups go through Query, which waits for an
// item reply. A returned buffer does not say whether the change was accepted, so the tests follow
// a Store with a Query and judge by the count, number and text in the reply.
class KeeperItemsTest : public KeeperRig {
 protected:
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

  // Sends an item request and waits until its buffer has come back.
  void Store(olm::RequestId id, const std::vector<uint8_t>& item) {
    // Counted before sending, so that the wait is for one more buffer than have come back already;
    // otherwise a buffer from an earlier request would end it at once. A failed ASSERT leaves only
    // this helper, not the test that called it.
    const size_t before = ReceivedWith(olm::kReturnBuffer).size();
    Send(id, item);
    ASSERT_TRUE(WaitForReturns(before + 1));
  }

  // The reply to an item query.
  ServiceElement Query(olm::RequestId id, const std::vector<uint8_t>& item) {
    const size_t before = ReceivedWith(olm::kItemReply).size();
    // The 4321, 2 and 99 come back in the reply as returneePid, requestParam and requestValue,
    // which lets the tests check that an answer is addressed to its asker.
    Send(id, item, {1, 4321, 5, 2, 99});
    const std::vector<ServiceElement> replies = WaitFor(olm::kItemReply, before + 1);
    // An EXPECT and not an ASSERT, because a fatal check can only stand in a function that returns
    // nothing.
    EXPECT_GT(replies.size(), before);
    return replies.empty() ? ServiceElement{} : replies.back();
  }

  static std::string TextOf(const ServiceElement& reply) {
    // A payload that ends before the text gives an empty string. Otherwise the search for the end
    // of the text is bounded by the bytes that arrived.
    if (reply.payload.size() <= olm::kItemValueOffset) return "";
    const char* text = reinterpret_cast<const char*>(reply.payload.data() + olm::kItemValueOffset);
    return std::string(olm::FieldText(text, reply.payload.size() - olm::kItemValueOffset));
  }

  static uint32_t ControlNumberOf(const ServiceElement& reply) {
    // The number needs the first 8 bytes of the payload; a shorter one gives 0, which no test
    // stores an item under.
    return reply.payload.size() >= 8 ? sys::LoadU32(reply.payload.data() + olm::kItemControlNumberOffset) : 0;
  }
};

TEST_F(KeeperItemsTest, MemoTextIsStoredReadReplacedAndDeleted) {
  Store(olm::kAddItem, MakeTextItem(500001, olm::kItemMemoText, 0, "Bring the contract"));
  // For a read only the number counts, so the item ID, item number and text are left at zero and
  // empty.
  ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500001, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(TextOf(reply), "Bring the contract");
  EXPECT_EQ(reply.returneePid, 4321);
  EXPECT_EQ(reply.requestValue, 99u);

  Store(olm::kUpdateItem, MakeTextItem(500001, olm::kItemMemoText, 0, "Bring two copies"));
  reply = Query(olm::kReadItem, MakeTextItem(500001, 0, 0, ""));
  EXPECT_EQ(TextOf(reply), "Bring two copies");

  Store(olm::kDeleteItem, MakeTextItem(500001, 0, 0, ""));
  reply = Query(olm::kReadItem, MakeTextItem(500001, 0, 0, ""));
  // A missing item is still answered: the reply arrives with a count of 0, so the asker is not
  // left waiting.
  EXPECT_EQ(reply.count, 0);
}

TEST_F(KeeperItemsTest, UpdateOfAMissingItemAddsIt) {
  // Nothing is stored under this number yet. The buffer comes back in any case, so only the read
  // below shows that the item was added.
  Store(olm::kUpdateItem, MakeTextItem(500002, olm::kItemGroup, 1, "Family"));
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500002, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(TextOf(reply), "Family");
}

TEST_F(KeeperItemsTest, ALongMemoIsAnsweredInABufferOfItsLength) {
  // Too long for the 480-byte item that a request's own buffer carries, so the reply needs a
  // larger one.
  const std::string text(1500, 'x');
  Store(olm::kAddItem, MakeTextItem(500003, olm::kItemMemoText, 0, text));
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500003, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  // The least length is 40 bytes ahead of the payload, 20 ahead of the text, 1500 characters and
  // the closing zero: 1561.
  EXPECT_GE(reply.length, 40 + 20 + text.size() + 1) << "a large buffer";
  EXPECT_EQ(ControlNumberOf(reply), 500003u);
  EXPECT_EQ(reply.returneePid, 4321) << "the large buffer goes to the asker too";
  EXPECT_EQ(reply.requestParam, 2);
  EXPECT_EQ(reply.payload[olm::kItemValueOffset], 'x');
  // Either kind of buffer request will do; the check fails only when the keeper sent neither.
  EXPECT_FALSE(ReceivedWith(olm::kLargeBuffer).empty() && ReceivedWith(olm::kGetNoteBuffer).empty());
}

TEST_F(KeeperItemsTest, AMemoGrowsAndShrinksThroughUpdates) {
  Store(olm::kAddItem, MakeTextItem(500060, olm::kItemMemoText, 0, "Short"));
  // Stored right after the memo that will grow, so that a longer text written over its
  // surroundings would show up here.
  Store(olm::kAddItem, MakeTextItem(500061, olm::kItemMemoText, 0, "Neighbour"));
  // 6 + 2500 characters make 2506, so the reply must be at least 40 + 20 + 2506 + 1 = 2567 bytes
  // long.
  const std::string longText = "Grown " + std::string(2500, 'g');
  Store(olm::kUpdateItem, MakeTextItem(500060, olm::kItemMemoText, 0, longText));
  ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500060, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_GE(reply.length, 40 + 20 + longText.size() + 1);
  EXPECT_EQ(TextOf(reply).substr(0, 6), "Grown ");
  // The match has to find the new text, so the update must reach the matching as well as the
  // stored record.
  reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemMemoText, 0, "Grown"));
  EXPECT_EQ(ControlNumberOf(reply), 500060u);

  Store(olm::kUpdateItem, MakeTextItem(500060, olm::kItemMemoText, 0, "Short again"));
  reply = Query(olm::kReadItem, MakeTextItem(500060, 0, 0, ""));
  EXPECT_EQ(TextOf(reply), "Short again");
  // 40 + 480 = 520: once the text is short again, the reply no longer takes a large buffer.
  EXPECT_EQ(reply.length, 520u) << "the request's own buffer";
  EXPECT_EQ(TextOf(Query(olm::kReadItem, MakeTextItem(500061, 0, 0, ""))), "Neighbour");
  // The text from before the last update must no longer be found, or a match would lead to an item
  // that now says something else.
  EXPECT_EQ(Query(olm::kMatchItem, MakeTextItem(0, olm::kItemMemoText, 0, "Grown")).count, 0);
}

TEST_F(KeeperItemsTest, MatchFindsTheFirstItemOfAnIdWhoseTextBeginsWithTheTemplates) {
  Store(olm::kAddItem, MakeTextItem(500010, olm::kItemGroup, 0, "Work"));
  Store(olm::kAddItem, MakeTextItem(500011, olm::kItemGroup, 0, "Family"));
  Store(olm::kAddItem, MakeTextItem(500012, olm::kItemMemoText, 0, "Fa memo"));
  ServiceElement reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemGroup, 0, "Fam"));
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(ControlNumberOf(reply), 500011u);
  reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemGroup, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(ControlNumberOf(reply), 500010u) << "an empty text matches every item";
  // The number in the template is where the search starts. Work is the only group beginning with
  // W, and its number 500010 lies before the start at 500011.
  reply = Query(olm::kMatchItem, MakeTextItem(500011, olm::kItemGroup, 0, "W"));
  EXPECT_EQ(reply.count, 0) << "none at or after the start";
  reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemGroup, 0, "Nobody"));
  EXPECT_EQ(reply.count, 0);
}

TEST_F(KeeperItemsTest, AnItemClaimingMoreThanItsBufferIsRefusedAndTheKeeperGoesOn) {
  // A typed value whose header claims far more bytes than the buffer has.
  std::vector<uint8_t> item(480, 0);
  olm::InitItemRecord(item.data(), item.size());
  sys::StoreU32(item.data() + olm::kItemControlNumberOffset, 500020);
  olm::InitItemValueHeader(item.data() + olm::kItemValueOffset, item.size() - olm::kItemValueOffset);
  // The false length is written after the header has been set up, so that it stands: 100000 bytes
  // claimed inside an item of 480.
  sys::StoreU32(item.data() + olm::kItemValueOffset + olm::kValueLengthOffset, 100000);
  Store(olm::kAddItem, item);
  EXPECT_EQ(Query(olm::kReadItem, MakeTextItem(500020, 0, 0, "")).count, 0);

  // A text without its terminator anywhere in the buffer is not read past
  // the buffer: it is stored as long as the buffer is, or refused.
  std::vector<uint8_t> unterminated(480, 'y');
  olm::InitItemRecord(unterminated.data(), unterminated.size());
  sys::StoreU32(unterminated.data() + olm::kItemControlNumberOffset, 500021);
  // Filled again after the record was set up, so that no zero is left between the start of the
  // text and the end of the buffer.
  std::fill(unterminated.begin() + olm::kItemValueOffset, unterminated.end(), 'y');
  Store(olm::kAddItem, unterminated);
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500021, 0, 0, ""));
  // Both outcomes are allowed. If the item was stored, its reply may not be longer than 40 + 480
  // bytes, which would mean that bytes from beyond the buffer had been taken in.
  if (reply.count == 1) {
    EXPECT_LE(reply.length, 520u);
  }

  // A sound item stored and read afterwards shows that the two bad ones did not stop the keeper.
  Store(olm::kAddItem, MakeTextItem(500022, olm::kItemMemoText, 0, "Still serving"));
  EXPECT_EQ(TextOf(Query(olm::kReadItem, MakeTextItem(500022, 0, 0, ""))), "Still serving");
}

TEST_F(KeeperItemsTest, KillingANoteDeletesItsMemo) {
  Store(olm::kAddItem, MakeTextItem(500030, olm::kItemMemoText, 0, "Agenda"));
  olm::NoteRecord note = MakeNote(700100, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  // This number is the only link between the note and its memo, and the kill has to follow it.
  note.memoNumber = 500030;
  Schedule(note);
  // The kill is not waited for; the query below relies on the keeper taking requests in the order
  // they were sent.
  SendNote(olm::kKillNote, note);
  EXPECT_EQ(Query(olm::kReadItem, MakeTextItem(500030, 0, 0, "")).count, 0);
}

// The item queries the dispatch knows: 35 reads by number, 36 and 37 match
// forwards, 38 matches backwards (where a number 0 stands for -1, so that
// it passes over every other item number).
TEST_F(KeeperItemsTest, EveryItemQueryRepliesWithTheItemItFound) {
  Store(olm::kAddItem, MakeTextItem(500040, olm::kItemGroup, 0, "Work"));
  Store(olm::kAddItem, MakeTextItem(500041, olm::kItemGroup, 0, "Family"));
  Store(olm::kAddItem, MakeTextItem(500042, olm::kItemGroup, 0, "Friends"));
  Store(olm::kAddItem, MakeTextItem(500043, olm::kItemMemoText, 0, "Fa memo"));
  Store(olm::kAddItem, MakeTextItem(500044, olm::kItemGroup, 3, "Numbered"));
  Store(olm::kAddItem, MakeTextItem(500045, olm::kItemGroup, 3, "Next numbered"));
  // Above every number stored here, so a backward search from it passes all of them.
  constexpr uint32_t kLast = 0xFFFFFFF0u;
  struct Case {
    const char* name;
    olm::RequestId id;
    uint32_t start;
    int16_t itemId;
    int16_t itemNumber;
    const char* text;
    int count;
    // Compared only when an item is expected; the rows with a count of 0 leave it at 0.
    uint32_t found;
  };
  // Forwards, "Fr" passes Work and Family and stops at 500042. Backwards with item number 3,
  // "Numbered" first meets 500045, whose text begins with "Next", and goes on to 500044.
  const Case cases[] = {
      {"read by number", olm::kReadItem, 500042, 0, 0, "", 1, 500042},
      {"read a number nobody has", olm::kReadItem, 500049, 0, 0, "", 0, 0},
      {"match forwards", olm::kMatchItem, 0, olm::kItemGroup, 0, "Fr", 1, 500042},
      {"a fixed item number", olm::kMatchItem, 0, olm::kItemGroup, 3, "", 1, 500044},
      {"37 matches forwards too", 37, 0, olm::kItemGroup, 0, "Fa", 1, 500041},
      {"37 from a start", 37, 500042, olm::kItemGroup, 0, "", 1, 500042},
      {"38 from the end", 38, kLast, olm::kItemGroup, 3, "", 1, 500045},
      {"38 back to the first that begins so", 38, kLast, olm::kItemGroup, 3, "Numbered", 1, 500044},
      {"38 from a start", 38, 500044, olm::kItemGroup, 3, "", 1, 500044},
      {"38 with number 0 passes over every number", 38, kLast, olm::kItemGroup, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServiceElement reply = Query(c.id, MakeTextItem(c.start, c.itemId, c.itemNumber, c.text));
    EXPECT_EQ(reply.count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(ControlNumberOf(reply), c.found);
    }
    // Checked for misses too, since an empty answer also has to reach the process that asked.
    EXPECT_EQ(reply.returneePid, 4321);
    EXPECT_EQ(reply.requestParam, 2);
  }
}

TEST_F(KeeperItemsTest, ALongItemFoundByMatchIsAnsweredInABufferOfItsLength) {
  // 13 + 1200 characters, so each reply must be at least 40 + 20 + 1213 + 1 = 1274 bytes long.
  const std::string text = "Long minutes " + std::string(1200, 'm');
  Store(olm::kAddItem, MakeTextItem(500050, olm::kItemMemoText, 0, text));
  // The empty pattern matches every text, so both searches must arrive at the same long item and
  // answer it in the same way.
  for (const char* pattern : {"Long", ""}) {
    SCOPED_TRACE(pattern);
    const ServiceElement reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemMemoText, 0, pattern));
    EXPECT_EQ(reply.count, 1);
    EXPECT_GE(reply.length, 40 + 20 + text.size() + 1);
    EXPECT_EQ(ControlNumberOf(reply), 500050u);
    EXPECT_EQ(TextOf(reply).substr(0, 13), "Long minutes ");
    EXPECT_EQ(reply.returneePid, 4321);
    EXPECT_EQ(reply.requestValue, 99u);
  }
}

}  // namespace
}  // namespace notedb::testing

namespace notedb::testing {
namespace {

// The service begins its counters above the highest numbers stored: the
// keeper gives them back in the StoredNumbers request's own buffer.
TEST_F(KeeperItemsTest, StoredNumbersGivesTheHighestNoteAndItemNumbersBack) {
  const auto ask = [&] {
    const size_t before = ReceivedWith(olm::kReturnBuffer).size();
    // Filled with 0xAB so that a buffer returned without an answer in it does not pass for the
    // zeros expected of an empty database.
    Send(olm::kStoredNumbers, std::vector<uint8_t>(olm::kNoteRecordSize, 0xAB));
    EXPECT_TRUE(WaitForReturns(before + 1));
    const ServiceElement back = ReceivedWith(olm::kReturnBuffer).back();
    EXPECT_GE(back.payload.size(), olm::kStoredNumbersSize);
    // When the payload is too short to decode, the ones stand in for an answer that matches none
    // of the values expected below.
    return back.payload.size() >= olm::kStoredNumbersSize ? olm::DecodeStoredNumbers(back.payload.data())
                                                          : olm::StoredNumbers{1, 1};
  };
  olm::StoredNumbers none = ask();
  EXPECT_EQ(none.highestNote, 0u);
  EXPECT_EQ(none.highestItem, 0u);

  // The higher number is stored first, for the items and for the notes, so an answer giving the
  // number added last would be 500003 or 700002 and fail.
  Store(olm::kAddItem, MakeTextItem(500010, olm::kItemMemoText, 0, "later"));
  Store(olm::kAddItem, MakeTextItem(500003, olm::kItemMemoText, 0, "earlier"));
  Schedule(MakeNote(700005, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10)));
  Schedule(MakeNote(700002, Day(1998, 3, 3, 9), Day(1998, 3, 3, 10)));
  olm::StoredNumbers stored = ask();
  EXPECT_EQ(stored.highestNote, 700005u);
  EXPECT_EQ(stored.highestItem, 500010u);
}

}  // namespace
}  // namespace notedb::testing
