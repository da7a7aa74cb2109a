// Failing writes, a full disk, I/O errors and short reads in the middle of
// record operations: the operation reports the error, the database stays
// as it was before the operation, no node buffer is left marked changed,
// and closing the database afterwards never stops the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "notedb/isam/engine_state.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/result_codes.h"

namespace isam_test {
namespace {

// 128-byte nodes and the fewest buffers: splits at every few keys, on the
// right edge (ids), in the middle (values) and in a duplicates index.
const char kSplittingDatabase[] =
    "3 3 1 1\n"
    "0 REC.OLM 24 512 2 3\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 VAL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  8 4 0\n"
    "3 GRP.OLM 6 0 1 0 1024 2 0 0 1\n"
    "  12 2 0\n";

std::vector<uint8_t> Record(uint32_t id) {
  std::vector<uint8_t> r(24, 'r');
  r[0] = 1;
  sys::StoreU32(r.data() + 4, id);
  sys::StoreU32(r.data() + 8, (id * 2654435761u) % 100000);
  sys::StoreU16(r.data() + 12, static_cast<uint16_t>(id % 3));
  return r;
}

struct Snapshot {
  std::vector<std::vector<isam::IndexEntry>> indexes;
  uint32_t records = 0;
  bool operator==(const Snapshot& other) const {
    if (records != other.records || indexes.size() != other.indexes.size()) return false;
    for (size_t i = 0; i < indexes.size(); ++i) {
      if (indexes[i].size() != other.indexes[i].size()) return false;
      for (size_t j = 0; j < indexes[i].size(); ++j) {
        if (indexes[i][j].key != other.indexes[i][j].key || indexes[i][j].position != other.indexes[i][j].position) {
          return false;
        }
      }
    }
    return true;
  }
};

class FailureInjectionTest : public EngineTest {
 protected:
  void Build(uint32_t records) {
    isam::CloseAllIsamFiles();
    for (const char* name : {"REC.OLM", "ID.OLM", "VAL.OLM", "GRP.OLM"}) std::remove(File(name).c_str());
    CreateAndOpen(kSplittingDatabase);
    for (uint32_t id = 1; id <= records; ++id) ASSERT_EQ(isam::AddRecord(0, Record(id).data()), 0);
  }
  Snapshot Take() {
    Snapshot s;
    for (int index = 1; index <= 3; ++index) {
      s.indexes.push_back(isam::ListIndex(index));
      EXPECT_EQ(isam::CountIndexEntries(index), s.indexes.back().size()) << index;
    }
    s.records = isam::CountActiveRecords(0);
    return s;
  }
  void ExpectSound(const char* when) {
    for (int index = 1; index <= 3; ++index) {
      const auto problems = isam::CheckIndex(index);
      EXPECT_TRUE(problems.empty()) << when << ", index " << index << ": " << (problems.empty() ? "" : problems[0]);
    }
    for (int i = 0; i < isam::NodeBufferCount(); ++i) {
      EXPECT_FALSE(isam::NodeBufferAt(i)->changed) << when << ": buffer " << i << " left changed";
    }
  }
  bool Present(uint32_t id) {
    uint8_t key[4];
    sys::StoreU32(key, id);
    std::vector<uint8_t> back(24);
    return isam::GetRecordByKey(1, key, back.data()) == 0;
  }
  // Runs `operation` on a fresh database of `records` records with the
  // k-th write failing, for every k until the operation gets through.
  template <typename Operation>
  void FailEveryWrite(uint32_t records, int code, Operation operation, const char* what) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(what) + ", records " + std::to_string(records) + ", write " + std::to_string(k));
      Build(records);
      const Snapshot before = Take();
      isam::FailingFileLayer layer;
      layer.Install();
      layer.FailWrite(k, code);
      const int rc = operation();
      if (layer.failures() == 0) {
        EXPECT_EQ(rc, 0);
        EXPECT_GT(k, 4);  // the operation wrote several times, each one failed once
        return;
      }
      EXPECT_NE(rc, 0);
      layer.Heal();
      ExpectSound("after the failure");
      EXPECT_TRUE(Take() == before);
      // Closing never stops the program, and the files read back the same.
      EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
      ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
      ExpectSound("after reopening");
      EXPECT_TRUE(Take() == before);
      ASSERT_LT(k, 200);
    }
  }
};

