/*
 * Checks how the database directory is found and entered. The search starts at the directory named
 * by ZORVELDB or zorveldb, or else at the program directory, and then goes from one WHERE.OLM to
 * the next until a directory has none. Its outcome is seen in the return code, the process's
 * current directory and the log, so the fixture controls all three along with the environment.
 * Tests that search more than once go back to the old directory in between, so that an earlier
 * success cannot pass for a later one.
 */
#include "foundation/directories.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "foundation/tests/log_fixture.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using testing::kLogTestStamp;

// A program directory, a database tree and a log of our own; the current
// directory and the environment are put back afterwards.
class DirectoriesTest : public testing::LogTest {
 protected:
  // The variables are cleared first, because a value set on the machine would lead the search out
  // of the test's own tree. The program directory is replaced for the same reason.
  void SetUp() override {
    LogTest::SetUp();
    for (const char* name : {"ZORVELDB", "zorveldb", "ZORVEL_DRIVE_C", "ZORVEL_DRIVE_D"}) unsetenv(name);
    program_ = dir_ / "prog";
    fs::create_directories(program_);
    sys::SetProgramDirectoryForTesting(program_);
    oldDirectory_ = fs::current_path();
    OpenLog(2);
  }
  // The name buffer size belongs to the whole process, so it goes back to 260 here even when a
  // test fails halfway; the NameBufferSize test expects to find that value.
  void TearDown() override {
    CloseLog();
    fs::current_path(oldDirectory_);
    sys::SetProgramDirectoryForTesting("");
    for (const char* name : {"ZORVELDB", "zorveldb", "ZORVEL_DRIVE_C", "ZORVEL_DRIVE_D"}) unsetenv(name);
    SetNameBufferSize(260);
    LogTest::TearDown();
  }
  std::string Log() {
    CloseLog();
    return testing::ReadWholeFile(LogPath("OLMKeep.LOG"));
  }
  // Builds the exact bytes of one entry. A text with its own "\n" therefore ends in "\n\n\r".
  static std::string Entry(const std::string& value, const std::string& text) {
    return kLogTestStamp + value + " " + text + "\n\r";
  }
  // The three entries made before a change is attempted, so they also come ahead of the error
  // entry when the change fails.
  static std::string Changing(const std::string& directory) {
    return Entry("0", "Changing directories to...\n") + Entry("0", directory) + Entry("0", "\n");
  }
  // Replaces any WHERE.OLM already there, so one test can call it repeatedly. Binary mode keeps
  // the line ends exactly as given.
  static void Where(const std::string& directory, const std::string& content) {
    fs::create_directories(directory);
    std::ofstream(directory + "/WHERE.OLM", std::ios::binary) << content;
  }
  static std::string Current() { return fs::current_path().string(); }

  std::string program_;
  fs::path oldDirectory_;
};

// A missing WHERE.OLM is the normal end of the search: the lookup's 2 is logged, but the call
// returns 0.
TEST_F(DirectoriesTest, ProgramDirectoryWithoutWhereFile) {
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), program_);
  EXPECT_EQ(Log(), Changing(program_) + Entry("2", "InternalRC from next path lookup: %d"));
}

TEST_F(DirectoriesTest, EnvironmentVariable) {
  const std::string db = dir_ / "db";
  fs::create_directories(db);
  setenv("ZORVELDB", db.c_str(), 1);
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), db);

  unsetenv("ZORVELDB");
  setenv("zorveldb", db.c_str(), 1);
  fs::current_path(oldDirectory_);
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), db);

  fs::current_path(oldDirectory_);  // 0x40 ignores the environment
  // 0x43 is 0x40 added to the 3 used above. zorveldb is still set, so ending in the program
  // directory proves that it was passed over.
  EXPECT_EQ(ChangeToDatabaseDirectory(0x43), 0);
  EXPECT_EQ(Current(), program_);

  fs::current_path(oldDirectory_);  // without 0x01 neither
  EXPECT_EQ(ChangeToDatabaseDirectory(2), 0);
  EXPECT_EQ(Current(), program_);
}

// The value has 26 characters against a size of 20. It is dropped without an error, not cut short
// and tried.
TEST_F(DirectoriesTest, TooLongAVariableMeansTheProgramDirectory) {
  SetNameBufferSize(20);
  setenv("ZORVELDB", "/a/directory/name/too/long", 1);
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), program_);
}

