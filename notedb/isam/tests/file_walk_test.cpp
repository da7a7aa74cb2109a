// The whole-file walk over indexes whose links were bent: a branch entry
// that leads back to a node already met, or to a place where no node can
// lie, is damage found and ends the walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "notedb/isam/file_header.h"
#include "notedb/isam/file_walk.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// 16-byte records keyed by id on 128-byte nodes, so that a few thousand
// records make a tree of several levels.
const char kDeepDatabase[] =
    "3 1 1 1\n"
    "0 REC.OLM 16 512 2 1\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n";

class FileWalkTest : public EngineTest {
 protected:
  // Builds the database and returns the root node of its index.
  uint32_t Build() {
    isam::CloseAllIsamFiles();
    for (const char* name : {"REC.OLM", "ID.OLM"}) std::remove(File(name).c_str());
    CreateAndOpen(kDeepDatabase);
    for (uint32_t id = 1; id <= 3000; ++id) {
      std::vector<uint8_t> r(16, 'r');
      r[0] = 1;
      sys::StoreU32(r.data() + 4, id * 7919 % 100003);
      EXPECT_EQ(isam::AddRecord(0, r.data()), 0) << id;
    }
    const uint32_t root = isam::GetRootNode(1);
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
    return root;
  }

  // Walks the data file to its end (a bent link must not make it endless).
  std::string Walk() {
    EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
    isam::DataFileWalk walk(0);
    for (int step = 0; step < 100000 && !walk.Step(100); ++step) {
    }
    EXPECT_TRUE(walk.Over());
    return walk.Damage();
  }
};

TEST_F(FileWalkTest, ASoundIndexIsWalkedThrough) {
  Build();
  EXPECT_EQ(Walk(), "");
}

TEST_F(FileWalkTest, ABranchEntryLeadingBackOrOffTheNodesIsDamageFound) {
  struct Case {
    const char* what;
    uint32_t (*pointer)(uint32_t root, uint32_t fileSize);
    const char* found;
  };
  const Case cases[] = {
      {"back to the root", [](uint32_t root, uint32_t) { return root; }, "is reached twice"},
      {"between two nodes", [](uint32_t root, uint32_t) { return root + 1; }, "lies outside the file's nodes"},
      {"past the file's end", [](uint32_t, uint32_t size) { return size + 128 * 50; }, "lies outside the file's nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t root = Build();
    std::vector<uint8_t> index = ReadWholeFile(File("ID.OLM"));
    ASSERT_GT(index.size(), root + isam::kNodeHeaderSize + 4);
    // The root's first entry: its child pointer comes first.
    sys::StoreU32(index.data() + root + isam::kNodeHeaderSize, c.pointer(root, static_cast<uint32_t>(index.size())));
    WriteWholeFile(File("ID.OLM"), index);
    const std::string damage = Walk();
    EXPECT_NE(damage.find(c.found), std::string::npos) << damage;
    EXPECT_NE(damage.find("ID.OLM"), std::string::npos) << damage;
    isam::CloseAllIsamFiles();
  }
}

}  // namespace
}  // namespace isam_test
