// Profiles: values survive closing and reopening, deletes, lists, sizes,
// the reserved user profile, the file's mode and atomic replacement, and a
// damaged file refused without being touched.
#include "platform/gui/services/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/core/pm_error.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own and points XDG_CONFIG_HOME into it, so the user and
// system profiles the tests write stay apart from those of whoever runs them.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs at the same time from sharing files. Leftovers
    // under the same name are removed before the directory is made.
    dir_ = fs::temp_directory_path() / ("profile_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "ZORVEL.INI").string();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    old_config_ = old ? old : "";
    // Kept apart from the text because a variable that was unset and one that was empty must be
    // restored differently.
    had_config_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override {
    if (had_config_) ::setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir_);
  }

  // For text values only: the result ends at the first zero, and anything beyond 511 characters is
  // cut.
  static std::string QueryString(HINI hini, const char* app, const char* key, const char* fallback = "") {
    char buffer[512];
    PrfQueryProfileString(hini, app, key, fallback, buffer, sizeof buffer);
    return buffer;
  }

  fs::path dir_;
  std::string path_;
  std::string old_config_;
  bool had_config_ = false;
};

TEST_F(ProfileTest, ValuesReadBackAfterReopening) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(hini, "Vexmoor Zorvel", "FontNameMap", "20;10.Helv;"));
  // The zeros inside and at the end show that data is kept by its length and not treated as text.
  const unsigned char record[5] = {1, 0, 0xFF, 7, 0};
  ASSERT_TRUE(PrfWriteProfileData(hini, "768ResolutionGroup", "PrimaryWindow", record, sizeof record));
  ASSERT_TRUE(PrfCloseProfile(hini));

  hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  EXPECT_EQ(QueryString(hini, "Vexmoor Zorvel", "FontNameMap"), "20;10.Helv;");
  unsigned char back[16] = {};
  // cb goes in as the room in the buffer and comes back as the number of bytes stored, here 16 and
  // then 5.
  ULONG cb = sizeof back;
  ASSERT_TRUE(PrfQueryProfileData(hini, "768ResolutionGroup", "PrimaryWindow", back, &cb));
  EXPECT_EQ(cb, sizeof record);
  EXPECT_EQ(std::memcmp(back, record, sizeof record), 0);
  // A string is stored with its zero, as programs reading it as data expect.
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(hini, "Vexmoor Zorvel", "FontNameMap", &size));
  EXPECT_EQ(size, std::strlen("20;10.Helv;") + 1);
  EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(ProfileTest, MissingKeysGiveTheFallbackAndFailDataReads) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  char buffer[8];
  // The count includes the terminating zero, so the two characters of "0;" give 3. The fallback is
  // counted like a stored value.
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "k", "0;", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "0;");
  ULONG cb = sizeof buffer;
  EXPECT_FALSE(PrfQueryProfileData(hini, "A", "k", buffer, &cb));
  // A missing key sets the size to 0 as well as returning FALSE, so a caller that looks only at
  // the size sees nothing read.
  EXPECT_EQ(cb, 0u);
  // Only the low 16 bits are compared, since they hold the error number.
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_NOT_IN_IDX);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "k", -7), -7);
  PrfCloseProfile(hini);
}

TEST_F(ProfileTest, LongValuesAreCutToTheBuffer) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "abcdefgh"));
  char buffer[4];
  // The text is cut to three characters to leave room for the zero, and the count of 4 again
  // includes it.
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "k", nullptr, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "abc");
  // The stored value is nine bytes with its zero. Three of them are still copied and cb says 3,
  // yet the call returns FALSE: data reads report a cut, while the string read above doesn't.
  ULONG cb = 3;
  EXPECT_FALSE(PrfQueryProfileData(hini, "A", "k", buffer, &cb));  // exact-size reads see the mismatch
  EXPECT_EQ(cb, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  PrfCloseProfile(hini);
}

TEST_F(ProfileTest, DeletesKeysAndApplicationsAndListsNames) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "one", "1"));
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "two", "2"));
  ASSERT_TRUE(PrfWriteProfileString(hini, "B", "three", "3"));

  char list[64];
  // A null key asks for the names of the application's keys. Each name ends with a zero and one
  // more zero ends the list: 4 + 4 + 1 = 9 bytes.
  ULONG n = PrfQueryProfileString(hini, "A", nullptr, nullptr, list, sizeof list);
  EXPECT_EQ(std::string(list, n), std::string("one\0two\0\0", 9));
  ULONG size = 0;
  // With both names null the size is that of the list of applications.
  ASSERT_TRUE(PrfQueryProfileSize(hini, nullptr, nullptr, &size));
  EXPECT_EQ(size, 5u);  // "A\0B\0\0"

  ASSERT_TRUE(PrfWriteProfileData(hini, "A", "one", nullptr, 0));  // null data deletes the key
  EXPECT_EQ(QueryString(hini, "A", "one", "gone"), "gone");
  EXPECT_EQ(QueryString(hini, "A", "two"), "2");
  ASSERT_TRUE(PrfWriteProfileString(hini, "B", nullptr, nullptr));  // null key deletes the application
  // Asking for the key list of a deleted application fails; it doesn't give an empty list.
  EXPECT_FALSE(PrfQueryProfileSize(hini, "B", nullptr, &size));
  // A null string deletes a key just as null data does. "two" was the last key of "A", so the
  // application must disappear from the list read next, which is then a single zero.
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "two", nullptr));
  n = PrfQueryProfileString(hini, nullptr, nullptr, nullptr, list, sizeof list);
  EXPECT_EQ(std::string(list, n), std::string("\0", 1));  // no applications left
  PrfCloseProfile(hini);
}

