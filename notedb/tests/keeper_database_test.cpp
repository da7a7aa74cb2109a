// Opening and closing the database, the update mark a keeper leaves on the
// files it changes, and the one builder run of a failed open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/field_text.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

const char* const kDatabaseFiles[] = {"NOTE.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM",
                                      "NXAS.OLM", "ITEM.OLM", "ICONTROL.OLM", "IMATCH.OLM"};

using KeeperDatabaseTest = KeeperDbTest;

TEST_F(KeeperDatabaseTest, NotesAndItemsSurviveCloseAndReopenThroughEveryIndex) {
  Open();
  for (uint32_t i = 0; i < 40; ++i) {
    // The days run from 2 to 11 March, so four notes share each start time (i = 0, 10, 20 and 30
    // all fall on the 2nd). The time indexes must therefore keep duplicates apart.
    olm::NoteRecord note = MakeNote(1000 + i, Day(1998, 3, 2 + i % 10, 9), Day(1998, 3, 2 + i % 10, 10));
    note.groupId = i % 3;
    ASSERT_EQ(AddNote(note), 0);
  }
  std::vector<uint8_t> memo = MakeTextItem(5000, 13, 0, "memo text");
  ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
  Close();
  EXPECT_FALSE(IsDatabaseOpen());
  olm::NoteRecord closed = MakeNote(1000, 0, 0);
  EXPECT_EQ(GetNoteByControlNumber(&closed), -1) << "a closed database reads nothing";

  Open();
  for (uint32_t i = 0; i < 40; ++i) {
    olm::NoteRecord note;
    // The control number is the search key, and the call fills in the rest of the record.
    note.controlNumber = 1000 + i;
    ASSERT_EQ(GetNoteByControlNumber(&note), 0);
    EXPECT_EQ(note.startTime, Day(1998, 3, 2 + i % 10, 9));
  }
  int byTime = 0;
  olm::NoteRecord found;
  // Flag 0 finds the first note and flag 1 goes on from the note found last. The loop ends at the
  // first result other than 0, so a count of 40 means the walk neither stopped early nor repeated
  // a note.
  for (unsigned flags = 0; FindNoteOverlapRange(0, 0xFFFFFFF0u, flags, &found, nullptr) == 0; flags = 1) ++byTime;
  EXPECT_EQ(byTime, 40);
  int byDueTime = 0;
  for (unsigned flags = 0; FindOverlapAbsolute(0, 0xFFFFFFF0u, flags, &found, nullptr, 0, 0) == 0; flags = 1) {
    ++byDueTime;
  }
  EXPECT_EQ(byDueTime, 40);
  olm::NoteRecord typed;
  typed.type = olm::kNoteAppointment;
  int byType = 0;
  // The same walk with a template for the type: 0x2000 stays set throughout, and the low bit again
  // tells the first call from the later ones.
  for (unsigned flags = 0x2000; FindNoteOverlapRange(0, 0xFFFFFFF0u, flags, &found, &typed) == 0; flags = 0x2001) {
    ++byType;
  }
  EXPECT_EQ(byType, 40);
  std::vector<uint8_t> read(480, 0);
  // ReadItem takes the number of the wanted item from byte 4 of the buffer it will fill.
  sys::StoreU32(read.data() + 4, 5000);
  uint32_t length = 0;
  ASSERT_EQ(ReadItem(read.data(), 0, read.size(), &length), 0);
  // The text starts at byte 20 and has 9 characters; with its closing zero that gives 20 + 9 + 1 =
  // 30.
  EXPECT_EQ(length, 21u + 9u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read.data() + 20)), "memo text");
}