TEST_F(FailureInjectionTest, AFailedWriteDuringAnAddUndoesTheAdd) {
  // Record counts chosen so the new keys split leaves, non-leaf nodes and
  // the root in different indexes.
  for (uint32_t records : {13u, 14u, 26u, 27u, 40u, 95u, 120u}) {
    const uint32_t id = records + 1;
    FailEveryWrite(records, sys::kErrorDiskFull, [&] { return isam::AddRecord(0, Record(id).data()); }, "add");
    EXPECT_TRUE(Present(id));
  }
}

TEST_F(FailureInjectionTest, AFailedWriteDuringADeleteUndoesTheDelete) {
  for (uint32_t records : {14u, 40u}) {
    FailEveryWrite(
        records, sys::kErrorWriteFault,
        [&] {
          uint8_t key[4];
          sys::StoreU32(key, 7);
          std::vector<uint8_t> back(24);
          if (isam::GetRecordByKey(1, key, back.data()) != 0) return -1;
          return isam::DeleteRecord(0);
        },
        "delete");
    EXPECT_FALSE(Present(7));
  }
}

TEST_F(FailureInjectionTest, AFailedWriteDuringARewriteUndoesTheRewrite) {
  for (uint32_t records : {14u, 40u}) {
    FailEveryWrite(
        records, sys::kErrorWriteFault,
        [&] {
          uint8_t key[4];
          sys::StoreU32(key, 5);
          std::vector<uint8_t> r(24);
          if (isam::GetRecordByKey(1, key, r.data()) != 0) return -1;
          sys::StoreU32(r.data() + 8, 99999);  // moves the value key to the far right
          sys::StoreU16(r.data() + 12, 7);
          return isam::RewriteRecord(0, r.data());
        },
        "rewrite");
  }
}

TEST_F(FailureInjectionTest, AFullDiskRefusesGrowthAndKeepsWhatIsThere) {
  Build(30);
  for (uint32_t id = 2; id <= 30; id += 4) {
    uint8_t key[4];
    sys::StoreU32(key, id);
    std::vector<uint8_t> r(24);
    ASSERT_EQ(isam::GetRecordByKey(1, key, r.data()), 0);
    ASSERT_EQ(isam::DeleteRecord(0), 0);
  }
  isam::FailingFileLayer layer;
  layer.Install();
  layer.SetDiskFull(true);
  int refused = 0;
  uint32_t id = 1000;
  for (; id < 1100 && refused < 5; ++id) {
    const Snapshot before = Take();
    const int rc = isam::AddRecord(0, Record(id).data());
    if (rc != 0) {
      EXPECT_EQ(rc, 37);
      ++refused;
      EXPECT_TRUE(Take() == before);
    }
    ExpectSound("on a full disk");
  }
  EXPECT_EQ(refused, 5);
  // Rewrites in place need no room.
  uint8_t key[4];
  sys::StoreU32(key, 3);
  std::vector<uint8_t> r(24);
  ASSERT_EQ(isam::GetRecordByKey(1, key, r.data()), 0);
  r[20] = 'w';
  EXPECT_EQ(isam::RewriteRecord(0, r.data()), 0);
  EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  layer.SetDiskFull(false);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  ExpectSound("after the disk has room again");
  EXPECT_EQ(isam::AddRecord(0, Record(5000).data()), 0);
  EXPECT_TRUE(Present(5000));
}

// The keeper's way of marking a file while it is changed: UpdateFlag 255 on
// disk before the first change, cleared by the close once every change has
// reached the disk, and left when a write failed and the file may be
// inconsistent (the next open then refuses it with 14, for the builder).
class MarkingPolicy final : public isam::WritePolicy {
 public:
  int MarkFileUpdating(isam::FileControlBlock* host) override {
    if (host->header.UpdateFlag != isam::kUpdateClean) return 0;
    host->header.UpdateFlag = isam::kUpdateBuilderChanging;
    return isam::WriteFileHeaders(host);
  }
  bool WritesIndexHeadersAtOnce() const override { return true; }
  bool WritesNodesAtOnce() const override { return true; }
};