// Bit 0x02 is what makes the search follow WHERE.OLM. With 1 alone the file is not consulted: its
// bad name does no harm, and the log has no lookup entry.
TEST_F(DirectoriesTest, WithoutFollowingThereIsNoLookup) {
  Where(program_, "/nowhere\n");
  EXPECT_EQ(ChangeToDatabaseDirectory(1), 0);
  EXPECT_EQ(Current(), program_);
  EXPECT_EQ(Log(), Changing(program_));
}

TEST_F(DirectoriesTest, ChainOfWhereFiles) {
  // prog -> d1 -> ... each naming the next; the last has no WHERE.OLM.
  const auto chain = [&](int hops) {
    // Writes one WHERE.OLM per hop, the first in the program directory. For 5 hops the files lie
    // in prog and chain5_1 to chain5_4, and chain5_5 has none. The hop count in the names keeps
    // the two chains apart.
    std::string previous = program_;
    for (int i = 1; i <= hops; ++i) {
      const std::string next = dir_ / ("chain" + std::to_string(hops) + "_" + std::to_string(i));
      Where(previous, next + "\r\n");
      previous = next;
    }
    fs::create_directories(previous);
    return previous;
  };
  const std::string fifth = chain(5);
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);  // five hops are followed
  EXPECT_EQ(Current(), fifth);

  fs::remove_all(program_);
  fs::create_directories(program_);
  fs::current_path(oldDirectory_);
  const std::string sixth = chain(6);
  Log();  // start the log afresh
  OpenLog(2);
  EXPECT_EQ(ChangeToDatabaseDirectory(3), -2);  // a sixth WHERE.OLM is one too many
  // The search stays where it gave up. chain6_5 was reached by the fifth hop and holds the sixth
  // WHERE.OLM, which is not followed; the caller gets -2 and is not taken back.
  EXPECT_EQ(Current(), dir_ / "chain6_5");
  const std::string log = Log();
  EXPECT_NE(log.find("Too many directory indirections...\n"), std::string::npos);
  (void)sixth;
}

TEST_F(DirectoriesTest, WhereLinesKeepBlanksAndLoseControls) {
  // The two blanks belong to the name. Trimming them would give "next", which does not exist, and
  // the change would fail.
  const std::string blanks = dir_ / "next  ";
  fs::create_directories(blanks);
  Where(program_, blanks + "\r\n");
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), blanks);

  fs::current_path(oldDirectory_);
  const std::string tabbed = dir_ / "tabbed";
  fs::create_directories(tabbed);
  Where(program_, tabbed + "\t\r\n");
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), tabbed);

  fs::current_path(oldDirectory_);  // a relative name counts from its own directory
  fs::create_directories(program_ + "/sub");
  // The search has already changed to the program directory when it uses this name, so "sub" is
  // found there and not under the directory the test started from.
  Where(program_, "sub\n");
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), program_ + "/sub");
}

TEST_F(DirectoriesTest, DrivePathsAreMapped) {
  fs::create_directories(dir_ / "c/VEXMOOR/DB");
  fs::create_directories(dir_ / "d/OLM");
  setenv("ZORVEL_DRIVE_C", (dir_ / "c").c_str(), 1);
  setenv("ZORVEL_DRIVE_D", (dir_ / "d").c_str(), 1);
  setenv("ZORVELDB", "C:\\VEXMOOR\\DB", 1);
  Where(dir_ / "c/VEXMOOR/DB", "d:\\OLM\r\n");
  EXPECT_EQ(ChangeToDatabaseDirectory(3), 0);
  EXPECT_EQ(Current(), dir_ / "d/OLM");
}

