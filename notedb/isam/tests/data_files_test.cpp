// Record space: the deleted chain of fixed-length files, the slots and
// free-space index of variable-length files, and growth ahead of need.
#include <gtest/gtest.h>

#include <vector>

#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// Tests how a data file hands out, takes back and grows record space, checking the engine's
// answers, the header fields and bytes in the file. Fixed-length tests allocate, write and release
// records and watch the header through FileSlot. Variable-length tests fill a file with
// PutVariable, look at single slots with SlotAt, and use CountIndexEntries and CheckIndex to see
// that the free-space index still matches the slots. Files are addressed by number in state the
// whole engine shares, so SetUp initialises it with INMORVANE before a test creates a file.
class DataFilesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(isam::INMORVANE(6, 4, 4), 0);
  }
  // A position is that of the record's first data byte; the 6-byte slot header lies just in front
  // of it. The next slot's position is therefore this one + SlotLength + 6.
  isam::SlotHeader SlotAt(int file, uint32_t position) {
    uint8_t raw[6];
    EXPECT_EQ(isam::ReadWriteAt(isam::GetFileControlBlock(file), position - 6, raw, 6, false), 0);
    return isam::DecodeSlotHeader(raw);
  }
  // Allocates and writes a variable-length record of `length` bytes.
  uint32_t PutVariable(int file, uint32_t length, char fill = 'v') {
    // Allocation only reserves the slot. Until the record is written its data length is 0 and
    // reading it gives 154, so both steps are needed for a live record.
    const uint32_t position = isam::AllocateVariableSpace(file, length);
    EXPECT_NE(position, 0u);
    std::vector<uint8_t> record(length, static_cast<uint8_t>(fill));
    EXPECT_EQ(isam::WriteVariableRecord(file, position, record.data(), length), 0);
    return position;
  }
};

TEST_F(DataFilesTest, FixedFileRecordsFollowTheHeaderArea) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  // NUMREC is the last byte position claimed so far, and a new record starts one past it: 479
  // gives 480, then 479 + 480 = 959 gives 960.
  EXPECT_EQ(isam::FileSlot(0)->header.NUMREC, 479u);
  EXPECT_EQ(isam::AllocateDataRecord(0), 480u);
  EXPECT_EQ(isam::AllocateDataRecord(0), 960u);
  EXPECT_EQ(isam::CountActiveRecords(0), 2u);
}

TEST_F(DataFilesTest, DeletedChainIsLastInFirstOut) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  std::vector<uint8_t> record(480, 'x');
  for (int i = 0; i < 3; ++i) {
    const uint32_t at = isam::AllocateDataRecord(0);
    ASSERT_EQ(isam::WriteDataRecord(0, at, record.data()), 0);
  }
  // Of the records at 480, 960 and 1440, the middle one goes first, so the head must end up at 480
  // with a link to 960.
  ASSERT_EQ(isam::ReleaseDataRecord(0, 960), 0);
  ASSERT_EQ(isam::ReleaseDataRecord(0, 480), 0);
  // A reference, not a copy: the later checks see the header as each call leaves it.
  const isam::FileHeader& h = isam::FileSlot(0)->header;
  EXPECT_EQ(h.DeletedHead, 480u);
  EXPECT_EQ(h.ActiveCount, 1u);
  std::vector<uint8_t> back(480);
  ASSERT_EQ(isam::ReadDataRecord(0, 480, back.data()), 0);
  // A deleted record carries its own chain link: 0xFF in byte 0, then the position of the next
  // deleted record in the four bytes after it.
  EXPECT_EQ(back[0], 0xFF);
  EXPECT_EQ(sys::LoadU32(back.data() + 1), 960u);
  // Releasing the head again changes nothing.
  EXPECT_EQ(isam::ReleaseDataRecord(0, 480), 32);
  EXPECT_EQ(h.DeletedHead, 480u);
  EXPECT_EQ(h.ActiveCount, 1u);
  // Allocation takes the head and moves on to its link, so 480 comes back before 960. A head of 0
  // then means an empty chain, and with 1440 never released the count is 3 again.
  EXPECT_EQ(isam::AllocateDataRecord(0), 480u);
  EXPECT_EQ(isam::AllocateDataRecord(0), 960u);
  EXPECT_EQ(h.DeletedHead, 0u);
  EXPECT_EQ(h.ActiveCount, 3u);
}

