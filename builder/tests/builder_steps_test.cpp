// The builder's steps run in this process on files made for each test: the
// write policy, the examination and rebuild of variable-length data files,
// the batch sort and key load, and compaction.
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <filesystem>
#include <random>

#include "builder/build_state.h"
#include "builder/builder_write_policy.h"
#include "builder/compaction.h"
#include "builder/data_file_examination.h"
#include "builder/file_access.h"
#include "builder/index_rebuild.h"
#include "builder/key_batch.h"
#include "builder/tests/builder_test_support.h"
#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"

namespace builder_test {
namespace {

using isam::FileHeader;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reads the header from the file on disk and not from the engine's memory, so a test can see what
// a stopped run would leave behind. A file shorter than 64 bytes is decoded as if its header were
// all zero.
FileHeader HeaderOf(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  uint8_t raw[64] = {};
  if (bytes.size() >= 64) std::memcpy(raw, bytes.data(), 64);
  return isam::DecodeFileHeader(raw);
}

std::vector<uint8_t> SlotHeaderBytes(uint16_t mark, uint16_t slotLength, uint16_t dataLength) {
  uint8_t raw[6];
  isam::EncodeSlotHeader(isam::SlotHeader{mark, slotLength, dataLength}, raw);
  return std::vector<uint8_t>(raw, raw + 6);
}

// Steps of the builder with its policy, its log open and its state fresh;
// everything is put back afterwards.
class BuilderStepTest : public BuilderTest {
 protected:
  // The build state is reset before the sort area goes into it, and the policy is in place before
  // a test opens its first file. The 64000 bytes are the area that key loading sorts in; a test
  // may state a smaller size to force small batches.
  void SetUp() override {
    BuilderTest::SetUp();
    builder::ResetBuildState();
    builder::InstallBuilderWritePolicy();
    olm::OpenLog(olm::kRoleBuilder);
    builder::BuildState& b = builder::TheBuild();
    b.sortAreaSize = 64000;
    b.sortArea = static_cast<uint8_t*>(isam::AllocateEngineMemory(1, b.sortAreaSize));
  }
  // Undoes SetUp with the open files first, so that their closing still finds the build state and
  // the log in place.
  void TearDown() override {
    isam::CloseAllIsamFiles();
    builder::ResetBuildState();
    olm::CloseLog();
    BuilderTest::TearDown();
  }

  // A variable-length data file with 20-byte fixed parts and 512-byte
  // nodes whose slots are the given (mark, slot length, data length); the
  // data of each active slot is filled with its index. Returns the data
  // positions of the slots. The engine is left initialised, no file open.
  std::vector<uint32_t> MakeVariableFile(const std::string& path,
                                         const std::vector<std::array<uint16_t, 3>>& slots) {
    EXPECT_EQ(isam::INMORVANE(4, 9, 4), 0);
    EXPECT_EQ(isam::CreateDataFile(0, path, 20, 512, 6), 0);
    // Closed before the bytes are read back, so that the header on disk is complete when the slots
    // are appended behind it.
    EXPECT_EQ(isam::CloseIsamFile(0, 6), 0);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<uint32_t> positions;
    for (size_t i = 0; i < slots.size(); ++i) {
      const auto& [mark, slotLength, dataLength] = slots[i];
      const std::vector<uint8_t> header = SlotHeaderBytes(mark, slotLength, dataLength);
      bytes.insert(bytes.end(), header.begin(), header.end());
      // Taken after the header was appended, so it is the place of the slot's data; the header
      // itself begins 6 bytes earlier. Tests that look at or damage a header subtract those 6.
      positions.push_back(static_cast<uint32_t>(bytes.size()));
      // The whole slot is filled, not just its data length, and free slots are filled as well. The
      // letter tells the slots apart: 'A' for the first, 'C' for the third.
      bytes.insert(bytes.end(), slotLength, static_cast<uint8_t>('A' + i));
    }
    // NUMREC is the offset of the last byte in use, one less than the size. It goes in low byte
    // first at offsets 28 and 32 alike, since the slots were appended without the engine knowing
    // of them.
    const uint32_t numrec = static_cast<uint32_t>(bytes.size() - 1);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = bytes[32 + i] = static_cast<uint8_t>(numrec >> (8 * i));
    WriteFileBytes(path, bytes);
    return positions;
  }

