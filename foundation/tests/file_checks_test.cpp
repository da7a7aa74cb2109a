/*
 * Checks the file helpers on real paths in the fixture's private scratch directory. Creation,
 * sizes and permission bits are confirmed through std::filesystem, independently of the helpers.
 * The length test also opens the log, which the fixture places in the same directory, and reads it
 * back.
 */
#include "foundation/file_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/tests/log_fixture.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using FileChecksTest = testing::LogTest;

TEST_F(FileChecksTest, ExistenceAndOpening) {
  const std::string file = dir_ / "file";
  std::ofstream(file) << "12345";
  fs::create_directories(dir_ / "sub");
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(dir_ / "sub"));
  EXPECT_FALSE(PathExists(dir_ / "absent"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(CanOpenFile(file));
  EXPECT_FALSE(FileExists(dir_ / "sub"));  // a directory does not count
  EXPECT_FALSE(FileExists(dir_ / "absent"));
}

TEST_F(FileChecksTest, EnsureFileExists) {
  const std::string file = dir_ / "new";
  EXPECT_TRUE(EnsureFileExists(file));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  // perms::all keeps the special bits too, so the equality demands exactly 0600, with nothing for
  // group or others.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(file) << "kept";
  EXPECT_TRUE(EnsureFileExists(file));  // an existing file keeps its contents
  EXPECT_EQ(fs::file_size(file), 4u);
  EXPECT_FALSE(EnsureFileExists(dir_ / "absent/new"));
}

TEST_F(FileChecksTest, Length) {
  OpenLog(2);
  const std::string file = dir_ / "file";
  std::ofstream(file) << "12345";
  EXPECT_EQ(GetFileLength(file), 5u);
  // 0 is also the failure result, so the log entry is what marks it as a failure.
  EXPECT_EQ(GetFileLength(dir_ / "absent"), 0u);
  CloseLog();
  // Comparing the whole log also shows that the first call, which succeeded, wrote no entry.
  EXPECT_EQ(testing::ReadWholeFile(LogPath("OLMKeep.LOG")),
            std::string(testing::kLogTestStamp) + "2 Can't determine length file: %d\n\r");
}

TEST_F(FileChecksTest, ReadOnly) {
  const std::string file = dir_ / "file";
  std::ofstream(file) << "x";
  EXPECT_EQ(SetReadOnly(file, true), 0);
  EXPECT_EQ(fs::status(file).permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(SetReadOnly(file, false), 0);
  // Only the owner's bit must come back; group and others are left open.
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(SetReadOnly(dir_ / "absent", true), 0);
}

}  // namespace
}  // namespace olm
