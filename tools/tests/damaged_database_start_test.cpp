// startolm on a database that was damaged while the organizer was stopped,
// against the real back end (service, keeper, builder; olmprobe as the
// reporter). Each row stores 30 notes, each with a memo, through the
// test's own connection, stops the organizer, damages the files as a cut
// power or a stray write leaves them, and starts again: every intact note
// and memo comes back and the repair is said with what it kept and lost,
// or the start fails naming the database and why, with nothing changed.
// Never a silent "started" over a database that does not serve. A
// settings file that cannot be used is told as the start ends.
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

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "notedb/isam/default_parameter_file.h"
#include "platform/system/byte_codec.h"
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
  std::string Database(const std::string& name) { return RecordDirectory() / name; }
  std::string UseDatabase(const std::string& name) {
    const std::string dir = Database(name);
    std::filesystem::create_directory(dir);
    SetEnv("ZORVELDB", dir);
    return dir;
  }

  // Starts the organizer on an empty database, stores memos and notes
  // 1..kNotes (in that order, so that the files hold them so), each note
  // naming its memo, and stops it again.
  void StoreNotes() {
    ASSERT_EQ(RunTool("startolm", {}), kStarted);
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    const uint32_t start = static_cast<uint32_t>(sys::Now()) + 60 * 86400;
    for (uint32_t i = 1; i <= kNotes; ++i) {
      const std::vector<uint8_t> memo = Memo(i);
      ASSERT_EQ(SendItem(kAddItem, memo.data(), memo.size()), 0);
      NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, start + i * 3600, 1800, "Damage",
                                                "note " + std::to_string(i));
      n.controlNumber = base_ + i;
      n.memoNumber = MemoNumber(i);
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    }
    ASSERT_EQ(NotesBack().size(), kNotes);
    ASSERT_EQ(MemosBack().size(), kNotes);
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

  uint32_t MemoNumber(uint32_t i) const { return base_ + 1000 + i; }

  // The memo of note i: 200 characters, so that the item file is long.
  std::vector<uint8_t> Memo(uint32_t i) const {
    const std::string text = "memo " + std::to_string(i) + std::string(195, '.');
    std::vector<uint8_t> item(kItemFixedPartSize + text.size() + 1, 0);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.itemId = kItemMemoText;
    fixed.controlNumber = MemoNumber(i);
    EncodeItemFixedPart(fixed, item.data());
    std::copy(text.begin(), text.end(), item.begin() + kItemValueOffset);
    return item;
  }

  // The numbers (1..kNotes) of the memos the running organizer serves
  // whole.
  std::set<uint32_t> MemosBack() {
    std::set<uint32_t> back;
    for (uint32_t i = 1; i <= kNotes; ++i) {
      std::vector<uint8_t> item(kItemPlainMaxLength, 0);
      sys::StoreU32(item.data() + kItemControlNumberOffset, MemoNumber(i));
      int found = 0;
      if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || found != 1) continue;
      // As stored: its number, kind and text (the keeper stamps the rest).
      const std::vector<uint8_t> stored = Memo(i);
      if (sys::LoadU32(item.data() + kItemControlNumberOffset) == MemoNumber(i) &&
          std::equal(stored.begin() + kItemItemIdOffset, stored.begin() + kItemItemIdOffset + 2,
                     item.begin() + kItemItemIdOffset) &&
          std::equal(stored.begin() + kItemValueOffset, stored.end(), item.begin() + kItemValueOffset)) {
        back.insert(i);
      }
    }
    return back;
  }

  // What the repair is to say it kept and lost of the notes and of the
  // memos they name: `notes` of kNotes notes are left, `memos` of theirs.
  static std::string Census(size_t notes, size_t memos, size_t named) {
    auto part = [](size_t kept, size_t of, const std::string& thing) {
      std::string text = std::to_string(kept) + " " + thing + (kept == 1 ? " is" : "s are") + " in it";
      if (of > kept) text += ", " + std::to_string(of - kept) + (of - kept == 1 ? " is" : " are") + " lost";
      return text;
    };
    std::string text = part(notes, kNotes, "note");
    if (named > 0) text += "; " + part(memos, named, "memo");
    return text;
  }

  static std::set<uint32_t> Without(std::set<uint32_t> numbers, uint32_t number) {
    numbers.erase(number);
    return numbers;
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
// fetched; the cut file's repair was said only in the builder's log. Then
// the repair said only how many notes were left: "30 notes are in it"
// when the cut item file had lost most memos, "15 notes are in it" when
// 15 were lost, and nothing of a note whose text had lost its end.
TEST_F(DamagedDatabaseStartTest, StartolmOnADatabaseItCannotOpenOrHadToRepair) {
  struct Row {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    // The notes that are intact after the damage (their memos too, unless
    // `memosCut`).
    std::set<uint32_t> intact;
    // The database cannot be opened: the start is to fail naming it.
    bool refused = false;
    // The item file was cut: the memos that come back are the ones kept.
    bool memosCut = false;
    // Also said, each on a line of its own (as far as given: a lost
    // note's day is the test's).
    std::vector<std::string> said = {};
    // Only the definition file was damaged: no more is said of the rest.
    bool definitionOnly = false;
  };
  // NOTE.OLM: a 480-byte header area, then one 480-byte record a note.
  const uint64_t half = (480 + kNotes * 480) / 2;
  const uint32_t halfNotes = static_cast<uint32_t>((half - 480) / 480);
  // Note 7's who text runs to the end of its field: no program writes a
  // note so. The note file is left marked as a stopped keeper leaves it.
  const uint64_t seventh = 480 + 6 * 480;
  const std::vector<Row> rows = {
      {"mode-and-flag",
       [](const std::string& dir) {
         WriteBytesAt(dir + "/NOTE.OLM", 8, {'\x06'});
         WriteBytesAt(dir + "/NOTE.OLM", 16, {'\xff'});
       },
       Range(1, kNotes), false, false, {"Nothing was lost."}},
      {"random-header", [](const std::string& dir) { WriteBytesAt(dir + "/NOTE.OLM", 0, RandomBytes(128, 47)); },
       Range(1, kNotes)},
      {"random-parameter-file",
       [](const std::string& dir) {
         std::filesystem::resize_file(dir + "/OLM.DEF", 0);
         WriteBytesAt(dir + "/OLM.DEF", 0, RandomBytes(600, 48));
       },
       Range(1, kNotes), false, false,
       {"The definition file of the database in \"" + Database("random-parameter-file") +
            "\" was damaged and has been made anew: " + Census(kNotes, kNotes, kNotes) + ".\r\n"
            "The damaged definition file is kept as OLM.DEF.BAD.\r\nNothing was lost.\r\n"},
       true},
      {"cut-in-half", [&](const std::string& dir) { std::filesystem::resize_file(dir + "/NOTE.OLM", half); },
       Range(1, halfNotes), false, false,
       {"The file of the notes (NOTE.OLM) was cut short: its end is missing.",
        "Lost: the note of ",
        "\"Damage\", \"note " + std::to_string(halfNotes + 1) + "\".\r\n" + std::to_string(kNotes - halfNotes - 1) +
            " more lost notes could not be read.\r\nWhat the lost note held is kept in NOTE.OLM.BAD.\r\n"
            "Enter again what is lost."}},
      // Nothing to lose but what the file held: made anew, and said.
      {"empty-note-file", [](const std::string& dir) { std::filesystem::resize_file(dir + "/NOTE.OLM", 0); }, {}},
      {"cut-item-file",
       [](const std::string& dir) {
         std::filesystem::resize_file(dir + "/ITEM.OLM", std::filesystem::file_size(dir + "/ITEM.OLM") / 2);
       },
       Range(1, kNotes), false, true,
       {"The file of the memos (ITEM.OLM) was cut short: its end is missing.", "Lost: the memo of the note of ",
        "Enter again what is lost."}},
      {"note-text-without-its-end",
       [&](const std::string& dir) {
         WriteBytesAt(dir + "/NOTE.OLM", seventh + 64, std::vector<char>(80, 'W'));
         WriteBytesAt(dir + "/NOTE.OLM", 16, {'\xff'});
       },
       Without(Range(1, kNotes), 7), false, false,
       {"The file of the notes (NOTE.OLM) was being changed when the organizer or the computer stopped; it has "
        "been put in order.",
        "Lost: the note of ",
        "\", \"note 7\".\r\nWhat the lost note held is kept in NOTE.OLM.BAD.\r\nEnter again what is lost."}},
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
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    EXPECT_EQ(NotesBack(), row.intact);
    // The memos of the intact notes that come back whole (a memo of a note
    // set aside stays in the item file).
    std::set<uint32_t> memos;
    for (uint32_t i : MemosBack()) {
      if (row.intact.count(i) != 0) memos.insert(i);
    }
    if (row.memosCut) {
      EXPECT_GT(memos.size(), 0u);
      EXPECT_LT(memos.size(), row.intact.size());
    } else {
      EXPECT_EQ(memos, row.intact);
    }
    CloseServiceConnection();
    const std::string census = Census(row.intact.size(), memos.size(), row.intact.size());
    if (!row.definitionOnly) {
      EXPECT_NE(printed.find("The database in \"" + dir + "\" was damaged and has been repaired: " + census + ".\r\n"),
                std::string::npos)
          << printed;
    }
    for (const std::string& line : row.said) EXPECT_NE(printed.find(line), std::string::npos) << printed;
    if (std::string(row.name) == "note-text-without-its-end") {
      // Kept byte for byte beside the note file, for a look.
      const std::vector<char> record(damaged.begin() + static_cast<std::ptrdiff_t>(seventh),
                                     damaged.begin() + static_cast<std::ptrdiff_t>(seventh + 480));
      EXPECT_TRUE(ReadBytes(dir + "/NOTE.OLM.BAD") == record);
    }
    ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  }
}

// OLMSERVE.INI cut short or of a version no reader knows: the organizer
// starts on the default settings, and says so once the start is done,
// naming the file; a sound file, or none (a new database), says nothing.
// Before, the settings went back to the defaults without a word (a dial
// prefix set in Setup was gone).
TEST_F(DamagedDatabaseStartTest, ASettingsFileThatCannotBeUsedIsToldAsTheStartEnds) {
  const std::string dir = UseDatabase("settings");
  ASSERT_EQ(RunTool("startolm", {}), kStarted);  // a new database: no settings yet
  ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
  ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  ContextRecord settings = MakeDefaultContextRecord();
  SetFieldText(settings.dialPrefix, "9,");
  std::vector<char> sound(kContextRecordSize);
  EncodeContextRecord(settings, reinterpret_cast<uint8_t*>(sound.data()));
  const std::string file = dir + "/OLMSERVE.INI";
  const std::string unusable = "The settings file \"" + file + "\" cannot be used (";
  const std::string defaults = "): the default settings are in use.\r\n";
  struct Row {
    const char* name;
    size_t keep;      // bytes of the sound file kept
    int16_t version;  // 0: as it is
    std::string said;
  };
  const std::vector<Row> rows = {
      {"sound", kContextRecordSize, 0, ""},
      {"empty", 0, 0, unusable + "it holds 0 of its 480 bytes" + defaults},
      {"half", kContextRecordSize / 2, 0, unusable + "it holds 240 of its 480 bytes" + defaults},
      {"version 5", kContextRecordSize, 5, unusable + "its settings are of version 5, where 87 to 299 can be read" + defaults},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(row.keep));
    if (row.version != 0) sys::StoreU16(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint16_t>(row.version));
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    int exitCode = -100;
    const std::string printed = RunTool("startolm", {}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(printed, row.said.empty() ? kStarted : kStarted + row.said + "\r\n") << printed;
    // The file stays as it was until the settings are saved again.
    EXPECT_TRUE(ReadBytes(file) == bytes);
    ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  }
}

// An "OLM.DEF" that reads but describes files the engine cannot make or
// open: the builder keeps it aside, names what is wrong with it and makes
// the default anew, and the organizer starts with every note. Before,
// creating took key type 5 and opening refused it ("the builder could not
// repair it: (error 52)"); records of 2 bytes, keys that a node cannot
// hold three of, a negative count of members and a member in the slot of
// another index passed the reader and stopped the builder ("NOT0 cannot be
// examined (error 21)"), so the organizer did not start until the file was
// mended by hand; a segment of an unknown mode was said to lie outside the
// record. The person reads that the definition file alone was damaged and
// made anew; what was wrong with it is in the builder's log.
TEST_F(DamagedDatabaseStartTest, ADefinitionFileTheEngineCannotBuildFromIsKeptAsideAndMadeAnew) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;  // each text replaced once
    std::string fault;
  };
  const std::vector<Row> rows = {
      {"key type", {{"2 NCONTROL.OLM  4 1 ", "2 NCONTROL.OLM  4 5 "}}, "file 2 has a key type no index can have"},
      {"2-byte records",
       {{"6 7 4 2\n", "6 7 4 3\n"},
        {"8 IMATCH.OLM 8 1 0 0 1024 2 0 0 1\n  4 8 0\n",
         "8 IMATCH.OLM 8 1 0 0 1024 2 0 0 1\n  4 8 0\n9 NOT0 2 512 2 0\n"}},
       "data file 9 has a record length no data file can have"},
      {"nodes of one sector",
       {{"6 7 4 2\n", "6 7 1 2\n"}, {"3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n  4 16 0\n",
                                     "3 NMATCH.OLM 40 1 0 0 1024 2 0 0 1\n  4 40 0\n"}},
       "a node cannot hold three keys of file 3"},
      {"negative members", {{"8 IMATCH.OLM 8 1 0 0 ", "8 IMATCH.OLM 8 1 0 -1 "}},
       "index 8 has fewer than 0 or more than 31 members"},
      {"member in the slot of an index",
       {{"1 ITEM.OLM 20 512 6 2\n", "1 ITEM.OLM 20 512 6 3\n"},
        {"7 ICONTROL.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 0\n",
         "7 ICONTROL.OLM 4 1 0 1 1024 2 0 0 1\n  4 4 0\n8 8 1 0 0 0 1\n  4 8 0\n"}},
       "file number 8 is given twice"},
      {"a name given twice", {{"3 NMATCH.OLM", "3 NCONTROL.OLM"}}, "the name of file 3 is given to another file too"},
      {"segment of an unknown mode", {{"3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n  4 16 0\n",
                                       "3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n  4 16 6\n"}},
       "a key segment of file 3 has a mode no key segment can have"},
      // Definitions the engine builds from but the organizer cannot use:
      // the builder would re-cut the stored notes to other records and
      // the keeper would read and write past its notes.
      {"500-byte notes", {{"0 NOTE.OLM 480 ", "0 NOTE.OLM 500 "}},
       "data file 0 is not the note file the organizer keeps: fixed-length records of 480 bytes"},
      {"variable-length notes", {{"0 NOTE.OLM 480 512 2 ", "0 NOTE.OLM 480 512 6 "}},
       "data file 0 is not the note file the organizer keeps: fixed-length records of 480 bytes"},
      {"fixed-length items", {{"1 ITEM.OLM 20 512 6 ", "1 ITEM.OLM 20 512 2 "}},
       "data file 1 is not the item file the organizer keeps: variable-length records behind a 20-byte part"},
      {"a note key on the memo file",
       {{"0 NOTE.OLM 480 512 2 5\n", "0 NOTE.OLM 480 512 2 4\n"},
        {"2 NCONTROL.OLM  4 1 0 0 1024 2 0 0 1\n  4 4 0\n", ""},
        {"1 ITEM.OLM 20 512 6 2\n", "1 ITEM.OLM 20 512 6 3\n2 NCONTROL.OLM  4 1 0 0 1024 2 0 0 1\n  4 4 0\n"}},
       "index 2 is not the index the organizer finds its notes and items by"},
      {"a key of another length",
       {{"3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n  4 16 0\n", "3 NMATCH.OLM 12 1 0 0 1024 2 0 0 1\n  4 12 0\n"}},
       "index 3 is not the index the organizer finds its notes and items by"},
  };
  const std::string dir = UseDatabase("definitions");
  StoreNotes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = isam::kDefaultParameterFileText;
    for (const auto& [from, to] : row.edits) {
      ASSERT_NE(text.find(from), std::string::npos) << from;
      text.replace(text.find(from), from.size(), to);
    }
    std::filesystem::remove(dir + "/OLM.DEF.BAD");
    std::ofstream(dir + "/OLM.DEF", std::ios::binary | std::ios::trunc) << text;
    int exitCode = -100;
    const std::string printed = RunTool("startolm", {}, &exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_NE(printed.find("The definition file of the database in \"" + dir +
                           "\" was damaged and has been made anew: " + Census(kNotes, kNotes, kNotes) +
                           ".\r\n"
                           "The damaged definition file is kept as OLM.DEF.BAD.\r\n"
                           "Nothing was lost.\r\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
    EXPECT_NE(LogText().find("Damaged definition file: " + row.fault), std::string::npos) << LogText();
    const std::vector<char> kept = ReadBytes(dir + "/OLM.DEF.BAD");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), text);
    const std::vector<char> made = ReadBytes(dir + "/OLM.DEF");
    EXPECT_EQ(std::string(made.begin(), made.end()), isam::kDefaultParameterFileText);
    if (exitCode == 0) {
      ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
      EXPECT_EQ(NotesBack(), Range(1, kNotes));
      EXPECT_EQ(MemosBack(), Range(1, kNotes));
      CloseServiceConnection();
      ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
    }
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  }
}

// A note file that is a link to a device reads as endless zeros and takes
// every write without keeping it: the start fails, naming the file and
// what it is, and the link stays. Before, the note file was made anew,
// empty, with no cause given.
TEST_F(DamagedDatabaseStartTest, ANoteFileThatIsALinkToADeviceIsRefusedNamingIt) {
  const std::string dir = UseDatabase("device");
  ASSERT_EQ(RunTool("startolm", {}), kStarted);
  ASSERT_EQ(RunTool("stopolm", {"-w"}), "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n");
  ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  std::filesystem::remove(dir + "/NOTE.OLM");
  std::filesystem::create_symlink("/dev/zero", dir + "/NOTE.OLM");
  int exitCode = -100;
  const std::string printed = RunTool("startolm", {}, &exitCode);
  if (exitCode == 0) RunTool("stopolm", {"-w"});
  EXPECT_EQ(exitCode, 1) << printed;
  EXPECT_NE(printed.find("The database in \"" + dir + "\" cannot be opened: the builder could not repair it: "
                         "NOTE.OLM is a device (a link to \"/dev/zero\"), where a regular file is expected "
                         "(error 12)."),
            std::string::npos)
      << printed;
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/NOTE.OLM"));
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
}

}  // namespace
}  // namespace olm