TEST_F(KeeperDatabaseTest, FirstChangeMarksTheFileAndACleanCloseClearsTheMark) {
  Open();
  for (const char* file : kDatabaseFiles) EXPECT_EQ(UpdateFlagOf(file), 0) << file << " marked by a mere open";
  ASSERT_EQ(AddNote(MakeNote(77, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10))), 0);
  // The flags are read while the database is still open: the mark has to be on disk by the time
  // AddNote returns, or a keeper killed now would leave changed files that look unchanged. One
  // note touches all six note files.
  for (const char* file : {"NOTE.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM", "NXAS.OLM"}) {
    EXPECT_EQ(UpdateFlagOf(file), 255) << file << " changed without its mark on disk";
  }
  for (const char* file : {"ITEM.OLM", "ICONTROL.OLM", "IMATCH.OLM"}) {
    EXPECT_EQ(UpdateFlagOf(file), 0) << file << " was not changed";
  }
  Close();
  for (const char* file : kDatabaseFiles) EXPECT_EQ(UpdateFlagOf(file), 0) << file << " still marked after close";
  // Reads after the next open leave the marks off.
  Open();
  olm::NoteRecord note;
  note.controlNumber = 77;
  EXPECT_EQ(GetNoteByControlNumber(&note), 0);
  for (const char* file : kDatabaseFiles) EXPECT_EQ(UpdateFlagOf(file), 0) << file;
}

TEST_F(KeeperDatabaseTest, AMarkedFileRunsTheBuilderOnceAndTheRepairedDatabaseOpens) {
  // This script mends the file by writing a zero byte over the mark at offset 16. With bs=1 the
  // seek counts in bytes, and conv=notrunc keeps the rest of the file.
  InstallStandInBuilder("printf '\\000' | dd of=NCONTROL.OLM bs=1 seek=16 conv=notrunc 2>/dev/null");
  SetUpdateFlag("NCONTROL.OLM", 255);  // what a keeper killed while changing notes leaves
  ASSERT_EQ(OpenDatabase(2, 0), 0);
  EXPECT_EQ(BuilderRuns(), 1);
  const std::string log = LogText();
  // The log holds the value first and then the format text unexpanded, so the search has to
  // contain a literal %d.
  EXPECT_NE(log.find("14 ISAM Error Opening File: %d\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Call to RebuildISAM... spawning OLMBUILD.\n"), std::string::npos);
  EXPECT_EQ(GetDatabaseChanged(), 1);
}

TEST_F(KeeperDatabaseTest, ABuilderThatCannotMendTheDatabaseRunsOnlyOnce) {
  // This builder reports success but changes nothing, so the open after it meets the same mark
  // again.
  InstallStandInBuilder("exit 0");
  SetUpdateFlag("NMATCH.OLM", 255);
  EXPECT_EQ(OpenDatabase(2, 0), isam::kFileCorrupt);
  EXPECT_EQ(BuilderRuns(), 1);
  EXPECT_FALSE(IsDatabaseOpen());
  EXPECT_NE(LogText().find("14 ISAM Error Reopening File: %d\n"), std::string::npos) << LogText();
  // The next open is a new attempt: one more run, no more.
  EXPECT_EQ(OpenDatabase(2, 0), isam::kFileCorrupt);
  // The limit of one run holds for each open, not for the process: two opens make two runs.
  EXPECT_EQ(BuilderRuns(), 2);
}

TEST_F(KeeperDatabaseTest, AFailingBuilderIsReportedAndNotRetried) {
  InstallStandInBuilder("exit 7");
  SetUpdateFlag("NOTE.OLM", 255);
  // The builder's own exit code comes back to the caller here, not the engine's error for the
  // marked file.
  EXPECT_EQ(OpenDatabase(2, 0), 7);
  EXPECT_EQ(BuilderRuns(), 1);
  EXPECT_NE(LogText().find("7 Rebuild failed: %d\n"), std::string::npos) << LogText();
}

