// The run's small rules: how a typed directory is completed, and the
// weight of converting an existing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "installer/install_run.h"
#include "platform/system/file.h"

namespace olm {
namespace {

TEST(InstallRunTest, DirectoriesAreCompletedAsATable) {
  std::string current;
  ASSERT_EQ(sys::GetCurrentDirectory(&current), 0);
  setenv("ZORVEL_DRIVE_D", "/srv/d", 1);
  struct Case {
    std::string typed;
    std::string completed;
  };
  const Case cases[] = {
      {"/opt/zorvel/", "/opt/zorvel"},
      {"/opt/zorvel", "/opt/zorvel"},
      {"/", "/"},
      {"apps/z", current + "/apps/z"},
      {"z", "z"},  // one character is used unchanged
      {"D:\\APPS\\Z\\", "/srv/d/APPS/Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteDirectory(c.typed), c.completed) << c.typed;
  unsetenv("ZORVEL_DRIVE_D");
}

TEST(InstallRunTest, TheExistingDatabaseWeighsByTheSizeOfItsNoteFile) {
  EXPECT_EQ(ExistingDatabaseWeight(10000000), 7010);
  EXPECT_EQ(ExistingDatabaseWeight(0), 10);
  EXPECT_EQ(ExistingDatabaseWeight(49), 10);
}

}  // namespace
}  // namespace olm
