// Open files: the handle budget, permanent files, the open checks of a
// header, closing rules, use stamps and node buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notedb/isam/engine_state.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/node_entries.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// Each test sets up its own engine with INMORVANE(buffers, files, sectors), works on files by slot
// number, and then reads FileSlot and TheEngine to see which files and node buffers were kept.
// Name and Key turn plain numbers into file paths and 4-byte keys.
class OpenFilesTest : public EngineTest {
 protected:
  std::string Name(int n) { return File("I" + std::to_string(n) + ".OLM"); }
  // The result points into the fixture's one buffer, so the next call overwrites it; use a key
  // before asking for another.
  uint8_t* Key(uint32_t v) {
    sys::StoreU32(key_, v);
    return key_;
  }
  uint8_t key_[4];
};

TEST_F(OpenFilesTest, TheTwentyFirstNonPermanentFileClosesTheLeastRecentlyUsed) {
  ASSERT_EQ(isam::INMORVANE(3, 25, 1), 0);
  // Mode 0, the last argument, makes files that count against the budget of 20; the mode 2 files
  // of the next test do not count.
  for (int n = 0; n < 20; ++n) {
    ASSERT_EQ(isam::CreateIndexFile(n, Name(n), 4, 1, 0, 0, 1024, 0), 0) << n;
    ASSERT_EQ(isam::ADDKEY(n, Key(n), 100 + n, 0), 0);
  }
  EXPECT_EQ(isam::TheEngine().openNonPermanent, 20);
  // File 0 is the least recently used; give it a cursor first.
  ASSERT_EQ(isam::FindKey(0, Key(0)), 100u);
  // Searching in slot order makes file 1 the next to be given up after file 0.
  for (int n = 1; n < 20; ++n) ASSERT_EQ(isam::FindKey(n, Key(n)), 100u + n);
  const isam::FileHeader before = isam::FileSlot(0)->header;
  ASSERT_EQ(isam::CreateIndexFile(20, Name(20), 4, 1, 0, 0, 1024, 0), 0);
  EXPECT_EQ(isam::FileSlot(0)->state, isam::FileState::kTemporarilyClosed);
  EXPECT_EQ(isam::TheEngine().openNonPermanent, 20);
  // The next use reopens it quietly, header and cursor as they were.
  uint8_t found[4];
  // File 0 holds a single key and its cursor stands on it, so the step forward finds none; the
  // zero error tells this end from a failed reopening. Reopening needs a place in the budget too,
  // which costs file 1 its own.
  EXPECT_EQ(isam::NextKey(0, found), 0u);
  EXPECT_EQ(isam::EngineError(), 0);
  EXPECT_EQ(isam::FileSlot(0)->state, isam::FileState::kOpen);
  EXPECT_EQ(isam::FileSlot(0)->header.RootNode, before.RootNode);
  EXPECT_EQ(isam::FindKey(0, Key(0)), 100u);
  EXPECT_EQ(isam::TheEngine().openNonPermanent, 20);
  EXPECT_EQ(isam::FileSlot(1)->state, isam::FileState::kTemporarilyClosed);
  ASSERT_EQ(isam::ADDKEY(1, Key(77), 77, 0), 0);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  // Everything was closed, including the files that were given back.
  for (int n = 0; n <= 20; ++n) {
    sys::FileHandle handle = sys::kNoFile;
    EXPECT_EQ(sys::OpenFile(Name(n), sys::kOpenReadWrite | sys::kOpenExclusive, &handle), 0) << n;
    sys::CloseFile(handle);
  }
}

TEST_F(OpenFilesTest, PermanentFilesNeverCountAndAreNeverClosed) {
  ASSERT_EQ(isam::INMORVANE(3, 30, 1), 0);
  for (int n = 0; n < 25; ++n) ASSERT_EQ(isam::CreateIndexFile(n, Name(n), 4, 1, 0, 0, 1024, 2), 0) << n;
  EXPECT_EQ(isam::TheEngine().openNonPermanent, 0);
  for (int n = 0; n < 25; ++n) EXPECT_EQ(isam::FileSlot(n)->state, isam::FileState::kOpen) << n;
}

