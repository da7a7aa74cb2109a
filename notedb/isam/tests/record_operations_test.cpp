// Record operations: every index kept in step, rollback, null keys, walks in
// key and physical order, and variable-length records that stay, grow into
// a free follower or move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// 40-byte records: id at 4, group at 8 (duplicates index), an 8-byte name
// at 12 whose blanks are a null key, a unique value at 20.
const char kRecordDatabase[] =
    "6 4 4 1\n"
    "0 REC.OLM 40 512 2 4\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 GRP.OLM 6 0 1 0 1024 2 0 0 1\n"
    "  8 2 0\n"
    "3 NAME.OLM 8 0 0 0 1024 2 1 32 1\n"
    "  12 8 0\n"
    "4 VAL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  20 4 0\n";

// Byte 0 is 1 because a record that starts with 0xFF is refused as deleted. The name is padded
// with blanks to exactly 8 bytes, and snprintf cuts a longer one; the ninth byte of the buffer
// only takes the terminator and is not copied. An empty name therefore becomes eight blanks, the
// null key of index 3.
std::vector<uint8_t> Record(uint32_t id, uint16_t group, const char* name, uint32_t value) {
  std::vector<uint8_t> r(40, 0);
  r[0] = 1;
  sys::StoreU32(r.data() + 4, id);
  sys::StoreU16(r.data() + 8, group);
  char padded[9];
  std::snprintf(padded, sizeof padded, "%-8s", name);
  std::memcpy(r.data() + 12, padded, 8);
  sys::StoreU32(r.data() + 20, value);
  return r;
}

uint32_t IdOf(const std::vector<uint8_t>& r) { return sys::LoadU32(r.data() + 4); }

// Each test starts from a newly created, empty database, so counts and positions can be given as
// fixed numbers.
class RecordOperationsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(kRecordDatabase);
  }
  // The key is built in the fixture's one buffer, so the returned pointer holds this id only until
  // the next call.
  uint8_t* IdKey(uint32_t id) {
    sys::StoreU32(key_, id);
    return key_;
  }
  // Checks the structure of all four indexes; of the problems found in an index only the first is
  // printed.
  void ExpectSound() {
    for (int index = 1; index <= 4; ++index) {
      const auto problems = isam::CheckIndex(index);
      EXPECT_TRUE(problems.empty()) << index << ": " << (problems.empty() ? "" : problems.front());
    }
  }
  uint8_t key_[64] = {};
};

TEST_F(RecordOperationsTest, AddMakesEveryKeyAndReadsBack) {
  const auto r = Record(7, 3, "seven", 70);
  ASSERT_EQ(isam::AddRecord(0, r.data()), 0);
  EXPECT_EQ(isam::CountActiveRecords(0), 1u);
  for (int index = 1; index <= 4; ++index) EXPECT_EQ(isam::CountIndexEntries(index), 1u) << index;
  std::vector<uint8_t> back(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(7), back.data()), 0);
  EXPECT_EQ(back, r);
  // 128 / 40 is 3.2, so the first slot is number 4, at 4 * 40 = 160.
  EXPECT_EQ(isam::GetCurrentPosition(0), 160u);  // the first multiple of 40 from 128
  // 101 is the answer for a key that is not there, and the error file is then the index that was
  // searched, not the data file.
  EXPECT_EQ(isam::GetRecordByKey(1, IdKey(8), back.data()), 101);
  EXPECT_EQ(isam::IsamErrorFile(), 1);
}

// An add that one index refuses must leave no trace in the others. The refusing index is told by
// IsamErrorFile, and the slot taken for the record goes back to the free chain.
TEST_F(RecordOperationsTest, DuplicateInTheSecondIndexRollsBackTheFirst) {
  ASSERT_EQ(isam::AddRecord(0, Record(1, 1, "one", 100).data()), 0);
  // Same id: the first index refuses it.
  EXPECT_EQ(isam::AddRecord(0, Record(1, 2, "uno", 200).data()), 2);
  EXPECT_EQ(isam::IsamErrorFile(), 1);
  // A new id but the value of record 1: the fourth index refuses it after
  // three keys were made; they go again and the slot heads the free chain.
  const uint32_t before = isam::FileSlot(0)->header.NUMREC;
  EXPECT_EQ(isam::AddRecord(0, Record(2, 2, "two", 100).data()), 2);
  EXPECT_EQ(isam::IsamErrorFile(), 4);
  EXPECT_EQ(isam::CountActiveRecords(0), 1u);
  for (int index = 1; index <= 4; ++index) EXPECT_EQ(isam::CountIndexEntries(index), 1u) << index;
  // NUMREC is the offset of the last byte in use, so NUMREC + 1 - 40 is the start of the last
  // slot. Record 1 fills 160 to 199, and the first refused add has already taken and freed the
  // slot at 200. So `before` is 239 and the head of the chain is 200.
  EXPECT_EQ(isam::FileSlot(0)->header.DeletedHead, before + 1 - 40);
  ExpectSound();
  // The space is taken again by the next add.
  ASSERT_EQ(isam::AddRecord(0, Record(2, 2, "two", 200).data()), 0);
  EXPECT_EQ(isam::GetCurrentPosition(0), before + 1 - 40);
}