TEST_F(KeeperDatabaseTest, RebuildNotAllowedOpensWithoutTheBuilder) {
  // The builder is installed although it must not run, so that a run would be counted.
  InstallStandInBuilder("exit 0");
  SetUpdateFlag("NOTE.OLM", 255);
  EXPECT_EQ(OpenDatabase(2, kOpenRebuildNotAllowed), isam::kFileCorrupt);
  EXPECT_EQ(BuilderRuns(), 0);
  EXPECT_NE(LogText().find("Rebuild not allowed.\n"), std::string::npos);
}

TEST_F(KeeperDatabaseTest, AnOversizedItemFileAdvisesOneRebuildPerProcess) {
  // The builder fails, but no file is marked as damaged, so the open can still succeed without it.
  InstallStandInBuilder("exit 3");
  {
    std::ofstream grow(Path("ITEM.OLM"), std::ios::binary | std::ios::app);
    // Appending 71 times the size of the index makes the item file at least 71 times as large,
    // whatever the sizes were. The inner block closes the stream, so the bytes are in the file
    // before the open measures it.
    grow << std::string(std::filesystem::file_size(Path("ICONTROL.OLM")) * 71, '\0');
  }
  Open();  // a failed advisory rebuild does not stop the open
  EXPECT_EQ(BuilderRuns(), 1);
  EXPECT_NE(LogText().find("Item file size ratio indicates rebuild advised.\n"), std::string::npos);
  EXPECT_NE(LogText().find("3 Rebuild failed: %d\n"), std::string::npos);
  Close();
  Open();
  // The item file is as oversized as before, so only the memory of the earlier test keeps the
  // builder from a second run.
  EXPECT_EQ(BuilderRuns(), 1) << "the size test is made once per process";
}

TEST_F(KeeperDatabaseTest, AfterAnAdvisoryRebuildTheBuilderDoesNotRunAgainForTheSameOpen) {
  InstallStandInBuilder("exit 0");
  {
    std::ofstream grow(Path("ITEM.OLM"), std::ios::binary | std::ios::app);
    grow << std::string(std::filesystem::file_size(Path("ICONTROL.OLM")) * 71, '\0');
  }
  // The mark makes the open fail after the advisory rebuild has already used the one run. The
  // error is therefore logged as one of reopening, and the builder is not called again.
  SetUpdateFlag("NXAS.OLM", 255);
  EXPECT_EQ(OpenDatabase(2, 0), isam::kFileCorrupt);
  EXPECT_EQ(BuilderRuns(), 1);
  EXPECT_NE(LogText().find("Doing advisory rebuild...\n"), std::string::npos);
  EXPECT_NE(LogText().find("14 ISAM Error Reopening File: %d\n"), std::string::npos) << LogText();
}

TEST_F(KeeperDatabaseTest, TheNetworkKeeperMakesNoSizeTestAndRunsTheNetworkBuilder) {
  // The script leaves its first argument in a file, where the test can read how the builder was
  // called.
  InstallStandInBuilder("echo \"$1\" > builder-arguments");
  {
    std::ofstream grow(Path("ITEM.OLM"), std::ios::binary | std::ios::app);
    grow << std::string(std::filesystem::file_size(Path("ICONTROL.OLM")) * 71, '\0');
  }
  // The item file has grown as in the tests above, yet an open with 28 in place of 2 runs no
  // builder.
  ASSERT_EQ(OpenDatabase(28, 0), 0);
  EXPECT_EQ(BuilderRuns(), 0);
  Close();
  SetUpdateFlag("NOTE.OLM", 255);
  // The result is not checked, since this builder leaves the mark in place; what counts is that it
  // ran and with which argument.
  OpenDatabase(28, 0);
  EXPECT_EQ(BuilderRuns(), 1);
  std::ifstream arguments(Path("builder-arguments"));
  std::string first;
  arguments >> first;
  EXPECT_EQ(first, "-net");
}

TEST_F(KeeperDatabaseTest, OptionalIndexesAreProbedAtTheFirstOpen) {
  // A single byte is no index, so this shows that the presence of the file decides the answer.
  std::ofstream(Path("NSMATCH.OLM")) << "x";
  Open();
  EXPECT_TRUE(HasNsmatchIndex());
  EXPECT_FALSE(HasNtoIndex());
  EXPECT_FALSE(ProbeOptionalIndexes()) << "both NTO and NSMATCH are needed";
}