TEST_F(ProfileTest, FileIsPrivateAndReplacedWithoutTemporaries) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  // Five writes give five chances to leave a temporary file behind; the directory must still hold
  // just one regular file at the end.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", std::to_string(i).c_str()));
  PrfCloseProfile(hini);
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, SecondHandleSeesWritesOfTheFirst) {
  // Two handles stand for two processes sharing a file: each write re-reads.
  HINI a = PrfOpenProfile(0, path_.c_str());
  // Both handles are opened before either writes, so b started without "from-a". Its write must
  // keep that key, and a must see "from-b" without reopening.
  HINI b = PrfOpenProfile(0, path_.c_str());
  ASSERT_TRUE(PrfWriteProfileString(a, "A", "from-a", "1"));
  ASSERT_TRUE(PrfWriteProfileString(b, "A", "from-b", "2"));
  EXPECT_EQ(QueryString(a, "A", "from-b"), "2");
  EXPECT_EQ(QueryString(b, "A", "from-a"), "1");
  PrfCloseProfile(a);
  PrfCloseProfile(b);
}

TEST_F(ProfileTest, DamagedFileIsRefusedAndKept) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "value"));
  PrfCloseProfile(hini);
  std::string bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The file header takes 16 bytes, so offset 20 lies in the first entry. The checksum isn't
  // renewed and no longer matches.
  bytes[20] ^= 0x5A;  // one flipped byte inside the first entry
  { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

  EXPECT_EQ(PrfOpenProfile(0, path_.c_str()), NULLHANDLE);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INI_FILE_CORRUPT);
  std::ifstream in(path_, std::ios::binary);
  // Refusing the file must not repair, empty or replace it: the bytes on disk are the same as
  // before the open.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(ProfileTest, OpenFailsForMissingDirectoryAndBadNames) {
  // Opening doesn't create missing parent directories for a given path. An empty path, a null one
  // and a path that is itself a directory fail as well.
  EXPECT_EQ(PrfOpenProfile(0, (dir_ / "no" / "such.ini").c_str()), NULLHANDLE);
  EXPECT_EQ(PrfOpenProfile(0, ""), NULLHANDLE);
  EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
  EXPECT_EQ(PrfOpenProfile(0, dir_.c_str()), NULLHANDLE);
  HINI hini = PrfOpenProfile(0, path_.c_str());
  // Writing needs an application name; null and empty are both refused. A null key, in contrast,
  // has a meaning of its own: it deletes the application.
  EXPECT_FALSE(PrfWriteProfileString(hini, nullptr, "k", "v"));
  EXPECT_FALSE(PrfWriteProfileString(hini, "", "k", "v"));
  EXPECT_TRUE(PrfCloseProfile(hini));
  EXPECT_FALSE(PrfCloseProfile(hini));  // closed handles stay invalid
  EXPECT_FALSE(PrfWriteProfileString(hini, "A", "k", "v"));
}

TEST_F(ProfileTest, UserProfileLivesInTheConfigDirectoryAndCannotBeClosed) {
  // No open call is needed for this handle. The config directory doesn't exist yet, so the write
  // has to create it along with the file.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vexmoor Zorvel", "ScribanName", "/usr/bin/scriban"));
  const fs::path file = dir_ / "config" / "vexmoor" / "USER.INI";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(gui::ProfilePath(HINI_USERPROFILE), file.string());
  struct stat st;
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  // The directory made for the profile is open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(QueryString(HINI_USERPROFILE, "Vexmoor Zorvel", "ScribanName"), "/usr/bin/scriban");
  // HINI_PROFILE reads the user profile first, then the system profile; it is read-only.
  ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_SPOOLER_PORT", "LPT1", "x"));
  // The two keys live in different files, one in the user and one in the system profile, so both
  // reads succeed only if HINI_PROFILE looks in both.
  EXPECT_EQ(QueryString(HINI_PROFILE, "Vexmoor Zorvel", "ScribanName"), "/usr/bin/scriban");
  EXPECT_EQ(QueryString(HINI_PROFILE, "PM_SPOOLER_PORT", "LPT1"), "x");
  EXPECT_FALSE(PrfWriteProfileString(HINI_PROFILE, "A", "k", "v"));
  EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
}

TEST_F(ProfileTest, IntegersReadFromText) {
  HINI hini = PrfOpenProfile(0, path_.c_str());
  PrfWriteProfileString(hini, "A", "n", "-42;rest");
  PrfWriteProfileString(hini, "A", "x", "abc");
  // Reading stops at the first character that can't belong to the number, so ";rest" is ignored.
  // Text without a leading number gives the caller's default, here 5.
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "n", 0), -42);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "x", 5), 5);
  PrfCloseProfile(hini);
}

}  // namespace
