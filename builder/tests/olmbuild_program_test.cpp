// The builder program run on real database directories: creation of a new
// database, the repairs of a full check, its options and exit codes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "builder/builder_main.h"
#include "foundation/database_turn.h"
#include "foundation/note_span_file.h"
#include "builder/tests/builder_test_support.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/file.h"
#include "platform/system/lock_file.h"
#include "platform/system/process.h"
#include "tests/support/polling.h"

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

// The end of a data file ends its scan: a run over sound files, with and
// without compaction, logs no read as failed. A record cut short is still
// reported (the damage table below).
TEST_F(OlmbuildTest, TheEndOfASoundFileIsNoShortRead) {
  MakeDatabase(40, 60, {2, 9}, {3, 4});
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-nocompact"}, std::vector<std::string>{}}) {
    ForgetLog();
    ASSERT_EQ(RunBuilderProgram(options), 0);
    const std::string log = Log();
    EXPECT_FALSE(Contains(log, "Can't read n bytes")) << log;
    EXPECT_FALSE(Contains(log, "... got")) << log;
  }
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
    {"note header with another record length",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/NOTE.OLM", 4, {0x90, 0x01}); },
     {"Rebuilding data file.\n"}},
    {"note header with a member's count and number",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/NOTE.OLM", 60, {5, 0, 3, 0}); },
     {"Rebuilding data file.\n"}},
    {"note header with an index's node size, key type and key length",
     [](const std::string& db, auto*, auto*) {
       PatchFile(db + "/NOTE.OLM", 2, {0x00, 0x08});
       PatchFile(db + "/NOTE.OLM", 17, {2});
       PatchFile(db + "/NOTE.OLM", 58, {100, 0});
     },
     {"Rebuilding data file.\n"}},
    {"note header of an index file with two members",
     [](const std::string& db, auto*, auto*) {
       PatchFile(db + "/NOTE.OLM", 10, {1, 0});
       PatchFile(db + "/NOTE.OLM", 60, {2, 0});
     },
     {"Rebuilding data file.\n"}},
    {"item header of an index file with 31 members",
     [](const std::string& db, auto*, auto*) {
       PatchFile(db + "/ITEM.OLM", 10, {1, 0});
       PatchFile(db + "/ITEM.OLM", 60, {31, 0});
     },
     {"Rebuilding data file.\n"}},
    {"item header with a member's number",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/ITEM.OLM", 60, {0, 0, 1, 0}); },
     {"Rebuilding data file.\n"}},
    {"item header of an older version",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/ITEM.OLM", 0, {95, 0}); },
     {"Rebuilding data file.\n"}},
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
    {"item header's node size with its high byte zeroed",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/ITEM.OLM", 3, {0}); },
     {"512 Node size restored from the parameter file: %d\n", "Rebuilding data file.\n"}},
    {"item header's node size too small for three keys",
     [](const std::string& db, auto*, auto*) { PatchFile(db + "/ITEM.OLM", 2, {32, 0}); },
     {"512 Node size restored from the parameter file: %d\n"}},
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

// Files that an interrupted run (of this builder or an older one) left
// under temporary names: each goes back where it belongs before anything is
// created, and nothing of the database is lost.
struct Leftovers {
  const char* name;
  std::function<void(const std::string& db)> arrange;
};

void Move(const std::string& db, const std::string& from, const std::string& to) {
  std::filesystem::rename(db + "/" + from, db + "/" + to);
}
void Copy(const std::string& db, const std::string& from, const std::string& to) {
  std::filesystem::copy_file(db + "/" + from, db + "/" + to);
}

