// The builder program run on real database directories: creation of a new
// database, the repairs of a full check, its options and exit codes.
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

#include "builder/tests/builder_test_support.h"
#include "notedb/isam/file_header.h"

namespace builder_test {
namespace {

using isam::FileHeader;

FileHeader HeaderOf(const std::string& path, int at = 0) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  uint8_t raw[64] = {};
  if (bytes.size() >= static_cast<size_t>(at) + 64) std::memcpy(raw, bytes.data() + at, 64);
  return isam::DecodeFileHeader(raw);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class OlmbuildTest : public BuilderTest {};

// The headers every file of a new default database carries (fields of the
// 64-byte file header).
struct ExpectedHeader {
  const char* name;
  uint16_t nodeSize, recordLength, extensionSize, fileMode;
  int16_t fileType;
  uint8_t keyType, duplicates;
  uint32_t numrec;
  uint16_t leafMaxBytes, branchMaxBytes;
  int16_t leafMaxEntries, branchMaxEntries, keyLength;
};

TEST_F(OlmbuildTest, EmptyDirectoryGetsTheDefaultDatabase) {
  ASSERT_EQ(RunBuilderProgram(), 0);
  EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF")), kDefaultDefinitionText);

  const ExpectedHeader expected[] = {
      {"NOTE.OLM", 0, 480, 512, 2, 0, 0, 1, 479, 0, 0, 0, 0, 0},
      {"ITEM.OLM", 512, 20, 512, 6, 2, 0, 1, 511, 492, 498, 83, 49, 6},
      {"NCONTROL.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 492, 498, 62, 62, 4},
      {"NMATCH.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 464, 498, 24, 24, 16},
      {"NXMATCH.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 460, 498, 20, 20, 20},
      {"NAS.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 472, 498, 27, 27, 14},
      {"NXAS.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 464, 498, 24, 24, 16},
      {"ICONTROL.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 492, 498, 62, 62, 4},
      {"IMATCH.OLM", 512, 0, 1024, 2, 1, 1, 0, 511, 484, 498, 41, 41, 8},
  };
  for (const ExpectedHeader& e : expected) {
    SCOPED_TRACE(e.name);
    const FileHeader h = HeaderOf(DatabaseFile(e.name));
    EXPECT_EQ(FileSize(DatabaseFile(e.name)), e.numrec + 1u);
    EXPECT_EQ(h.Version, 97);
    EXPECT_EQ(h.NodeSize, e.nodeSize);
    EXPECT_EQ(h.RecordLength, e.recordLength);
    EXPECT_EQ(h.ExtensionSize, e.extensionSize);
    EXPECT_EQ(h.FileMode, e.fileMode);
    EXPECT_EQ(h.FileType, e.fileType);
    EXPECT_EQ(h.UpdateFlag, 0);
    EXPECT_EQ(h.KeyType, e.keyType);
    EXPECT_EQ(h.DuplicateFlag, e.duplicates);
    EXPECT_EQ(h.ActiveCount, 0u);
    EXPECT_EQ(h.DeletedHead, 0u);
    EXPECT_EQ(h.NUMREC, e.numrec);
    EXPECT_EQ(h.PhysicalEnd, e.numrec);
    EXPECT_EQ(h.RootNode, 0u);
    EXPECT_EQ(h.LeafMaxBytes, e.leafMaxBytes);
    EXPECT_EQ(h.BranchMaxBytes, e.branchMaxBytes);
    EXPECT_EQ(h.LeafMaxEntries, e.leafMaxEntries);
    EXPECT_EQ(h.BranchMaxEntries, e.branchMaxEntries);
    EXPECT_EQ(h.KeyLength, e.keyLength);
    EXPECT_EQ(h.MemberCount, 0);
    EXPECT_EQ(h.MemberNumber, 0);
  }
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Creating definition file!\n"));
  EXPECT_TRUE(Contains(log, "Creating item and note files!\n"));
  EXPECT_EQ(Count(log, "Rebuilding index file\n"), 7u);
  EXPECT_TRUE(Contains(log, "Rebuilding help info since item file rebuilt.\n"));
  EXPECT_TRUE(Contains(log, "Build Shutdown!\n"));
  ExpectEveryIndexReachesEveryRecord(ReadDatabase(database()));

  // A second run finds everything there and still rebuilds every index.
  ForgetLog();
  ASSERT_EQ(RunBuilderProgram(), 0);
  const std::string again = Log();
  EXPECT_FALSE(Contains(again, "Creating"));
  EXPECT_EQ(Count(again, "Rebuilding index file\n"), 7u);
}

TEST_F(OlmbuildTest, SoundDatabaseKeepsEveryRecord) {
  MakeDatabase(12, 9, {3, 7}, {2});
  const DatabaseContents before = ReadDatabase(database());
  ASSERT_EQ(before.notes.size(), 10u);
  ASSERT_EQ(before.items.size(), 8u);
  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(before, ReadDatabase(database()));
  // The deleted notes form the chain again, the last one found first.
  const FileHeader note = HeaderOf(DatabaseFile("NOTE.OLM"));
  EXPECT_EQ(note.ActiveCount, 10u);
  EXPECT_NE(note.DeletedHead, 0u);
}

// A damaged database and what the builder must make of it: every record
// that could be read before (through an index) can be read after, through
// every index, except the records the damage destroyed.
struct Damage {
  const char* name;
  // Damages the database in `db`; returns the notes and items destroyed.
  std::function<void(const std::string& db, std::vector<uint32_t>* lostNotes, std::vector<uint32_t>* lostItems)>
      apply;
  std::vector<std::string> logLines;  // lines the builder's log must hold
};

void SetFlag(const std::string& path, uint8_t flag) { PatchFile(path, 16, {flag}); }

const Damage kDamages[] = {
    {"note file left being changed (255)",
     [](const std::string& db, auto*, auto*) { SetFlag(db + "/NOTE.OLM", 255); },
     {"255 Data File is corrupt (flag = %d).\n", "Rebuilding data file.\n"}},
    {"item file compacted (99)",
     [](const std::string& db, auto*, auto*) { SetFlag(db + "/ITEM.OLM", 99); },
     {"File compacted; indicies must be rebuilt.\n"}},
    {"index left being changed (255)",
     [](const std::string& db, auto*, auto*) { SetFlag(db + "/NMATCH.OLM", 255); },
     {}},
    {"index nodes overwritten",
     [](const std::string& db, auto*, auto*) {
       PatchFile(db + "/NXAS.OLM", 512, std::vector<uint8_t>(1024, 0xA5));
       PatchFile(db + "/ICONTROL.OLM", 512 + 20, std::vector<uint8_t>(300, 0x00));
     },
     {}},
    {"index file cut to a few bytes",
     [](const std::string& db, auto*, auto*) { TruncateFile(db + "/NCONTROL.OLM", 30); },
     {}},
    {"index file missing",
     [](const std::string& db, auto*, auto*) { std::filesystem::remove(db + "/IMATCH.OLM"); },
     {}},
    {"note file cut inside its last record",
     [](const std::string& db, std::vector<uint32_t>* lostNotes, auto*) {
       const uint32_t last = RecordPosition(db, 0, 12);
       TruncateFile(db + "/NOTE.OLM", last + 300);
       lostNotes->push_back(12);
     },
     {"480 Can't read n bytes: %d\n", "300 ... got: %d\n"}},
    {"item file cut inside its last record",
     [](const std::string& db, auto*, std::vector<uint32_t>* lostItems) {
       const uint32_t last = RecordPosition(db, 1, 9);
       TruncateFile(db + "/ITEM.OLM", last + 5);
       lostItems->push_back(9);
     },
     {}},
    {"item slot header destroyed in the middle of the file",
     [](const std::string& db, auto*, std::vector<uint32_t>* lostItems) {
       const uint32_t at = RecordPosition(db, 1, 4);
       PatchFile(db + "/ITEM.OLM", at - 6, {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0xEE, 0xEE});
       lostItems->push_back(4);
     },
     {"No record at: %d\n", "Good recmrk acquired at offset %lx\n"}},
};

class OlmbuildRepairTest : public BuilderTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(OlmbuildRepairTest, EveryReadableRecordSurvives) {
  const Damage& damage = kDamages[GetParam()];
  SCOPED_TRACE(damage.name);
  MakeDatabase(12, 9, {5}, {6});
  DatabaseContents expected = ReadDatabase(database());
  std::vector<uint32_t> lostNotes, lostItems;
  damage.apply(database(), &lostNotes, &lostItems);
  for (uint32_t n : lostNotes) expected.notes.erase(NoteBytes(n));
  for (uint32_t n : lostItems) expected.items.erase(ItemBytes(n));

  ASSERT_EQ(RunBuilderProgram(), 0) << Log();
  ExpectSameContents(expected, ReadDatabase(database()));
  const std::string log = Log();
  for (const std::string& line : damage.logLines) EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;

  // What the builder made is sound: a second run changes nothing readable.
  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(expected, ReadDatabase(database()));
}

INSTANTIATE_TEST_SUITE_P(Damages, OlmbuildRepairTest, ::testing::Range<size_t>(0, std::size(kDamages)));

TEST_F(OlmbuildTest, LargeFilesAreCompactedAndKeepTheirRecords) {
  MakeDatabase(40, 60, {2, 9, 10, 31}, {3, 4, 5, 40});
  const DatabaseContents before = ReadDatabase(database());
  const uint64_t noteSize = FileSize(DatabaseFile("NOTE.OLM"));
  const uint64_t itemSize = FileSize(DatabaseFile("ITEM.OLM"));
  ASSERT_GT(noteSize, 10000u);
  ASSERT_GT(itemSize, 10000u);

  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(before, ReadDatabase(database()));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "File compation complete.\n"), 2u) << log;
  EXPECT_TRUE(Contains(log, "4 Deleted records removed: %d\n"));
  EXPECT_TRUE(Contains(log, "Deleted bytes removed: %d\n"));
  const FileHeader note = HeaderOf(DatabaseFile("NOTE.OLM"));
  EXPECT_EQ(note.NUMREC, 480u + 36u * 480u - 1);
  EXPECT_EQ(note.DeletedHead, 0u);
  EXPECT_LT(FileSize(DatabaseFile("NOTE.OLM")), noteSize);
  EXPECT_LT(FileSize(DatabaseFile("ITEM.OLM")), itemSize);
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("OLMBUILD.TMP")));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("OLMBUILD.OLD")));
}

TEST_F(OlmbuildTest, NoCompactLeavesLargeFilesAsTheyAre) {
  MakeDatabase(40, 60, {2, 9});
  const DatabaseContents before = ReadDatabase(database());
  const uint64_t noteSize = FileSize(DatabaseFile("NOTE.OLM"));
  ASSERT_EQ(RunBuilderProgram({"-nocompact"}), 0);
  ExpectSameContents(before, ReadDatabase(database()));
  EXPECT_EQ(Count(Log(), "Skipping file compaction...\n"), 2u);
  EXPECT_FALSE(Contains(Log(), "Attempting to compact file"));
  EXPECT_EQ(FileSize(DatabaseFile("NOTE.OLM")), noteSize);
}

}  // namespace
}  // namespace builder_test