  std::string LogText() { return Log(); }
};

// Under the builder's policy the header on disk says 255 with no root and no entries while keys
// are being added; closing the file writes the real root and count and clears the flag. A run that
// dies in between therefore leaves an index that is recognisably unfinished.
TEST_F(BuilderStepTest, IndexChangesStayInMemoryWhileTheFileIsMarked) {
  const std::string path = DatabaseFile("X.OLM");
  ASSERT_EQ(isam::INMORVANE(4, 4, 4), 0);
  ASSERT_EQ(isam::CreateIndexFile(2, path, 4, 1, 0, 0, 1024, 2), 0);
  const FileHeader created = HeaderOf(path);
  EXPECT_EQ(created.UpdateFlag, 0);

  for (uint32_t k = 1; k <= 300; ++k) {
    // The low byte comes first, so 300 keys tell numeric order from byte order: compared byte by
    // byte, key 256 (00 01) would come before key 1 (01 00), and the first position below would be
    // 1256, not 1001.
    const uint8_t key[4] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 0, 0};
    ASSERT_EQ(isam::ADDKEY(2, key, 1000 + k, 1), 0);
  }
  const FileHeader during = HeaderOf(path);
  EXPECT_EQ(during.UpdateFlag, 255);
  EXPECT_EQ(during.RootNode, 0u);
  EXPECT_EQ(during.ActiveCount, 0u);

  ASSERT_EQ(isam::CloseIsamFile(2, 2), 0);
  const FileHeader after = HeaderOf(path);
  EXPECT_EQ(after.UpdateFlag, 0);
  EXPECT_NE(after.RootNode, 0u);
  EXPECT_EQ(after.ActiveCount, 300u);

  // Read back through the keeper's engine: every key, in order.
  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamFile(2, path, 2), 0);
  EXPECT_TRUE(isam::CheckIndex(2).empty());
  const std::vector<isam::IndexEntry> entries = isam::ListIndex(2);
  ASSERT_EQ(entries.size(), 300u);
  EXPECT_EQ(entries.front().position, 1001u);
  EXPECT_EQ(entries.back().position, 1300u);
}

TEST_F(BuilderStepTest, FileOnlyReadKeepsItsBytes) {
  const std::string path = DatabaseFile("F.OLM");
  ASSERT_EQ(isam::INMORVANE(4, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, path, 480, 512, 2), 0);
  const std::vector<uint8_t> note = MakeNote(1);
  const uint32_t at = isam::AllocateDataRecord(0);
  ASSERT_NE(at, 0u);
  ASSERT_EQ(isam::WriteDataRecord(0, at, note.data()), 0);
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  const std::vector<uint8_t> closed = ReadFileBytes(path);
  EXPECT_EQ(closed[16], 0);

  ASSERT_EQ(isam::OpenIsamFile(0, path, 2), 0);
  std::vector<uint8_t> record(480);
  ASSERT_EQ(isam::ReadDataRecord(0, at, record.data()), 0);
  // Looked at while the file is still open: reading a record must not change this header byte, and
  // after the close the whole file must equal what it was before.
  EXPECT_EQ(ReadFileBytes(path)[16], 0);
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  EXPECT_EQ(ReadFileBytes(path), closed);
}

TEST_F(BuilderStepTest, ShortReadIsLogged) {
  const std::string path = DatabaseFile("F.OLM");
  ASSERT_EQ(isam::INMORVANE(4, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, path, 480, 512, 2), 0);
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  ASSERT_EQ(builder::OpenFileUnchecked(0, path), 0);
  uint8_t record[480];
  // The new file ends at byte 480, so a read of 480 bytes from offset 400 gets only 80. The
  // expected log lines carry the value in front and keep the %d of the message as it stands, as do
  // the other log texts looked for in these tests.
  EXPECT_EQ(isam::ReadWriteAt(isam::FileSlot(0), 400, record, sizeof record, false), isam::kReadFailed);
  EXPECT_TRUE(Contains(LogText(), "480 Can't read n bytes: %d\n")) << LogText();
  EXPECT_TRUE(Contains(LogText(), "80 ... got: %d\n"));
}

