// Damage that the files' headers and update marks do not show, found when
// the keeper opens the database: every trial ends in a builder run, and
// every record the damage did not destroy is served afterwards, through
// each way the keeper finds notes and items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "notedb/isam/file_header.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/open_check.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

namespace fs = std::filesystem;

// Notes get the numbers 3000 to 3119 and items 8000 to 8089, so the two ranges never overlap.
constexpr uint32_t kFirstNote = 3000;
constexpr uint32_t kFirstItem = 8000;
constexpr int kNotes = 120;
constexpr int kItems = 90;

// A file that can't be opened reads as an empty string, not as an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The buffer starts zeroed and only the bytes present are copied, so a file shorter than a header
// decodes as if padded with zeros.
isam::FileHeader HeaderOf(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  uint8_t raw[isam::kFileHeaderSize] = {};
  for (size_t i = 0; i < sizeof raw && i < bytes.size(); ++i) raw[i] = static_cast<uint8_t>(bytes[i]);
  return isam::DecodeFileHeader(raw);
}

void Truncate(const std::string& path, uint64_t size) { fs::resize_file(path, size); }

// XOR with 0x5A changes any byte value, for example 0x00 to 0x5A. The assertion leaves only this
// helper when the offset is past the end; the file is then untouched and the calling test goes on.
void FlipByte(const std::string& path, uint64_t at) {
  std::string bytes = ReadBytes(path);
  ASSERT_LT(at, bytes.size()) << path;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  WriteBytes(path, bytes);
}

struct Trial {
  // Must begin with the file's name followed by a space, since the trial loop takes the file to
  // damage from it.
  std::string name;
  std::function<void(const std::string& path)> damage;
  // Records the damage destroys: the last note or item in the file.
  bool losesLastNote = false;
  bool losesLastItem = false;
};

// SetUp fills a database, closes it and keeps a copy of its files under pristine, so that one test
// can damage them many times and go back to the same start through Restore.
class OpenCheckTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    ASSERT_TRUE(InstallRealBuilder()) << "the builder is not built";
    Open();
    for (int i = 0; i < kNotes; ++i) {
      // One-hour notes laid end to end: note i starts i hours after 8:00 on April 1 and ends as
      // the next begins.
      ASSERT_EQ(AddNote(MakeNote(kFirstNote + i, Day(1998, 4, 1, 8) + i * 3600u, Day(1998, 4, 1, 9) + i * 3600u)), 0);
    }
    for (int i = 0; i < kItems; ++i) {
      std::vector<uint8_t> memo = MakeTextItem(kFirstItem + i, 13, 0, "memo " + std::to_string(i), 40 + i * 7);
      ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
    }
    // The copy is taken only once the database is closed, so it holds files that open without a
    // builder run.
    Close();
    fs::create_directories(dir_ / "pristine");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      // The pristine directory lies inside the directory being walked; the test for regular files
      // keeps it from being copied.
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / ("pristine/" + entry.path().filename().string()));
    }
  }

  // Overwrites the files that were saved and leaves others in place. Call it with the database
  // closed, as the trial loop does.
  void Restore() {
    for (const auto& entry : fs::directory_iterator(dir_ / "pristine")) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename().string(), fs::copy_options::overwrite_existing);
    }
  }

  // The notes and items served, found by number and by the time indexes.
  void ExpectServed(std::set<uint32_t> notes, std::set<uint32_t> items) {
    for (uint32_t number : notes) {
      olm::NoteRecord note;
      note.controlNumber = number;
      EXPECT_EQ(GetNoteByControlNumber(&note), 0) << "note " << number;
    }
    std::set<uint32_t> byTime, byDue;
    olm::NoteRecord found;
    // Flags 0 starts the search and 1 asks for the note after the last one found; the loop ends at
    // the first nonzero result. The search by due time below runs the same way.
    for (unsigned flags = 0; FindNoteOverlapRange(0, 0xFFFFFFF0u, flags, &found, nullptr) == 0; flags = 1) {
      byTime.insert(found.controlNumber);
    }
    for (unsigned flags = 0; FindOverlapAbsolute(0, 0xFFFFFFF0u, flags, &found, nullptr, 0, 0) == 0; flags = 1) {
      byDue.insert(found.controlNumber);
    }
    // Whole sets are compared, so an index that still serves a destroyed note fails here just as
    // one that misses a note does.
    EXPECT_EQ(byTime, notes);
    EXPECT_EQ(byDue, notes);
    for (uint32_t number : items) {
      std::vector<uint8_t> item(480, 0);
      // ReadItem takes the wanted control number from the buffer, at offset 4, before it fills the
      // buffer.
      sys::StoreU32(item.data() + 4, number);
      uint32_t length = 0;
      EXPECT_EQ(ReadItem(item.data(), 0, item.size(), &length), 0) << "item " << number;
    }
  }
};

// The counterpart to the trials: without damage there is no builder call, so the calls seen there
// come from the damage.
TEST_F(OpenCheckTest, ASoundDatabaseOpensWithoutTheBuilder) {
  Open();
  EXPECT_EQ(FindOpenDamage(), "");
  EXPECT_EQ(LogText().find("Call to RebuildISAM"), std::string::npos) << LogText();
  Close();
}

