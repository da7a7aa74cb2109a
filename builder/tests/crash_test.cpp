// Crash tests: the builder is stopped before every write that it makes
// through the engine's file layer, as a power cut or a kill would stop it,
// and then run again. Whatever the moment of the interruption, the second
// run must leave a database that opens, holds every record it held before
// and reaches each of them through every index; and until a run completes,
// the keeper's open must not find a clean database whose indexes disagree
// with its records.
#include <algorithm>
#include <filesystem>

#include "builder/tests/builder_test_support.h"

namespace builder_test {
namespace {

class CrashTest : public BuilderTest {
 protected:
  // Stops the builder (with `arguments`) at each write from `first` to the
  // last one, `step` apart, and checks the database after each stop and
  // after the run that follows it.
  void StopAtEveryWrite(const std::vector<std::string>& arguments, int shard, int shards) {
    const std::string pristine = root_ / "pristine";
    std::filesystem::copy(database(), pristine, std::filesystem::copy_options::recursive);
    const DatabaseContents before = ReadDatabase(database());

    int writes = 0;
    ASSERT_EQ(RunCrashingBuilder(0, arguments, &writes), 0);
    ASSERT_GT(writes, 10);
    ExpectSameContents(before, ReadDatabase(database()));

    for (int stop = 1 + shard; stop <= writes; stop += shards) {
      SCOPED_TRACE("stopped before write " + std::to_string(stop) + " of " + std::to_string(writes));
      std::filesystem::remove_all(database());
      std::filesystem::copy(pristine, database(), std::filesystem::copy_options::recursive);
      ASSERT_EQ(RunCrashingBuilder(stop, arguments), 99);
      CheckInterrupted(before);
      ASSERT_EQ(RunBuilderProgram(arguments), 0) << Log();
      ExpectSameContents(before, ReadDatabase(database()));
      if (HasFailure()) return;
    }
  }

  // The database as the interruption left it: either the keeper's open
  // refuses it (and the keeper would run the builder), or it opens and
  // every record is there through every index.
  void CheckInterrupted(const DatabaseContents& before) {
    const DatabaseContents now = ReadDatabase(database());
    if (now.openResult != 0) return;
    EXPECT_TRUE(now.notes == before.notes) << "an interrupted run left notes that open cleanly but differ";
    EXPECT_TRUE(now.items == before.items) << "an interrupted run left items that open cleanly but differ";
    for (const auto& [index, records] : now.byIndex) {
      const auto& expected = index >= 7 ? before.items : before.notes;
      EXPECT_TRUE(records == expected) << "an interrupted run left index " << index
                                       << " that opens cleanly but reaches " << records.size() << " of "
                                       << expected.size() << " records";
    }
  }
};

constexpr int kShards = 4;

class RebuildCrashTest : public CrashTest, public ::testing::WithParamInterface<int> {};

TEST_P(RebuildCrashTest, StoppedAtAnyWriteOfARebuild) {
  MakeDatabase(9, 7, {2, 6}, {3});
  StopAtEveryWrite({"-nocompact"}, GetParam(), kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, RebuildCrashTest, ::testing::Range(0, kShards));

class CompactionCrashTest : public CrashTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompactionCrashTest, StoppedAtAnyWriteOfACompaction) {
  MakeDatabase(24, 60, {2, 6, 20}, {3, 30});
  ASSERT_GT(FileSize(DatabaseFile("NOTE.OLM")), 10000u);
  ASSERT_GT(FileSize(DatabaseFile("ITEM.OLM")), 10000u);
  StopAtEveryWrite({}, GetParam(), kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, CompactionCrashTest, ::testing::Range(0, kShards));

// A new database, stopped at every write of its creation and checked
// afterwards: the next run makes the whole default database.
TEST_F(CrashTest, StoppedAtAnyWriteOfACreation) {
  int writes = 0;
  ASSERT_EQ(RunCrashingBuilder(0, {}, &writes), 0);
  ASSERT_GT(writes, 10);
  const DatabaseContents empty;
  for (int stop = 1; stop <= writes; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop) + " of " + std::to_string(writes));
    std::filesystem::remove_all(database());
    std::filesystem::create_directories(database());
    ASSERT_EQ(RunCrashingBuilder(stop, {}), 99);
    ASSERT_EQ(RunBuilderProgram(), 0) << Log();
    ExpectSameContents(empty, ReadDatabase(database()));
    EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF")), kDefaultDefinitionText);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace builder_test