TEST_F(KeeperDatabaseTest, DeferredCommitIsSavedAndRestored) {
  Open();
  // Starting from -1 shows that the call really writes its result, as 0 is the value expected
  // next.
  int deferred = -1;
  GetDeferredCommit(&deferred);
  EXPECT_EQ(deferred, 0);
  SetDeferredCommit(true);
  GetDeferredCommit(&deferred);
  EXPECT_EQ(deferred, 1);
  SetDeferredCommit(false);
  EXPECT_EQ(FlushDiskBuffers(), 0);
}

// With the real builder: the files a dead keeper left marked are repaired,
// and every note and item is found again through every index.
TEST_F(KeeperDatabaseTest, TheBuilderRepairsTheFilesADeadKeeperLeftMarked) {
  if (!InstallRealBuilder()) GTEST_SKIP() << "olmbuild has not been built";
  Open();
  for (uint32_t i = 0; i < 30; ++i) {
    // The notes fall on 1 to 30 April, one a day, so no date runs past the end of the month.
    ASSERT_EQ(AddNote(MakeNote(3000 + i, Day(1998, 4, 1 + i, 8), Day(1998, 4, 1 + i, 9))), 0);
    std::vector<uint8_t> memo = MakeTextItem(8000 + i, 13, 0, "memo " + std::to_string(i));
    ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
  }
  Close();
  // The files were closed in good order and get their marks only now, so the builder has to
  // rebuild from marked files whose contents are sound.
  for (const char* file : kDatabaseFiles) SetUpdateFlag(file, 255);
  ASSERT_EQ(OpenDatabase(2, 0), 0) << LogText();
  EXPECT_NE(LogText().find("Call to RebuildISAM"), std::string::npos);
  int byTime = 0;
  olm::NoteRecord found;
  for (unsigned flags = 0; FindNoteOverlapRange(0, 0xFFFFFFF0u, flags, &found, nullptr) == 0; flags = 1) ++byTime;
  EXPECT_EQ(byTime, 30);
  int byDueTime = 0;
  for (unsigned flags = 0; FindOverlapAbsolute(0, 0xFFFFFFF0u, flags, &found, nullptr, 0, 0) == 0; flags = 1) {
    ++byDueTime;
  }
  EXPECT_EQ(byDueTime, 30);
  for (uint32_t i = 0; i < 30; ++i) {
    olm::NoteRecord note;
    note.controlNumber = 3000 + i;
    EXPECT_EQ(GetNoteByControlNumber(&note), 0) << i;
    std::vector<uint8_t> item(480, 0);
    sys::StoreU32(item.data() + 4, 8000 + i);
    uint32_t length = 0;
    EXPECT_EQ(ReadItem(item.data(), 0, item.size(), &length), 0) << i;
  }
  Close();
  // All nine marks were set to 255 above, so zeros here show that the repair and the close left
  // none behind.
  for (const char* file : kDatabaseFiles) EXPECT_EQ(UpdateFlagOf(file), 0) << file;
}

TEST_F(KeeperDatabaseTest, AMissingDatabaseIsCreatedByTheBuilder) {
  if (!InstallRealBuilder()) GTEST_SKIP() << "olmbuild has not been built";
  for (const char* file : kDatabaseFiles) std::filesystem::remove(Path(file));
  // The definition file goes as well, so the builder has nothing of the old database to start
  // from.
  std::filesystem::remove(Path("OLM.DEF"));
  ASSERT_EQ(OpenDatabase(2, 0), 0) << LogText();
  ASSERT_EQ(AddNote(MakeNote(1, Day(1998, 4, 1, 8), Day(1998, 4, 1, 9))), 0);
}