// A slot length is a 16-bit number, which limits merging. The free slots of 100 and 50 become one
// of 100 + 6 + 50 = 156, because the second header turns into space as well. Those of 40000 and
// 30000 would make 70006, above 65535, so both stay.
TEST_F(BuilderStepTest, NeighbouringFreeSlotsMergeWhenTheyFit) {
  const std::string path = DatabaseFile("V.OLM");
  const auto positions = MakeVariableFile(path, {{0xFAFA, 30, 30},
                                                 {0xFDFD, 100, 0},
                                                 {0xFDFD, 50, 0},
                                                 {0xFAFA, 40, 40},
                                                 {0xFDFD, 40000, 0},
                                                 {0xFDFD, 30000, 0},
                                                 {0xFAFA, 25, 25}});
  builder::TheBuild().rebuildData = true;
  bool rebuilt = false;
  ASSERT_EQ(builder::ExamineDataFile({0, path, 20, 512, 6, false}, &rebuilt), 0);
  EXPECT_TRUE(rebuilt);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + positions[1] - 6, bytes.begin() + positions[1]),
            SlotHeaderBytes(0xFDFD, 156, 0));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + positions[4] - 6, bytes.begin() + positions[4]),
            SlotHeaderBytes(0xFDFD, 40000, 0));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + positions[5] - 6, bytes.begin() + positions[5]),
            SlotHeaderBytes(0xFDFD, 30000, 0));

  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamFile(0, path, 6), 0);
  const std::vector<isam::IndexEntry> free = isam::ListIndex(0);
  // Five free slots were not needed to show this: four went in, and the one of 50 bytes is now
  // part of its neighbour, so positions[2] must not be listed.
  ASSERT_EQ(free.size(), 3u);
  std::vector<uint32_t> freePositions;
  for (const auto& entry : free) freePositions.push_back(entry.position);
  // The index lists its entries in key order, which need not be the order in the file, so the
  // positions are sorted before they are compared.
  std::sort(freePositions.begin(), freePositions.end());
  EXPECT_EQ(freePositions, (std::vector<uint32_t>{positions[1], positions[4], positions[5]}));
  // The free-space index's one node follows the last slot.
  EXPECT_EQ(isam::FileSlot(0)->header.NUMREC, positions[6] + 25 + 6 + 512 - 1);
}

// Damage inside a variable-length file is passed over: the stretch becomes
// free space and every record behind it stays.
TEST_F(BuilderStepTest, DamagedStretchDoesNotEndTheFile) {
  const std::string path = DatabaseFile("V.OLM");
  const auto positions = MakeVariableFile(
      path, {{0xFAFA, 30, 30}, {0xFAFA, 2494, 2494}, {0xFAFA, 60, 50}, {0xFAFA, 24, 24}});
  // The second slot's header and bytes are garbage now.
  PatchFile(path, positions[1] - 6, std::vector<uint8_t>(2500, 0x11));
  // A pre-claimed tail of zero bytes and the 0xFF at its end.
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // These 300 bytes lie beyond the NUMREC that MakeVariableFile stored. They must not be taken for
  // a record or for more damage, and the NUMREC expected below has no room for them.
  bytes.insert(bytes.end(), 300, 0);
  bytes.back() = 0xFF;
  WriteFileBytes(path, bytes);

  builder::TheBuild().rebuildData = true;
  bool rebuilt = false;
  ASSERT_EQ(builder::ExamineDataFile({0, path, 20, 512, 6, false}, &rebuilt), 0);
  EXPECT_TRUE(Contains(LogText(), "No record at: %d\n"));
  const FileHeader header = HeaderOf(path);
  // The last record, then the free-space index's one node.
  EXPECT_EQ(header.NUMREC, positions[3] + 24 + 6 + 512 - 1);

  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamFile(0, path, 6), 0);
  std::vector<uint8_t> record(100);
  // Slot 1 is left out as the damaged one. The first byte shows that each position still leads to
  // its own record: 'A', 'C' and 'D'.
  for (size_t i : {0u, 2u, 3u}) {
    ASSERT_GT(isam::GetVariableRecordLength(0, positions[i]), 0u) << i;
    ASSERT_EQ(isam::ReadVariableRecord(0, positions[i], record.data(), record.size()), 0);
    EXPECT_EQ(record[0], 'A' + i);
  }
  const std::vector<isam::IndexEntry> free = isam::ListIndex(0);
  // One entry only: the 2500 garbage bytes came back as a single free slot whose header stands
  // where the damaged one stood, so the records behind it did not have to move.
  ASSERT_EQ(free.size(), 1u);
  EXPECT_EQ(free[0].position, positions[1]);
}