TEST_F(RecordOperationsTest, RewriteChangesOnlyTheKeysThatChanged) {
  ASSERT_EQ(isam::AddRecord(0, Record(1, 1, "one", 100).data()), 0);
  ASSERT_EQ(isam::AddRecord(0, Record(2, 1, "two", 200).data()), 0);
  std::vector<uint8_t> r(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(1), r.data()), 0);
  // Installed only now, so that the writes of the two adds are not counted.
  isam::FailingFileLayer layer;
  layer.Install();
  // No key field changes: only the record is written.
  r[30] = 'z';
  ASSERT_EQ(isam::RewriteRecord(0, r.data()), 0);
  // One write means that neither an index node nor a file header was touched.
  EXPECT_EQ(layer.writes(), 1);
  // The name goes from a key to blanks (null): one key removed, none added.
  std::memset(r.data() + 12, ' ', 8);
  ASSERT_EQ(isam::RewriteRecord(0, r.data()), 0);
  // Both records had a name key; the blank name leaves only that of record 2.
  EXPECT_EQ(isam::CountIndexEntries(3), 1u);
  // And back: one key added.
  std::memcpy(r.data() + 12, "ONE     ", 8);
  ASSERT_EQ(isam::RewriteRecord(0, r.data()), 0);
  EXPECT_EQ(isam::CountIndexEntries(3), 2u);
  // A value that record 2 has: refused, and the record is as it was.
  std::vector<uint8_t> clash = r;
  sys::StoreU32(clash.data() + 20, 200);
  // Changes the name as well, so that the refusal by index 4 has a key of index 3 at stake too.
  // The lookup of "ONE" below shows that the old name key is still in place.
  clash[12] = 'Q';
  EXPECT_EQ(isam::RewriteRecord(0, clash.data()), 2);
  EXPECT_EQ(isam::IsamErrorFile(), 4);
  std::vector<uint8_t> back(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(1), back.data()), 0);
  EXPECT_EQ(back, r);
  uint8_t name[8];
  std::memcpy(name, "ONE     ", 8);
  EXPECT_EQ(isam::GetRecordByKey(3, name, back.data()), 0);
  ExpectSound();
}

TEST_F(RecordOperationsTest, TheEngineKeepsItsOwnCopyOfTheCurrentRecord) {
  ASSERT_EQ(isam::AddRecord(0, Record(1, 1, "one", 100).data()), 0);
  std::vector<uint8_t> r(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(1), r.data()), 0);
  // The caller changes its buffer in place and passes it to the rewrite:
  // the old keys still come from the record as it was read.
  sys::StoreU32(r.data() + 20, 111);
  ASSERT_EQ(isam::RewriteRecord(0, r.data()), 0);
  uint8_t value[4];
  sys::StoreU32(value, 100);
  std::vector<uint8_t> back(40);
  EXPECT_EQ(isam::GetRecordByKey(4, value, back.data()), 101);
  sys::StoreU32(value, 111);
  EXPECT_EQ(isam::GetRecordByKey(4, value, back.data()), 0);
  // Scribbling over the buffer after a read does not change what a delete
  // removes.
  std::memset(r.data(), 'x', r.size());
  // The delete is given no buffer: it takes the keys to remove from the engine's own copy. With
  // keys made from the x bytes it would not find the entries, and the counts below would not fall
  // to 0.
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  for (int index = 1; index <= 4; ++index) EXPECT_EQ(isam::CountIndexEntries(index), 0u) << index;
}