// Files that may not be opened for writing (a read-only directory, file
// modes, a read-only file system; root ignores modes, so the engine's file
// layer refuses here): no damage, no builder run. The database opens for
// reading only, every change is refused with the engine's write error and
// nothing reaches the files; once they can be written, the next open
// writes again.
TEST_F(KeeperDatabaseTest, FilesThatCannotBeWrittenOpenReadOnlyWithoutTheBuilder) {
  InstallStandInBuilder("exit 0");
  Open();
  // Stored while writing still works, so that the read-only open has a note to find.
  ASSERT_EQ(AddNote(MakeNote(1, Day(1998, 4, 1, 8), Day(1998, 4, 1, 9))), 0);
  Close();
  {
    // The layer is confined to this block; the open after it has to find the files writable again.
    isam::FailingFileLayer disk;
    disk.SetReadOnly(true);
    disk.Install();
    ASSERT_EQ(OpenDatabase(2, 0), 0) << LogText();
    EXPECT_EQ(BuilderRuns(), 0);
    EXPECT_TRUE(IsDatabaseReadOnly());
    olm::NoteRecord first = MakeNote(1, 0, 0);
    ASSERT_EQ(GetNoteByControlNumber(&first), 0);
    EXPECT_EQ(first.startTime, Day(1998, 4, 1, 8));
    EXPECT_EQ(AddNote(MakeNote(2, Day(1998, 4, 2, 8), Day(1998, 4, 2, 9))), -1);
    // Read directly after the refused AddNote, before another engine call can replace the error.
    EXPECT_EQ(isam::IsamError(), isam::kWriteFailed);
    std::vector<uint8_t> memo = MakeTextItem(5000, 13, 0, "memo text");
    EXPECT_EQ(AddItem(memo.data(), memo.size()), -1);
    EXPECT_EQ(disk.writes(), 0);
    Close();
    // Counted again after Close, because closing is when marks are cleared and a write could slip
    // in.
    EXPECT_EQ(disk.writes(), 0);
  }
  for (const char* file : kDatabaseFiles) EXPECT_EQ(UpdateFlagOf(file), 0) << file;
  Open();
  EXPECT_FALSE(IsDatabaseReadOnly());
  // The same note that was refused above is accepted now, which also shows that the refused
  // attempt left nothing under its number.
  ASSERT_EQ(AddNote(MakeNote(2, Day(1998, 4, 2, 8), Day(1998, 4, 2, 9))), 0);
  EXPECT_EQ(AllNotes().size(), 2u);
}

}  // namespace
}  // namespace notedb::testing

namespace notedb::testing {
namespace {

// An item added under a number that is stored already is refused before
// anything is written: before, its record was written in a new place and
// the add undone when the control number index refused it, so a keeper
// killed in between left two items under one number in the file. Now no
// write of it can leave a second record behind.
TEST_F(KeeperDatabaseTest, AnItemAddedUnderAStoredNumberIsRefusedBeforeAnyWrite) {
  Open();
  std::vector<uint8_t> first = MakeTextItem(5000, 13, 0, "the memo kept");
  ASSERT_EQ(AddItem(first.data(), first.size()), 0);
  // The texts differ so that the read at the end tells which of the two records was kept.
  std::vector<uint8_t> second = MakeTextItem(5000, 13, 0, "a memo under the same number");
  {
    // Not set to read-only here: the layer only counts, so the refusal has to come from the
    // duplicate number and not from a failed write.
    isam::FailingFileLayer disk;
    disk.Install();
    EXPECT_EQ(AddItem(second.data(), second.size()), -1);
    EXPECT_EQ(disk.writes(), 0);
  }
  std::vector<uint8_t> read(480, 0);
  sys::StoreU32(read.data() + 4, 5000);
  uint32_t length = 0;
  ASSERT_EQ(ReadItem(read.data(), 0, read.size(), &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read.data() + 20)), "the memo kept");
}

}  // namespace
}  // namespace notedb::testing
