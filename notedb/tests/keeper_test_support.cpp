/*
 * Gives in-process tests of the keeper's database code a fresh database, a fixed clock and a
 * record of the notices the code sends out. KeeperDbTest::SetUp points the process at a scratch
 * directory, installs the recording functions and creates the database files, but leaves opening
 * them to the test through Open. The recording functions append to one global Recorder, which
 * tests read through TheRecorder. Much of this is process-wide state, so TearDown puts it back for
 * the next test. The free functions at the end build notes and items and read back the stored
 * notes.
 */
#include "notedb/tests/keeper_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/owner_lists.h"
#include "notedb/server_identity.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/fixed_zone.h"

namespace notedb::testing {
namespace {

// Global because the notices are plain functions with no context argument. SetUp replaces it, so
// nothing carries over from one test to the next.
Recorder g_recorder;

void RecordMark(const olm::NoteRecord* note) {
  // A null note is counted apart, in markAll, since it has no control number to list.
  if (note == nullptr) {
    ++g_recorder.markAll;
  } else {
    g_recorder.marked.push_back(note->controlNumber);
  }
}

int RecordNote(olm::RequestId id, const olm::NoteRecord& note) {
  g_recorder.sent.push_back({id, note});
  return 0;
}

int RecordItem(olm::RequestId id, const uint8_t* item, size_t size) {
  g_recorder.itemIds.push_back(id);
  // The bytes are copied, so the recorded item stays valid after the caller's buffer is gone.
  // itemIds and items grow together and share their indexes.
  g_recorder.items.emplace_back(item, item + size);
  return 0;
}

uint32_t NextNumber() { return g_recorder.nextItemNumber++; }

// A file that cannot be opened reads as empty. LogText, UpdateFlagOf and BuilderRuns rely on that
// for files not yet written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

std::vector<Notice> Recorder::SentWith(olm::RequestId id) const {
  std::vector<Notice> out;
  for (const Notice& n : sent) {
    if (n.id == id) out.push_back(n);
  }
  return out;
}

Recorder& TheRecorder() { return g_recorder; }

uint32_t Day(int year, int month, int day, int hour, int minute) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, minute, 0));
}

void KeeperDbTest::SetUp() {
  // Kept for TearDown, which has to leave the scratch directory again.
  sys::GetCurrentDirectory(&previousDirectory_);
  ASSERT_EQ(sys::ChangeDirectory(dir_.path()), 0);
  std::filesystem::create_directory(dir_ / "log");
  setenv("ZORVEL_LOGDIR", (dir_ / "log").c_str(), 1);
  setenv("ZORVEL_RUNTIME", (dir_ / "run").c_str(), 1);
  setenv("ZORVELDB", dir_.path().c_str(), 1);
  sys::SetFixedNow(Day(1998, 3, 1, 9));
  // A log still open from before would keep its old place, so it is closed before one is opened
  // under the new ZORVEL_LOGDIR.
  olm::CloseLog();
  olm::OpenLog(2);
  g_recorder = Recorder{};
  KeeperNotices notices;
  notices.markViews = RecordMark;
  notices.sendNote = RecordNote;
  notices.sendItem = RecordItem;
  notices.nextItemNumber = NextNumber;
  SetKeeperNotices(notices);
  // The code under test keeps state between calls, and tests in one process would otherwise see
  // what the last one left.
  ResetDatabaseStateForTesting();
  ResetOwnerListsForTesting();
  ResetServerIdForTesting();
  CreateDatabase();
}

void KeeperDbTest::TearDown() {
  // Closed first, while the notices, the log and the fixed clock are still in place for whatever
  // closing does. The check allows for tests that closed the database themselves or did not open
  // it.
  if (IsDatabaseOpen()) CloseDatabase();
  SetKeeperNotices(KeeperNotices{});
  sys::SetProgramDirectoryForTesting("");
  olm::CloseLog();
  sys::SetNowSource(nullptr);
  sys::ChangeDirectory(previousDirectory_);
  unsetenv("ZORVEL_LOGDIR");
  unsetenv("ZORVEL_RUNTIME");
  unsetenv("ZORVELDB");
}

void KeeperDbTest::CreateDatabase(const std::string& parameterText) {
  // An empty text selects the default parameters, which is how SetUp calls it. A test can call
  // again with its own text.
  WriteFile(Path("OLM.DEF"), parameterText.empty() ? std::string(isam::kDefaultParameterFileText) : parameterText);
  ASSERT_EQ(isam::CreateIsamDatabase(Path("OLM.DEF")), 0);
  // Creation may leave files open; closing them lets Open start from files on disk.
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
}

void KeeperDbTest::Open() { ASSERT_EQ(OpenDatabase(2, 0), 0); }

void KeeperDbTest::Close() { ASSERT_EQ(CloseDatabase(), 0); }

std::string KeeperDbTest::LogText() const { return ReadFile(dir_ / "log/OLMKeep.LOG"); }

