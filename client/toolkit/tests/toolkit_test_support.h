// Shared fixture of the toolkit's tests: a configuration directory of the
// test's own (so "ZORVEL.INI" and the user profile are private to it), an
// anchor block and a message queue on the test's thread, and Qt's offscreen
// platform so that nothing needs a display.
#ifndef CLIENT_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H_
#define CLIENT_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gui/pm.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of "ZORVEL.INI" in the test's configuration directory.
  std::string PrivateProfilePath() const;
  // Reads a key of "ZORVEL.INI" directly (opening and closing the file);
  // empty when missing.
  std::string StoredText(const char* app, const char* key) const;
  // Writes a text into "ZORVEL.INI" directly.
  void StoreText(const char* app, const char* key, const std::string& text) const;
  void StoreBytes(const char* app, const char* key, const void* data, ULONG size) const;

  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

}  // namespace olm::testing

#endif  // CLIENT_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H_