TEST_F(OpenCheckTest, DamageTrialsEndInABuilderRunAndEveryIntactRecordIsServed) {
  std::vector<Trial> trials;
  const char* indexes[] = {"NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM", "NXAS.OLM", "ICONTROL.OLM",
                           "IMATCH.OLM"};
  for (const char* index : indexes) {
    const std::string name = index;
    trials.push_back({name + " cut after its header", [](const std::string& p) { Truncate(p, 512); }});
    // Relies on NUMREC holding the offset of the file's last byte, so that a file cut to that
    // length is one byte short.
    trials.push_back({name + " cut by one byte", [](const std::string& p) {
                        Truncate(p, HeaderOf(p).NUMREC);
                      }});
    trials.push_back({name + " with its entry count flipped",
                      [](const std::string& p) { FlipByte(p, isam::header_offsets::kActiveCount); }});
    trials.push_back({name + " with its root flipped",
                      [](const std::string& p) { FlipByte(p, isam::header_offsets::kRootNode + 1); }});
  }
  // Record i starts at 480 * (1 + i), so the last of the 120 starts at 57600. Cutting at 57800
  // leaves 200 of its 480 bytes: that note is lost and the 119 before it are whole.
  trials.push_back({"NOTE.OLM inside its last record",
                    [](const std::string& p) { Truncate(p, 480u * kNotes + 200); }, true, false});
  // Only the header is wrong here. No record is destroyed, so all 120 notes are expected back.
  trials.push_back({"NOTE.OLM with its record count flipped",
                    [](const std::string& p) { FlipByte(p, isam::header_offsets::kActiveCount); }});
  trials.push_back({"ITEM.OLM cut short", [](const std::string& p) { Truncate(p, HeaderOf(p).NUMREC - 2); }, false,
                    true});
  for (Trial& t : trials) {
    SCOPED_TRACE(t.name);
    Restore();
    const std::string file = t.name.substr(0, t.name.find(' '));
    t.damage(Path(file));
    ReopenLog();
    // Marks where the log ends before the open, so that the text checked below was written by this
    // trial's open.
    const size_t logged = LogText().size();
    ASSERT_EQ(OpenDatabase(2, 0), 0) << LogText();
    const std::string log = LogText().substr(logged);
    EXPECT_NE(log.find("Damaged database:"), std::string::npos) << log;
    EXPECT_NE(log.find("Call to RebuildISAM"), std::string::npos) << log;
    std::set<uint32_t> notes, items;
    // A trial that loses the last note expects 3000 to 3118, the others 3000 to 3119; items are
    // treated likewise.
    for (int i = 0; i < kNotes - (t.losesLastNote ? 1 : 0); ++i) notes.insert(kFirstNote + i);
    for (int i = 0; i < kItems - (t.losesLastItem ? 1 : 0); ++i) items.insert(kFirstItem + i);
    ExpectServed(notes, items);
    Close();
    // EXPECT failures don't end the loop by themselves. Stopping here keeps the files of the first
    // failing trial from being overwritten by the next Restore.
    if (HasFailure()) break;
  }
}

// Damage the cheap look cannot see: a record gone behind its indexes'
// back. The lookup that finds the index leading to no record logs it and
// leaves the note file marked, so the next open has the builder check the
// database; every other record is served then.
TEST_F(OpenCheckTest, ALookupThatFindsNoRecordHasTheNextOpenRunTheBuilder) {
  const uint32_t gone = kFirstNote + kNotes / 2;
  std::string bytes = ReadBytes(Path("NOTE.OLM"));
  // The first 480 bytes come before the records, so note 3060, the 61st added, starts at 480 * 61
  // = 29280.
  const size_t at = 480u * (1 + kNotes / 2);  // the records follow one another in the order added
  ASSERT_LT(at, bytes.size());
  bytes[at] = static_cast<char>(0xFF);
  WriteBytes(Path("NOTE.OLM"), bytes);

  Open();
  EXPECT_EQ(LogText().find("Call to RebuildISAM"), std::string::npos) << "the damage is not seen at open";
  olm::NoteRecord note;
  note.controlNumber = gone;
  EXPECT_NE(GetNoteByControlNumber(&note), 0);
  EXPECT_NE(LogText().find("Index leads to no record"), std::string::npos) << LogText();
  Close();
  // Read between the two opens: closing must leave the mark standing, because it is what makes the
  // next open call the builder.
  EXPECT_EQ(UpdateFlagOf("NOTE.OLM"), 255);

  Open();
  // The whole log is searched, but the check after the first open showed that no such line was
  // there before.
  EXPECT_NE(LogText().find("Call to RebuildISAM"), std::string::npos) << LogText();
  std::set<uint32_t> notes, items;
  for (int i = 0; i < kNotes; ++i) {
    if (kFirstNote + i != gone) notes.insert(kFirstNote + i);
  }
  for (int i = 0; i < kItems; ++i) items.insert(kFirstItem + i);
  ExpectServed(notes, items);
  Close();
}

}  // namespace
}  // namespace notedb::testing
