// Notes and items by control number, their stamps, and the bounds on item
// lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/index_check.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Stores, rewrites and deletes notes and items by control number, then checks the records, the
// index entries, the log and the changed mark. SetUp opens the database; Stored, Exists and
// ItemExists read back what a test left behind. Reads and deletes take their key from the control
// number in the caller's buffer, so it has to be set before the call. Tests that need another
// index layout close the database, remove its files and create it again.
class NoteStoreTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }
  olm::NoteRecord Stored(uint32_t controlNumber) {
    olm::NoteRecord note;
    note.controlNumber = controlNumber;
    // EXPECT is used because an ASSERT macro returns without a value and cannot stand in a
    // function that returns a record. After a failed read the caller still gets a note.
    EXPECT_EQ(GetNoteByControlNumber(&note), 0) << controlNumber;
    return note;
  }
  bool Exists(uint32_t controlNumber) {
    olm::NoteRecord note;
    note.controlNumber = controlNumber;
    return GetNoteByControlNumber(&note) == 0;
  }
  bool ItemExists(uint32_t controlNumber) {
    std::vector<uint8_t> item(480, 0);
    sys::StoreU32(item.data() + olm::kItemControlNumberOffset, controlNumber);
    uint32_t length = 0;
    // The return code is left aside because an item longer than the buffer also fails to read.
    // What counts is whether the control number is still there, as it is cleared for a missing
    // item.
    ReadItem(item.data(), 0, item.size(), &length);
    return sys::LoadU32(item.data() + olm::kItemControlNumberOffset) != 0;
  }
};

TEST_F(NoteStoreTest, AddingAnExistingNumberRewritesTheNote) {
  olm::NoteRecord note = MakeNote(10, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  ASSERT_EQ(AddNote(note), 0);
  olm::SetFieldText(note.who, "Changed");
  note.startTime = Day(1998, 3, 5, 9);
  ASSERT_EQ(AddNote(note), 0);
  EXPECT_EQ(olm::FieldText(Stored(10).who), "Changed");
  EXPECT_EQ(Stored(10).startTime, Day(1998, 3, 5, 9));
  // The start time is part of this index's key, so the rewrite has to remove the old key as well
  // as add the new one. Two entries would make walks by time meet the note twice.
  EXPECT_EQ(isam::ListIndex(kNoteTimeIndex).size(), 1u) << "the old time key must be gone";
}

TEST_F(NoteStoreTest, UpdatingAMissingNoteAddsIt) {
  ASSERT_EQ(UpdateNote(MakeNote(11, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10))), 0);
  EXPECT_TRUE(Exists(11));
}