TEST_F(DataFilesTest, RecordPositionChecks) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  std::vector<uint8_t> record(480, 'x');
  const uint32_t at = isam::AllocateDataRecord(0);
  ASSERT_EQ(isam::WriteDataRecord(0, at, record.data()), 0);
  // The two records fill 480 to 1439, so at + 960 = 1440 is the first position beyond the claimed
  // records.
  ASSERT_EQ(isam::WriteDataRecord(0, isam::AllocateDataRecord(0), record.data()), 0);
  // Reads and writes have separate expected codes because a read may start anywhere within the
  // claimed space, while a write must hit the start of a record.
  struct Case {
    uint32_t position;
    const void* buffer;
    int read;
    int write;
  } cases[] = {
      {0, record.data(), 29, 29},
      {at + 960, record.data(), 30, 30},
      {at, nullptr, 33, 33},
      {at + 1, record.data(), 0, 30},  // not the start of a record: never written
      {100, record.data(), 0, 30},     // inside the header area
  };
  for (const auto& c : cases) {
    // The read may overwrite the shared buffer. That does no harm to the records, since each row's
    // write is refused.
    EXPECT_EQ(isam::ReadDataRecord(0, c.position, const_cast<void*>(c.buffer)), c.read) << c.position;
    EXPECT_EQ(isam::WriteDataRecord(0, c.position, c.buffer), c.write) << c.position;
  }
  EXPECT_EQ(isam::ReleaseDataRecord(0, 100), 30);
}

TEST_F(DataFilesTest, BrokenDeletedChainIs31AndChangesNothing) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  std::vector<uint8_t> record(480, 'x');
  ASSERT_EQ(isam::WriteDataRecord(0, isam::AllocateDataRecord(0), record.data()), 0);
  ASSERT_EQ(isam::ReleaseDataRecord(0, 480), 0);
  // The head lost its mark.
  ASSERT_EQ(isam::ReadWriteAt(isam::GetFileControlBlock(0), 480, record.data(), 1, true), 0);
  // Position 0 is not a record, so allocation returns it for failure and leaves the reason in
  // EngineError. The damaged head is neither skipped nor unlinked.
  EXPECT_EQ(isam::AllocateDataRecord(0), 0u);
  EXPECT_EQ(isam::EngineError(), 31);
  EXPECT_EQ(isam::FileSlot(0)->header.DeletedHead, 480u);
  EXPECT_EQ(isam::CountActiveRecords(0), 0u);
  // A link that points into the header area is as broken as a lost mark.
  const uint8_t link[5] = {0xFF, 100, 0, 0, 0};
  // Byte 0 is 0xFF again, so the mark is good and only the link is wrong: it reads as position
  // 100, below the first record at 480.
  ASSERT_EQ(isam::ReadWriteAt(isam::GetFileControlBlock(0), 480, const_cast<uint8_t*>(link), 5, true), 0);
  EXPECT_EQ(isam::AllocateDataRecord(0), 0u);
  EXPECT_EQ(isam::EngineError(), 31);
}