TEST_F(BuilderStepTest, CompactionPassesOverDamageAndKeepsBothRecords) {
  const std::string path = DatabaseFile("V.OLM");
  const auto positions = MakeVariableFile(path, {{0xFAFA, 30, 30}, {0xFAFA, 2494, 2494}, {0xFAFA, 60, 50}});
  PatchFile(path, positions[1] - 6, std::vector<uint8_t>(2500, 0x11));
  ASSERT_EQ(builder::CompactFile(path), 0);
  const std::string log = LogText();
  EXPECT_TRUE(Contains(log, "BAD record mark at offset %lx\n"));
  // The search for the next good header reports after each 1000 bytes passed. The damage is 6 +
  // 2494 = 2500 bytes long, so it reports at 1000 and at 2000 and then finds the third slot.
  EXPECT_EQ(Count(log, "Skipped %d bytes\n"), 2u);
  EXPECT_EQ(Count(log, "...recbyt is\n"), 2u);
  EXPECT_TRUE(Contains(log, "Good recmrk acquired at offset %lx\n"));
  EXPECT_TRUE(Contains(log, "2500 Deleted bytes removed: %d\n")) << log;
  EXPECT_TRUE(Contains(log, "File compation complete.\n"));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("OLMBUILD.TMP")));

  const FileHeader header = HeaderOf(path);
  EXPECT_EQ(header.UpdateFlag, 99);
  // The third slot had 60 bytes of room for 50 of data and is written back with 50 only. Its 10
  // spare bytes are gone from the file but are not part of the 2500 that the log counts.
  EXPECT_EQ(header.NUMREC, 512u + 6 + 30 + 6 + 50 - 1);
  ASSERT_EQ(builder::OpenFileForReading(0, path), 0);
  std::vector<uint8_t> record(100);
  ASSERT_EQ(isam::ReadVariableRecord(0, 518, record.data(), record.size()), 0);
  EXPECT_EQ(record[0], 'A');
  // The first record's data begins at 512 + 6 = 518. The next follows after its 30 bytes and one
  // more header, at 554.
  ASSERT_EQ(isam::ReadVariableRecord(0, 518 + 36, record.data(), record.size()), 0);
  EXPECT_EQ(record[0], 'C');
}

// Flag 99 is left only when records were dropped, since the others then moved and index entries
// would point to wrong places. With nothing deleted the flag must stay 0, which is why both cases
// run.
TEST_F(BuilderStepTest, CompactionOfFixedFileMarksRemovedRecords) {
  for (const int deleted : {0, 3}) {
    SCOPED_TRACE(deleted);
    const std::string path = DatabaseFile("F" + std::to_string(deleted) + ".OLM");
    ASSERT_EQ(isam::INMORVANE(4, 4, 4), 0);
    ASSERT_EQ(isam::CreateDataFile(0, path, 480, 512, 2), 0);
    std::vector<uint32_t> at;
    for (uint32_t n = 1; n <= 25; ++n) {
      at.push_back(isam::AllocateDataRecord(0));
      ASSERT_EQ(isam::WriteDataRecord(0, at.back(), MakeNote(n).data()), 0);
    }
    // Releases the records at places 5, 12 and 19 of the list, so live records stand before,
    // between and after the gaps and most of them have to move.
    for (int d = 0; d < deleted; ++d) ASSERT_EQ(isam::ReleaseDataRecord(0, at[5 + 7 * d]), 0);
    ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
    // The file holds whole records only, as after its examination.
    TruncateFile(path, 480 + 25 * 480);
    // The log starts empty here, so that the messages checked below come from this round's
    // compaction and not from making the file or from the round before.
    ForgetLog();
    olm::OpenLog(olm::kRoleBuilder);

    ASSERT_EQ(builder::CompactFile(path), 0);
    const FileHeader header = HeaderOf(path);
    EXPECT_EQ(header.UpdateFlag, deleted > 0 ? 99 : 0);
    // The header takes one record's room: with 3 of 25 records gone the last byte is at 480 + 22 *
    // 480 - 1 = 11039, with none gone at 12479.
    EXPECT_EQ(header.NUMREC, 480u + (25u - deleted) * 480u - 1);
    if (deleted > 0) {
      EXPECT_TRUE(Contains(LogText(), "3 Deleted records removed: %d\n"));
    } else {
      EXPECT_TRUE(Contains(LogText(), "No deleted records were encountered.\n"));
    }
    isam::CloseAllIsamFiles();
  }
}

