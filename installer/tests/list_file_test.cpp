// The list file processed into real directories: version selectors, the
// end of the list, directories and deletions, and names that would leave
// the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/install_config.h"
#include "installer/install_files.h"
#include "installer/install_progress.h"
#include "installer/install_worker.h"
#include "installer/list_file.h"
#include "installer/tests/test_files.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

// Feeds small list files to ProcessListFile and checks which files reach the target, the result
// code and the progress total. Run() writes the given text as Z.LST into the source and processes
// it from there into the target, so a test can call it repeatedly on the same two directories.
// Settings, progress numbers and the version under test live outside the fixture: SetUp() resets
// the first two and TearDown() the version. The plain tests without the fixture cover the
// free-space check and the making of target paths.
class ListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallSettings();
    ResetProgressNumbers();
    Settings().unattendedMode = true;
    // With this false the list is read from the source, which is where Run() puts it; a test that
    // sets it true has to write its own Z.LST.
    Settings().disketteMode = false;
    fs::create_directories(source());
    fs::create_directories(target());
    for (const char* name : {"OLD.DLL", "NEW.DLL", "A.EXE", "B.EXE", "C.EXE"}) {
      WriteText(source() + "/" + name, std::string("contents of ") + name);
    }
  }
  void TearDown() override { SetOs2VersionForTesting(0); }

  // The blank in the name makes each run of the fixture cope with a path that holds one.
  std::string source() const { return dir_ / "source dir"; }
  std::string target() const { return dir_ / "target"; }
  bool Installed(const std::string& name) const { return fs::exists(target() + "/" + name); }
  int Run(const std::string& list) {
    WriteText(source() + "/Z.LST", list);
    WorkerBlock block;
    return ProcessListFile(&block, "Z.LST", source(), target());
  }

  sys::testing::ScratchDirectory dir_;
};

TEST_F(ListFileTest, VersionSelectorsAndTheTotalAsATable) {
  struct Case {
    int version;
    const char* list;
    std::vector<std::string> copied;
    int total;
  };
  // A selector line governs the names after it until the next selector: at 210, "=200" skips
  // OLD.DLL and "+210" then admits NEW.DLL. Rows without a "#" line expect 90, the total after a
  // reset. 4294967506 is 2^32 + 210 and 4294967336 is 2^32 + 40, so a number cut to 32 bits would
  // wrongly match version 210 or give a total of 40 instead of INT32_MAX.
  const Case cases[] = {
      {210, "#40\n=200\nOLD.DLL\n+210\nNEW.DLL\n", {"NEW.DLL"}, 40},
      {200, "#40\n=200\nOLD.DLL\n+210\nNEW.DLL\n", {"OLD.DLL"}, 40},
      {240, "-230\nOLD.DLL\n+230\nNEW.DLL\n", {"NEW.DLL"}, 90},
      {210, "A.EXE\n\nB.EXE\n", {"A.EXE"}, 90},                 // a blank line ends the list
      {210, "* comment\nA.EXE\n|77\n%50\nC.EXE", {"A.EXE", "C.EXE"}, 90},  // last line without a line end
      // Numbers at and beyond the ends of 32 bits: a limit below every
      // version is none, and a number too large stays large.
      {210, "-2147483648\nA.EXE\n", {"A.EXE"}, 90},
      {210, "-0\nA.EXE\n", {"A.EXE"}, 90},
      {210, "=4294967506\nA.EXE\n+4294967506\nB.EXE\n", {}, 90},
      {210, "#4294967336\nA.EXE\n", {"A.EXE"}, INT32_MAX},
      {210, "#-99999999999\n-99999999999\nA.EXE\n", {"A.EXE"}, INT32_MIN},
  };
  for (const Case& c : cases) {
    // The target is emptied for each row, since the listing below must hold this row's copies
    // alone.
    fs::remove_all(target());
    fs::create_directories(target());
    ResetProgressNumbers();
    SetOs2VersionForTesting(c.version);
    EXPECT_EQ(Run(c.list), 0) << c.list;
    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(target())) copied.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so they are sorted to match the expected
    // lists.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, c.copied) << c.list;
    EXPECT_EQ(GetProgressTotal(), c.total) << c.list;
  }
}

