// Index files with additional members: the builder makes them, rebuilds
// each member after its host, and reports that rebuild on standard output.
#include <filesystem>
#include <set>

#include "builder/build_state.h"
#include "builder/builder_main.h"
#include "builder/tests/builder_test_support.h"
#include "foundation/diagnostic_log.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"

namespace builder_test {
namespace {

// Beside the keeper's indexes, NEXTRA.OLM (by control number) carries two
// members: 10 orders notes by start time and control number, 11 by group,
// duplicates allowed.
constexpr char kMembersDefinition[] =
    "6 10 4 2\n"
    "0 NOTE.OLM 480 512 2 8\n"
    "2 NCONTROL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n"
    "  4 16 0\n"
    "4 NXMATCH.OLM 20 1 0 0 1024 2 0 0 3\n"
    "  4 16 0\n"
    "  428 2 0\n"
    "  62 2 0\n"
    "5 NAS.OLM 14 1 0 0 1024 2 0 0 2\n"
    "  4 8 0\n"
    "  24 6 0\n"
    "6 NXAS.OLM 16 1 0 0 1024 2 0 0 3\n"
    "  4 8 0\n"
    "  24 6 0\n"
    "  62 2 0\n"
    "9 NEXTRA.OLM 4 1 0 2 1024 2 0 0 1\n"
    "  4 4 0\n"
    "10 8 1 0 0 0 2\n"
    "  16 4 0\n"
    "  4 4 0\n"
    "11 8 1 1 0 0 1\n"
    "  8 4 0\n"
    "1 ITEM.OLM 20 512 6 2\n"
    "7 ICONTROL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "8 IMATCH.OLM 8 1 0 0 1024 2 0 0 1\n"
    "  4 8 0\n";

class MembersTest : public BuilderTest {
 protected:
  // Runs the builder in this process in the database directory and returns
  // what it wrote on standard output.
  std::string RunHere(int* result) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(database());
    ::testing::internal::CaptureStdout();
    *result = builder::RunBuilder({"-cd"});
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(previous);
    olm::CloseLog();
    builder::ResetBuildState();
    isam::SetWritePolicy(nullptr);
    return output;
  }

  // Every note through every note index, members included.
  std::map<int, std::multiset<std::string>> NotesByIndex() {
    std::map<int, std::multiset<std::string>> result;
    EXPECT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
    std::vector<uint8_t> record(480);
    for (int file : {0, 2, 3, 4, 5, 6, 9, 10, 11}) {
      for (int rc = isam::GetFirstRecord(file, record.data()); rc == 0; rc = isam::GetNextRecord(file, record.data())) {
        result[file].insert(std::string(record.begin(), record.end()));
      }
      if (file != 0) {
        EXPECT_TRUE(isam::CheckIndex(file).empty()) << file;
      }
    }
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
    return result;
  }
};

TEST_F(MembersTest, MembersAreMadeAndRebuiltFromTheirData) {
  WriteFileText(DatabaseFile("OLM.DEF"), kMembersDefinition);
  int result = -1;
  RunHere(&result);
  ASSERT_EQ(result, 0) << Log();

  ASSERT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  for (uint32_t n = 1; n <= 20; ++n) ASSERT_EQ(isam::AddRecord(0, MakeNote(n).data()), 0);
  std::vector<uint8_t> record(480);
  for (uint32_t n : {4u, 11u}) {
    const uint8_t key[4] = {static_cast<uint8_t>(n), 0, 0, 0};
    ASSERT_EQ(isam::GetRecordByKey(2, key, record.data()), 0);
    ASSERT_EQ(isam::DeleteRecord(0), 0);
  }
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  const auto before = NotesByIndex();
  ASSERT_EQ(before.at(0).size(), 18u);

  const std::string output = RunHere(&result);
  ASSERT_EQ(result, 0) << Log();
  EXPECT_NE(output.find("\n\nRebuilding additional index #1 "), std::string::npos) << output;
  EXPECT_NE(output.find("\n\nRebuilding additional index #2 "), std::string::npos) << output;
  EXPECT_NE(output.find("\nAdditional index member rebuild complete (18 entries)."), std::string::npos) << output;
  EXPECT_NE(output.find(" B1 "), std::string::npos) << output;

  const auto after = NotesByIndex();
  for (const auto& [file, records] : after) {
    EXPECT_TRUE(records == before.at(0)) << "file " << file << " reaches " << records.size() << " notes";
  }
}

}  // namespace
}  // namespace builder_test
