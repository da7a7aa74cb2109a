// The keeper program serving item requests: memo texts stored, replaced,
// read (also when longer than a one-note buffer), matched and deleted;
// items that claim more bytes than their buffer holds are refused.
#include <gtest/gtest.h>

#include <string>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/little_endian.h"
#include "foundation/request_ids.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

class KeeperItemsTest : public KeeperRig {
 protected:
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

  // Sends an item request and waits until its buffer has come back.
  void Store(olm::RequestId id, const std::vector<uint8_t>& item) {
    const size_t before = ReceivedWith(olm::kReturnBuffer).size();
    Send(id, item);
    ASSERT_TRUE(WaitForReturns(before + 1));
  }

  // The reply to an item query.
  ServiceElement Query(olm::RequestId id, const std::vector<uint8_t>& item) {
    const size_t before = ReceivedWith(olm::kItemReply).size();
    Send(id, item, {1, 4321, 5, 2, 99});
    const std::vector<ServiceElement> replies = WaitFor(olm::kItemReply, before + 1);
    EXPECT_GT(replies.size(), before);
    return replies.empty() ? ServiceElement{} : replies.back();
  }

  static std::string TextOf(const ServiceElement& reply) {
    if (reply.payload.size() <= olm::kItemValueOffset) return "";
    const char* text = reinterpret_cast<const char*>(reply.payload.data() + olm::kItemValueOffset);
    return std::string(olm::FieldText(text, reply.payload.size() - olm::kItemValueOffset));
  }

  static uint32_t ControlNumberOf(const ServiceElement& reply) {
    return reply.payload.size() >= 8 ? olm::LoadU32(reply.payload.data(), olm::kItemControlNumberOffset) : 0;
  }
};

TEST_F(KeeperItemsTest, MemoTextIsStoredReadReplacedAndDeleted) {
  Store(olm::kAddItem, MakeTextItem(500001, olm::kItemMemoText, 0, "Bring the contract"));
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
  EXPECT_EQ(reply.count, 0);
}

TEST_F(KeeperItemsTest, UpdateOfAMissingItemAddsIt) {
  Store(olm::kUpdateItem, MakeTextItem(500002, olm::kItemGroup, 1, "Family"));
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500002, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(TextOf(reply), "Family");
}

TEST_F(KeeperItemsTest, ALongMemoIsAnsweredInABufferOfItsLength) {
  const std::string text(1500, 'x');
  Store(olm::kAddItem, MakeTextItem(500003, olm::kItemMemoText, 0, text));
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500003, 0, 0, ""));
  EXPECT_EQ(reply.count, 1);
  EXPECT_GE(reply.length, 40 + 20 + text.size() + 1) << "a large buffer";
  EXPECT_EQ(ControlNumberOf(reply), 500003u);
  EXPECT_EQ(reply.returneePid, 4321) << "the large buffer goes to the asker too";
  EXPECT_EQ(reply.requestParam, 2);
  EXPECT_EQ(reply.payload[olm::kItemValueOffset], 'x');
  EXPECT_FALSE(ReceivedWith(olm::kLargeBuffer).empty() && ReceivedWith(olm::kGetNoteBuffer).empty());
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
  reply = Query(olm::kMatchItem, MakeTextItem(500011, olm::kItemGroup, 0, "W"));
  EXPECT_EQ(reply.count, 0) << "none at or after the start";
  reply = Query(olm::kMatchItem, MakeTextItem(0, olm::kItemGroup, 0, "Nobody"));
  EXPECT_EQ(reply.count, 0);
}

TEST_F(KeeperItemsTest, AnItemClaimingMoreThanItsBufferIsRefusedAndTheKeeperGoesOn) {
  // A typed value whose header claims far more bytes than the buffer has.
  std::vector<uint8_t> item(480, 0);
  olm::InitItemRecord(item.data(), item.size());
  olm::StoreU32(item.data(), olm::kItemControlNumberOffset, 500020);
  olm::InitItemValueHeader(item.data() + olm::kItemValueOffset, item.size() - olm::kItemValueOffset);
  olm::StoreU32(item.data(), olm::kItemValueOffset + olm::kValueLengthOffset, 100000);
  Store(olm::kAddItem, item);
  EXPECT_EQ(Query(olm::kReadItem, MakeTextItem(500020, 0, 0, "")).count, 0);

  // A text without its terminator anywhere in the buffer is not read past
  // the buffer: it is stored as long as the buffer is, or refused.
  std::vector<uint8_t> unterminated(480, 'y');
  olm::InitItemRecord(unterminated.data(), unterminated.size());
  olm::StoreU32(unterminated.data(), olm::kItemControlNumberOffset, 500021);
  std::fill(unterminated.begin() + olm::kItemValueOffset, unterminated.end(), 'y');
  Store(olm::kAddItem, unterminated);
  const ServiceElement reply = Query(olm::kReadItem, MakeTextItem(500021, 0, 0, ""));
  if (reply.count == 1) EXPECT_LE(reply.length, 520u);

  Store(olm::kAddItem, MakeTextItem(500022, olm::kItemMemoText, 0, "Still serving"));
  EXPECT_EQ(TextOf(Query(olm::kReadItem, MakeTextItem(500022, 0, 0, ""))), "Still serving");
}

TEST_F(KeeperItemsTest, KillingANoteDeletesItsMemo) {
  Store(olm::kAddItem, MakeTextItem(500030, olm::kItemMemoText, 0, "Agenda"));
  olm::NoteRecord note = MakeNote(700100, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  note.memoNumber = 500030;
  Schedule(note);
  SendNote(olm::kKillNote, note);
  EXPECT_EQ(Query(olm::kReadItem, MakeTextItem(500030, 0, 0, "")).count, 0);
}

}  // namespace
}  // namespace notedb::testing