TEST_F(RecordOperationsTest, ARecordThatWouldReadAsDeletedIsRefused) {
  auto r = Record(1, 1, "one", 100);
  r[0] = 0xFF;
  // The refusal comes without a slot or a key left behind: the count stays 0.
  EXPECT_EQ(isam::AddRecord(0, r.data()), 114);
  EXPECT_EQ(isam::CountActiveRecords(0), 0u);
  r[0] = 1;
  ASSERT_EQ(isam::AddRecord(0, r.data()), 0);
  r[0] = 0xFF;
  // The add made the record current, so the rewrite needs no read before it.
  EXPECT_EQ(isam::RewriteRecord(0, r.data()), 114);
  std::vector<uint8_t> back(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(1), back.data()), 0);
  EXPECT_EQ(back[0], 1);
}

TEST_F(RecordOperationsTest, WalksAfterADeleteContinueBehindIt) {
  for (uint32_t id = 1; id <= 5; ++id) {
    // Record 4 gets an empty name and so no entry in index 3, which the walk through that index
    // below depends on.
    const std::string name = id == 4 ? "" : "n" + std::to_string(id);
    ASSERT_EQ(isam::AddRecord(0, Record(id, 1, name.c_str(), id * 10).data()), 0);
  }
  std::vector<uint8_t> r(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(3), r.data()), 0);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  // The deleted record's place in the key order is kept: the walk goes on from key 3 and finds 4.
  ASSERT_EQ(isam::GetNextRecord(1, r.data()), 0);
  EXPECT_EQ(IdOf(r), 4u);
  // This miss also shows that the key is really gone, although the walk could start from it.
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(3), r.data()), 101);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(2), r.data()), 0);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  ASSERT_EQ(isam::GetNextRecord(0, r.data()), 0);  // physical order: the next active slot
  EXPECT_EQ(IdOf(r), 4u);
  // Record 4 has a null name: no walk through that index from it.
  EXPECT_EQ(isam::GetNextRecord(3, r.data()), 101);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(5), r.data()), 0);
  // A walk that runs off the end leaves the current record where it was, so the steps back below
  // start from 5: first 4, then 1, since 2 and 3 are deleted.
  EXPECT_EQ(isam::GetNextRecord(1, r.data()), 101);
  EXPECT_EQ(isam::GetNextRecord(0, r.data()), 101);
  ASSERT_EQ(isam::GetPreviousRecord(1, r.data()), 0);
  EXPECT_EQ(IdOf(r), 4u);
  ASSERT_EQ(isam::GetPreviousRecord(1, r.data()), 0);
  EXPECT_EQ(IdOf(r), 1u);
  EXPECT_EQ(isam::GetPreviousRecord(1, r.data()), 101);
  // There is no backward walk in physical order: 48 refuses the call itself, unlike 101, which
  // says that no record is left.
  EXPECT_EQ(isam::GetPreviousRecord(0, r.data()), 48);
  ASSERT_EQ(isam::GetLastRecord(4, r.data()), 0);
  EXPECT_EQ(IdOf(r), 5u);
  uint8_t value[4];
  // 25 lies between the values still there, 10, 40 and 50. The search upwards gives 40, record 4,
  // and the one downwards gives 10, record 1.
  sys::StoreU32(value, 25);
  ASSERT_EQ(isam::GetRecordAtOrAfter(4, value, r.data()), 0);
  EXPECT_EQ(IdOf(r), 4u);
  ASSERT_EQ(isam::GetRecordAtOrBefore(4, value, r.data()), 0);
  EXPECT_EQ(IdOf(r), 1u);
  ASSERT_EQ(isam::GetFirstRecord(2, r.data()), 0);
  std::vector<uint8_t> again(40);
  ASSERT_EQ(isam::RereadCurrentRecord(0, again.data()), 0);
  EXPECT_EQ(again, r);
}