TEST_F(DataFilesTest, GrowthAheadOfNeedTable) {
  // 20-byte records: first record position 140, so NUMREC starts at 139.
  struct Case {
    const char* what;
    uint32_t n;
    uint32_t start;
    uint32_t numrec;
    uint32_t physicalEnd;
  } cases[] = {
      // The first growth of a small file ends at ExtensionSize - 1 and
      // pre-marks every record slot below it.
      {"first growth claims to ExtensionSize - 1", 20, 140, 159, 511},
      {"within claimed space", 20, 160, 179, 511},
      {"at or beyond the extension size: exactly what is asked", 512, 180, 691, 691},
      {"less than the extension: a whole extension more", 20, 692, 711, 1203},
  };
  ASSERT_EQ(isam::CreateDataFile(0, File("SMALL.OLM"), 20, 512, 2), 0);
  const isam::FileHeader& h = isam::FileSlot(0)->header;
  // The rows build on each other, each starting from the NUMREC the last one left. Row three needs
  // 179 + 512 = 691, past 511, and gets exactly that. Row four needs only 691 + 20 = 711, but the
  // file grows to 691 + 512 = 1203.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isam::ExtendFile(0, c.n), c.start);
    EXPECT_EQ(h.NUMREC, c.numrec);
    EXPECT_EQ(h.PhysicalEnd, c.physicalEnd);
  }
  const auto bytes = ReadWholeFile(File("SMALL.OLM"));
  // PhysicalEnd is the position of the last byte, so the size is one more: 1203 + 1.
  ASSERT_EQ(bytes.size(), 1204u);
  // The slots checked run from 140 to 500. Those at 140 and 160 are still marked although claimed,
  // because ExtendFile only claims space and no record was written there.
  for (uint32_t slot = 140; slot < 511; slot += 20) EXPECT_EQ(bytes[slot], 0xFF) << slot;
  EXPECT_EQ(bytes[511], 0xFF);
  EXPECT_EQ(bytes[1203], 0xFF);
}

TEST_F(DataFilesTest, NoteFileGrowthClaimsAWholeExtensionFromTheSecondRecord) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  const isam::FileHeader& h = isam::FileSlot(0)->header;
  EXPECT_EQ(isam::AllocateDataRecord(0), 480u);
  // 479 + 512 = 991 would not cover 959: the first growth ends at 511,
  // which does not either, so exactly the record is claimed.
  EXPECT_EQ(h.PhysicalEnd, 959u);
  EXPECT_EQ(isam::AllocateDataRecord(0), 960u);
  // The second record needs 959 + 480 = 1439, which is past the end, and 480 is less than the
  // extension, so the file grows to 959 + 512 = 1471.
  EXPECT_EQ(h.PhysicalEnd, 1471u);
  const auto bytes = ReadWholeFile(File("NOTE.OLM"));
  // Two slots start within the new space, 960 and 1440. The second is marked too, although a
  // record there would run to 1919, past the physical end.
  EXPECT_EQ(bytes[960], 0xFF);
  EXPECT_EQ(bytes[1440], 0xFF);
  EXPECT_EQ(bytes[1471], 0xFF);
}

TEST_F(DataFilesTest, FileTooLargeIs39) {
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  // Setting the header in memory avoids a file of 4 GB. 0xFFFFFF00 + 480 does not fit in 32 bits
  // and would wrap round to 224, so the growth must be refused before NUMREC changes.
  isam::FileSlot(0)->header.NUMREC = 0xFFFFFF00u;
  EXPECT_EQ(isam::ExtendFile(0, 480), 0u);
  EXPECT_EQ(isam::EngineError(), 39);
  EXPECT_EQ(isam::FileSlot(0)->header.NUMREC, 0xFFFFFF00u);
}