// The UpdateFlag byte of a file's header on disk.
int UpdateFlagOnDisk(const std::string& path) { return ReadWholeFile(path).at(16); }

// An add that a full disk refuses is undone exactly and leaves no mark:
// the close clears it, and the next open takes the file. A write that
// fails inside what the file counts (an index node) may leave it half
// changed, and its mark stays. Before, any failed write kept the mark, and
// the keeper's next start had the builder "repair" a database that a
// refused note had not changed.
TEST_F(FailureInjectionTest, AnAddRefusedForAFullDiskLeavesNoMarkButAFailedWriteInsideTheFileDoes) {
  MarkingPolicy marking;
  Build(30);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  isam::SetWritePolicy(&marking);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  {
    isam::FailingFileLayer layer;
    layer.Install();
    layer.SetDiskFull(true);
    int refused = 0;
    for (uint32_t id = 1000; id < 1100 && refused < 3; ++id) {
      if (isam::AddRecord(0, Record(id).data()) != 0) ++refused;
    }
    ASSERT_EQ(refused, 3);
    layer.SetDiskFull(false);
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  }
  for (const char* name : {"REC.OLM", "ID.OLM", "VAL.OLM", "GRP.OLM"}) EXPECT_EQ(UpdateFlagOnDisk(File(name)), 0) << name;
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  ExpectSound("after a refused add");

  // The writes of one add, the last of which goes to an index: failing it
  // cuts the add half-way.
  ASSERT_EQ(isam::AddRecord(0, Record(1999).data()), 0);  // every file marked now
  int writes = 0;
  {
    isam::FailingFileLayer counting;
    counting.Install();
    ASSERT_EQ(isam::AddRecord(0, Record(2000).data()), 0);
    writes = counting.writes();
  }
  {
    isam::FailingFileLayer layer;
    layer.Install();
    layer.FailWrite(writes, sys::kErrorWriteFault);
    EXPECT_NE(isam::AddRecord(0, Record(2001).data()), 0);
    EXPECT_EQ(layer.failures(), 1);
    layer.Heal();
    isam::CloseAllIsamFiles();
  }
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), isam::kFileCorrupt);
  isam::CloseAllIsamFiles();
  isam::SetWritePolicy(nullptr);
}

TEST_F(FailureInjectionTest, ReadFailuresAndShortReadsAreErrorsNotDamage) {
  Build(40);
  const Snapshot before = Take();
  isam::FailingFileLayer layer;
  layer.Install();
  uint8_t key[4];
  sys::StoreU32(key, 17);
  std::vector<uint8_t> r(24);
  layer.FailRead(1, sys::kErrorReadFault);
  EXPECT_EQ(isam::GetRecordByKey(1, key, r.data()), 36);
  layer.ShortRead(1, 10);
  EXPECT_EQ(isam::GetRecordByKey(1, key, r.data()), 36);
  // A failed read on the way to an insertion stops it before any change.
  for (int k = 1; k <= 6; ++k) {
    layer.FailRead(k, sys::kErrorReadFault);
    isam::AddRecord(0, Record(500 + k).data());
    layer.Heal();
  }
  layer.Heal();
  ExpectSound("after failed reads");
  ASSERT_EQ(isam::GetRecordByKey(1, key, r.data()), 0);
  EXPECT_EQ(r, Record(17));
  EXPECT_GE(isam::CountActiveRecords(0), before.records);
}

TEST_F(FailureInjectionTest, AFailedOpenOfAFileIsItsEngineError) {
  Build(5);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  isam::FailingFileLayer layer;
  layer.Install();
  layer.FailOpen(3, sys::kErrorAccessDenied);  // the parameter file, REC.OLM, then ID.OLM
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 12);
  EXPECT_EQ(isam::IsamErrorFile(), 1);
  EXPECT_EQ(layer.closes(), layer.opens() - 1);  // everything that opened was closed again
}