TEST_F(RecordOperationsTest, ADeletedCurrentRecordCanBeWalkedFromButNotChanged) {
  ASSERT_EQ(isam::AddRecord(0, Record(1, 1, "one", 100).data()), 0);
  ASSERT_EQ(isam::AddRecord(0, Record(2, 1, "two", 200).data()), 0);
  std::vector<uint8_t> r(40);
  ASSERT_EQ(isam::GetRecordByKey(1, IdKey(1), r.data()), 0);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  // Rewriting it would write into a slot of the free chain; deleting it
  // again would free it twice.
  EXPECT_EQ(isam::RewriteRecord(0, r.data()), 100);
  EXPECT_EQ(isam::DeleteRecord(0), 100);
  // The current position still names the deleted slot, which the walk needs; releasing that slot
  // directly is refused with 32.
  EXPECT_EQ(isam::ReleaseDataRecord(0, isam::GetCurrentPosition(0)), 32);
  ASSERT_EQ(isam::GetNextRecord(1, r.data()), 0);
  EXPECT_EQ(IdOf(r), 2u);
  // The free chain is whole: the next add takes the slot again.
  ASSERT_EQ(isam::AddRecord(0, Record(3, 1, "three", 300).data()), 0);
  // Two adds are needed for the check: a slot that was freed twice could be handed out to both
  // records.
  ASSERT_EQ(isam::AddRecord(0, Record(4, 1, "four", 400).data()), 0);
  EXPECT_EQ(isam::CountActiveRecords(0), 3u);
  ExpectSound();
}

// Two codes are kept apart here: 101 when the file or index has no record to give, and 100 when
// the call needs a current record and there is none.
TEST_F(RecordOperationsTest, EmptyFileAndNoCurrentRecord) {
  std::vector<uint8_t> r(40);
  EXPECT_EQ(isam::GetFirstRecord(0, r.data()), 101);
  EXPECT_EQ(isam::GetFirstRecord(1, r.data()), 101);
  EXPECT_EQ(isam::GetNextRecord(0, r.data()), 100);
  EXPECT_EQ(isam::GetNextRecord(1, r.data()), 100);
  EXPECT_EQ(isam::RewriteRecord(0, r.data()), 100);
  EXPECT_EQ(isam::DeleteRecord(0), 100);
  EXPECT_EQ(isam::RereadCurrentRecord(0, r.data()), 100);
  // Position 0 means that there is no current record; the first slot lies behind the file header,
  // so no record has it.
  EXPECT_EQ(isam::GetCurrentPosition(0), 0u);
  EXPECT_EQ(isam::IsamError(), 100);
  // 48 refuses a call that does not fit the kind of file: file 0 has records of fixed length, and
  // it is no index to look up a key in.
  EXPECT_EQ(isam::AddVariableRecord(0, r.data(), 40), 48);
  EXPECT_EQ(isam::GetRecordByKey(0, IdKey(1), r.data()), 48);
}

TEST_F(RecordOperationsTest, IsamErrorIsClearedBySuccessWhateverEngineErrorSays) {
  std::vector<uint8_t> r(40);
  EXPECT_EQ(isam::GetRecordByKey(1, IdKey(1), r.data()), 101);
  // A failure of a call on the key level, after one on the record level, so that the add has
  // errors of both kinds before it.
  EXPECT_EQ(isam::DeleteKey(1, IdKey(1), 99), 4);
  ASSERT_EQ(isam::AddRecord(0, Record(1, 1, "one", 1).data()), 0);
  EXPECT_EQ(isam::IsamError(), 0);
}

TEST_F(RecordOperationsTest, KeyWalkOverManyRecordsMatchesTheOrder) {
  for (uint32_t i = 0; i < 500; ++i) {
    // 7919 shares no factor with 1000, so the 500 ids are all different and index 1 refuses none.
    // They come out of order: i = 0, 1, 2 gives 1, 920, 839.
    const uint32_t id = (i * 7919) % 1000 + 1;
    const std::string name = "x" + std::to_string(i);
    ASSERT_EQ(isam::AddRecord(0, Record(id, static_cast<uint16_t>(i % 5), name.c_str(), i).data()), 0);
  }
  std::vector<uint8_t> r(40);
  // Ids start at 1, so the first record passes the strict comparison too.
  uint32_t last = 0;
  int count = 0;
  for (int rc = isam::GetFirstRecord(1, r.data()); rc == 0; rc = isam::GetNextRecord(1, r.data())) {
    EXPECT_GT(IdOf(r), last);
    last = IdOf(r);
    ++count;
  }
  EXPECT_EQ(count, 500);
  // The loop stops at any code but 0; this makes sure that it was the end of the index and not a
  // failure.
  EXPECT_EQ(isam::IsamError(), 101);
  // Group order through the duplicates index: groups ascend, and within a
  // group the record positions do.
  uint16_t lastGroup = 0;
  uint32_t lastPosition = 0;
  count = 0;
  for (int rc = isam::GetFirstRecord(2, r.data()); rc == 0; rc = isam::GetNextRecord(2, r.data())) {
    const uint16_t group = sys::LoadU16(r.data() + 8);
    EXPECT_GE(group, lastGroup);
    // Positions ascend only within a group; where a new group starts, the position may fall back.
    if (group == lastGroup) {
      EXPECT_GT(isam::GetCurrentPosition(0), lastPosition);
    }
    lastGroup = group;
    lastPosition = isam::GetCurrentPosition(0);
    ++count;
  }
  EXPECT_EQ(count, 500);
  ExpectSound();
}

