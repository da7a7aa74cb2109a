/*
 * Checks how a design name such as OLMSERVE.EXE becomes a file name, and where that file is looked
 * for: in the program directory, then along PATH, passing over relative entries. The mapping is
 * tested on strings alone; the other tests put small files into scratch directories and ask for
 * them. PATH and the current directory belong to the whole process, so what a test changes is put
 * back.
 */
#include "platform/system/program_names.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace sys {
namespace {

using testing::ScratchDirectory;

// A stream creates its file without execute permission, so the mode is set afterwards.
void MakeFile(const std::string& path, unsigned mode) {
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  chmod(path.c_str(), mode);
}

// Sets PATH (or unsets it with nullopt) and the program directory for one
// test, and puts both back afterwards.
class ProgramNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = getenv("PATH");
    // The text is copied because a later setenv may invalidate getenv's pointer. With no PATH the
    // optional stays empty, which TearDown tells apart from a PATH that is set but empty.
    if (path) savedPath_ = path;
    SetProgramDirectoryForTesting(programs_.path());
  }
  void TearDown() override {
    SetProgramDirectoryForTesting("");
    if (savedPath_) {
      setenv("PATH", savedPath_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  ScratchDirectory programs_;
  std::optional<std::string> savedPath_;
};

// Only the last part of a path is mapped: /opt/Zv/OLMBUILD.EXE keeps the capitals of its directory
// and becomes /opt/Zv/olmbuild. Names ending in neither .EXE nor .CMD keep their own capitals too,
// as Editor does.
TEST(ProgramFileNameTest, MapsTheDesignsNames) {
  const struct {
    const char* design;
    const char* file;
  } cases[] = {
      {"OLMSERVE.EXE", "olmserve"},
      {"ZORVEL.EXE", "zorvel"},
      {"Scriban1.exe", "scriban1"},
      {"INSTALL.EXE", "zorvel-install"},
      {"install.exe", "zorvel-install"},
      {"OLMTASK.CMD", "olmtask.cmd"},
      {"OlmDown.cmd", "olmdown.cmd"},
      {"/opt/Zv/OLMBUILD.EXE", "/opt/Zv/olmbuild"},
      {"/opt/Zv/INSTALL.EXE", "/opt/Zv/zorvel-install"},
      {"vi", "vi"},                  // a Linux program passes unchanged
      {"/usr/bin/Editor", "/usr/bin/Editor"},
      {".EXE", ".EXE"},              // an extension alone is no name
      {"README.TXT", "README.TXT"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramFileName(c.design), c.file) << c.design;
  EXPECT_TRUE(IsCommandFile("olmtask.cmd"));
  EXPECT_TRUE(IsCommandFile("/x/olmdown.cmd"));
  EXPECT_FALSE(IsCommandFile(".cmd"));
  EXPECT_FALSE(IsCommandFile("OLMTASK.CMD"));  // only mapped names are asked
  EXPECT_FALSE(IsCommandFile("olmserve"));
}

TEST_F(ProgramNamesTest, PresenceTestsUseTheMappedName) {
  EXPECT_FALSE(ProgramExistsInProgramDirectory("ZORVEL.EXE"));
  MakeFile(programs_ / "zorvel", 0755);
  EXPECT_TRUE(ProgramExistsInProgramDirectory("ZORVEL.EXE"));
  EXPECT_FALSE(ProgramExistsInProgramDirectory("OLM.EXE"));
  EXPECT_EQ(ProgramPathIn(programs_.path(), "ZORVEL.EXE"), programs_ / "zorvel");
  ScratchDirectory other;
  EXPECT_FALSE(ProgramExistsIn(other.path(), "OLMSERVE.EXE"));
  MakeFile(other / "olmserve", 0755);
  EXPECT_TRUE(ProgramExistsIn(other.path(), "OLMSERVE.EXE"));
  ASSERT_EQ(mkdir((other / "olm").c_str(), 0700), 0);
  EXPECT_FALSE(ProgramExistsIn(other.path(), "OLM.EXE"));  // a directory is no program
}

TEST_F(ProgramNamesTest, SearchesProgramDirectoryThenPathNeverTheCurrentDirectory) {
  ScratchDirectory onPath;
  ScratchDirectory current;
  // The empty first entry conventionally means the current directory, as "." does, and "relative"
  // would start from there too. Only the last entry is absolute and may give a result.
  setenv("PATH", (":.:relative:" + onPath.path()).c_str(), 1);

  // Only in the current directory (and reachable through the relative PATH
  // entries): not found.
  MakeFile(current / "olmbuild", 0755);
  std::string before;
  ASSERT_EQ(GetCurrentDirectory(&before), kOk);
  ASSERT_EQ(ChangeDirectory(current.path()), kOk);
  // Starts as "x" to show that a failed search clears it.
  std::string found = "x";
  EXPECT_EQ(FindProgramFile("OLMBUILD.EXE", &found), kErrorFileNotFound);
  EXPECT_EQ(found, "");

  MakeFile(onPath / "olmbuild", 0755);
  EXPECT_EQ(FindProgramFile("OLMBUILD.EXE", &found), kOk);
  EXPECT_EQ(found, onPath / "olmbuild");

  // The file is now in both places, and the program directory wins over PATH.
  MakeFile(programs_ / "olmbuild", 0755);
  EXPECT_EQ(FindProgramFile("OLMBUILD.EXE", &found), kOk);
  EXPECT_EQ(found, programs_ / "olmbuild");
  ASSERT_EQ(ChangeDirectory(before), kOk);

  // A program file must be executable; a command file need not be.
  MakeFile(programs_ / "olmkeep", 0644);
  EXPECT_EQ(FindProgramFile("OLMKEEP.EXE", &found), kErrorFileNotFound);
  MakeFile(programs_ / "olmtask.cmd", 0644);
  EXPECT_EQ(FindProgramFile("OLMTASK.CMD", &found), kOk);
  EXPECT_EQ(found, programs_ / "olmtask.cmd");

  // A name with a directory is taken as it stands.
  EXPECT_EQ(FindProgramFile(onPath / "OLMBUILD.EXE", &found), kOk);
  // The directory is kept and no search is made, but the last part is still mapped, from
  // OLMBUILD.EXE to olmbuild.
  EXPECT_EQ(found, onPath / "olmbuild");
  EXPECT_EQ(FindProgramFile(onPath / "OLMSERVE.EXE", &found), kErrorFileNotFound);
  EXPECT_EQ(FindProgramFile(onPath / "none/OLMSERVE.EXE", &found), kErrorPathNotFound);
  EXPECT_EQ(FindProgramFile("", &found), kErrorFileNotFound);

  // Without PATH the program directory is still searched; olmserve is not there, so it is reported
  // as not found.
  unsetenv("PATH");
  EXPECT_EQ(FindProgramFile("OLMBUILD.EXE", &found), kOk);
  EXPECT_EQ(FindProgramFile("OLMSERVE.EXE", &found), kErrorFileNotFound);
}

}  // namespace
}  // namespace sys