TEST_F(DirectoriesTest, ChangeErrors) {
  const struct {
    const char* what;
    std::string directory;
    int expected;
  } cases[] = {
      {"missing directory", dir_ / "absent", sys::kErrorFileNotFound},
      {"drive without a directory", "E:\\OLM", sys::kErrorInvalidDrive},
  };
  for (const auto& c : cases) {
    setenv("ZORVELDB", c.directory.c_str(), 1);
    // Needed in each round, since Log() closes the log at the end of the one before.
    OpenLog(2);
    EXPECT_EQ(ChangeToDatabaseDirectory(3), c.expected) << c.what;
    // The log shows the directory as it was given, drive letter included, not its mapped form.
    EXPECT_EQ(Log(), Changing(c.directory) + Entry(std::to_string(c.expected),
                                                   "Can't change to correct drive/directory: %d"))
        << c.what;
  }
  // A WHERE.OLM that names a missing directory stops there with the error.
  unsetenv("ZORVELDB");
  Where(program_, dir_ / "gone");
  EXPECT_NE(ChangeToDatabaseDirectory(3), 0);
  // The first step, into the program directory, had succeeded and is not undone when the next one
  // fails.
  EXPECT_EQ(Current(), program_);
}

TEST_F(DirectoriesTest, ChangeDriveAndDirectory) {
  EXPECT_EQ(ChangeDriveAndDirectory(program_), 0);
  EXPECT_EQ(Current(), program_);
  setenv("ZORVEL_DRIVE_C", program_.c_str(), 1);
  fs::create_directories(program_ + "/x");
  EXPECT_EQ(ChangeDriveAndDirectory("C:\\x"), 0);
  EXPECT_EQ(Current(), program_ + "/x");
  EXPECT_EQ(ChangeDriveAndDirectory("Q:\\x"), sys::kErrorInvalidDrive);
  EXPECT_NE(ChangeDriveAndDirectory(dir_ / "absent"), 0);
  // Drive and directory failures have separate entries, 15 for the drive and 2 for the directory.
  // The successful calls above leave nothing in the log.
  EXPECT_EQ(Log(), Entry("15", "Can't select drive: %d") + Entry("2", "Can't change directories: %d"));
  fs::current_path(oldDirectory_);
  EXPECT_EQ(ChangeToProgramDirectory(), 0);
  EXPECT_EQ(Current(), program_);
}

TEST_F(DirectoriesTest, CurrentDirectory) {
  fs::current_path(program_);
  std::string current;
  EXPECT_EQ(GetCurrentDirectory(&current), 0);
  EXPECT_EQ(current, program_);
  // The size must exceed the path's length by at least 4. For a path of 20 characters 24 is
  // enough, while 23 gives -1, empties the string and logs an entry.
  EXPECT_EQ(GetCurrentDirectory(&current, static_cast<int>(program_.size()) + 4), 0);
  EXPECT_EQ(current, program_);
  EXPECT_EQ(GetCurrentDirectory(&current, static_cast<int>(program_.size()) + 3), -1);
  EXPECT_EQ(current, "");
  EXPECT_EQ(Log(), Entry("0", "Not enough space for current diretory: %d"));
}

TEST_F(DirectoriesTest, FilesInTheProgramDirectory) {
  std::ofstream(program_ + "/zorvel") << "";
  std::ofstream(program_ + "/OLMDOWN.TXT") << "";
  // A name ending in .EXE is matched by the lower-case file without the extension, here zorvel;
  // OLMDOWN.TXT is found under its own name.
  EXPECT_TRUE(FileExistsInProgramDirectory("ZORVEL.EXE"));
  EXPECT_TRUE(FileExistsInProgramDirectory("OLMDOWN.TXT"));
  EXPECT_FALSE(FileExistsInProgramDirectory("OLM.EXE"));
  EXPECT_FALSE(FileExistsInProgramDirectory(""));
}

// The whole run at the end goes, not just one character, and the same character further inside
// stays: of the three backslashes in the first text only the one after the colon is left.
TEST(StripTrailingChar, Cases) {
  const struct {
    const char* text;
    char c;
    const char* expected;
  } cases[] = {{"C:\\DB\\\\", '\\', "C:\\DB"}, {"\\\\\\", '\\', ""}, {"", 'x', ""}, {"abc", 'x', "abc"}};
  for (const auto& c : cases) {
    std::string text = c.text;
    StripTrailingChar(&text, c.c);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(NameBufferSize, SetAndGet) {
  EXPECT_EQ(GetNameBufferSize(), 260);
  SetNameBufferSize(1024);
  EXPECT_EQ(GetNameBufferSize(), 1024);
  SetNameBufferSize(260);
}

}  // namespace
}  // namespace olm
