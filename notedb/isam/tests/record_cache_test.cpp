// The engine's cache of records: a record read twice is read from the file
// once, and no read ever returns what the file no longer holds: not after
// an add, a rewrite or a delete, not after a write that failed and the
// rollback that followed it (nor a rollback that failed too), and not after
// the file was closed and changed by another program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/result_codes.h"

namespace isam_test {
namespace {

// 24-byte records (the first at 144) with three indexes on 128-byte nodes,
// so that changes split nodes and rollbacks have much to put back.
const char kDatabase[] =
    "3 3 1 1\n"
    "0 REC.OLM 24 512 2 3\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 VAL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  8 4 0\n"
    "3 GRP.OLM 6 0 1 0 1024 2 0 0 1\n"
    "  12 2 0\n";
constexpr uint32_t kLength = 24;
constexpr uint32_t kFirst = 144;

std::vector<uint8_t> Record(uint32_t id, char fill = 'r') {
  std::vector<uint8_t> r(kLength, static_cast<uint8_t>(fill));
  r[0] = 1;
  sys::StoreU32(r.data() + 4, id);
  sys::StoreU32(r.data() + 8, (id * 2654435761u) % 100000);
  sys::StoreU16(r.data() + 12, static_cast<uint16_t>(id % 3));
  return r;
}

class RecordCacheTest : public EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    isam::SetRecordCacheBudget(isam::kDefaultRecordCacheBudget);
  }

  void Build(uint32_t records) {
    isam::CloseAllIsamFiles();
    for (const char* name : {"REC.OLM", "ID.OLM", "VAL.OLM", "GRP.OLM"}) std::remove(File(name).c_str());
    CreateAndOpen(kDatabase);
    for (uint32_t id = 1; id <= records; ++id) ASSERT_EQ(isam::AddRecord(0, Record(id).data()), 0);
  }

  // The record slots the file has now, by its header in memory.
  std::vector<uint32_t> Positions() {
    std::vector<uint32_t> out;
    const isam::FileControlBlock* block = isam::FileSlot(0);
    for (uint32_t at = kFirst; at + kLength - 1 <= block->header.NUMREC; at += kLength) out.push_back(at);
    return out;
  }

  // Reads every record slot through the engine, filling the cache.
  void ReadAll() {
    std::vector<uint8_t> r(kLength);
    for (uint32_t at : Positions()) ASSERT_EQ(isam::ReadDataRecord(0, at, r.data()), 0) << at;
  }

  // Every slot as the engine reads it (cached or not) against the file's
  // own bytes.
  void ExpectReadsMatchTheFile(const std::string& when) {
    const std::vector<uint8_t> file = ReadWholeFile(File("REC.OLM"));
    std::vector<uint8_t> r(kLength);
    for (uint32_t at : Positions()) {
      ASSERT_EQ(isam::ReadDataRecord(0, at, r.data()), 0) << when << " at " << at;
      ASSERT_LE(at + kLength, file.size());
      const std::vector<uint8_t> expected(file.begin() + at, file.begin() + at + kLength);
      ASSERT_EQ(r, expected) << when << ": record at " << at << " is not what the file holds";
    }
  }

  uint32_t PositionOf(uint32_t id) {
    uint8_t key[4];
    sys::StoreU32(key, id);
    std::vector<uint8_t> r(kLength);
    if (isam::GetRecordByKey(1, key, r.data()) != 0) return 0;
    return isam::GetCurrentPosition(0);
  }
};

TEST_F(RecordCacheTest, ARecordReadAgainComesFromTheCacheAndWithoutOneFromTheFile) {
  for (size_t budget : {isam::kDefaultRecordCacheBudget, size_t{0}}) {
    isam::SetRecordCacheBudget(budget);
    isam::FreeEngine();
    Build(20);
    isam::FailingFileLayer layer;
    layer.Install();
    ReadAll();
    const int reads = layer.reads();
    ReadAll();
    if (budget == 0) {
      EXPECT_EQ(layer.reads(), reads + 20);
    } else {
      EXPECT_EQ(layer.reads(), reads) << "every record read again from the file";
    }
  }
}

