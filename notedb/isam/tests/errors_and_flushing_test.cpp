// The fatal stop, the flush that ends every change, and the write policy
// as an interface the engine is given.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/result_codes.h"

namespace isam_test {
namespace {

// Tests what the engine does when it cannot go on, when changes reach the disk, and how a caller
// can replace parts of that. The fatal-stop tests damage a closed index file and let a child
// process run into it. The flushing tests install a file layer that counts or fails flushes and
// compare its counts with the files each change touched. The policy tests hand the engine a
// WritePolicy that defers node writes, then read the index file directly to see what is on disk
// before and after the close.
class FatalStopTest : public EngineTest {};

TEST_F(FatalStopTest, PrintsItsNumberOnStandardOutputAndEndsTheProcess) {
  // EXPECT_EXIT matches only standard error, so the child sends standard output to a file that the
  // parent reads afterwards. Exit code 2 keeps a failed redirection apart from the expected 1.
  const std::string out = File("stdout.txt");
  EXPECT_EXIT(
      {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::_Exit(2);
        isam::EngineFatalError(231);
      },
      ::testing::ExitedWithCode(1), "");
  const auto text = ReadWholeFile(out);
  EXPECT_EQ(std::string(text.begin(), text.end()), "\nmorvane fatal error #231.");
}

TEST_F(FatalStopTest, DamagedNodeMemberIsFatal231) {
  CreateAndOpen(isam::kDefaultParameterFileText);
  auto note = MakeNote({.controlNumber = 1, .startTime = 5});
  ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
  // The database is closed before the patch and opened after it, so that the damaged byte is read
  // from the file and not masked by a node still in memory.
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  PatchFile(File("NCONTROL.OLM"), 512 + 13, {3});  // the root leaf claims member 3
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  uint8_t key[4] = {1, 0, 0, 0};
  // If the lookup returns at all, the child ends with 0 and the test fails; only a stop inside
  // GetRecordByKey gives 1.
  EXPECT_EXIT(
      {
        std::vector<uint8_t> back(480);
        isam::GetRecordByKey(2, key, back.data());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// A node whose byte count disagrees with its entries (uncompressed entries
// have one size) is damage: the fatal stop, never a move of bytes that are
// not there.
TEST_F(FatalStopTest, NodeBytesThatDisagreeWithItsEntriesAreFatal232) {
  struct Case {
    const char* name;
    uint16_t bytesUsed;
  };
  // Two 8-byte entries should give a count of 16, so 0 and 40 lie on either side of it.
  const Case cases[] = {{"fewer bytes than entries", 0}, {"more bytes than entries", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from new files, because the one before leaves a damaged index behind.
    isam::CloseAllIsamFiles();
    for (const char* name : {"NOTE.OLM", "ITEM.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM",
                             "NXAS.OLM", "ICONTROL.OLM", "IMATCH.OLM"}) {
      std::remove(File(name).c_str());
    }
    CreateAndOpen(isam::kDefaultParameterFileText);
    for (uint32_t n = 1; n <= 2; ++n) {
      auto note = MakeNote({.controlNumber = n, .startTime = n});
      ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
    }
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    // The root leaf of NCONTROL.OLM holds two 8-byte entries.
    uint8_t bytes[2];
    sys::StoreU16(bytes, c.bytesUsed);
    // The first node starts at 512 and its byte count is the two bytes at offset 10. The entries
    // themselves stay intact, so only the disagreement can stop the engine.
    PatchFile(File("NCONTROL.OLM"), 512 + 10, {bytes[0], bytes[1]});
    ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
    const std::string out = File("stdout.txt");
    // Adding a third note has to insert into the damaged leaf. The output file is opened with "w",
    // so the text of the case before cannot pass for this one's.
    EXPECT_EXIT(
        {
          if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::_Exit(2);
          auto note = MakeNote({.controlNumber = 3, .startTime = 3});
          isam::AddRecord(0, note.data());
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    const auto text = ReadWholeFile(out);
    EXPECT_EQ(std::string(text.begin(), text.end()), "\nmorvane fatal error #232.");
  }
}

// In commit mode 1 a change is flushed before its call returns; in mode 0 it waits for
// FlushIsamFiles. The database is created before a test installs its layer, so the flushes of the
// set-up are not counted.
class FlushingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(isam::kDefaultParameterFileText);
    isam::SetCommitMode(1);
  }
};

TEST_F(FlushingTest, EveryChangeFlushesTheFilesItWrote) {
  isam::FailingFileLayer layer;
  layer.Install();
  auto note = MakeNote({.controlNumber = 1, .groupId = 2, .endTime = 20, .startTime = 10});
  ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
  EXPECT_EQ(layer.flushes(), 6);  // the note file and its five indexes, each once
  layer.ResetCounts();
  // Byte 300 is not part of an index key, so no index entry moves and no index file is written.
  note[300] = 'q';
  ASSERT_EQ(isam::RewriteRecord(0, note.data()), 0);
  EXPECT_EQ(layer.flushes(), 1);  // only the note file changed
  layer.ResetCounts();
  std::vector<uint8_t> back(480);
  uint8_t key[4] = {1, 0, 0, 0};
  // The lookup also makes the note current, which the DeleteRecord further down relies on: it
  // names a file but no record.
  ASSERT_EQ(isam::GetRecordByKey(2, key, back.data()), 0);
  EXPECT_EQ(layer.flushes(), 0);  // reads flush nothing
  isam::SetCommitMode(0);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  EXPECT_EQ(layer.flushes(), 0);
  // The delete left six files waiting, and one call flushes them all.
  EXPECT_EQ(isam::FlushIsamFiles(), 0);
  EXPECT_EQ(layer.flushes(), 6);
}

TEST_F(FlushingTest, AFailedFlushIsNotReportedAsSuccess) {
  isam::FailingFileLayer layer;
  layer.Install();
  layer.FailFlush(1, sys::kErrorWriteFault);
  auto note = MakeNote({.controlNumber = 1});
  // The record was written, but the add still reports 37, since it cannot promise that the data is
  // on disk. IsamErrorFile names file 0, the note file, as the one whose flush failed.
  EXPECT_EQ(isam::AddRecord(0, note.data()), 37);
  EXPECT_EQ(isam::IsamErrorFile(), 0);
  // The files still to be flushed are flushed by the next change.
  layer.ResetCounts();
  auto other = MakeNote({.controlNumber = 2, .startTime = 9});
  ASSERT_EQ(isam::AddRecord(0, other.data()), 0);
  // Files left over from the first add and written again by the second are flushed once, not
  // twice: six in all.
  EXPECT_EQ(layer.flushes(), 6);
}

TEST_F(FlushingTest, ThePlatformLayerFlushesEveryFileOfAChange) {
  auto note = MakeNote({.controlNumber = 1, .groupId = 2, .endTime = 20, .startTime = 10});
  ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
  // Files 0 to 8 are the whole database. A flag still set would mean that a file was written but
  // missed by the flush.
  for (int n = 0; n <= 8; ++n) EXPECT_FALSE(isam::FileSlot(n)->unflushed) << n;
}

// Counts flushes from several threads at once and fails one file.
class CountingLayer : public isam::FileLayer {
 public:
  int Flush(sys::FileHandle handle) override {
    // The handle is used as an index, so it must be below 64. The counters are atomic because
    // flushes may run on several threads, and plain ones could lose a count.
    flushed[handle].fetch_add(1);
    return handle == failing ? sys::kErrorWriteFault : 0;
  }
  std::atomic<int> flushed[64] = {};
  // No handle is -1, so by default no flush fails.
  sys::FileHandle failing = -1;
};

TEST(FileLayerTest, FlushFilesFlushesEachFileOnceAndReportsAFailure) {
  CountingLayer layer;
  for (size_t count : {1, 2, 6, 12}) {
    std::vector<sys::FileHandle> handles;
    // The handles are plain numbers with no open file behind them; Flush only counts them.
    for (size_t i = 0; i < count; ++i) handles.push_back(static_cast<sys::FileHandle>(i));
    for (auto& f : layer.flushed) f = 0;
    // With more than two files the second one fails. The others must still be flushed once each,
    // so a failure may not cut the round short.
    layer.failing = count > 2 ? 1 : -1;
    EXPECT_EQ(layer.FlushFiles(handles.data(), count), count > 2 ? sys::kErrorWriteFault : 0) << count;
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(layer.flushed[i].load(), 1) << count << " " << i;
  }
}

// The hook is a plain function with no object to count in, so the count is global and the test
// resets it first.
int g_hookCalls = 0;
int CountingHook() {
  ++g_hookCalls;
  return 0;
}

TEST_F(FlushingTest, TheHostProgramMayFlushInItsOwnWay) {
  g_hookCalls = 0;
  isam::SetFlushHook(&CountingHook);
  auto note = MakeNote({.controlNumber = 1});
  ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
  ASSERT_EQ(isam::DeleteRecord(0), 0);
  // One call for the add and one for the delete: the hook runs once per change, not once per file.
  EXPECT_EQ(g_hookCalls, 2);
  // The hook is set for the whole engine and would otherwise stay in force after this test.
  isam::SetFlushHook(nullptr);
}

// A policy that keeps nodes and headers in memory and flags the file, as
// the builder does; only the engine's side of it is tested here.
class DeferringPolicy : public isam::WritePolicy {
 public:
  // Each call is counted, but only the first finds the flag at 0 and writes the header. That puts
  // 255 on disk while the changed nodes are still in memory.
  int MarkFileUpdating(isam::FileControlBlock* host) override {
    ++marks;
    if (host->header.UpdateFlag == 0) {
      host->header.UpdateFlag = 255;
      return isam::WriteFileHeaders(host);
    }
    return 0;
  }
  bool WritesIndexHeadersAtOnce() const override { return false; }
  bool WritesNodesAtOnce() const override { return false; }
  void ReportShortRead(size_t asked, size_t got) override {
    shortAsked = asked;
    shortGot = got;
  }
  int marks = 0;
  size_t shortAsked = 0, shortGot = 0;
};

class WritePolicyTest : public EngineTest {};

TEST_F(WritePolicyTest, ADeferringPolicyKeepsNodesUntilCloseAndFlagsTheFile) {
  DeferringPolicy policy;
  isam::SetWritePolicy(&policy);
  ASSERT_EQ(isam::INMORVANE(3, 4, 1), 0);
  ASSERT_EQ(isam::CreateIndexFile(1, File("B.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  for (uint32_t v = 1; v <= 100; ++v) {
    uint8_t key[4];
    sys::StoreU32(key, v);
    ASSERT_EQ(isam::ADDKEY(1, key, v, 1), 0);
  }
  EXPECT_EQ(policy.marks, 100);
  // On disk: flagged, no root yet.
  auto bytes = ReadWholeFile(File("B.OLM"));
  // In the header, byte 16 is the update flag, offset 20 the number of entries and offset 40 the
  // position of the root.
  EXPECT_EQ(bytes[16], 255);
  EXPECT_EQ(sys::LoadU32(bytes.data() + 40), 0u);
  // The check goes through the engine, which sees the nodes in its buffers, so the index is sound
  // although the file has no root yet.
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  ASSERT_EQ(isam::CloseIsamFile(1, 2), 0);
  bytes = ReadWholeFile(File("B.OLM"));
  EXPECT_EQ(bytes[16], 0);
  EXPECT_NE(sys::LoadU32(bytes.data() + 40), 0u);
  EXPECT_EQ(sys::LoadU32(bytes.data() + 20), 100u);
  // The reopened index is checked without the deferring policy, and its 100 entries now have to
  // come from the file.
  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamFile(1, File("B.OLM"), 2), 0);
  EXPECT_TRUE(isam::CheckIndex(1).empty());
  EXPECT_EQ(isam::ListIndex(1).size(), 100u);
}

TEST_F(WritePolicyTest, ALostNodeWriteKeepsTheFlagOnDisk) {
  DeferringPolicy policy;
  isam::SetWritePolicy(&policy);
  isam::FailingFileLayer layer;
  layer.Install();
  ASSERT_EQ(isam::INMORVANE(3, 4, 1), 0);
  ASSERT_EQ(isam::CreateIndexFile(1, File("B.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  for (uint32_t v = 1; v <= 20; ++v) {
    uint8_t key[4];
    sys::StoreU32(key, v);
    ASSERT_EQ(isam::ADDKEY(1, key, v, 0), 0);
  }
  // Set only now, when the flag is already on disk, so that the failure hits the node writes the
  // close has to make up for.
  layer.FailWrite(1, sys::kErrorWriteFault, true);
  EXPECT_EQ(isam::CloseIsamFile(1, 2), 37);
  layer.Heal();
  // The flag may be cleared only after all nodes are written. Left at 255, it shows that the file
  // may be incomplete.
  EXPECT_EQ(ReadWholeFile(File("B.OLM"))[16], 255);
}

TEST_F(WritePolicyTest, ShortReadsAreToldToThePolicy) {
  DeferringPolicy policy;
  isam::SetWritePolicy(&policy);
  ASSERT_EQ(isam::INMORVANE(3, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, File("D.OLM"), 480, 512, 2), 0);
  std::vector<uint8_t> record(480, 'd');
  const uint32_t at = isam::AllocateDataRecord(0);
  ASSERT_EQ(isam::WriteDataRecord(0, at, record.data()), 0);
  // Installed after the record is written, so the file holds all 480 bytes and the short read
  // comes from the layer alone.
  isam::FailingFileLayer layer;
  layer.Install();
  layer.ShortRead(1, 100);
  // The policy is told the sizes, but the caller still gets an error, 36, and not a partly filled
  // record reported as success.
  EXPECT_EQ(isam::ReadDataRecord(0, at, record.data()), 36);
  EXPECT_EQ(policy.shortAsked, 480u);
  EXPECT_EQ(policy.shortGot, 100u);
}

}  // namespace
}  // namespace isam_test
