/*
 * Tests how object names such as \SEM32\A turn into file paths below a per-user runtime directory,
 * and how that directory is chosen, created and checked. The choice comes from environment
 * variables, which belong to the whole process, so the fixture records them before each test and
 * puts them back afterwards. Directories are made inside a scratch directory, and results are
 * judged by the returned code, the returned path and what stat finds on disk. The last test is one
 * sequence: its steps rely on the directory modes and the environment left by the steps before.
 */
#include "platform/system/runtime_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/system/mutex_marker.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace sys::testing {
namespace {

// Each test sets the variables it needs and restores them.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("ZORVEL_RUNTIME", &runtime_);
    Save("XDG_RUNTIME_DIR", &xdg_);
  }
  void TearDown() override {
    Restore("ZORVEL_RUNTIME", runtime_);
    Restore("XDG_RUNTIME_DIR", xdg_);
  }
  // As a fixture member it outlives TearDown, so the environment stops naming the directory before
  // the directory is removed.
  ScratchDirectory scratch_;

 private:
  // Keeps an unset variable apart from one set to an empty string, since value is empty in both
  // cases and Restore has to treat them differently.
  struct Saved {
    bool set = false;
    std::string value;
  };
  static void Save(const char* name, Saved* saved) {
    // The text is copied into a string because a later setenv or unsetenv may invalidate the
    // pointer getenv returned.
    const char* v = getenv(name);
    saved->set = v != nullptr;
    if (v != nullptr) saved->value = v;
  }
  static void Restore(const char* name, const Saved& saved) {
    if (saved.set) {
      setenv(name, saved.value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  Saved runtime_, xdg_;
};

TEST_F(RuntimeDirTest, NamesFlattenIntoOneFileNameEach) {
  // The leading backslash is dropped and each later one becomes a dot, so \QUEUES\OLMSERVE\NET
  // gives QUEUES.OLMSERVE.NET. A forward slash is refused because it would split the file name
  // into a path. The \t in the last row is a real tab character, not a backslash followed by a t.
  const struct {
    const char* name;
    int rc;
    const char* file;
  } cases[] = {
      {"\\QUEUES\\OLMSERVE", kOk, "QUEUES.OLMSERVE"},
      {"\\QUEUES\\OLMSERVE\\NET", kOk, "QUEUES.OLMSERVE.NET"},
      {"\\SEM32\\QUEUES\\A4021", kOk, "SEM32.QUEUES.A4021"},
      {"\\SEM32\\OLMSERVE\\STARTUP", kOk, "SEM32.OLMSERVE.STARTUP"},
      {"QUEUES\\OLMSERVE", kErrorInvalidName, ""},      // no leading backslash
      {"\\", kErrorInvalidName, ""},
      {"\\QUEUES\\", kErrorInvalidName, ""},             // empty last component
      {"\\QUEUES\\\\X", kErrorInvalidName, ""},          // empty inner component
      {"\\QUEUES\\OLMSERVE.NET", kErrorInvalidName, ""}, // would meet \QUEUES\OLMSERVE\NET
      {"\\QUEUES\\..\\X", kErrorInvalidName, ""},
      {"\\QUEUES/X", kErrorInvalidName, ""},
      {"\\QUEUES\\A\tB", kErrorInvalidName, ""},
  };
  for (const auto& c : cases) {
    // Set afresh for each row, so an accepted name cannot pass on text left by the row before. For
    // refused names only the code is compared.
    std::string file = "unchanged";
    EXPECT_EQ(FlattenObjectName(c.name, &file), c.rc) << c.name;
    if (c.rc == kOk) {
      EXPECT_EQ(file, c.file) << c.name;
    }
  }
}

TEST_F(RuntimeDirTest, MissingDirectoryIsCreatedForThisUserAlone) {
  const std::string dir = scratch_ / "runtime";
  setenv("ZORVEL_RUNTIME", dir.c_str(), 1);
  std::string path;
  ASSERT_EQ(GetRuntimeDirectory(&path), kOk);
  EXPECT_EQ(path, dir);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask drops the file type but keeps setuid, setgid and sticky beside the permissions, so
  // equality with 0700 rules out extra bits of either kind.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::string object;
  ASSERT_EQ(RuntimeObjectPath("\\QUEUES\\OLMKEEP", ".queue", &object), kOk);
  EXPECT_EQ(object, dir + "/QUEUES.OLMKEEP.queue");
}

TEST_F(RuntimeDirTest, EnvironmentIsReadInOrder) {
  setenv("ZORVEL_RUNTIME", "", 1);  // empty counts as unset
  setenv("XDG_RUNTIME_DIR", scratch_.path().c_str(), 1);
  std::string path;
  ASSERT_EQ(GetRuntimeDirectory(&path), kOk);
  // The XDG directory gets a zorvel subdirectory, whereas a path from ZORVEL_RUNTIME is used as it
  // stands.
  EXPECT_EQ(path, scratch_ / "zorvel");
  unsetenv("XDG_RUNTIME_DIR");
  // ZORVEL_RUNTIME is still empty here, so neither variable counts and the name is built from the
  // effective user id: user 1000 gets /tmp/zorvel-1000.
  EXPECT_EQ(RuntimeDirectoryChoice(), "/tmp/zorvel-" + std::to_string(geteuid()));
}

TEST_F(RuntimeDirTest, UnsafeDirectoriesAreRefusedWithAReason) {
  const std::string open = scratch_ / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  const std::string good = scratch_ / "good";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  // The link points at a directory with the right owner and mode, so a refusal can only come from
  // the link itself.
  const std::string link = scratch_ / "link";
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  const std::string file = scratch_ / "file";
  std::ofstream(file) << "x";
  std::string foreign;
  // Giving a directory to another user takes root. In other runs foreign stays empty and the loop
  // skips it.
  if (geteuid() == 0) {
    foreign = scratch_ / "foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }
  for (const std::string& dir : {open, link, file, foreign}) {
    if (dir.empty()) continue;
    setenv("ZORVEL_RUNTIME", dir.c_str(), 1);
    // A refusal has to leave path alone and explain itself in problem, naming the directory
    // concerned.
    std::string path = "unchanged", problem;
    EXPECT_EQ(GetRuntimeDirectory(&path, &problem), kErrorAccessDenied) << dir;
    EXPECT_EQ(path, "unchanged");
    EXPECT_NE(problem.find(dir), std::string::npos) << problem;
    EXPECT_NE(problem.find("refusing"), std::string::npos) << problem;
  }
  // Only the last component of the path is ever made: with its parent absent the call reports not
  // found instead of building the whole chain.
  setenv("ZORVEL_RUNTIME", (scratch_ / "no/such/parent").c_str(), 1);
  std::string path;
  EXPECT_EQ(GetRuntimeDirectory(&path), kErrorFileNotFound);
}

TEST_F(RuntimeDirTest, ACheckedDirectoryIsKeptUntilTheEnvironmentOrACheckSaysOtherwise) {
  const std::string first = scratch_ / "first";
  setenv("ZORVEL_RUNTIME", first.c_str(), 1);
  std::string path;
  // Asking for the path makes the directory but puts no file in it, otherwise the rmdir below
  // would fail on a directory that is not empty.
  ASSERT_EQ(RuntimeObjectPath("\\SEM32\\A", ".mutex", &path), kOk);
  EXPECT_EQ(path, first + "/SEM32.A.mutex");

  // Removed under a running program: creating an object makes it again.
  ASSERT_EQ(rmdir(first.c_str()), 0);
  MarkerHandle marker = kNoMarker;
  ASSERT_EQ(CreateMutexMarker("\\SEM32\\A", &marker), kOk);
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(CloseMutexMarker(marker), kOk);

  // A directory that fails a later check is forgotten: objects are no
  // longer found in it, nor created.
  ASSERT_EQ(chmod(first.c_str(), 0755), 0);
  EXPECT_EQ(GetRuntimeDirectory(&path), kErrorAccessDenied);
  EXPECT_EQ(RuntimeObjectPath("\\SEM32\\A", ".mutex", &path), kErrorAccessDenied);
  EXPECT_EQ(CreateMutexMarker("\\SEM32\\A", &marker), kErrorAccessDenied);
  ASSERT_EQ(chmod(first.c_str(), 0700), 0);
  // Once the mode is back at 0700 the same directory is accepted again, with no reset call in
  // between.
  EXPECT_EQ(RuntimeObjectPath("\\SEM32\\A", ".mutex", &path), kOk);

  // Another directory named by the environment is checked (and made)
  // before it is used.
  const std::string second = scratch_ / "second";
  setenv("ZORVEL_RUNTIME", second.c_str(), 1);
  ASSERT_EQ(RuntimeObjectPath("\\SEM32\\A", ".mutex", &path), kOk);
  EXPECT_EQ(path, second + "/SEM32.A.mutex");
  ASSERT_EQ(stat(second.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  const std::string open = scratch_ / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  // The mode given to mkdir is reduced by the umask, and under 077 the directory would come out as
  // 0700 and be accepted. chmod ignores the umask.
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  setenv("ZORVEL_RUNTIME", open.c_str(), 1);
  // The second directory, accepted a moment ago, is not used as a fallback when the newly named
  // one is refused.
  EXPECT_EQ(RuntimeObjectPath("\\SEM32\\A", ".mutex", &path), kErrorAccessDenied);
}

}  // namespace
}  // namespace sys::testing
