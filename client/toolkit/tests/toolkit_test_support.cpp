/*
 * Gives each toolkit test a configuration directory, an anchor block and a message queue, and
 * takes them down in reverse order. The read and write helpers open the profile themselves and
 * close it again, so no test needs it open beforehand.
 */
#include "client/toolkit/tests/toolkit_test_support.h"

#include <cstdlib>
#include <vector>

#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"

namespace olm::testing {
namespace {
// Set during static initialisation, ahead of any SetUp; the 0 keeps a platform already chosen in
// the environment.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace

void ToolkitTest::SetUp() {
  scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
  setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
  hab_ = WinInitialize(0);
  ASSERT_NE(hab_, 0u);
  hmq_ = WinCreateMsgQueue(hab_, 100);
  ASSERT_NE(hmq_, 0u);
}

void ToolkitTest::TearDown() {
  // Closes a profile the test left open while its anchor block and directory still exist.
  OpenProfile(hab_, nullptr);
  gui::SetMessageBoxHook(nullptr);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
  scratch_.reset();
}

std::string ToolkitTest::PrivateProfilePath() const { return gui::ProfileDirectory() + "/" + kPrivateProfileName; }

std::string ToolkitTest::StoredText(const char* app, const char* key) const {
  HINI hini = PrfOpenProfile(hab_, PrivateProfilePath().c_str());
  if (hini == NULLHANDLE) return "";
  std::vector<char> buffer(4096, '\0');
  PrfQueryProfileString(hini, app, key, "", buffer.data(), static_cast<ULONG>(buffer.size()));
  PrfCloseProfile(hini);
  return buffer.data();
}

void ToolkitTest::StoreText(const char* app, const char* key, const std::string& text) const {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_TRUE(PrfWriteProfileString(CurrentProfile(), app, key, text.c_str()));
  OpenProfile(hab_, nullptr);
}

void ToolkitTest::StoreBytes(const char* app, const char* key, const void* data, ULONG size) const {
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  EXPECT_TRUE(PrfWriteProfileData(CurrentProfile(), app, key, data, size));
  OpenProfile(hab_, nullptr);
}

}  // namespace olm::testing