const Leftovers kLeftovers[] = {
    {"note file between the two renames of a swap",
     [](const std::string& db) {
       Copy(db, "NOTE.OLM", "OLMBUILD.TMP");
       Move(db, "NOTE.OLM", "OLMBUILD.OLD");
     }},
    {"note file only as the compaction copy",
     [](const std::string& db) { Move(db, "NOTE.OLM", "OLMBUILD.TMP"); }},
    {"item file between the two renames of a swap",
     [](const std::string& db) {
       Copy(db, "ITEM.OLM", "OLMBUILD.TMP");
       Move(db, "ITEM.OLM", "OLMBUILD.OLD");
     }},
    {"swap finished, source not yet deleted",
     [](const std::string& db) { Copy(db, "NOTE.OLM", "OLMBUILD.OLD"); }},
    {"copy of an interrupted compaction",
     [](const std::string& db) { Copy(db, "ITEM.OLM", "OLMBUILD.TMP"); }},
    {"note file carried aside, new empty note file in its place",
     [](const std::string& db) {
       Move(db, "NOTE.OLM", "OLM.TMP");
       WriteFileBytes(db + "/NOTE.OLM", ReadFileBytes(db + "/../empty/NOTE.OLM"));
     }},
    {"note file carried aside, none in its place",
     [](const std::string& db) { Move(db, "NOTE.OLM", "OLM.TMP"); }},
};

class OlmbuildLeftoverTest : public BuilderTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(OlmbuildLeftoverTest, LeftoversGoBackAndNothingIsLost) {
  const Leftovers& leftovers = kLeftovers[GetParam()];
  SCOPED_TRACE(leftovers.name);
  // An empty note file of a fresh database, for the cases that need one.
  ASSERT_EQ(RunBuilderProgram(), 0);
  std::filesystem::copy(database(), root_ / "empty", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(database());
  std::filesystem::create_directories(database());

  MakeDatabase(30, 40, {4, 5}, {7});
  const DatabaseContents before = ReadDatabase(database());
  leftovers.arrange(database());

  ASSERT_EQ(RunBuilderProgram(), 0) << Log();
  ExpectSameContents(before, ReadDatabase(database()));
  for (const char* name : {"OLMBUILD.TMP", "OLMBUILD.OLD", "OLM.TMP"}) {
    EXPECT_FALSE(std::filesystem::exists(DatabaseFile(name))) << name;
  }
  EXPECT_FALSE(Contains(Log(), "Creating")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, OlmbuildLeftoverTest, ::testing::Range<size_t>(0, std::size(kLeftovers)));

TEST_F(OlmbuildTest, MissingItemFileIsMadeAndTheNotesStay) {
  MakeDatabase(10, 5);
  DatabaseContents expected = ReadDatabase(database());
  expected.items.clear();
  std::filesystem::remove(DatabaseFile("ITEM.OLM"));
  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(expected, ReadDatabase(database()));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Creating item file!\n"));
  EXPECT_TRUE(Contains(log, "Rebuilding help info since item file rebuilt.\n"));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("OLM.TMP")));
}

TEST_F(OlmbuildTest, MissingNoteFileIsMadeAndTheItemsStay) {
  MakeDatabase(10, 5);
  DatabaseContents expected = ReadDatabase(database());
  expected.notes.clear();
  std::filesystem::remove(DatabaseFile("NOTE.OLM"));
  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(expected, ReadDatabase(database()));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Creating note file!\n"));
  EXPECT_TRUE(Contains(log, "19 ISAM error during create: %d\n")) << log;
}