TEST_F(FailureInjectionTest, CrashAtWriteEndsTheProcessBeforeTheWrite) {
  Build(3);
  EXPECT_EXIT(
      {
        isam::FailingFileLayer layer;
        layer.Install();
        layer.CrashAtWrite(1, 42);
        isam::AddRecord(0, Record(9).data());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_FALSE(Present(9));
}

}  // namespace
}  // namespace isam_test

namespace isam_test {
namespace {

// 128-byte nodes: the free-space index of the item file splits every few
// free slots, so releasing record space adds nodes.
const char kVariableDatabase[] =
    "3 2 1 1\n"
    "0 ITEM.OLM 20 512 6 2\n"
    "1 ICTL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 IVAL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  8 4 0\n";

std::vector<uint8_t> Item(uint32_t id, size_t length) {
  std::vector<uint8_t> item(length, static_cast<uint8_t>('a' + id % 26));
  sys::StoreU32(item.data() + 4, id);
  sys::StoreU32(item.data() + 8, (id * 2654435761u) % 100000);
  return item;
}

// Everything that can be read of the item file: the whole records read in
// physical order (sorted: a rewrite that fails after it moved a record
// leaves the record unchanged in its new place) and through each index.
struct ItemSnapshot {
  std::vector<std::string> physical, byId, byValue;
  bool operator==(const ItemSnapshot& other) const {
    return physical == other.physical && byId == other.byId && byValue == other.byValue;
  }
};

class VariableFailureInjectionTest : public EngineTest {
 protected:
  // Items 1..count, every third one deleted again (never two neighbours,
  // so each leaves a free slot of its own).
  void Build(uint32_t count) {
    isam::CloseAllIsamFiles();
    for (const char* name : {"ITEM.OLM", "ICTL.OLM", "IVAL.OLM"}) std::remove(File(name).c_str());
    CreateAndOpen(kVariableDatabase);
    for (uint32_t id = 1; id <= count; ++id) {
      const auto item = Item(id, 30 + (id * 37) % 120);
      ASSERT_EQ(isam::AddVariableRecord(0, item.data(), static_cast<uint32_t>(item.size())), 0);
    }
    for (uint32_t id = 3; id <= count; id += 3) {
      ASSERT_TRUE(MakeCurrent(id));
      ASSERT_EQ(isam::DeleteVariableRecord(0), 0);
    }
  }
  // Reads item `id` whole through its id and makes it current.
  bool MakeCurrent(uint32_t id) {
    uint8_t key[4];
    sys::StoreU32(key, id);
    std::vector<uint8_t> fixed(20);
    if (isam::GetRecordByKey(1, key, fixed.data()) != 0) return false;
    std::vector<uint8_t> whole(isam::CurrentVariableLength(0));
    return !whole.empty() && isam::ReadCurrentVariableRecord(0, whole.data(), whole.size()) == 0;
  }
  std::string Whole() {
    std::vector<uint8_t> whole(isam::CurrentVariableLength(0));
    if (whole.empty() || isam::ReadCurrentVariableRecord(0, whole.data(), whole.size()) != 0) return "unreadable";
    return std::string(whole.begin(), whole.end());
  }
  ItemSnapshot Take() {
    ItemSnapshot s;
    std::vector<uint8_t> fixed(20);
    for (int rc = isam::GetFirstRecord(0, fixed.data()); rc == 0; rc = isam::GetNextRecord(0, fixed.data())) {
      s.physical.push_back(Whole());
    }
    std::sort(s.physical.begin(), s.physical.end());
    for (int rc = isam::GetFirstRecord(1, fixed.data()); rc == 0; rc = isam::GetNextRecord(1, fixed.data())) {
      s.byId.push_back(Whole());
    }
    for (int rc = isam::GetFirstRecord(2, fixed.data()); rc == 0; rc = isam::GetNextRecord(2, fixed.data())) {
      s.byValue.push_back(Whole());
    }
    return s;
  }
  void ExpectSound(const char* when) {
    for (int index = 0; index <= 2; ++index) {
      const auto problems = isam::CheckIndex(index);
      EXPECT_TRUE(problems.empty()) << when << ", index " << index << ": " << (problems.empty() ? "" : problems[0]);
    }
  }
  // Runs `operation` on a fresh item file with the k-th write failing, for
  // every k until no write fails: each time every item reads back, in
  // every order, as after the operation when it reports success (a write
  // that only gives space back may fail without undoing it), and as before
  // it when it fails.
  template <typename Operation>
  void FailEveryWrite(uint32_t count, int code, Operation operation, const char* what) {
    Build(count);
    ASSERT_EQ(operation(), 0) << what;
    const ItemSnapshot after = Take();
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(what) + ", write " + std::to_string(k));
      Build(count);
      const ItemSnapshot before = Take();
      isam::FailingFileLayer layer;
      layer.Install();
      layer.FailWrite(k, code);
      const int rc = operation();
      const bool failedWrite = layer.failures() != 0;
      layer.Heal();
      ExpectSound("after the operation");
      const ItemSnapshot now = Take();
      if (rc == 0) {
        EXPECT_TRUE(now == after) << "the items read back otherwise";
      } else {
        EXPECT_TRUE(failedWrite);
        EXPECT_TRUE(now == before) << "the items read back otherwise";
      }
      EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
      ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
      EXPECT_TRUE(Take() == now) << "the items read back otherwise after reopening";
      if (!failedWrite || HasFailure()) return;
      ASSERT_LT(k, 200);
    }
  }
};

