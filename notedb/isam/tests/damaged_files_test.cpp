// Randomly damaged database files fed to the engine: whatever a file holds,
// opening, reading, walking and changing the database ends in an error
// number or the fatal stop, never in a crash, an access outside the engine's
// memory or an endless loop. Each damaged database is used in a child
// process of its own (the fatal stop ends the process), with a watchdog.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

const char* const kFiles[] = {"NOTE.OLM",    "ITEM.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM",
                              "NAS.OLM",     "NXAS.OLM", "ICONTROL.OLM", "IMATCH.OLM"};

std::vector<uint8_t> Item(uint32_t control, size_t length) {
  std::vector<uint8_t> item(length, static_cast<uint8_t>('a' + control % 26));
  sys::StoreU16(item.data(), 84);
  sys::StoreU32(item.data() + 4, control);
  sys::StoreU16(item.data() + 8, 1);
  sys::StoreU16(item.data() + 10, static_cast<uint16_t>(control % 7));
  return item;
}

// Every kind of use of an open database; results are not looked at.
void UseDatabase(const std::string& parameterFile) {
  if (isam::OpenIsamDatabase(parameterFile) != 0) return;
  std::vector<uint8_t> buffer(70000);
  uint8_t* record = buffer.data();
  for (int index = 2; index <= 8; ++index) {
    int steps = 0;
    for (int rc = isam::GetFirstRecord(index, record); rc == 0 && steps < 300; rc = isam::GetNextRecord(index, record)) {
      ++steps;
    }
    steps = 0;
    for (int rc = isam::GetLastRecord(index, record); rc == 0 && steps < 300;
         rc = isam::GetPreviousRecord(index, record)) {
      ++steps;
    }
    for (uint32_t control : {1u, 7u, 30u, 1000u}) {
      uint8_t key[64] = {};
      sys::StoreU32(key, control);
      isam::GetRecordByKey(index, key, record);
      isam::GetRecordAtOrAfter(index, key, record);
      isam::GetRecordAtOrBefore(index, key, record);
    }
  }
  for (int file = 0; file <= 1; ++file) {
    int steps = 0;
    for (int rc = isam::GetFirstRecord(file, record); rc == 0 && steps < 300; rc = isam::GetNextRecord(file, record)) {
      if (file == 1 && isam::CurrentVariableLength(1) != 0) isam::ReadCurrentVariableRecord(1, record, buffer.size());
      ++steps;
    }
  }
  // Changes: a note and an item added, read back, rewritten and deleted.
  auto note = MakeNote({.controlNumber = 5000, .groupId = 3, .endTime = 40, .startTime = 20});
  if (isam::AddRecord(0, note.data()) == 0) {
    note[300] = 'z';
    note[16] = 99;
    isam::RewriteRecord(0, note.data());
    isam::DeleteRecord(0);
  }
  uint8_t key[64] = {};
  sys::StoreU32(key, 3);
  if (isam::GetRecordByKey(2, key, record) == 0) {
    std::vector<uint8_t> changed(record, record + 480);
    changed[20] ^= 1;
    isam::RewriteRecord(0, changed.data());
    isam::DeleteRecord(0);
  }
  auto item = Item(6000, 60);
  if (isam::AddVariableRecord(1, item.data(), static_cast<uint32_t>(item.size())) == 0) {
    auto longer = Item(6000, 900);
    isam::RewriteVariableRecord(1, longer.data(), static_cast<uint32_t>(longer.size()));
    isam::DeleteVariableRecord(1);
  }
  sys::StoreU32(key, 4);
  if (isam::GetRecordByKey(7, key, record) == 0 && isam::CurrentVariableLength(1) != 0 &&
      isam::ReadCurrentVariableRecord(1, record, buffer.size()) == 0) {
    auto longer = Item(4, 700);
    isam::RewriteVariableRecord(1, longer.data(), static_cast<uint32_t>(longer.size()));
    isam::DeleteVariableRecord(1);
  }
  isam::CloseAllIsamFiles();
}

class DamagedFilesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(isam::kDefaultParameterFileText);
    // Enough notes and items for a few levels of nodes, some deleted.
    for (uint32_t n = 1; n <= 120; ++n) {
      auto note = MakeNote({.controlNumber = n, .groupId = n % 4, .endTime = 2 * n + 9, .startTime = 3 * n % 50});
      ASSERT_EQ(isam::AddRecord(0, note.data()), 0);
      if (n % 9 == 0) {
        ASSERT_EQ(isam::DeleteRecord(0), 0);
      }
    }
    for (uint32_t n = 1; n <= 60; ++n) {
      auto item = Item(n, 20 + (n * 37) % 300);
      ASSERT_EQ(isam::AddVariableRecord(1, item.data(), static_cast<uint32_t>(item.size())), 0);
      if (n % 7 == 0) {
        ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
      }
    }
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    for (const char* name : kFiles) pristine_.push_back(ReadWholeFile(File(name)));
  }

  // Puts every file back as it was, then damages one of them.
  void Damage(std::mt19937* random) {
    for (size_t i = 0; i < std::size(kFiles); ++i) WriteWholeFile(File(kFiles[i]), pristine_[i]);
    const size_t which = (*random)() % std::size(kFiles);
    std::vector<uint8_t> bytes = pristine_[which];
    const int kind = static_cast<int>((*random)() % 8);
    if (kind == 0 && bytes.size() > 1) {
      bytes.resize((*random)() % bytes.size());
    } else {
      const int count = 1 + static_cast<int>((*random)() % 12);
      for (int i = 0; i < count; ++i) {
        // Headers and node headers more often than the rest.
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
    WriteWholeFile(File(kFiles[which]), bytes);
  }

  std::vector<std::vector<uint8_t>> pristine_;
};

bool EndedByItself(int status) { return ::testing::ExitedWithCode(0)(status) || ::testing::ExitedWithCode(1)(status); }

// The same damages in every run (a fixed seed and number of rounds), so
// that a run on a busy machine checks what a run alone does; how many
// rounds a second allows is a matter for the fuzzing targets.
TEST_F(DamagedFilesTest, EveryUseEndsInAnErrorOrTheFatalStop) {
  constexpr int kRounds = 120;
  std::mt19937 random(20261216);
  for (int round = 0; round < kRounds; ++round) {
    Damage(&random);
    const std::string parameterFile = ParameterFile();
    EXPECT_EXIT(
        {
          std::freopen("/dev/null", "w", stdout);
          StartHangWatchdog();
          UseDatabase(parameterFile);
          std::_Exit(0);
        },
        EndedByItself, ::testing::Not(::testing::HasSubstr("Sanitizer")))
        << "round " << round;
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace isam_test