// Each row overwrites bytes of a sound header at the given offset, low byte first: 0x00, 0x04 at
// offset 2 reads as 1024, while 4 sectors give nodes of 512 bytes.
TEST_F(OpenFilesTest, HeaderChecksAtOpenTable) {
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    int error;
  } cases[] = {
      {"update flag 99: compacted, indexes to rebuild", 16, {99}, 15},
      {"update flag 255: left being changed", 16, {255}, 14},
      {"update flag 7: corrupt", 16, {7}, 14},
      {"version 96", 0, {96, 0}, 43},
      {"node size 1024 with 512-byte nodes", 2, {0x00, 0x04}, 40},
      {"file type 3", 10, {3, 0}, 13},
      {"key length 65", 58, {65, 0}, 45},
      {"key type 2", 17, {2}, 52},
      {"key type 5, outside the table", 17, {5}, 52},
      {"member count 32", 60, {32, 0}, 23},
      {"a member's header opened as a host", 62, {1, 0}, 23},
      {"capacities beyond the node", 50, {0x00, 0x02}, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(isam::INMORVANE(3, 4, 4), 0);
    ASSERT_EQ(isam::CreateIndexFile(2, File("X.OLM"), 4, 1, 0, 0, 1024, 2), 0);
    // Closing also takes the engine down, so INMORVANE can run again below without answering 125.
    // The patch is made while the file is closed, so that the open reads the altered header.
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    PatchFile(File("X.OLM"), c.offset, c.bytes);
    ASSERT_EQ(isam::INMORVANE(3, 4, 4), 0);
    EXPECT_EQ(isam::OpenIsamFile(2, File("X.OLM"), 2), c.error);
    EXPECT_EQ(isam::FileSlot(2)->state, isam::FileState::kFree);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    std::remove(File("X.OLM").c_str());
  }
}