TEST_F(DataFilesTest, WritingIntoALargerFreeSlotSplitsOffTheRemainder) {
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  const uint32_t big = PutVariable(1, 300);
  PutVariable(1, 30);  // keeps the freed slot from merging with space behind it
  ASSERT_EQ(isam::ReleaseVariableSpace(1, big), 0);
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  const uint32_t reused = isam::AllocateVariableSpace(1, 100);
  ASSERT_EQ(reused, big);
  std::vector<uint8_t> record(100, 'r');
  ASSERT_EQ(isam::WriteVariableRecord(1, reused, record.data(), 100), 0);
  const isam::SlotHeader used = SlotAt(1, reused);
  EXPECT_EQ(used.SlotMark, isam::kSlotActive);
  EXPECT_EQ(used.SlotLength, 100);
  EXPECT_EQ(used.DataLength, 100);
  // The record takes 100 bytes and the new slot header 6, which leaves 300 - 100 - 6 = 194 for the
  // remainder, at reused + 100 + 6.
  const isam::SlotHeader rest = SlotAt(1, reused + 106);
  EXPECT_EQ(rest.SlotMark, isam::kSlotFree);
  EXPECT_EQ(rest.SlotLength, 194);
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  // A free-space key is the slot length in two bytes and the position in four, both high byte
  // first, so comparing bytes orders the slots by length and then by position.
  uint8_t key[6] = {0, 194};
  sys::StoreU32BigEndian(key + 2, reused + 106);
  EXPECT_EQ(isam::FindKey(1, key), reused + 106);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
}

TEST_F(DataFilesTest, SmallRemaindersStayWithTheRecord) {
  // A remainder, counted with the header it would need, must exceed both 64 and the fixed part +
  // 6. Row one leaves 64, above 26 but not above 64; row two leaves 100, above 64 but not above
  // 106.
  struct Case {
    int fixedPart;
    uint32_t slot;
    uint32_t record;
  } cases[] = {
      {20, 164, 100},   // a remainder of exactly 64 is not split off
      {100, 300, 200},  // 100 left, but it must exceed the fixed part + 6
  };
  // Each case gets a file number of its own, so the index entries of one case cannot show up in
  // the count of the next.
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixedPart);
    ASSERT_EQ(isam::CreateDataFile(number, File("V" + std::to_string(number)), c.fixedPart, 512, 6), 0);
    const uint32_t at = PutVariable(number, c.slot);
    PutVariable(number, c.fixedPart);
    ASSERT_EQ(isam::ReleaseVariableSpace(number, at), 0);
    ASSERT_EQ(isam::AllocateVariableSpace(number, c.record), at);
    std::vector<uint8_t> record(c.record, 'r');
    ASSERT_EQ(isam::WriteVariableRecord(number, at, record.data(), c.record), 0);
    // The slot keeps its full length while DataLength gives the record's, so the unused tail still
    // belongs to the slot and is not lost.
    EXPECT_EQ(SlotAt(number, at).SlotLength, c.slot);
    EXPECT_EQ(SlotAt(number, at).DataLength, c.record);
    EXPECT_EQ(isam::CountIndexEntries(number), 0u);
    ++number;
  }
}

TEST_F(DataFilesTest, ShortestFreeSlotAtTheLowestPositionIsTaken) {
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  // The 20-byte records stay live between the three slots, so that the released ones cannot merge.
  const uint32_t low60 = PutVariable(1, 60);
  PutVariable(1, 20);
  const uint32_t forty = PutVariable(1, 40);
  PutVariable(1, 20);
  const uint32_t high60 = PutVariable(1, 60);
  PutVariable(1, 20);
  // Released from high to low, so that the expected choice cannot come from the order of release.
  for (uint32_t at : {high60, forty, low60}) ASSERT_EQ(isam::ReleaseVariableSpace(1, at), 0);
  // A request for 50 passes over the 40-byte slot; the two 60-byte slots tie on length and the
  // lower position wins. The request for 30 then finds the 40 still free.
  EXPECT_EQ(isam::AllocateVariableSpace(1, 50), low60);
  EXPECT_EQ(isam::AllocateVariableSpace(1, 50), high60);
  EXPECT_EQ(isam::AllocateVariableSpace(1, 30), forty);
}