// The default database's item file: variable-length records.
class VariableRecordTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(isam::kDefaultParameterFileText);
  }
  // The control number at 4 is the key of index 7. Index 8 has an 8-byte key made of the control
  // number, the 1 at 8 and the remainder at 10. The length must be at least 12 for these stores to
  // stay inside the buffer.
  std::vector<uint8_t> Item(uint32_t control, uint32_t length, char fill = 'i') {
    std::vector<uint8_t> item(length, static_cast<uint8_t>(fill));
    sys::StoreU16(item.data(), 84);
    sys::StoreU32(item.data() + 4, control);
    sys::StoreU16(item.data() + 8, 1);
    sys::StoreU16(item.data() + 10, static_cast<uint16_t>(control % 7));
    return item;
  }
  // Returns the position of the item's data, which is known because an add makes the new item
  // current. EXPECT is used since a fatal assertion would need a function that returns void.
  uint32_t Add(uint32_t control, uint32_t length) {
    const auto item = Item(control, length);
    EXPECT_EQ(isam::AddVariableRecord(1, item.data(), length), 0);
    return isam::GetCurrentVariablePosition(1);
  }
  // A position points at the data of a slot; its 6-byte header lies directly in front, hence
  // position - 6.
  isam::SlotHeader SlotAt(uint32_t position) {
    uint8_t raw[6];
    EXPECT_EQ(isam::ReadWriteAt(isam::GetFileControlBlock(1), position - 6, raw, 6, false), 0);
    return isam::DecodeSlotHeader(raw);
  }
  // Reads item `control` whole and makes it current.
  std::vector<uint8_t> Read(uint32_t control) {
    uint8_t key[4];
    sys::StoreU32(key, control);
    std::vector<uint8_t> fixed(20);
    EXPECT_EQ(isam::GetRecordByKey(7, key, fixed.data()), 0);
    // The lookup fills only the 20 bytes of the fixed part. The full length is known once the item
    // is current, and the second call then fetches all of it.
    std::vector<uint8_t> whole(isam::CurrentVariableLength(1));
    EXPECT_EQ(isam::ReadCurrentVariableRecord(1, whole.data(), whole.size()), 0);
    return whole;
  }
};

TEST_F(VariableRecordTest, ShorterThanTheFixedPartIs149AndWritesNothing) {
  // One byte less than the fixed part of 20.
  const auto item = Item(1, 19);
  const uint32_t numrec = isam::FileSlot(1)->header.NUMREC;
  EXPECT_EQ(isam::AddVariableRecord(1, item.data(), 19), 149);
  EXPECT_EQ(isam::FileSlot(1)->header.NUMREC, numrec);
  // Gives the rewrite a valid current item, so that the length is the only thing wrong with it.
  Add(1, 60);
  Read(1);
  EXPECT_EQ(isam::RewriteVariableRecord(1, item.data(), 19), 149);
}

TEST_F(VariableRecordTest, RewrittenShorterStaysAndSplitsOffTheRest) {
  const uint32_t at = Add(1, 300);
  Add(2, 40);
  Read(1);
  const auto shorter = Item(1, 100, 's');
  ASSERT_EQ(isam::RewriteVariableRecord(1, shorter.data(), 100), 0);
  EXPECT_EQ(isam::GetCurrentVariablePosition(1), at);
  EXPECT_EQ(SlotAt(at).SlotLength, 100);
  // The 300 bytes are divided into 100 of data, a new 6-byte header and 194 free bytes. The free
  // slot's data thus begins at 100 + 6 = 106 behind the item's.
  EXPECT_EQ(SlotAt(at + 106).SlotMark, isam::kSlotFree);
  EXPECT_EQ(SlotAt(at + 106).SlotLength, 194);
  EXPECT_EQ(Read(1), shorter);
}

