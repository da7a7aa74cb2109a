// The builder run on randomly damaged databases: whatever a file holds, the
// builder ends by itself (no crash, no access outside its memory), and
// when it reports success the keeper's engine opens a database whose every
// index is sound and reaches every record, and every record of the files
// that were not damaged is still there.
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "builder/tests/builder_test_support.h"

namespace builder_test {
namespace {

const char* const kFiles[] = {"NOTE.OLM",    "ITEM.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM",
                              "NAS.OLM",     "NXAS.OLM", "ICONTROL.OLM", "IMATCH.OLM"};
// What the sanitizers end a program with, set apart from the builder's
// own exit codes.
constexpr int kAddressSanitizerExit = 86;
constexpr int kUndefinedBehaviourExit = 87;

class DamagedDatabaseTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* old = getenv(name);
      saved_.emplace_back(name, old != nullptr ? old : "");
    }
    setenv("ASAN_OPTIONS", (saved_[0].second + ":exitcode=" + std::to_string(kAddressSanitizerExit)).c_str(), 1);
    setenv("UBSAN_OPTIONS",
           (saved_[1].second + ":halt_on_error=1:exitcode=" + std::to_string(kUndefinedBehaviourExit)).c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    BuilderTest::TearDown();
  }

  std::vector<std::pair<std::string, std::string>> saved_;
};

// Damages one file: a cut, or bytes overwritten in its header, in its
// node or slot headers, or anywhere.
size_t Damage(const std::string& db, std::mt19937* random) {
  const size_t which = (*random)() % std::size(kFiles);
  const std::string path = db + "/" + kFiles[which];
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.empty()) return which;
  const int kind = static_cast<int>((*random)() % 8);
  if (kind == 0) {
    bytes.resize((*random)() % bytes.size());
  } else {
    const int count = 1 + static_cast<int>((*random)() % 10);
    for (int i = 0; i < count; ++i) {
      size_t at;
      if (kind <= 2) {
        at = (*random)() % 64;
      } else if (kind <= 4) {
        at = ((*random)() % (bytes.size() / 512 + 1)) * 512 + (*random)() % 20;
      } else {
        at = (*random)() % bytes.size();
      }
      if (at >= bytes.size()) continue;
      const uint32_t value = (*random)();
      bytes[at] = (value & 0x300) == 0 ? 0xFF : (value & 0x300) == 0x100 ? 0 : static_cast<uint8_t>(value);
    }
  }
  WriteFileBytes(path, bytes);
  return which;
}

TEST_F(DamagedDatabaseTest, TheBuilderEndsByItselfAndItsSuccessIsASoundDatabase) {
  MakeDatabase(40, 60, {3, 9, 22}, {4, 31});
  const DatabaseContents before = ReadDatabase(database());
  ASSERT_EQ(before.notes.size(), 37u);
  const std::string pristine = root_ / "pristine";
  std::filesystem::copy(database(), pristine, std::filesystem::copy_options::recursive);

  // The same damages in every run (a fixed seed and number of rounds), so
  // that a run on a busy machine checks what a run alone does.
  constexpr int kRounds = 30;
  std::mt19937 random(20261216);
  int rounds = 0;
  for (; rounds < kRounds; ++rounds) {
    std::filesystem::remove_all(database());
    std::filesystem::copy(pristine, database(), std::filesystem::copy_options::recursive);
    const size_t damaged = Damage(database(), &random);
    SCOPED_TRACE("round " + std::to_string(rounds) + ", " + kFiles[damaged] + " damaged");
    const int rc = RunBuilderProgram(rounds % 3 == 0 ? std::vector<std::string>{"-nocompact"}
                                                     : std::vector<std::string>{});
    // -1 is also what a builder killed by a signal gives.
    ASSERT_NE(rc, -1) << Log();
    ASSERT_NE(rc, kAddressSanitizerExit);
    ASSERT_NE(rc, kUndefinedBehaviourExit);
    if (rc == 0) {
      const DatabaseContents after = ReadDatabase(database());
      if (damaged >= 2) {
        ExpectEveryIndexReachesEveryRecord(after);
      } else {
        // A damaged record may now share its key with another: the index
        // keeps the first, so it reaches the records, not all of them.
        ASSERT_EQ(after.openResult, 0);
        EXPECT_TRUE(after.indexProblems.empty());
        for (const auto& [name, flag] : after.updateFlags) EXPECT_EQ(flag, 0) << name;
        for (const auto& [index, records] : after.byIndex) {
          const auto& all = index >= 7 ? after.items : after.notes;
          for (const std::string& record : records) EXPECT_LE(records.count(record), all.count(record)) << index;
        }
      }
      if (damaged != 0) {
        EXPECT_TRUE(after.notes == before.notes) << "notes lost";
      }
      if (damaged != 1) {
        EXPECT_TRUE(after.items == before.items) << "items lost";
      }
    }
    ForgetLog();
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace builder_test