TEST_F(DataFilesTest, ReleaseMergesWithAFreeFollowerButNotWithAFreePredecessor) {
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  const uint32_t a = PutVariable(1, 30);
  const uint32_t b = PutVariable(1, 30);
  const uint32_t c = PutVariable(1, 30);
  PutVariable(1, 30);
  ASSERT_EQ(isam::ReleaseVariableSpace(1, b), 0);
  ASSERT_EQ(isam::ReleaseVariableSpace(1, a), 0);  // b follows and is free: merged
  // The merged slot takes in b's header as well: 30 + 6 + 30 = 66. The key for b has to leave the
  // index, or the same space could be handed out twice.
  EXPECT_EQ(SlotAt(1, a).SlotLength, 66);
  EXPECT_EQ(SlotAt(1, a).SlotMark, isam::kSlotFree);
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  ASSERT_EQ(isam::ReleaseVariableSpace(1, c), 0);  // a before it is free: not merged
  EXPECT_EQ(SlotAt(1, c).SlotLength, 30);
  EXPECT_EQ(isam::CountIndexEntries(1), 2u);
  // Releasing a free slot again would index it twice.
  EXPECT_EQ(isam::ReleaseVariableSpace(1, c), 32);
  EXPECT_EQ(isam::CountIndexEntries(1), 2u);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
}

TEST_F(DataFilesTest, VariableRecordReadErrorsTable) {
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  const uint32_t record = PutVariable(1, 40);
  const uint32_t freed = PutVariable(1, 40);
  PutVariable(1, 40);
  ASSERT_EQ(isam::ReleaseVariableSpace(1, freed), 0);
  const uint32_t empty = isam::AllocateVariableSpace(1, 30);  // allocated, never written: length 0
  std::vector<uint8_t> buffer(64);
  struct Case {
    const char* what;
    uint32_t position;
    size_t size;
    int error;
  } cases[] = {
      {"the record", record, 64, 0},
      {"position 0", 0, 64, 29},
      {"buffer too small", record, 39, 153},
      {"a free slot", freed, 64, 154},
      {"no data yet", empty, 64, 154},
      {"inside a record", record + 2, 64, 123},
  };
  // Two bytes into the record, the 6 bytes in front are the last four of the header and two of
  // data, which do not form a slot header: 123.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isam::ReadVariableRecord(1, c.position, buffer.data(), c.size), c.error);
  }
  EXPECT_EQ(isam::GetVariableRecordLength(1, record), 40u);
  // With its 6-byte header this record would take 65536 bytes, one more than 16 bits can count.
  EXPECT_EQ(isam::AllocateVariableSpace(1, 65530), 0u);
  EXPECT_EQ(isam::EngineError(), 140);
  // The fixed-length calls refuse a variable-length file. Their result of 0 could also be a true
  // count, so EngineError has to be checked to tell the two apart.
  EXPECT_EQ(isam::AllocateDataRecord(1), 0u);
  EXPECT_EQ(isam::EngineError(), 48);
  EXPECT_EQ(isam::CountActiveRecords(1), 0u);
  EXPECT_EQ(isam::EngineError(), 48);
}

TEST_F(DataFilesTest, FreeSpaceIndexNodesLiveInNodeSlots) {
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  std::vector<uint32_t> slots;
  // Lengths run from 20 to 26 only, so many of the freed slots share a length and their keys
  // differ by position alone.
  for (int i = 0; i < 200; ++i) slots.push_back(PutVariable(1, 20 + (i % 7)));
  // Every other slot freed: no merges, 100 keys, more than one leaf.
  for (size_t i = 0; i < slots.size(); i += 2) ASSERT_EQ(isam::ReleaseVariableSpace(1, slots[i]), 0);
  EXPECT_EQ(isam::CountIndexEntries(1), 100u);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  // The index is kept in the file it describes: a node sits in a slot with a header like a
  // record's, told apart by its mark and filled completely, 512 of 512 bytes.
  const uint32_t root = isam::GetRootNode(1);
  EXPECT_EQ(SlotAt(1, root).SlotMark, isam::kSlotNode);
  EXPECT_EQ(SlotAt(1, root).SlotLength, 512);
  EXPECT_EQ(SlotAt(1, root).DataLength, 512);
}

}  // namespace
}  // namespace isam_test