// An engine refusal other than a duplicate number is a failure: nothing is
// stored and the database does not count as changed.
TEST_F(NoteStoreTest, AnEngineRefusalOfAnAddIsReportedAsFailure) {
  olm::NoteRecord note = MakeNote(12, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  note.version = 0x00FF;  // its first byte would read back as a deleted record
  // The mark is cleared first, so that a value of 0 afterwards shows that the refused add did not
  // set it.
  ClearDatabaseChanged();
  EXPECT_EQ(AddNote(note), -1);
  EXPECT_FALSE(Exists(12));
  EXPECT_EQ(GetDatabaseChanged(), 0);
  EXPECT_NE(LogText().find("114 ISAM Error adding record: %d\n"), std::string::npos) << LogText();
}

// What the walk would call damage is never written: a text that runs to
// its field's end is refused by an add and by a rewrite alike, and the
// stored note stays as it was.
TEST_F(NoteStoreTest, ANoteWithATextWithoutItsEndIsNeverStored) {
  olm::NoteRecord note = MakeNote(13, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  // Filling the whole field leaves no zero byte to end the text.
  std::memset(note.where, 'x', sizeof note.where);
  ClearDatabaseChanged();
  EXPECT_EQ(AddNote(note), -1);
  // UpdateNote adds a note that is not stored, so it has to make the same check on that path.
  EXPECT_EQ(UpdateNote(note), -1);
  EXPECT_FALSE(Exists(13));
  EXPECT_EQ(GetDatabaseChanged(), 0);

  olm::NoteRecord sound = MakeNote(14, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  olm::SetFieldText(sound.where, "Here");
  ASSERT_EQ(AddNote(sound), 0);
  // The copy keeps number 14, so both calls aim at a stored note, and sound keeps the text to
  // compare with.
  olm::NoteRecord damaged = sound;
  std::memset(damaged.chimeTone, 't', sizeof damaged.chimeTone);
  EXPECT_EQ(AddNote(damaged), -1);
  EXPECT_EQ(UpdateNote(damaged), -1);
  EXPECT_EQ(olm::FieldText(Stored(14).chimeTone), olm::FieldText(sound.chimeTone));
  EXPECT_NE(LogText().find("a text of it has no end"), std::string::npos) << LogText();
}

TEST_F(NoteStoreTest, DeleteReturnsTheRecordAndTakesTheMemoUnlessShared) {
  struct Case {
    int flags;
    bool memoSurvives;
  };
  const Case cases[] = {{0, false}, {kDeleteReturnsRecord, false}, {kDeleteKeepsMemo, true}};
  uint32_t number = 20;
  for (const Case& c : cases) {
    ++number;
    std::vector<uint8_t> memo = MakeTextItem(number + 500, 13, 0, "memo");
    ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
    olm::NoteRecord note = MakeNote(number, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
    // The memo is tied to its note only by this number: note 21 has memo 521, and so on.
    note.memoNumber = number + 500;
    olm::SetFieldText(note.what, "stored what");
    ASSERT_EQ(AddNote(note), 0);
    olm::NoteRecord request;
    // The request holds nothing but the control number, so the memo's number has to come from the
    // stored note.
    request.controlNumber = number;
    ASSERT_EQ(DeleteNote(&request, c.flags), 0);
    EXPECT_FALSE(Exists(number));
    EXPECT_EQ(ItemExists(number + 500), c.memoSurvives) << "flags " << c.flags;
    // The request is filled with the stored record only when kDeleteReturnsRecord is given; with
    // the other flags its text stays blank.
    EXPECT_EQ(olm::FieldText(request.what) == "stored what", (c.flags & kDeleteReturnsRecord) != 0);
  }
  olm::NoteRecord missing;
  missing.controlNumber = 999;
  EXPECT_EQ(DeleteNote(&missing, 0), -1);
  // For a missing note DeleteNote returns -1, while this variant counts it as done.
  EXPECT_EQ(DeleteNoteIfPresent(&missing, 0), 0);
}

TEST_F(NoteStoreTest, NetworkStampGrowsStrictlyWithEveryStore) {
  struct Case {
    uint32_t stamp;
    int role;
    uint32_t expected;
  };
  // The expected values are built from this one reading, so the clock must stand still until the
  // last row has been stamped.
  const uint32_t now = CurrentTime();
  const Case cases[] = {
      {0, 2, 0},                // a local note without a stamp keeps none
      {0, 28, now},             // the network keeper stamps every note
      {now - 5, 2, now},        // an older stamp becomes the posting time
      {now, 2, now + 1},        // a stamp at or past now grows by one
      {now + 10, 28, now + 11},
  };
  for (const Case& c : cases) {
    olm::NoteRecord note;
    note.networkStamp = c.stamp;
    StampNoteTimes(olm::kScheduleNote, &note, c.role);
    EXPECT_EQ(note.postingTime, now);
    EXPECT_EQ(note.networkStamp, c.expected) << c.stamp << " role " << c.role;
  }
  olm::NoteRecord kept;
  kept.networkStamp = 5;
  // With 72 as the first argument the stamp of 5 stays, although role 28 would have raised it to
  // now for a kScheduleNote.
  StampNoteTimes(72, &kept, 28);
  EXPECT_EQ(kept.networkStamp, 5u);
}

TEST_F(NoteStoreTest, ItemsAreAddedRewrittenAndDeletedWhole) {
  std::vector<uint8_t> item = MakeTextItem(40, 13, 0, "short");
  ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  // Longer than its slot: the rewrite moves it.
  std::vector<uint8_t> longer = MakeTextItem(40, 13, 0, std::string(300, 'L'));
  ASSERT_EQ(UpdateItem(longer.data(), longer.size()), 0);
  std::vector<uint8_t> read(480, 0);
  sys::StoreU32(read.data() + olm::kItemControlNumberOffset, 40);
  uint32_t length = 0;
  ASSERT_EQ(ReadItem(read.data(), 0, read.size(), &length), 0);
  // 20 bytes before the text, 300 characters and one more byte make 321; the text therefore begins
  // at offset 20, as the next check shows.
  EXPECT_EQ(length, 321u);
  EXPECT_EQ(read[20], 'L');
  // CheckIndex returns what it finds wrong, so an empty result means the index agrees with the
  // file after the move.
  EXPECT_TRUE(isam::CheckIndex(kItemControlIndex).empty());
  EXPECT_TRUE(isam::CheckIndex(kItemMatchIndex).empty());
  ASSERT_EQ(DeleteItem(read.data(), read.size()), 0);
  EXPECT_FALSE(ItemExists(40));
  EXPECT_TRUE(isam::ListIndex(kItemMatchIndex).empty());
  // The item is already gone, so a second delete with the same buffer fails.
  EXPECT_EQ(DeleteItem(read.data(), read.size()), -1);
}

// A site's parameter file may index items by their text: rewriting and
// deleting must remove the key the whole stored item gives, not one made
// from its fixed part alone.
TEST_F(NoteStoreTest, TextKeysOfItemsFollowRewritesAndDeletes) {
  Close();
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().extension() == ".OLM") std::filesystem::remove(entry.path());
  }
  std::string parameters = isam::kDefaultParameterFileText;
  parameters.replace(0, 7, "6 8 4 2");
  // Both texts are 21 characters long, and replace throws std::out_of_range if find does not meet
  // the line.
  parameters.replace(parameters.find("1 ITEM.OLM 20 512 6 2"), 21, "1 ITEM.OLM 20 512 6 3");
  parameters += "9 ITEXT.OLM 16 0 1 0 1024 2 0 0 1\n  0 12 4\n";
  CreateDatabase(parameters);
  Open();
  // This must equal the number that begins the index line appended to the parameters above.
  constexpr int kTextIndex = 9;
  std::vector<uint8_t> item = MakeTextItem(50, 13, 0, "alpha " + std::string(200, 'a'));
  ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  // The new text differs from its first letter on and is 100 characters longer, so the rewrite
  // changes both the key and the item's length.
  std::vector<uint8_t> changed = MakeTextItem(50, 13, 0, "bravo " + std::string(300, 'b'));
  ASSERT_EQ(UpdateItem(changed.data(), changed.size()), 0);
  std::vector<isam::IndexEntry> keys = isam::ListIndex(kTextIndex);
  // A key left over from "alpha" would make this two entries.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key.substr(0, 6), "bravo ");
  EXPECT_TRUE(isam::CheckIndex(kTextIndex).empty());
  // Only the number is passed, so the text key to remove can come from nowhere but the stored
  // item.
  ASSERT_EQ(DeleteItemByNumber(50), 0);
  EXPECT_TRUE(isam::ListIndex(kTextIndex).empty());
  EXPECT_TRUE(isam::CheckIndex(kTextIndex).empty());
}

TEST_F(NoteStoreTest, UpdatingAMissingItemAddsItAfterSayingSo) {
  std::vector<uint8_t> item = MakeTextItem(41, 13, 0, "new");
  // In spite of its name, UpdateItemIfPresent stores an item that is missing and returns 0; the
  // log message is the only sign of it.
  ASSERT_EQ(UpdateItemIfPresent(item.data(), item.size()), 0);
  EXPECT_TRUE(ItemExists(41));
  EXPECT_NE(LogText().find("Attempting to AddItem instead...\n"), std::string::npos);
}

// A length taken from the item must lie inside the bytes the caller holds.
TEST_F(NoteStoreTest, AnItemClaimingMoreThanItsBufferIsRefused) {
  std::vector<uint8_t> item(480, 0);
  olm::InitItemRecord(item.data(), item.size());
  sys::StoreU32(item.data() + olm::kItemControlNumberOffset, 42);
  olm::InitItemValueHeader(item.data() + 20, item.size() - 20);
  olm::ItemValueHeader header = olm::DecodeItemValueHeader(item.data() + 20);
  // The value header now claims 5000 bytes, though only 460 of the 480 lie behind the fixed part.
  // Trusting it would read past the end of the buffer.
  header.valueLength = 5000;
  olm::EncodeItemValueHeader(header, item.data() + 20);
  EXPECT_EQ(AddItem(item.data(), item.size()), -1);
  EXPECT_EQ(UpdateItem(item.data(), item.size()), -1);
  EXPECT_FALSE(ItemExists(42));
  EXPECT_NE(LogText().find("5044 Item length exceeds its buffer: %d\n"), std::string::npos) << LogText();
  // Ten bytes do not even cover the 20 before the value header, so the size has to be checked
  // before the header is read.
  EXPECT_EQ(AddItem(item.data(), 10), -1) << "no fixed part";
}

TEST_F(NoteStoreTest, ALongItemReadIntoASmallBufferGivesItsLengthAndFixedPart) {
  std::vector<uint8_t> item = MakeTextItem(43, 13, 0, std::string(579, 'x'));
  ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  std::vector<uint8_t> small(480, 0);
  sys::StoreU32(small.data() + olm::kItemControlNumberOffset, 43);
  uint32_t length = 0;
  // The read fails but still gives the length, 20 + 579 + 1 = 600, and the control number. That is
  // enough for the caller to read again with a buffer that fits, as done below.
  EXPECT_EQ(ReadItemByNumber(small.data(), 0, &length), -1);
  EXPECT_EQ(length, 600u);
  EXPECT_EQ(sys::LoadU32(small.data() + olm::kItemControlNumberOffset), 43u);
  std::vector<uint8_t> large(length, 0);
  sys::StoreU32(large.data() + olm::kItemControlNumberOffset, 43);
  EXPECT_EQ(ReadItem(large.data(), 0, large.size(), &length), 0);
  // The text fills offsets 20 to 598, so this is its last character.
  EXPECT_EQ(large[598], 'x');
}

TEST_F(NoteStoreTest, AFreeItemNumberIsFoundBelowTheTakenOnes) {
  const uint32_t start = Day(1998, 3, 1, 9);
  for (uint32_t n : {start, start - 1}) {
    std::vector<uint8_t> item = MakeTextItem(n, 13, 0, "taken");
    ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  }
  // This item is longer than a 480-byte buffer, and its number must count as taken all the same.
  std::vector<uint8_t> tooLong = MakeTextItem(start - 2, 13, 0, std::string(700, 'y'));
  ASSERT_EQ(AddItem(tooLong.data(), tooLong.size()), 0);
  EXPECT_EQ(FindFreeItemControlNumber(start, 1), start - 3);
  // This gives start - 3 only if the test clock stands at start or at most three seconds before
  // it.
  EXPECT_EQ(FindFreeItemControlNumber(0, 0), start - 3) << "below the valid range means now";
  // With 2 as the second argument the result is one free number further down, where 0 and 1 gave
  // the first.
  EXPECT_EQ(FindFreeItemControlNumber(start, 2), start - 4);
}

}  // namespace
}  // namespace notedb::testing
