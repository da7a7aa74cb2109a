// Shared pieces of the engine's tests: a temporary directory per test, a
// fixture that leaves the engine uninitialised and the file layer and write
// policy restored, file helpers and hex fixtures.
#ifndef NOTEDB_ISAM_TESTS_TEST_SUPPORT_H_
#define NOTEDB_ISAM_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace isam_test {

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Patches bytes of an existing file in place.
void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);

// For a death test's process: ends it with kExitHung should it still run
// after a minute, so that an endless loop fails the test instead of
// stopping it. Generous, since the machine may be busy; a use of the engine
// takes milliseconds.
constexpr int kExitHung = 3;
void StartHangWatchdog();

// "61 00 E0 01" -> bytes.
std::vector<uint8_t> Hex(const std::string& text);
// A file image of `size` zero bytes with the given (offset, hex) runs.
std::vector<uint8_t> Fixture(size_t size, const std::vector<std::pair<size_t, std::string>>& runs);
// Where two images first differ, shown as offsets and bytes; empty when equal.
std::string DescribeDifference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual);

// Every test of the engine: its own directory, commit mode off unless the
// test turns it on, and the engine closed and freed afterwards.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Writes the parameter text as "OLM.DEF", creates the database, closes it
  // and opens it again; asserts success.
  void CreateAndOpen(const std::string& parameterText);
  std::string ParameterFile() const { return dir_.File("OLM.DEF"); }

  TempDirectory dir_;
};

// A note-sized record (480 bytes) with the fields the default indexes use.
struct NoteFields {
  uint32_t controlNumber = 0;
  uint32_t groupId = 0;
  uint32_t endTime = 0;
  uint32_t startTime = 0;
  uint16_t status = 0;
  uint32_t absolute = 0;
  uint16_t type = 0;
  uint16_t priority = 0;
};
std::vector<uint8_t> MakeNote(const NoteFields& fields, char fill = 'n');

}  // namespace isam_test

#endif  // NOTEDB_ISAM_TESTS_TEST_SUPPORT_H_