TEST_F(BuilderStepTest, FailedCopyLeavesTheFileAsItWas) {
  const std::string path = DatabaseFile("F.OLM");
  ASSERT_EQ(isam::INMORVANE(4, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, path, 480, 512, 2), 0);
  for (uint32_t n = 1; n <= 25; ++n) {
    const uint32_t at = isam::AllocateDataRecord(0);
    ASSERT_EQ(isam::WriteDataRecord(0, at, MakeNote(n).data()), 0);
  }
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  const std::vector<uint8_t> original = ReadFileBytes(path);
  // The failing write is placed at three depths of the run. Wherever it falls, CompactFile must
  // report an error, leave the original byte for byte as it was and remove its temporary file.
  for (const int failAt : {3, 20, 60}) {
    SCOPED_TRACE(failAt);
    isam::FailingFileLayer layer;
    layer.Install();
    layer.FailWrite(failAt, 112, true);
    EXPECT_NE(builder::CompactFile(path), 0);
    layer.Heal();
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_FALSE(std::filesystem::exists(DatabaseFile("OLMBUILD.TMP")));
  }
}

// Compares exactly 3 bytes, whatever the last argument says. The test stores its keys high byte
// first, so this byte order is also their numeric order.
int CompareForward(const uint8_t* a, const uint8_t* b, int) { return std::memcmp(a, b, 3); }

// The generator has a fixed seed, so a failing round can be run again with the same keys.
TEST(KeyBatchTest, SortsEveryOrderOfKeys) {
  std::mt19937 random(7);
  std::vector<uint8_t> area(64000);
  for (int round = 0; round < 3000; ++round) {
    builder::KeyBatch batch(area.data(), static_cast<uint32_t>(area.size()), 3, 0, CompareForward);
    // An entry takes its 3 key bytes and 6 more, and one place is held back: 64000 / 9 is 7111, so
    // 7110 remain. The largest round has 4000 keys and fits.
    ASSERT_EQ(batch.capacity(), 64000 / 9 - 1);
    const int n = 1 + static_cast<int>(random() % (round % 50 == 0 ? 4000 : 60));
    const int range = 1 + static_cast<int>(random() % 100);
    std::multiset<std::string> keys;
    for (int i = 0; i < n; ++i) {
      // Rounds take turns between rising, falling and random keys. The random ones come from at
      // most 100 values, so larger rounds are full of equal keys.
      const int v = round % 3 == 0 ? i : round % 3 == 1 ? n - i : static_cast<int>(random() % range);
      const uint8_t key[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
      batch.Put(i, key, static_cast<uint32_t>(i + 1));
      keys.insert(std::string(reinterpret_cast<const char*>(key), 3));
    }
    batch.QuickSortKeys(0, n - 1);
    std::multiset<std::string> sorted;
    std::set<uint32_t> positions;
    for (int i = 0; i < n; ++i) {
      if (i + 1 < n) {
        ASSERT_LE(batch.CompareAdjacentEntries(i), 0) << "round " << round << " place " << i;
      }
      sorted.insert(std::string(reinterpret_cast<const char*>(batch.KeyAt(i)), 3));
      positions.insert(batch.PositionAt(i));
    }
    // The multiset shows that no key was lost, doubled or altered, equal ones included. Positions
    // were handed out once each, so finding n different ones shows that none was overwritten by a
    // swap.
    ASSERT_EQ(sorted, keys);
    ASSERT_EQ(positions.size(), static_cast<size_t>(n));
  }
}

// Keys are loaded batch by batch; equal keys in an index without
// duplicates keep the first and count the others.
TEST_F(BuilderStepTest, KeysLoadInBatchesAndDuplicatesAreCounted) {
  const std::string data = DatabaseFile("D.OLM");
  const std::string index = DatabaseFile("I.OLM");
  WriteFileText(DatabaseFile("OLM.DEF"),
                "4 1 4 1\n0 D.OLM 480 512 2 1\n1 I.OLM 4 1 0 0 1024 2 0 0 1\n  8 4 0\n");
  ASSERT_EQ(isam::CreateIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  // 23 notes; groups (offset 8) repeat, so 5 keys are distinct.
  for (uint32_t n = 1; n <= 23; ++n) {
    const uint32_t at = isam::AllocateDataRecord(0);
    ASSERT_EQ(isam::WriteDataRecord(0, at, MakeNote(n).data()), 0);
  }
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  // A sort area with room for 5 keys at a time.
  builder::TheBuild().sortAreaSize = (5 + 1) * (4 + 6);
  ASSERT_EQ(builder::OpenFileUnchecked(1, index), 0);
  // The first batch, notes 1 to 5, already brings all five groups. The 18 keys of the later
  // batches therefore meet their equals in the index and not just within their own batch, and 23 -
  // 5 = 18 is the count logged.
  ASSERT_EQ(builder::LoadIndexKeys(1, {0, data, 480, 512, 2, true}), 0);
  EXPECT_EQ(isam::CountIndexEntries(1), 5u);
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  const std::string log = LogText();
  EXPECT_TRUE(Contains(log, "5 with Batch Size = %u.\n")) << log;
  EXPECT_TRUE(Contains(log, "18 Warning: %d duplicate keys rejected.\n")) << log;
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);

  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  const std::vector<isam::IndexEntry> entries = isam::ListIndex(1);
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The first record of each group: notes 5, 1, 2, 3, 4 (group 0 to 4).
    const uint32_t note = i == 0 ? 5 : static_cast<uint32_t>(i);
    // The header takes the room of one record, so note n lies at 480 * n: the entry of group 0
    // must point to note 5 at 2400, and not to note 10, which has the same key.
    EXPECT_EQ(entries[i].position, 480u * note) << i;
  }
}

}  // namespace
}  // namespace builder_test

