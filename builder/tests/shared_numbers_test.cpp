// Two records under one control number (an older keeper stopped inside an
// add could leave them): the builder keeps both, the later one under a
// fresh number above every number stored, and a second run finds nothing
// left to mend. Before, both stayed under the one number, the control
// number index refused the second, and the indexes never agreed again.
#include <filesystem>

#include "builder/tests/builder_test_support.h"

namespace builder_test {
namespace {

constexpr const char* kRenumbered = "Control number held twice; the later record renumbered";

class SharedNumbersTest : public BuilderTest {
 protected:
  // Notes and items 1..6, then the last note and the last item made to
  // carry number 3 as well: mended, each gets back 6 (the highest number
  // then stored is 5), so the mended database holds what `before` held.
  void MakeSharedNumbers(DatabaseContents* before) {
    MakeDatabase(6, 6);
    *before = ReadDatabase(database());
    for (int file : {0, 1}) {
      const uint32_t position = RecordPosition(database(), file, 6);
      ASSERT_NE(position, 0u);
      PatchFile(DatabaseFile(file == 0 ? "NOTE.OLM" : "ITEM.OLM"), position + 4, {3, 0, 0, 0});
    }
  }
};

TEST_F(SharedNumbersTest, BothRecordsAreKeptAndTheLaterTakesAFreshNumberOnce) {
  DatabaseContents before;
  MakeSharedNumbers(&before);
  ForgetLog();
  ASSERT_EQ(RunBuilderProgram(), 0) << Log();
  ExpectSameContents(before, ReadDatabase(database()));
  EXPECT_NE(Log().find(kRenumbered), std::string::npos) << Log();
  EXPECT_NE(RecordPosition(database(), 0, 6), 0u);
  EXPECT_NE(RecordPosition(database(), 1, 6), 0u);

  ForgetLog();
  ASSERT_EQ(RunBuilderProgram(), 0) << Log();
  ExpectSameContents(before, ReadDatabase(database()));
  EXPECT_EQ(Log().find(kRenumbered), std::string::npos) << Log();
}

// Stopped before any write of the mending run, the next run mends what is
// left: nothing is lost, and no number leads to two records.
TEST_F(SharedNumbersTest, StoppedAtAnyWriteTheNextRunMendsWhatIsLeft) {
  DatabaseContents before;
  MakeSharedNumbers(&before);
  const std::string shared = root_ / "shared";
  std::filesystem::copy(database(), shared, std::filesystem::copy_options::recursive);
  int writes = 0;
  ASSERT_EQ(RunCrashingBuilder(0, {}, &writes), 0);
  ASSERT_GT(writes, 10);
  for (int stop = 1; stop <= writes; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop) + " of " + std::to_string(writes));
    std::filesystem::remove_all(database());
    std::filesystem::copy(shared, database(), std::filesystem::copy_options::recursive);
    ASSERT_EQ(RunCrashingBuilder(stop, {}), 99);
    ASSERT_EQ(RunBuilderProgram(), 0) << Log();
    ExpectSameContents(before, ReadDatabase(database()));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace builder_test