TEST_F(ListFileTest, CopiesAreByteIdenticalAndKeepTheirModes) {
  // Mode 0741 is unlikely to arise by default, so equal permissions show that the mode was carried
  // over.
  fs::permissions(source() + "/A.EXE", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
  // The old file has 36 characters and the new one 17: a copy that did not truncate would leave
  // the old tail behind.
  WriteText(target() + "/A.EXE", "an older, longer copy of the program");
  ASSERT_EQ(Run("A.EXE\n"), 0);
  EXPECT_EQ(ReadText(target() + "/A.EXE"), "contents of A.EXE");
  EXPECT_EQ(fs::status(target() + "/A.EXE").permissions(), fs::status(source() + "/A.EXE").permissions());
}

TEST_F(ListFileTest, DirectoryAndDeleteLinesWorkBelowTheTarget) {
  WriteText(target() + "/STALE.TXT", "old");
  // Blanks after the "\" or "~" are skipped, and one "\" line makes both directory levels. The
  // bare "~" and "\" name nothing and must not stop the list, which A.EXE at the end shows.
  ASSERT_EQ(Run("\\   HELP\\EN\n~ STALE.TXT\n~\n\\\nA.EXE\n"), 0);
  EXPECT_TRUE(fs::is_directory(target() + "/HELP/EN"));
  EXPECT_FALSE(Installed("STALE.TXT"));
  EXPECT_TRUE(Installed("A.EXE"));
}

TEST_F(ListFileTest, NamesThatWouldLeaveTheTargetAreRefused) {
  const std::string outside = dir_ / "outside";
  fs::create_directories(outside);
  WriteText(outside + "/KEEP.TXT", "keep");
  // This file really exists, so the refusal of "../escape" below cannot come from a missing source
  // file.
  WriteText(source() + "/../escape", "x");

  EXPECT_NE(Run("../escape\n"), 0);
  EXPECT_NE(Run(outside + "/KEEP.TXT\n"), 0);
  // The result is left unchecked here; what counts is that nothing outside the target was deleted
  // or made.
  Run("~../outside/KEEP.TXT\n~" + outside + "/KEEP.TXT\n\\../made\n");
  EXPECT_TRUE(fs::exists(outside + "/KEEP.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "made"));

  // A link inside the target that points out of it.
  fs::create_directory_symlink(outside, target() + "/link");
  // In the source "link" is an ordinary directory with a file to copy, so only the check of the
  // target side can keep the copy from writing through the link.
  fs::create_directories(source() + "/link");
  WriteText(source() + "/link/KEEP.TXT", "overwritten");
  EXPECT_EQ(Run("link/KEEP.TXT\n"), sys::kErrorAccessDenied);
  EXPECT_EQ(ReadText(outside + "/KEEP.TXT"), "keep");
}

TEST_F(ListFileTest, AFileMissingInTheSourceStopsTheListWithTheError) {
  // Names are handled in list order: A.EXE is copied before the error and stays, and B.EXE is not
  // reached.
  EXPECT_NE(Run("A.EXE\nMISSING.EXE\nB.EXE\n"), 0);
  EXPECT_TRUE(Installed("A.EXE"));
  EXPECT_FALSE(Installed("B.EXE"));
}

TEST_F(ListFileTest, IntoTheSourceItselfNothingIsCopiedAndTheSourceTotalCounts) {
  WriteText(source() + "/Z.LST", "#40\n|12\nA.EXE\n");
  WorkerBlock block;
  // The trailing slash spells the source differently, yet it must still count as the same
  // directory. Then the "|12" line sets the total, not "#40".
  EXPECT_EQ(ProcessListFile(&block, "Z.LST", source(), source() + "/"), 0);
  EXPECT_EQ(GetProgressTotal(), 12);
}

TEST(InstallFilesTest, FreeSpaceComesFromTheQueryAndADriveWithoutDirectoryIsNoDrive) {
  SetFreeSpaceQuery([](const std::string&, uint64_t* bytes) {
    *bytes = 5ull << 32;  // more than 4 GB
    return 0;
  });
  EXPECT_EQ(CheckFreeSpace("/anything", 1500000), 0);
  EXPECT_EQ(CheckFreeSpace("/anything", 6ull << 32), -1);
  SetFreeSpaceQuery(nullptr);
  EXPECT_EQ(CheckFreeSpace("/tmp", 1), 0);
  // Drive letters are looked up in such variables; one set in the tester's environment would make
  // Q: a real drive.
  unsetenv("ZORVEL_DRIVE_Q");
  EXPECT_EQ(CheckFreeSpace("Q:\\ZORVEL", 1), sys::kErrorInvalidDrive);
}

TEST(InstallFilesTest, ATargetPathIsMadeWithItsParentsUnlessAFileIsInTheWay) {
  sys::testing::ScratchDirectory dir;
  EXPECT_EQ(CreateTargetPath(dir / "a/b/c"), 0);
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  // Making a path that already exists is a success, so the call can be repeated.
  EXPECT_EQ(CreateTargetPath(dir / "a/b/c"), 0);
  WriteText(dir / "file", "x");
  EXPECT_EQ(CreateTargetPath(dir / "file"), -1);
  EXPECT_NE(CreateTargetPath(dir / "file/sub"), 0);
}

}  // namespace
}  // namespace olm

namespace olm {
namespace {

TEST_F(ListFileTest, InDisketteModeTheListIsReadFromTheTargetAndAMissingFileIsReported) {
  Settings().disketteMode = true;
  // The two lists name different programs, so the files found in the target show which list was
  // read.
  WriteText(target() + "/Z.LST", "A.EXE\nMISSING.EXE\n");
  WriteText(source() + "/Z.LST", "B.EXE\n");  // not the one read
  WorkerBlock block;
  EXPECT_NE(ProcessListFile(&block, "Z.LST", source(), target()), 0);
  EXPECT_TRUE(Installed("A.EXE"));
  EXPECT_FALSE(Installed("B.EXE"));
  EXPECT_EQ(Settings().exitCode, kExitFailed);
}

}  // namespace
}  // namespace olm
