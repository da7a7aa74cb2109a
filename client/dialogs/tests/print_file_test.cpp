// The print job's output file checks.
#include "client/dialogs/print_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/system/file.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

// The check proves that the file can be written and changes nothing: a
// new name leaves no empty file behind, an existing file keeps its text.
TEST(PrintFileTest, ARelativeNameGoesOutAbsoluteAndTheCheckChangesNoFile) {
  sys::testing::ScratchDirectory dir;
  std::string before;
  ASSERT_EQ(sys::GetCurrentDirectory(&before), 0);
  ASSERT_EQ(sys::ChangeDirectory(dir.path()), 0);
  std::string absolute;
  EXPECT_EQ(CheckPrintFile("NOTES.LST", 79, &absolute), 0);
  EXPECT_EQ(absolute, dir / "NOTES.LST");
  EXPECT_FALSE(sys::PathExists(dir / "NOTES.LST"));
  { std::ofstream(dir / "kept.lst") << "old list"; }
  EXPECT_EQ(CheckPrintFile(" kept.lst ", 79, &absolute), 0);
  std::ifstream in(dir / "kept.lst");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "old list");
  ASSERT_EQ(sys::ChangeDirectory(before), 0);
}

TEST(PrintFileTest, MissingNamesAndUnwritablePlacesAreRefused) {
  sys::testing::ScratchDirectory dir;
  std::string absolute = "stale";
  EXPECT_EQ(CheckPrintFile("", 79, &absolute), kPrintFileNameMissing);
  EXPECT_EQ(absolute, "");
  EXPECT_EQ(CheckPrintFile("   ", 79, &absolute), kPrintFileNameMissing);
  EXPECT_EQ(CheckPrintFile(dir / "no/such/dir/x.lst", 200, &absolute), kPrintFileCannotOpen);
  EXPECT_EQ(CheckPrintFile(dir.path(), 200, &absolute), kPrintFileCannotOpen);
  // An absolute path longer than the record's field is refused, never cut.
  EXPECT_EQ(CheckPrintFile(dir / std::string(100, 'n'), 79, &absolute), kPrintFileCannotOpen);
  EXPECT_EQ(absolute, "");
}

}  // namespace
}  // namespace olm