// Appending keeps the text logged so far. The options are put back after opening, so the append
// flag does not stay set for a later OpenLog.
void KeeperDbTest::ReopenLog() {
  const uint32_t options = olm::GetLogOptions();
  olm::CloseLog();
  olm::SetLogOptions(options | olm::kLogAppend);
  olm::OpenLog(2);
  olm::SetLogOptions(options);
}

int KeeperDbTest::UpdateFlagOf(const std::string& file) const {
  const std::string bytes = ReadFile(Path(file));
  // A missing or short file gives -1. The cast below keeps that distinct from a stored 0xFF, which
  // reads as 255.
  if (bytes.size() < 64) return -1;
  return static_cast<uint8_t>(bytes[16]);
}

void KeeperDbTest::SetUpdateFlag(const std::string& file, uint8_t value) const {
  // Opening for both reading and writing keeps the contents; with `out` alone the file would be
  // emptied. The file must already exist.
  std::fstream f(Path(file), std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(16);
  f.put(static_cast<char>(value));
}

void KeeperDbTest::InstallStandInBuilder(const std::string& body) {
  const std::string programs = dir_ / "programs";
  std::filesystem::create_directory(programs);
  const std::string builder = programs + "/olmbuild";
  // The run is noted before `body`, so it counts even if the body exits early. The path is
  // relative and lands beside the database when the script runs in the test's current directory.
  WriteFile(builder, "#!/bin/sh\necho run >> builder-runs\n" + body + "\n");
  // The script is started as a program, so it needs the execute permission.
  std::filesystem::permissions(builder, std::filesystem::perms::owner_all);
  sys::SetProgramDirectoryForTesting(programs);
}

bool KeeperDbTest::InstallRealBuilder() {
#ifdef OLM_PROGRAM_BINARY_DIR
  const std::string built = std::string(OLM_PROGRAM_BINARY_DIR) + "/olmbuild";
  // False tells the test that no builder is at hand, so that it can skip rather than fail.
  if (!std::filesystem::exists(built)) return false;
  const std::string programs = dir_ / "programs";
  std::filesystem::create_directory(programs);
  std::filesystem::copy_file(built, programs + "/olmbuild", std::filesystem::copy_options::overwrite_existing);
  sys::SetProgramDirectoryForTesting(programs);
  return true;
#else
  return false;
#endif
}

int KeeperDbTest::BuilderRuns() const {
  const std::string text = ReadFile(Path("builder-runs"));
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

olm::NoteRecord MakeNote(uint32_t controlNumber, uint32_t start, uint32_t end, int16_t type, int16_t status) {
  olm::NoteRecord note;
  olm::InitNoteRecord(&note);
  note.controlNumber = controlNumber;
  note.startTime = start;
  note.endTime = end;
  // The times are unsigned, so an end before the start would wrap to a huge duration. From 1000 to
  // 1600 gives 600; from 1600 to 1000 gives 0.
  note.duration = end > start ? end - start : 0;
  note.absolute = start;
  note.type = type;
  note.status = status;
  olm::SetFieldText(note.who, "Who " + std::to_string(controlNumber));
  olm::SetFieldText(note.what, "What");
  return note;
}

std::vector<uint8_t> MakeTextItem(uint32_t controlNumber, int16_t itemId, int16_t itemNumber, const std::string& text,
                                  size_t size) {
  // `size` is a minimum: the item grows when the text and its closing zero need more room.
  std::vector<uint8_t> item(std::max(size, olm::kItemFixedPartSize + text.size() + 1), 0);
  olm::InitItemRecord(item.data(), item.size());
  sys::StoreU32(item.data() + olm::kItemControlNumberOffset, controlNumber);
  // A negative id keeps its bit pattern, so -1 is stored as 0xFFFF.
  sys::StoreU16(item.data() + olm::kItemItemIdOffset, static_cast<uint16_t>(itemId));
  sys::StoreU16(item.data() + olm::kItemItemNumberOffset, static_cast<uint16_t>(itemNumber));
  std::copy(text.begin(), text.end(), item.begin() + olm::kItemValueOffset);
  item[olm::kItemValueOffset + text.size()] = 0;
  return item;
}

std::vector<olm::NoteRecord> AllNotes() {
  std::vector<olm::NoteRecord> notes;
  olm::NoteRecord note;
  // The first call passes 0 to begin the search and later ones 0x0001 to go on from the last note.
  // Any nonzero result ends the loop, so an error looks like the end of the notes.
  for (unsigned flags = 0; FindOverlapRange(flags, &note, nullptr) == 0; flags = 0x0001) notes.push_back(note);
  // Sorted so that tests can compare by position whatever order the search returns.
  std::sort(notes.begin(), notes.end(),
            [](const olm::NoteRecord& a, const olm::NoteRecord& b) { return a.controlNumber < b.controlNumber; });
  return notes;
}

}  // namespace notedb::testing