TEST_F(OlmbuildTest, HelpUpdateOnlyCreatesNothing) {
  ASSERT_EQ(RunBuilderProgram({"-h"}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(database()));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Help update only...\n"));
  EXPECT_FALSE(Contains(log, "Full database check"));
}

TEST_F(OlmbuildTest, OptionsAreComparedExactly) {
  ASSERT_EQ(RunBuilderProgram({"-Net", "/net", "-NoCompact", "-Cd", "/h"}), 0);
  // Role 3, the database directory, a full check with compaction.
  EXPECT_TRUE(Contains(Log("OLMBuild.LOG"), "Full database check...\n"));
  EXPECT_TRUE(std::filesystem::exists(DatabaseFile("OLM.DEF")));

  ASSERT_EQ(RunBuilderProgram({"-NET", "-NOCOMPACT"}), 0);
  const std::string network = Log("NetBuild.LOG");
  EXPECT_TRUE(Contains(network, "Build Startup!\n"));
  EXPECT_EQ(Count(network, "Skipping file compaction...\n"), 2u);
  // The network builder has no help step after an item file rebuild.
  EXPECT_FALSE(Contains(network, "Rebuilding help info"));
}

TEST_F(OlmbuildTest, CurrentDirectoryOption) {
  const std::string here = root_ / "here";
  std::filesystem::create_directories(here);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(here);
  const int rc = RunBuilderProgram({"-cd"});
  std::filesystem::current_path(previous);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ReadFileText(here + "/OLM.DEF"), kDefaultDefinitionText);
  EXPECT_TRUE(std::filesystem::exists(here + "/NOTE.OLM"));
  EXPECT_TRUE(std::filesystem::is_empty(database()));
}

TEST_F(OlmbuildTest, CompactionThresholdIsAboveTenThousandBytes) {
  // 19 notes fill 9600 bytes; bytes of a record cut short make up the rest.
  for (const uint64_t size : {10000u, 10001u}) {
    SCOPED_TRACE(size);
    std::filesystem::remove_all(database());
    std::filesystem::create_directories(database());
    MakeDatabase(19, 0);
    const DatabaseContents before = ReadDatabase(database());
    TruncateFile(DatabaseFile("NOTE.OLM"), 9600);
    TruncateFile(DatabaseFile("NOTE.OLM"), size);
    PatchFile(DatabaseFile("NOTE.OLM"), 9600, {0x5A});
    ASSERT_EQ(RunBuilderProgram(), 0);
    ExpectSameContents(before, ReadDatabase(database()));
    EXPECT_EQ(Contains(Log(), "Attempting to compact file...\n"), size > 10000);
    ForgetLog();
  }
}

TEST_F(OlmbuildTest, FilesAreNamedAsTheParameterFileSpellsThem) {
  std::string text = kDefaultDefinitionText;
  for (const char* name : {"NOTE.OLM", "ITEM.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM",
                           "NXAS.OLM", "ICONTROL.OLM", "IMATCH.OLM"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text.replace(text.find(name), std::strlen(name), lower);
  }
  WriteFileText(DatabaseFile("OLM.DEF"), text);
  MakeDatabase(30, 60, {3}, {8});
  EXPECT_TRUE(std::filesystem::exists(DatabaseFile("note.olm")));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("NOTE.OLM")));
  const DatabaseContents before = ReadDatabase(database());
  ASSERT_EQ(before.notes.size(), 29u);

  ASSERT_EQ(RunBuilderProgram(), 0);
  ExpectSameContents(before, ReadDatabase(database()));
  const std::string log = Log();
  EXPECT_FALSE(Contains(log, "Creating")) << log;
  EXPECT_EQ(Count(log, "File compation complete.\n"), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(database())) {
    const std::string name = entry.path().filename().string();
    // The span file is the builder's own, not one the parameter file names.
    EXPECT_TRUE(name == "OLM.DEF" || name == "OLMBuild.LOG" || name == olm::kNoteSpanFileName ||
                name == olm::kDatabaseTurnFileName ||
                std::none_of(name.begin(), name.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
        << name;
  }

  // Without the item file, only the item file is made.
  std::filesystem::remove(DatabaseFile("item.olm"));
  ASSERT_EQ(RunBuilderProgram(), 0);
  DatabaseContents expected = before;
  expected.items.clear();
  ExpectSameContents(expected, ReadDatabase(database()));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("ITEM.OLM")));
}

// Exit codes: 1 when the database directory cannot be entered, -1 when the
// parameter file cannot be written, -99 when a node cannot hold three keys,
// otherwise the failing step's code.
TEST_F(OlmbuildTest, DatabaseDirectoryMissingEndsWithOne) {
  setenv("ZORVELDB", (root_ / "nowhere").c_str(), 1);
  EXPECT_EQ(RunBuilderProgram(), 1);
  EXPECT_TRUE(Contains(Log(), "FATAL ERROR! Can't change to home directory: %d\n"));
}

