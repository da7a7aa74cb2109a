// Shared pieces of the builder's tests: a database directory, log directory
// and runtime directory of the test's own, running the builder program on
// them, filling a database through the keeper's engine, and reading back
// everything that can be read from it.
#ifndef BUILDER_TESTS_BUILDER_TEST_SUPPORT_H_
#define BUILDER_TESTS_BUILDER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/system/tests/scratch_directory.h"

namespace builder_test {

// The default parameter file, as the builder must write it.
extern const char kDefaultDefinitionText[];

std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);
void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
void TruncateFile(const std::string& path, uint64_t size);
uint64_t FileSize(const std::string& path);

// A 480-byte note whose every index key is unique by its control number.
std::vector<uint8_t> MakeNote(uint32_t controlNumber);
// An item of the 20-byte fixed part and a text of `textLength` bytes with
// its zero byte.
std::vector<uint8_t> MakeItem(uint32_t controlNumber, size_t textLength);

// The items MakeDatabase adds, and both kinds of record as the contents
// below hold them.
std::vector<uint8_t> MakeDatabaseItem(uint32_t controlNumber);
std::string NoteBytes(uint32_t controlNumber);
std::string ItemBytes(uint32_t controlNumber);

// The position of the note (data file 0) or item (data file 1) with the
// control number, found through NCONTROL.OLM or ICONTROL.OLM; 0 when none.
uint32_t RecordPosition(const std::string& directory, int dataFile, uint32_t controlNumber);

// What a database holds: every record of each data file in physical order,
// and, for each index, the records reached through it in key order.
struct DatabaseContents {
  int openResult = -1;
  std::multiset<std::string> notes;
  std::multiset<std::string> items;
  std::map<int, std::multiset<std::string>> byIndex;
  std::map<int, std::vector<std::string>> indexProblems;  // from the engine's index check
  std::map<std::string, int> updateFlags;                  // file name -> UpdateFlag on disk
};

// Opens the database with the keeper's engine (and policy) and reads it
// all; closes it again.
DatabaseContents ReadDatabase(const std::string& directory);

// The records that every index of the default database must reach: notes
// for indexes 2 to 6, items for 7 and 8.
void ExpectEveryIndexReachesEveryRecord(const DatabaseContents& contents);
// Everything readable before is readable after, through every index, and
// every file is clean and sound.
void ExpectSameContents(const DatabaseContents& before, const DatabaseContents& after);

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string DatabaseFile(const std::string& name) const { return database_ + "/" + name; }
  const std::string& database() const { return database_; }

  // Runs bin/olmbuild with the arguments and returns its exit code.
  int RunBuilderProgram(const std::vector<std::string>& arguments = {});
  // The same, with what it wrote to its standard output and error, one
  // after the other as written, in *said.
  int RunBuilderProgram(const std::vector<std::string>& arguments, std::string* said);
  // Runs the crashing builder, stopped before the engine's write number
  // `crashAt` (0: never); returns its exit code (99 when it stopped
  // itself). *writes, when given, receives the writes of a run that was
  // not stopped.
  int RunCrashingBuilder(int crashAt, const std::vector<std::string>& arguments, int* writes = nullptr);
  // The builder's log ("OLMBuild.LOG" unless another is named).
  std::string Log(const std::string& name = "OLMBuild.LOG") const;
  // Removes the log, so that the next run's lines stand alone.
  void ForgetLog();

  // A fresh default database made by the builder, then filled through the
  // keeper's engine with notes 1..notes and items 1..items (item texts of
  // varied lengths); the records whose control numbers are listed are
  // deleted again.
  void MakeDatabase(int notes, int items, const std::vector<uint32_t>& deletedNotes = {},
                    const std::vector<uint32_t>& deletedItems = {});

  sys::testing::ScratchDirectory root_;
  std::string database_;
  std::string logs_;
  std::string runtime_;
};

}  // namespace builder_test

#endif  // BUILDER_TESTS_BUILDER_TEST_SUPPORT_H_