TEST_F(VariableRecordTest, RewrittenLongerAbsorbsAFreeFollower) {
  const uint32_t at = Add(1, 100);
  Add(2, 100);
  Add(3, 40);
  Read(2);
  ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
  // Index 1 holds the free slots of the item file: one entry after the delete, and none once the
  // slot has been absorbed.
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  Read(1);
  const auto longer = Item(1, 180, 'l');
  ASSERT_EQ(isam::RewriteVariableRecord(1, longer.data(), 180), 0);
  EXPECT_EQ(isam::GetCurrentVariablePosition(1), at);
  // 100 + 6 + 100: the follower's header becomes room for data as well. The 26 bytes that the item
  // does not need stay in its slot and are not split off, so SlotLength and DataLength differ.
  EXPECT_EQ(SlotAt(at).SlotLength, 206);
  EXPECT_EQ(SlotAt(at).DataLength, 180);
  EXPECT_EQ(isam::CountIndexEntries(1), 0u);
  EXPECT_EQ(Read(1), longer);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
}

TEST_F(VariableRecordTest, RewrittenLongerWithoutRoomMovesAndFreesTheOldSlot) {
  const uint32_t at = Add(1, 100);
  Add(2, 30);
  Add(3, 40);
  Read(2);
  ASSERT_EQ(isam::DeleteVariableRecord(1), 0);  // the follower of 1 is free but small
  Read(1);
  // With its follower the slot would offer 100 + 6 + 30 = 136 bytes, too few for 400.
  const auto longer = Item(1, 400, 'm');
  ASSERT_EQ(isam::RewriteVariableRecord(1, longer.data(), 400), 0);
  const uint32_t moved = isam::GetCurrentVariablePosition(1);
  EXPECT_NE(moved, at);
  // The old slot is free and merged with its free follower.
  EXPECT_EQ(SlotAt(at).SlotMark, isam::kSlotFree);
  EXPECT_EQ(SlotAt(at).SlotLength, 136);
  // One entry, not two: the follower's own entry has gone into that of the merged slot.
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  EXPECT_EQ(Read(1), longer);
  uint8_t key[8];
  sys::StoreU32(key, 1);
  sys::StoreU16(key + 4, 1);
  sys::StoreU16(key + 6, 1);
  std::vector<uint8_t> fixed(20);
  // Read found the item through index 7; this lookup shows that index 8 leads to the new position
  // as well.
  ASSERT_EQ(isam::GetRecordByKey(8, key, fixed.data()), 0);
  EXPECT_EQ(isam::GetCurrentVariablePosition(1), moved);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  EXPECT_TRUE(isam::CheckIndex(7).empty());
  EXPECT_TRUE(isam::CheckIndex(8).empty());
}

TEST_F(VariableRecordTest, ADeletedCurrentItemIsNotWrittenOver) {
  Add(1, 100);
  Add(2, 40);
  Read(1);
  ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
  const auto again = Item(1, 60);
  EXPECT_EQ(isam::RewriteVariableRecord(1, again.data(), 60), 100);
  EXPECT_EQ(isam::DeleteVariableRecord(1), 100);
  // The refused second delete has not entered the slot among the free ones again.
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
}

TEST_F(VariableRecordTest, PhysicalOrderSkipsFreeAndNodeSlots) {
  // All adds come before the first delete, so no slot is reused and the physical order is the
  // order of the control numbers.
  for (uint32_t c = 1; c <= 60; ++c) Add(c, 20 + c);
  // Deleting every second item leaves a live one between any two freed items.
  for (uint32_t c = 2; c <= 60; c += 2) {
    Read(c);
    ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
  }
  std::vector<uint8_t> fixed(20);
  std::vector<uint32_t> seen;
  for (int rc = isam::GetFirstRecord(1, fixed.data()); rc == 0; rc = isam::GetNextRecord(1, fixed.data())) {
    seen.push_back(sys::LoadU32(fixed.data() + 4));
  }
  EXPECT_EQ(isam::IsamError(), 101);
  ASSERT_EQ(seen.size(), 30u);
  // The odd numbers remain: seen[0] is 1 and seen[29] is 59.
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 2 * i + 1);
  // Item 59 is still current after the walk has ended, and its length is 20 + 59 = 79.
  EXPECT_EQ(isam::CurrentVariableLength(1), 79u);
  std::vector<uint8_t> small(10);
  // A buffer smaller than the item is refused with 153.
  EXPECT_EQ(isam::ReadCurrentVariableRecord(1, small.data(), small.size()), 153);
}

}  // namespace
}  // namespace isam_test