TEST_F(OlmbuildTest, ParameterFileThatCannotBeWrittenEndsWithMinusOne) {
  std::filesystem::create_directories(DatabaseFile("OLM.DEF"));
  EXPECT_EQ(RunBuilderProgram(), -1);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Can't create database definition file\n"));
  EXPECT_TRUE(Contains(log, "-1 Missing def file can't be created in rebuild: %d\n"));
  EXPECT_FALSE(std::filesystem::exists(DatabaseFile("NOTE.OLM")));
}

// A parameter file whose nodes cannot hold three keys of an index reads as
// damaged: kept beside and made anew, and no record is lost. Before, the
// reader took it and the check ended with the engine's error for it (20),
// so the keeper never opened the database.
TEST_F(OlmbuildTest, AParameterFileWhoseNodesCannotHoldThreeKeysIsKeptBesideAndMadeAnew) {
  MakeDatabase(3, 3);
  const DatabaseContents before = ReadDatabase(database());
  // Nodes of one sector (128 bytes) and a 40-byte key.
  std::string text = ReadFileText(DatabaseFile("OLM.DEF"));
  text.replace(text.find("6 7 4 2"), 7, "6 7 1 2");
  text.replace(text.find("3 NMATCH.OLM 16"), 15, "3 NMATCH.OLM 40");
  text.replace(text.find("  4 16 0"), 8, "  4 40 0");
  std::ofstream(DatabaseFile("OLM.DEF"), std::ios::trunc) << text;
  EXPECT_EQ(RunBuilderProgram(), 0) << Log();
  EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF.BAD")), text);
  EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF")), kDefaultDefinitionText);
  ExpectSameContents(before, ReadDatabase(database()));
}

// A header whose mode lost its word (an old version's upgrade, an
// interrupted write) takes the parameter file's mode back when the records
// are of the kind the parameter file says, as the engine's open does, and
// every record stays. Before, each of these ended the check with 122 and
// the database never opened again.
TEST_F(OlmbuildTest, AModeWordThatDisagreesWithTheRecordsIsRestoredFromTheParameterFile) {
  struct Case {
    const char* what;
    const char* file;
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"item file of version 79 (mode 0)", "ITEM.OLM", 0, {79, 0}},
      {"note file saying variable length, left being changed", "NOTE.OLM", 8, {6, 0}},
  };
  MakeDatabase(30, 5);
  const DatabaseContents before = ReadDatabase(database());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatchFile(DatabaseFile(c.file), c.offset, c.bytes);
    PatchFile(DatabaseFile(c.file), 16, {255});
    ForgetLog();
    ASSERT_EQ(RunBuilderProgram(), 0) << Log();
    EXPECT_TRUE(Contains(Log(), "File mode restored from the parameter file: %d\n")) << Log();
    ExpectSameContents(before, ReadDatabase(database()));
    ExpectEveryIndexReachesEveryRecord(ReadDatabase(database()));
  }
}

// A data file whose records are of the other kind than the parameter file
// says is not the file it describes: the check ends with 122, the file
// keeps every byte (a rebuild by the wrong kind would lose its records),
// and a mark left by an interrupted run stays.
TEST_F(OlmbuildTest, ADataFileOfTheOtherKindIsRefusedAndLeftAsItWas) {
  MakeDatabase(3, 3);
  std::filesystem::copy_file(DatabaseFile("ITEM.OLM"), DatabaseFile("NOTE.OLM"),
                             std::filesystem::copy_options::overwrite_existing);
  PatchFile(DatabaseFile("NOTE.OLM"), 16, {255});
  PatchFile(DatabaseFile("NOTE.OLM"), 4, {224, 1});  // the note file's record length
  const std::vector<uint8_t> notes = ReadFileBytes(DatabaseFile("NOTE.OLM"));
  EXPECT_EQ(RunBuilderProgram(), 122);
  EXPECT_TRUE(Contains(Log(), "122 Index rebuild failed: %d\n"));
  EXPECT_TRUE(ReadFileBytes(DatabaseFile("NOTE.OLM")) == notes);
  EXPECT_EQ(ReadDatabase(database()).openResult, 14);
}

