// startolm on a database that was damaged while the organizer was stopped,
// against the real back end (service, keeper, builder; olmprobe as the
// reporter). Each row stores 30 notes through the test's own connection,
// stops the organizer, damages the files as a cut power or a stray write
// leaves them, and starts again: every intact note comes back and the
// repair is said, or the start fails naming the database, with nothing
// changed. Never a silent "started" over a database that does not serve.
// (The client's box for a repair is tried in tests/e2e/client_x_e2e_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "platform/system/clock.h"
#include "tests/support/test_notes.h"
#include "tools/tests/tool_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr uint32_t kNotes = 30;
constexpr char kStarted[] = "Starting OLM Service Process...\r\n\nOLM Service Process started.\r\n";

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytesAt(const std::string& path, uint64_t offset, const std::vector<char>& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same bytes in every run.
std::vector<char> RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<char> bytes(count);
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

class DamagedDatabaseStartTest : public testing::ToolRig {
 protected:
  void SetUp() override {
    ToolRig::SetUp();
    InstallTools();
    InstallBackEnd();
    // Numbers the service keeps (it numbers a note anew below them).
    base_ = static_cast<uint32_t>(sys::Now()) + 1000000;
  }

  // A database of its own for each row.
  std::string UseDatabase(const std::string& name) {
    const std::string dir = RecordDirectory() / name;
    std::filesystem::create_directory(dir);
    SetEnv("ZORVELDB", dir);
    return dir;
  }

  // Starts the organizer on an empty database, stores notes 1..kNotes (in
  // that order, so that the note file holds them so) and stops it again.
  void StoreNotes() {
    ASSERT_EQ(RunTool("startolm", {}), kStarted);
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    const uint32_t start = static_cast<uint32_t>(sys::Now()) + 60 * 86400;
    for (uint32_t i = 1; i <= kNotes; ++i) {
      NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, start + i * 3600, 1800, "Damage",
                                                "note " + std::to_string(i));
      n.controlNumber = base_ + i;
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    }
    ASSERT_EQ(NotesBack().size(), kNotes);
    CloseServiceConnection();
    ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  }

  // The numbers (1..kNotes) of the notes the running organizer serves.
  std::set<uint32_t> NotesBack() {
    std::set<uint32_t> back;
    for (uint32_t i = 1; i <= kNotes; ++i) {
      NoteRecord n;
      if (testing::FetchStoredNote(base_ + i, &n)) back.insert(i);
    }
    return back;
  }

  static std::set<uint32_t> Range(uint32_t from, uint32_t to) {
    std::set<uint32_t> numbers;
    for (uint32_t i = from; i <= to; ++i) numbers.insert(i);
    return numbers;
  }

  uint32_t base_ = 0;
};

// Before, every row but the cut file ended with "OLM Service Process
// started." and exit code 0 while no service ran and no note could be
// fetched; the cut file's repair was said only in the builder's log.
TEST_F(DamagedDatabaseStartTest, StartolmOnADatabaseItCannotOpenOrHadToRepair) {
  struct Row {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    // The notes that are intact after the damage.
    std::set<uint32_t> intact;
    // The database cannot be opened: the start is to fail naming it.
    bool refused = false;
  };
  // NOTE.OLM: a 480-byte header area, then one 480-byte record a note.
  const uint64_t half = (480 + kNotes * 480) / 2;
  const std::vector<Row> rows = {
      {"mode-and-flag",
       [](const std::string& dir) {
         WriteBytesAt(dir + "/NOTE.OLM", 8, {'\x06'});
         WriteBytesAt(dir + "/NOTE.OLM", 16, {'\xff'});
       },
       Range(1, kNotes)},
      {"random-header", [](const std::string& dir) { WriteBytesAt(dir + "/NOTE.OLM", 0, RandomBytes(128, 47)); },
       Range(1, kNotes)},
      {"random-parameter-file",
       [](const std::string& dir) {
         std::filesystem::resize_file(dir + "/OLM.DEF", 0);
         WriteBytesAt(dir + "/OLM.DEF", 0, RandomBytes(600, 48));
       },
       Range(1, kNotes)},
      {"cut-in-half", [&](const std::string& dir) { std::filesystem::resize_file(dir + "/NOTE.OLM", half); },
       Range(1, static_cast<uint32_t>((half - 480) / 480))},
      // Nothing to lose: made anew, and said.
      {"empty-note-file", [](const std::string& dir) { std::filesystem::resize_file(dir + "/NOTE.OLM", 0); }, {}},
      // Records of another kind than the parameter file says: no rebuild
      // may touch them.
      {"note-file-of-the-other-kind",
       [](const std::string& dir) {
         std::filesystem::copy_file(dir + "/ITEM.OLM", dir + "/NOTE.OLM",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       {},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = UseDatabase(row.name);
    StoreNotes();
    row.damage(dir);
    const std::vector<char> damaged = ReadBytes(dir + "/NOTE.OLM");

    int exitCode = -100;
    const std::string printed = RunTool("startolm", {}, &exitCode);
    if (row.refused) {
      EXPECT_EQ(exitCode, 1) << printed;
      EXPECT_NE(printed.find("OLM Service Process will not start!\r\n"), std::string::npos) << printed;
      EXPECT_NE(printed.find("The database in \"" + dir + "\" cannot be opened"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("OLM Service Process started."), std::string::npos) << printed;
      EXPECT_TRUE(ReadBytes(dir + "/NOTE.OLM") == damaged);
      EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
      continue;
    }
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_NE(printed.find("OLM Service Process started.\r\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("The database in \"" + dir + "\" was damaged and has been repaired: " +
                           std::to_string(row.intact.size()) + (row.intact.size() == 1 ? " note is" : " notes are") +
                           " in it"),
              std::string::npos)
        << printed;
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    EXPECT_EQ(NotesBack(), row.intact);
    CloseServiceConnection();
    ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  }
}

}  // namespace
}  // namespace olm
