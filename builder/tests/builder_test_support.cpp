/*
 * Builds predictable note and item databases, runs the builder on them and reads the result back
 * for comparison. Record contents are computed from the control number alone, so a test can
 * rebuild the bytes it expects without keeping them. The fixture prepares the directories and
 * environment first; MakeDatabase then runs the builder and fills its files through the engine.
 * ReadDatabase collects the records as byte strings in multisets, which the two Expect functions
 * compare. The engine's open files and settings are shared by the whole process, so the helpers
 * that open a database close it again before another run.
 */
#include "builder/tests/builder_test_support.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/database_layout.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/index_check.h"
#include "platform/system/process.h"

namespace builder_test {

// The number that opens each file line is the one the engine calls here use: 0 and 1 for the data
// files, 2 to 8 for the indexes. The indented lines add up to the key length on the line above
// them, as in NXMATCH.OLM, where 16 + 2 + 2 gives 20.
const char kDefaultDefinitionText[] =
    "6 7 4 2\n"
    "0 NOTE.OLM 480 512 2 5\n"
    "2 NCONTROL.OLM  4 1 0 0 1024 2 0 0 1\n"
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
    "1 ITEM.OLM 20 512 6 2\n"
    "7 ICONTROL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "8 IMATCH.OLM 8 1 0 0 1024 2 0 0 1\n"
    "  4 8 0\n";

namespace {

// Stores the low byte first, so 90 becomes 5A 00. The indexing is unchecked: `at + 1` must lie
// within the record.
void Put16(std::vector<uint8_t>* r, size_t at, uint16_t v) {
  (*r)[at] = static_cast<uint8_t>(v);
  (*r)[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>* r, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*r)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The explicit size keeps zero bytes, which a plain C string conversion would stop at.
std::string AsText(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

// Reads the whole variable-length record that is current in the file.
std::string WholeItem(int dataFile) {
  // Works on whichever record the last read made current, so a successful read must come first.
  const uint32_t length = isam::CurrentVariableLength(dataFile);
  std::vector<uint8_t> record(length == 0 ? 1 : length);
  // A record that can't be read becomes "?", which matches no made item (those have at least 31
  // bytes), so it shows up as a difference and isn't silently dropped.
  if (length == 0 || isam::ReadCurrentVariableRecord(dataFile, record.data(), record.size()) != 0) return "?";
  return AsText(record.data(), length);
}

// `file` may be a data file or an index; `dataFile` is where the item itself lies. For items the
// buffer takes only the 20-byte fixed part, and WholeItem fetches the full record. Any nonzero
// code ends the loop, so a read that fails midway leaves a smaller set.
void ReadThrough(int file, bool variable, int dataFile, std::multiset<std::string>* out) {
  std::vector<uint8_t> record(variable ? 20 : 480);
  for (int rc = isam::GetFirstRecord(file, record.data()); rc == 0; rc = isam::GetNextRecord(file, record.data())) {
    out->insert(variable ? WholeItem(dataFile) : AsText(record.data(), record.size()));
  }
}

}  // namespace

// A file that is missing or can't be opened gives an empty string; the callers that read logs and
// reports rely on that.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const std::string text = ReadFileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Opening for both input and output keeps the bytes around the patch, where output alone would
// empty the file. The file must already exist, as this mode doesn't create it.
void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Throws when the file can't be resized. A size beyond the present end lengthens the file with
// zeros.
void TruncateFile(const std::string& path, uint64_t size) { std::filesystem::resize_file(path, size); }

// Returns 0 for a missing file as well as for an empty one.
uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The control number lies at offset 4, where each note index's key begins, which is what keeps the
// keys distinct. Note 7, for example, gets groupId 2, endTime 900050400, startTime 900025200,
// status 8, absolute 91, type 1 and priority 1.
std::vector<uint8_t> MakeNote(uint32_t controlNumber) {
  std::vector<uint8_t> note(480, 0);
  Put16(&note, 0, 90);
  Put32(&note, 4, controlNumber);
  Put32(&note, 8, controlNumber % 5);                   // groupId
  Put32(&note, 12, 900000000 + controlNumber * 7200);   // endTime
  Put32(&note, 16, 900000000 + controlNumber * 3600);   // startTime
  Put16(&note, 24, static_cast<uint16_t>(1 + controlNumber % 11));  // status
  Put32(&note, 26, controlNumber * 13);                 // absolute
  Put16(&note, 62, static_cast<uint16_t>(1 + controlNumber % 7));   // type
  Put16(&note, 428, static_cast<uint16_t>(controlNumber % 3));      // priority
  const std::string who = "Note number " + std::to_string(controlNumber);
  std::memcpy(&note[64], who.data(), who.size());
  return note;
}

// The text runs through the alphabet from a letter set by the control number: item 3 starts with
// "def". The last byte stays zero from the initial fill.
std::vector<uint8_t> MakeItem(uint32_t controlNumber, size_t textLength) {
  std::vector<uint8_t> item(20 + textLength + 1, 0);
  Put16(&item, 0, 84);
  Put32(&item, 4, controlNumber);
  Put32(&item, 8, controlNumber * 3);  // itemNumber
  Put32(&item, 12, 1);                 // itemId
  for (size_t i = 0; i < textLength; ++i) item[20 + i] = static_cast<uint8_t>('a' + (controlNumber + i) % 26);
  return item;
}

// Text lengths range from 10 to 309 and differ between neighbours: item 1 has 47 letters (68 bytes
// in all), item 9 has 33 + 10 = 43.
std::vector<uint8_t> MakeDatabaseItem(uint32_t controlNumber) {
  return MakeItem(controlNumber, 10 + (controlNumber * 37) % 300);
}

std::string NoteBytes(uint32_t controlNumber) {
  const std::vector<uint8_t> note = MakeNote(controlNumber);
  return AsText(note.data(), note.size());
}

std::string ItemBytes(uint32_t controlNumber) {
  const std::vector<uint8_t> item = MakeDatabaseItem(controlNumber);
  return AsText(item.data(), item.size());
}

// Closes every engine file on its way out, so it can't be used in the middle of work on an open
// database. A database that doesn't open also gives 0.
uint32_t RecordPosition(const std::string& directory, int dataFile, uint32_t controlNumber) {
  isam::SetWritePolicy(nullptr);
  if (isam::OpenIsamDatabase(directory + "/OLM.DEF") != 0) return 0;
  // Low byte first, as Put32 lays the number down in the record.
  uint8_t key[4] = {static_cast<uint8_t>(controlNumber), static_cast<uint8_t>(controlNumber >> 8),
                    static_cast<uint8_t>(controlNumber >> 16), static_cast<uint8_t>(controlNumber >> 24)};
  std::vector<uint8_t> record(480);
  uint32_t position = 0;
  // The lookup through the index makes the data record current, and the position is then asked of
  // the data file, not of the index.
  if (isam::GetRecordByKey(dataFile == 0 ? 2 : 7, key, record.data()) == 0) {
    position = dataFile == 0 ? isam::GetCurrentPosition(0) : isam::GetCurrentVariablePosition(1);
  }
  isam::CloseAllIsamFiles();
  return position;
}

DatabaseContents ReadDatabase(const std::string& directory) {
  DatabaseContents contents;
  isam::SetWritePolicy(nullptr);
  const builder::DatabaseLayout layout = builder::ReadDatabaseLayout(directory + "/OLM.DEF");
  for (const builder::DataFileEntry& file : layout.dataFiles) {
    std::vector<std::string> names = {file.name};
    for (const builder::IndexFileEntry& index : file.indexes) names.push_back(index.name);
    for (const std::string& name : names) {
      const std::vector<uint8_t> bytes = ReadFileBytes(directory + "/" + name);
      // Taken from the raw files before the engine opens them, so the flags are as the last run
      // left them. A file of 16 bytes or fewer, or a missing one, gives -1, which the check for 0
      // rejects.
      contents.updateFlags[name] = bytes.size() > 16 ? bytes[16] : -1;
    }
  }
  contents.openResult = isam::OpenIsamDatabase(directory + "/OLM.DEF");
  if (contents.openResult != 0) return contents;
  ReadThrough(0, false, 0, &contents.notes);
  ReadThrough(1, true, 1, &contents.items);
  // These numbers are those of the default definition; a database with another layout doesn't fit
  // this loop.
  for (int index = 2; index <= 8; ++index) {
    const bool items = index >= 7;
    ReadThrough(index, items, items ? 1 : 0, &contents.byIndex[index]);
    const std::vector<std::string> problems = isam::CheckIndex(index);
    if (!problems.empty()) contents.indexProblems[index] = problems;
  }
  // Number 1 is the item data file, not an index. Its problems go into the same map so that they
  // are reported with the others.
  const std::vector<std::string> freeSpace = isam::CheckIndex(1);
  if (!freeSpace.empty()) contents.indexProblems[1] = freeSpace;
  isam::CloseAllIsamFiles();
  return contents;
}

// Multisets compare counts too, so a record reached twice fails like one not reached. The ASSERT
// leaves only this function; a caller continues after it.
void ExpectEveryIndexReachesEveryRecord(const DatabaseContents& contents) {
  ASSERT_EQ(contents.openResult, 0) << "the database does not open (IsamErrorFile " << isam::IsamErrorFile() << ")";
  for (const auto& [index, records] : contents.byIndex) {
    const auto& expected = index >= 7 ? contents.items : contents.notes;
    EXPECT_TRUE(records == expected) << "index " << index << " reaches " << records.size() << " of "
                                     << expected.size() << " records";
  }
  for (const auto& [index, problems] : contents.indexProblems) {
    // front() relies on ReadDatabase storing only lists that aren't empty.
    ADD_FAILURE() << "index " << index << ": " << problems.front();
  }
  for (const auto& [name, flag] : contents.updateFlags) EXPECT_EQ(flag, 0) << name;
}

// Only `after` is checked for soundness; `before` serves as the reference. Sizes are compared
// separately because the EXPECT_TRUE lines print no counts.
void ExpectSameContents(const DatabaseContents& before, const DatabaseContents& after) {
  ExpectEveryIndexReachesEveryRecord(after);
  EXPECT_EQ(after.notes.size(), before.notes.size());
  EXPECT_TRUE(after.notes == before.notes) << "the notes differ";
  EXPECT_EQ(after.items.size(), before.items.size());
  EXPECT_TRUE(after.items == before.items) << "the items differ";
}

void BuilderTest::SetUp() {
  database_ = root_ / "db";
  logs_ = root_ / "log";
  runtime_ = root_ / "run";
  std::filesystem::create_directories(database_);
  std::filesystem::create_directories(logs_);
  std::filesystem::create_directories(runtime_);
  // Only a directory of the user's alone serves as a runtime directory (the
  // builder keeps the marker of its run there).
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  setenv("ZORVELDB", database_.c_str(), 1);
  setenv("ZORVEL_LOGDIR", logs_.c_str(), 1);
  setenv("ZORVEL_RUNTIME", runtime_.c_str(), 1);
  isam::SetWritePolicy(nullptr);
}

// Also closes what a test left open when an ASSERT ended MakeDatabase early.
void BuilderTest::TearDown() {
  isam::CloseAllIsamFiles();
  isam::SetWritePolicy(nullptr);
  unsetenv("ZORVELDB");
  unsetenv("ZORVEL_LOGDIR");
  unsetenv("ZORVEL_RUNTIME");
}

int BuilderTest::RunBuilderProgram(const std::vector<std::string>& arguments) {
  // A value no real exit status can have, so a program that never ran isn't mistaken for one that
  // returned 0.
  int exitCode = -1000;
  EXPECT_EQ(sys::RunProgram(OLMBUILD_PROGRAM, arguments, &exitCode), 0);
  return exitCode;
}

int BuilderTest::RunBuilderProgram(const std::vector<std::string>& arguments, std::string* said) {
  const std::string output = root_ / "said.txt";
  // The word after the script becomes $0 and the rest "$@", so the shell runs the builder with its
  // arguments intact, spaces included. Through exec the exit code is the builder's own. Standard
  // error is joined after the redirection, so both streams land in the file.
  std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" >\"$OLMBUILD_SAID\" 2>&1", OLMBUILD_PROGRAM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  setenv("OLMBUILD_SAID", output.c_str(), 1);
  int exitCode = -1000;
  EXPECT_EQ(sys::RunProgram("/bin/sh", all, &exitCode), 0);
  unsetenv("OLMBUILD_SAID");
  *said = ReadFileText(output);
  return exitCode;
}

int BuilderTest::RunCrashingBuilder(int crashAt, const std::vector<std::string>& arguments, int* writes) {
  const std::string report = root_ / "writes.txt";
  // A stopped run writes no report. Without this removal the count of an earlier run would be read
  // again; with it, *writes becomes 0.
  std::filesystem::remove(report);
  std::vector<std::string> all = {std::to_string(crashAt), report};
  all.insert(all.end(), arguments.begin(), arguments.end());
  int exitCode = -1000;
  EXPECT_EQ(sys::RunProgram(OLMBUILD_CRASHING_PROGRAM, all, &exitCode), 0);
  if (writes != nullptr) *writes = std::atoi(ReadFileText(report).c_str());
  return exitCode;
}

std::string BuilderTest::Log(const std::string& name) const { return ReadFileText(logs_ + "/" + name); }

void BuilderTest::ForgetLog() {
  std::error_code ignored;
  // Empties the whole log directory, not just the default log; errors are ignored, so having
  // nothing to remove is fine.
  for (const auto& entry : std::filesystem::directory_iterator(logs_, ignored)) std::filesystem::remove(entry, ignored);
}

// Deletions come after all additions, so the freed places lie among records that remain. Each
// listed control number must be one of those just added, or the lookup fails the test.
void BuilderTest::MakeDatabase(int notes, int items, const std::vector<uint32_t>& deletedNotes,
                               const std::vector<uint32_t>& deletedItems) {
  ASSERT_EQ(RunBuilderProgram({"-nocompact"}), 0);
  isam::SetWritePolicy(nullptr);
  ASSERT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  isam::SetCommitMode(0);
  for (int n = 1; n <= notes; ++n) ASSERT_EQ(isam::AddRecord(0, MakeNote(n).data()), 0) << "note " << n;
  for (int n = 1; n <= items; ++n) {
    const std::vector<uint8_t> item = MakeDatabaseItem(n);
    ASSERT_EQ(isam::AddVariableRecord(1, item.data(), static_cast<uint32_t>(item.size())), 0) << "item " << n;
  }
  std::vector<uint8_t> record(480);
  for (uint32_t control : deletedNotes) {
    uint8_t key[4] = {static_cast<uint8_t>(control), static_cast<uint8_t>(control >> 8),
                      static_cast<uint8_t>(control >> 16), static_cast<uint8_t>(control >> 24)};
    // DeleteRecord takes no key: it removes the record this lookup made current.
    ASSERT_EQ(isam::GetRecordByKey(2, key, record.data()), 0) << "note " << control;
    ASSERT_EQ(isam::DeleteRecord(0), 0);
  }
  for (uint32_t control : deletedItems) {
    uint8_t key[4] = {static_cast<uint8_t>(control), static_cast<uint8_t>(control >> 8),
                      static_cast<uint8_t>(control >> 16), static_cast<uint8_t>(control >> 24)};
    ASSERT_EQ(isam::GetRecordByKey(7, key, record.data()), 0) << "item " << control;
    // Called for its read of the current item; the returned text is dropped.
    WholeItem(1);
    ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
  }
  isam::SetCommitMode(1);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ForgetLog();
}

}  // namespace builder_test