// A parameter file that is there but does not read is kept beside and made
// anew, as a missing one is; the data files it described (the default
// database's) keep every record. A second damaged one does not replace
// the first one kept.
TEST_F(OlmbuildTest, ADamagedParameterFileIsKeptBesideAndMadeAnew) {
  MakeDatabase(30, 5);
  const DatabaseContents before = ReadDatabase(database());
  // Binary garbage with a NUL inside: its length is the literal's, not up to the NUL.
  static constexpr char kGarbage[] = "\x93\x01\xfe garbage \x00\x7f";
  const std::vector<std::string> damages = {"6 7 4\n", std::string(kGarbage, sizeof kGarbage - 1)};
  for (size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(i);
    WriteFileText(DatabaseFile("OLM.DEF"), damages[i]);
    ForgetLog();
    ASSERT_EQ(RunBuilderProgram(), 0) << Log();
    EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF")), kDefaultDefinitionText);
    const std::string kept = DatabaseFile(i == 0 ? "OLM.DEF.BAD" : "OLM.DEF.BAD2");
    EXPECT_EQ(ReadFileText(kept), damages[i]);
    EXPECT_TRUE(Contains(Log(), "Damaged definition file set aside as: ")) << Log();
    ExpectSameContents(before, ReadDatabase(database()));
  }
  EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF.BAD")), damages[0]);
}

// A parameter file that gives the note file a record length no fixed-length
// file can have (below 5 bytes) does not read (its keys lie outside the
// record): it is damaged, kept beside and made anew, and no note is lost
// to the length it gave. Before the damaged file was set aside, the check
// refused it with 21 before the note file was touched.
TEST_F(OlmbuildTest, RecordLengthBelowFiveIsADamagedParameterFileAndNoNoteIsLost) {
  MakeDatabase(3, 0);
  const DatabaseContents before = ReadDatabase(database());
  for (const char* length : {"0", "2", "4", "-480"}) {
    SCOPED_TRACE(length);
    std::string text = kDefaultDefinitionText;
    text.replace(text.find("NOTE.OLM 480"), std::strlen("NOTE.OLM 480"), std::string("NOTE.OLM ") + length);
    WriteFileText(DatabaseFile("OLM.DEF"), text);
    std::filesystem::remove(DatabaseFile("OLM.DEF.BAD"));
    EXPECT_EQ(RunBuilderProgram(), 0);
    EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF.BAD")), text);
    EXPECT_EQ(ReadFileText(DatabaseFile("OLM.DEF")), kDefaultDefinitionText);
    ExpectSameContents(before, ReadDatabase(database()));
  }
}