namespace builder_test {
namespace {

// An index whose keys could not all be loaded keeps UpdateFlag 255 on disk
// whatever closes it afterwards, so the keeper's open refuses it.
TEST_F(BuilderStepTest, AnIndexLoadThatFailsLeavesTheIndexMarked) {
  const std::string data = DatabaseFile("D.OLM");
  const std::string index = DatabaseFile("I.OLM");
  WriteFileText(DatabaseFile("OLM.DEF"),
                "4 1 4 1\n0 D.OLM 480 512 2 1\n1 I.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 0\n");
  ASSERT_EQ(isam::CreateIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  for (uint32_t n = 1; n <= 40; ++n) {
    const uint32_t at = isam::AllocateDataRecord(0);
    ASSERT_EQ(isam::WriteDataRecord(0, at, MakeNote(n).data()), 0);
  }
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  // Set by hand to stand for a data file examination that rebuilt the file, as none runs here
  // before the index is examined.
  builder::TheBuild().dataFileRebuilt = true;
  isam::IndexLine line;
  // These values repeat the index's line in OLM.DEF, from which the file was created: key length
  // 4, type 1, extension 1024, mode 2.
  line.number = 1;
  line.name = "I.OLM";
  line.path = index;
  line.keyLength = 4;
  line.keyType = 1;
  line.extensionSize = 1024;
  line.mode = 2;
  isam::FailingFileLayer layer;
  layer.Install();
  layer.FailRead(30, 112);  // a record read in the middle of the load
  EXPECT_NE(builder::ExamineIndexFile({0, data, 480, 512, 2, true}, line), 0);
  layer.Heal();
  // Makes sure the planned read failure really took place; otherwise an error from some other
  // cause would satisfy the check above.
  ASSERT_GT(layer.failures(), 0);
  // The check's end closes whatever is still open.
  isam::CloseAllIsamFiles();
  // Read from disk after everything is closed: an ordinary close clears the flag, as the first
  // test shows, but after a failed load it must not.
  EXPECT_EQ(HeaderOf(index).UpdateFlag, 255);
}

}  // namespace
}  // namespace builder_test