TEST_F(VariableFailureInjectionTest, AFailedWriteLeavesEveryItemAsItWas) {
  const uint32_t count = 60;
  FailEveryWrite(count, sys::kErrorDiskFull,
                 [&] {
                   if (!MakeCurrent(40)) return -1;
                   return isam::DeleteVariableRecord(0);
                 },
                 "delete");
  FailEveryWrite(count, sys::kErrorDiskFull,
                 [&] {
                   if (!MakeCurrent(41)) return -1;
                   const auto longer = Item(41, 400);
                   return isam::RewriteVariableRecord(0, longer.data(), static_cast<uint32_t>(longer.size()));
                 },
                 "rewrite longer");
  FailEveryWrite(count, sys::kErrorWriteFault,
                 [&] {
                   if (!MakeCurrent(44)) return -1;
                   const auto shorter = Item(44, 21);
                   return isam::RewriteVariableRecord(0, shorter.data(), static_cast<uint32_t>(shorter.size()));
                 },
                 "rewrite shorter");
  FailEveryWrite(count, sys::kErrorDiskFull,
                 [&] {
                   const auto item = Item(500, 90);
                   return isam::AddVariableRecord(0, item.data(), static_cast<uint32_t>(item.size()));
                 },
                 "add");
}

// An item that a full disk refuses (no free slot fits it, and the file
// cannot grow) is undone exactly and leaves no mark for the next open.
TEST_F(VariableFailureInjectionTest, AnAddRefusedForAFullDiskLeavesNoMark) {
  MarkingPolicy marking;
  Build(30);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  isam::SetWritePolicy(&marking);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  const ItemSnapshot before = Take();
  {
    isam::FailingFileLayer layer;
    layer.Install();
    layer.SetDiskFull(true);
    for (uint32_t id = 1000; id < 1003; ++id) {
      const auto item = Item(id, 1000);
      EXPECT_NE(isam::AddVariableRecord(0, item.data(), static_cast<uint32_t>(item.size())), 0);
    }
    layer.SetDiskFull(false);
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  }
  for (const char* name : {"ITEM.OLM", "ICTL.OLM", "IVAL.OLM"}) EXPECT_EQ(UpdateFlagOnDisk(File(name)), 0) << name;
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  EXPECT_TRUE(Take() == before);
  isam::CloseAllIsamFiles();
  isam::SetWritePolicy(nullptr);
}

}  // namespace
}  // namespace isam_test