// A builder started while another run is under way (the one a killed
// keeper started, the installer's, one run by hand, from any session)
// touches nothing, its log included, until that run has ended, says so on
// the terminal, and then makes its whole check. Before, it went on beside
// the other run and failed at the first file that run held (error 12), or
// took a file the other was writing for one left over.
TEST_F(OlmbuildTest, ARunUnderWayIsLeftToFinishFirst) {
  MakeDatabase(9, 7, {2, 6}, {3});
  const DatabaseContents before = ReadDatabase(database());

  // The test stands for the run under way: it holds the database's turn,
  // the log, or both (the same
  // run's, or that of a run on another database).
  struct Holding {
    const char* name;
    bool turn;
    bool log;
  };
  for (const Holding holding : {Holding{"the turn", true, false}, Holding{"the log", false, true},
                                Holding{"both", true, true}}) {
    SCOPED_TRACE(holding.name);
    ForgetLog();
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(database())) {
      files[entry.path().filename()] = ReadFileBytes(entry.path());
    }
    std::optional<olm::DatabaseTurn> other;
    if (holding.turn) other.emplace(database(), olm::DatabaseTurn::Kind::kBuild);
    sys::FileHandle otherLog = sys::kNoFile;
    if (holding.log) {
      ASSERT_EQ(sys::OpenFile(logs_ + "/OLMBuild.LOG", sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenDenyWrite,
                              &otherLog),
                0);
      ASSERT_EQ(sys::Write(otherLog, "another run\n", 12), 0);
    }
    const std::string said = root_ / "said.txt";
    std::filesystem::remove(said);
    sys::ChildProcess builder;
    ASSERT_EQ(sys::StartProgram("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", OLMBUILD_PROGRAM, said}, &builder), 0);
    ASSERT_TRUE(olm::testing::PollUntil([&] { return Contains(ReadFileText(said), "another build is running"); }))
        << ReadFileText(said);
    EXPECT_EQ(ReadFileText(said), "olmbuild: another build is running; waiting for it to end\n");
    EXPECT_FALSE(builder.HasEnded());
    if (holding.log) {
      EXPECT_EQ(Log(), "another run\n") << "the log of the run under way was taken";
    }
    for (const auto& [name, bytes] : files) EXPECT_TRUE(ReadFileBytes(DatabaseFile(name)) == bytes) << name;

    other.reset();
    if (holding.log) sys::CloseFile(otherLog);
    int exitCode = -1000;
    ASSERT_EQ(builder.Wait(&exitCode, olm::testing::kWaitMilliseconds), 0);
    EXPECT_EQ(exitCode, 0) << Log();
    EXPECT_EQ(ReadFileText(said), "olmbuild: another build is running; waiting for it to end\n") << "told once";
    EXPECT_TRUE(Contains(Log(), holding.log ? "Waited for the log of another build, ms: %d"
                                            : "Waited for another build to end, ms: %d"))
        << Log();
    EXPECT_TRUE(Contains(Log(), "Build Shutdown!")) << Log();
    ExpectSameContents(before, ReadDatabase(database()));
    // The run is over: its turn is free.
    int fd = -1;
    EXPECT_EQ(sys::LockLastingFile(DatabaseFile(olm::kDatabaseTurnFileName), sys::LockKind::kExclusive, &fd, nullptr),
              0);
    sys::UnlockLastingFile(fd);
  }
}

// A keeper that has the files open (the organizer runs, in this session or
// another) keeps them: a builder started then checks and changes nothing,
// says that the organizer runs and how to stop it, and ends at once.
TEST_F(OlmbuildTest, FilesOpenInAKeeperAreLeftAlone) {
  MakeDatabase(9, 7, {2, 6}, {3});
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(database())) {
    files[entry.path().filename()] = ReadFileBytes(entry.path());
  }
  ForgetLog();
  std::optional<olm::DatabaseTurn> keeper(std::in_place, database(), olm::DatabaseTurn::Kind::kOpen);
  const std::string said = root_ / "said.txt";
  int exitCode = -1000;
  ASSERT_EQ(sys::RunProgram("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", OLMBUILD_PROGRAM, said}, &exitCode), 0);
  EXPECT_EQ(exitCode, builder::kOrganizerRunsExitCode);
  EXPECT_EQ(ReadFileText(said), "olmbuild: the organizer is running and has the database in \"" + database() +
                                    "\" open, so nothing was checked or changed; stop it with \"stopolm -w\", then "
                                    "run olmbuild again\n");
  EXPECT_TRUE(Contains(Log(), "Database is open in a keeper; nothing done.")) << Log();
  EXPECT_FALSE(Contains(Log(), "Full database check")) << Log();
  for (const auto& [name, bytes] : files) EXPECT_TRUE(ReadFileBytes(DatabaseFile(name)) == bytes) << name;

  // Once the keeper has closed them, the run goes on.
  keeper.reset();
  EXPECT_EQ(RunBuilderProgram(), 0) << Log();
}

}  // namespace
}  // namespace builder_test