TEST_F(OpenFilesTest, ClosingRules) {
  ASSERT_EQ(isam::INMORVANE(3, 6, 4), 0);
  // Two members are declared, so the host in slot 1 also owns slots 2 and 3. Member 3 is beyond
  // that count (23), and a second member 2 finds its slot taken (46).
  ASSERT_EQ(isam::CreateIndexFile(1, File("M.OLM"), 4, 1, 0, 2, 1024, 2), 0);
  ASSERT_EQ(isam::CreateIndexMember(1, 4, 1, 0, 1), 0);
  ASSERT_EQ(isam::CreateIndexMember(1, 8, 0, 1, 2), 0);
  EXPECT_EQ(isam::CreateIndexMember(1, 8, 0, 1, 3), 23);
  EXPECT_EQ(isam::CreateIndexMember(1, 8, 0, 1, 2), 46);
  // Slot 2 belongs to a member and closes with its host, slot 4 has no open file, and slot 9 lies
  // outside the table.
  EXPECT_EQ(isam::CloseIsamFile(2, 0), 23);
  EXPECT_EQ(isam::CloseIsamFile(4, 0), 26);
  EXPECT_EQ(isam::CloseIsamFile(9, 0), 22);
  EXPECT_EQ(isam::OpenIsamFile(1, File("M.OLM"), 2), 46);
  EXPECT_EQ(isam::CloseIsamFile(1, 2), 0);
  EXPECT_EQ(isam::FileSlot(2)->state, isam::FileState::kFree);
  ASSERT_EQ(isam::OpenIsamFile(1, File("M.OLM"), 2), 0);
  EXPECT_EQ(isam::FileSlot(3)->header.MemberNumber, 2);
  EXPECT_EQ(isam::FileSlot(3)->header.KeyLength, 8);
  // The members' slots must be free for the host to open.
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  ASSERT_EQ(isam::CreateIndexFile(3, File("N.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  EXPECT_EQ(isam::OpenIsamFile(1, File("M.OLM"), 2), 46);
  // From slot 5 the two members would need slots 6 and 7, and 7 is beyond the 6 files asked for.
  EXPECT_EQ(isam::OpenIsamFile(5, File("M.OLM"), 2), 22);
}

TEST_F(OpenFilesTest, OpeningWithAnotherModeRecordsIt) {
  ASSERT_EQ(isam::INMORVANE(3, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(1, File("V.OLM"), 20, 512, 2), 0);  // mode without the variable bit
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  ASSERT_EQ(isam::OpenIsamFile(1, File("V.OLM"), 2), 0);
  EXPECT_EQ(isam::FileSlot(1)->header.FileMode, 2);
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  EXPECT_EQ(ReadWholeFile(File("V.OLM"))[8], 2);
  // Mode 6 is 2 plus the variable bit 4; the open below passes 2 and the header still reads 6.
  ASSERT_EQ(isam::CreateDataFile(2, File("W.OLM"), 20, 512, 6), 0);
  ASSERT_EQ(isam::CloseIsamFile(2, 6), 0);
  ASSERT_EQ(isam::OpenIsamFile(2, File("W.OLM"), 2), 0);  // the variable bit is added
  EXPECT_EQ(isam::FileSlot(2)->header.FileMode, 6);
}

TEST_F(OpenFilesTest, ExclusiveFilesCannotBeOpenedTwice) {
  ASSERT_EQ(isam::INMORVANE(3, 4, 4), 0);
  ASSERT_EQ(isam::CreateIndexFile(1, File("E.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  EXPECT_EQ(isam::OpenIsamFile(2, File("E.OLM"), 2), 12);
  ASSERT_EQ(isam::CreateIndexFile(3, File("S.OLM"), 4, 1, 0, 0, 1024, 3), 0);  // shared
  ASSERT_EQ(isam::CloseIsamFile(3, 3), 0);
  ASSERT_EQ(isam::OpenIsamFile(3, File("S.OLM"), 3), 0);
  sys::FileHandle other = sys::kNoFile;
  EXPECT_EQ(sys::OpenFile(File("S.OLM"), sys::kOpenReadWrite, &other), 0);
  sys::CloseFile(other);
}

TEST_F(OpenFilesTest, NodeStampsKeepTheirOrderAcrossTheWrap) {
  ASSERT_EQ(isam::INMORVANE(3, 4, 1), 0);
  ASSERT_EQ(isam::CreateIndexFile(1, File("W.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  for (uint32_t v = 1; v <= 60; ++v) ASSERT_EQ(isam::ADDKEY(1, Key(v), v, 0), 0);
  std::vector<uint32_t> leaves;
  isam::FileControlBlock* index = isam::GetFileControlBlock(1);
  uint32_t at = isam::FileSlot(1)->header.RootNode;
  isam::NodeBuffer* b = isam::GetNodeBuffer(at, index);
  while (b->LeafFlag == 0) b = isam::GetNodeBuffer(isam::EntryPointer(b, 1), index);
  // Positions are collected, not buffer pointers, since with three buffers a later fetch may reuse
  // the one that b points to.
  for (uint32_t p = b->position; p != 0 && leaves.size() < 4; p = isam::GetNodeBuffer(p, index)->RightSibling) {
    leaves.push_back(p);
  }
  ASSERT_EQ(leaves.size(), 4u);
  isam::TheEngine().nodeUseCounter = 65530;
  isam::GetNodeBuffer(leaves[0], index);
  isam::GetNodeBuffer(leaves[1], index);
  isam::GetNodeBuffer(leaves[2], index);
  // Leaves 0 and 1 are used in turn while leaf 2 rests. Compared as plain numbers after the wrap,
  // leaf 2's stamp near 65533 would look newer than the small stamps of the others, and the wrong
  // buffer would go.
  for (int i = 0; i < 5; ++i) isam::GetNodeBuffer(leaves[i % 2], index);  // runs past 65535
  EXPECT_LT(isam::TheEngine().nodeUseCounter, 100);
  isam::GetNodeBuffer(leaves[3], index);  // takes the buffer of leaves[2], the least recently used
  EXPECT_EQ(isam::FindNodeBuffer(leaves[2], 1), nullptr);
  EXPECT_NE(isam::FindNodeBuffer(leaves[0], 1), nullptr);
  EXPECT_NE(isam::FindNodeBuffer(leaves[1], 1), nullptr);
}

TEST_F(OpenFilesTest, SetUpArgumentsTable) {
  // Accepted are at least 3 buffers, at least 0 files, and 1 to 511 sectors. At 128 bytes a sector
  // 511 gives 65408, while 512 gives 65536, one more than 16 bits can hold.
  struct Case {
    int buffers, files, sectors, error;
  } cases[] = {{3, 4, 1, 0}, {2, 4, 1, 11}, {3, -1, 1, 11}, {3, 4, 0, 11}, {3, 4, 512, 11}, {3, 0, 511, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(isam::INMORVANE(c.buffers, c.files, c.sectors), c.error) << c.buffers << " " << c.sectors;
    if (c.error == 0) {
      EXPECT_EQ(isam::INMORVANE(c.buffers, c.files, c.sectors), 125);
      // An engine that is set up answers 125 to the next INMORVANE, so each accepted row has to
      // free it.
      isam::FreeEngine();
    }
  }
}

TEST_F(OpenFilesTest, EngineMemoryIsCountedAndGivenBack) {
  const size_t before = isam::EngineMemoryInUse();
  ASSERT_EQ(isam::INMORVANE(6, 9, 4), 0);
  EXPECT_GE(isam::EngineMemoryInUse() - before, 6u * (512 + 70));
  isam::FreeEngine();
  EXPECT_EQ(isam::EngineMemoryInUse(), before);
  void* block = isam::AllocateEngineMemory(0, 7);
  ASSERT_NE(block, nullptr);
  // The request (0, 7) is counted as 4. Freeing must take the same amount off again, and freeing
  // null changes nothing.
  EXPECT_EQ(isam::EngineMemoryInUse(), before + 4);
  isam::FreeEngineMemory(block);
  isam::FreeEngineMemory(nullptr);
  EXPECT_EQ(isam::EngineMemoryInUse(), before);
}

TEST_F(OpenFilesTest, LockModesAreKeptButLockNothingWhenOff) {
  EXPECT_EQ(isam::SetLockMode(1), 0);
  EXPECT_EQ(isam::SetLockMode(3), 0);
  EXPECT_EQ(isam::SetLockMode(4), 0);
  EXPECT_EQ(isam::SetLockMode(0), 0);
  EXPECT_EQ(isam::UnlockDataRecord(0, 0, 480), 0);
}

}  // namespace
}  // namespace isam_test
