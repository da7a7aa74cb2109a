/*
 * Checks how directories are derived from environment variables and how DOS-style drive paths
 * become Linux paths. Both depend on process-wide variables, so the tests change them only through
 * the fixture, which restores them afterwards.
 */
#include "foundation/port_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentTest : public ::testing::Test {
 protected:
  // Saves the old value only on the first change of a name; LogDirectory changes HOME twice, and
  // the second call must not save the test's own value. A null value removes the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      // nullopt records that the variable was not set, which differs from set but empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

using PortPaths = EnvironmentTest;

TEST_F(PortPaths, LogDirectory) {
  Set("ZORVEL_LOGDIR", "/logs");
  Set("XDG_STATE_HOME", "/state");
  Set("HOME", "/home/u");
  EXPECT_EQ(LogDirectoryPath(), "/logs");
  // An empty value counts as not set, so the next choice applies.
  Set("ZORVEL_LOGDIR", "");
  EXPECT_EQ(LogDirectoryPath(), "/state/vexmoor/olmlog");
  Set("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(LogDirectoryPath(), "/home/u/.local/state/vexmoor/olmlog");
  Set("HOME", nullptr);
  EXPECT_EQ(LogDirectoryPath(), "");
}

TEST_F(PortPaths, DriveMapping) {
  Set("HOME", "/home/u");
  Set("ZORVEL_DRIVE_C", nullptr);
  // The trailing slash must not be doubled: D:\DB becomes /mnt/d/DB.
  Set("ZORVEL_DRIVE_D", "/mnt/d/");
  // C falls back to HOME when it has no variable, but E has no fallback and gives an error.
  Set("ZORVEL_DRIVE_E", nullptr);
  const struct {
    const char* path;
    int rc;
    const char* mapped;
  } cases[] = {
      {"C:\\VEXMOOR\\OLM", 0, "/home/u/VEXMOOR/OLM"},
      {"c:\\VEXMOOR\\OLM\\", 0, "/home/u/VEXMOOR/OLM/"},
      {"C:\\", 0, "/home/u"},
      {"D:\\DB", 0, "/mnt/d/DB"},
      {"d:/DB/x", 0, "/mnt/d/DB/x"},
      {"E:\\DB", sys::kErrorInvalidDrive, ""},
      {"/var/lib/olm", 0, "/var/lib/olm"},  // Linux paths pass unchanged
      {"relative\\name", 0, "relative\\name"},
      {"C:", 0, "C:"},                      // not a drive path without the separator
  };
  for (const auto& c : cases) {
    // The junk must be gone even when the drive is refused.
    std::string mapped = "junk";
    EXPECT_EQ(MapDrivePath(c.path, &mapped), c.rc) << c.path;
    EXPECT_EQ(mapped, c.mapped) << c.path;
  }
  Set("ZORVEL_DRIVE_C", "/c");
  std::string mapped;
  EXPECT_EQ(MapDrivePath("C:\\X", &mapped), 0);
  EXPECT_EQ(mapped, "/c/X");
  // A root mapping must give /X, not //X.
  Set("ZORVEL_DRIVE_C", "/");
  EXPECT_EQ(MapDrivePath("C:\\X", &mapped), 0);
  EXPECT_EQ(mapped, "/X");
  EXPECT_TRUE(IsDrivePath("z:/"));
  EXPECT_FALSE(IsDrivePath("1:\\"));
}

}  // namespace
}  // namespace olm
