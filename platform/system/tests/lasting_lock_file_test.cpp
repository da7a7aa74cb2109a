// Lasting lock files: shared holders together, one exclusive holder alone,
// each refusal naming the kind of lock in the way; the file stays; what is
// no regular file is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system/lock_file.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace sys {
namespace {

class LastingLockFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_ / "TURN.LCK"; }
  testing::ScratchDirectory dir_;
};

TEST_F(LastingLockFileTest, SharedHoldersGoTogetherAndAnExclusiveOneAlone) {
  struct Case {
    LockKind first;
    LockKind second;
    bool secondTakes;
  };
  const Case cases[] = {
      {LockKind::kShared, LockKind::kShared, true},
      {LockKind::kShared, LockKind::kExclusive, false},
      {LockKind::kExclusive, LockKind::kShared, false},
      {LockKind::kExclusive, LockKind::kExclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first " << static_cast<int>(c.first) << " second "
                                      << static_cast<int>(c.second));
    int first = -1;
    ASSERT_EQ(LockLastingFile(Path(), c.first, &first, nullptr), kOk);
    int second = -1;
    LockKind heldAs = c.first == LockKind::kShared ? LockKind::kExclusive : LockKind::kShared;
    const int rc = LockLastingFile(Path(), c.second, &second, &heldAs);
    if (c.secondTakes) {
      EXPECT_EQ(rc, kOk);
      EXPECT_GE(second, 0);
    } else {
      EXPECT_EQ(rc, kErrorSharingViolation);
      EXPECT_EQ(second, -1);
      EXPECT_EQ(heldAs, c.first) << "the refusal names the lock in the way";
    }
    UnlockLastingFile(second);
    UnlockLastingFile(first);
    // Given back: the file stays, and an exclusive holder takes it.
    EXPECT_TRUE(std::filesystem::exists(Path()));
    int after = -1;
    EXPECT_EQ(LockLastingFile(Path(), LockKind::kExclusive, &after, nullptr), kOk);
    UnlockLastingFile(after);
  }
}

TEST_F(LastingLockFileTest, TheFileIsPrivateToItsOwner) {
  int fd = -1;
  ASSERT_EQ(LockLastingFile(Path(), LockKind::kShared, &fd, nullptr), kOk);
  struct stat st {};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  UnlockLastingFile(fd);
}

// A link, a named pipe or a directory at the path is refused at once,
// never followed nor waited on.
TEST_F(LastingLockFileTest, WhatIsNoRegularFileIsRefused) {
  ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), Path().c_str()), 0);
  int fd = -1;
  EXPECT_NE(LockLastingFile(Path(), LockKind::kExclusive, &fd, nullptr), kOk);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));
  ASSERT_EQ(unlink(Path().c_str()), 0);

  ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
  for (LockKind kind : {LockKind::kShared, LockKind::kExclusive}) {
    EXPECT_EQ(LockLastingFile(Path(), kind, &fd, nullptr), kErrorOpenFailed);
    EXPECT_EQ(fd, -1);
  }
}

// Where the directory may not be written, an existing file that may only
// be read is locked shared; an exclusive lock needs to write it.
TEST_F(LastingLockFileTest, AReadOnlyFileIsLockedSharedOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes whatever the modes say";
  int fd = -1;
  ASSERT_EQ(LockLastingFile(Path(), LockKind::kShared, &fd, nullptr), kOk);
  UnlockLastingFile(fd);
  ASSERT_EQ(chmod(Path().c_str(), 0400), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
  EXPECT_EQ(LockLastingFile(Path(), LockKind::kShared, &fd, nullptr), kOk);
  int other = -1;
  EXPECT_NE(LockLastingFile(Path(), LockKind::kExclusive, &other, nullptr), kOk);
  UnlockLastingFile(fd);
  EXPECT_NE(LockLastingFile(dir_ / "NEW.LCK", LockKind::kShared, &other, nullptr), kOk);
  chmod(dir_.path().c_str(), 0700);
}

}  // namespace
}  // namespace sys