TEST_F(RecordCacheTest, AddsRewritesAndDeletesAreSeenAtOnce) {
  Build(40);
  ReadAll();
  std::vector<uint8_t> r = Record(7, 'w');
  ASSERT_NE(PositionOf(7), 0u);
  ASSERT_EQ(isam::RewriteRecord(0, r.data()), 0);
  ExpectReadsMatchTheFile("after a rewrite");
  ASSERT_NE(PositionOf(9), 0u);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  ExpectReadsMatchTheFile("after a delete");
  // The deleted slot is taken again by the next add.
  ASSERT_EQ(isam::AddRecord(0, Record(100, 'a').data()), 0);
  ExpectReadsMatchTheFile("after an add into a deleted slot");
  std::vector<uint8_t> back(kLength);
  ASSERT_NE(PositionOf(100), 0u);
  ASSERT_EQ(isam::RereadCurrentRecord(0, back.data()), 0);
  EXPECT_EQ(back, Record(100, 'a'));
}

TEST_F(RecordCacheTest, AFailedWriteAndItsRollbackLeaveNothingStale) {
  // Every write of a rewrite and of a delete fails in turn, once or for
  // good (then the rollback's own writes fail as well).
  for (bool persist : {false, true}) {
    for (int operation = 0; operation < 2; ++operation) {
      for (int k = 1; k < 200; ++k) {
        SCOPED_TRACE((operation == 0 ? "rewrite" : "delete") + std::string(persist ? ", for good" : "") +
                     ", write " + std::to_string(k));
        Build(26);
        ReadAll();
        isam::FailingFileLayer layer;
        layer.Install();
        layer.FailWrite(k, sys::kErrorWriteFault, persist);
        int rc = -1;
        if (PositionOf(5) != 0) {
          if (operation == 0) {
            std::vector<uint8_t> r = Record(5, 'w');
            sys::StoreU32(r.data() + 8, 99999);  // the value key moves to the far right
            rc = isam::RewriteRecord(0, r.data());
          } else {
            rc = isam::DeleteRecord(0);
          }
        }
        layer.Heal();
        ExpectReadsMatchTheFile("after the failure");
        ReadAll();
        ExpectReadsMatchTheFile("read again");
        isam::CloseAllIsamFiles();
        if (layer.failures() == 0) {
          EXPECT_EQ(rc, 0);
          break;
        }
      }
    }
  }
}

TEST_F(RecordCacheTest, AFileClosedAndChangedByAnotherProgramIsReadAfresh) {
  Build(30);
  ReadAll();
  const uint32_t at = PositionOf(12);
  ASSERT_NE(at, 0u);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  // The builder (or a restore) writes the record while the file is closed.
  std::vector<uint8_t> changed = Record(12, 'b');
  PatchFile(File("REC.OLM"), at, changed);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  std::vector<uint8_t> r(kLength);
  ASSERT_EQ(isam::ReadDataRecord(0, at, r.data()), 0);
  EXPECT_EQ(r, changed);
  ExpectReadsMatchTheFile("after the reopen");

  // The same with the data file alone closed and opened again, the engine
  // and its other files staying as they were.
  ReadAll();
  const uint16_t mode = isam::FileSlot(0)->header.FileMode;
  const std::string name = isam::FileSlot(0)->name;
  ASSERT_EQ(isam::CloseIsamFile(0, mode), 0);
  changed = Record(12, 'c');
  PatchFile(File("REC.OLM"), at, changed);
  ASSERT_EQ(isam::OpenIsamFile(0, name, mode), 0);
  ASSERT_EQ(isam::ReadDataRecord(0, at, r.data()), 0);
  EXPECT_EQ(r, changed);
  ExpectReadsMatchTheFile("after the data file was opened again");
}

}  // namespace
}  // namespace isam_test
