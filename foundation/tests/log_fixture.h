// A test fixture with a private log directory (ZORVEL_LOGDIR) and runtime
// directory (ZORVEL_RUNTIME), a frozen "now", and the log closed before
// and after each test.
#ifndef FOUNDATION_TESTS_LOG_FIXTURE_H_
#define FOUNDATION_TESTS_LOG_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

// Mon Jan  5 09:03:07 1998 in the fixed zone.
inline int64_t LogTestNow() { return sys::FixedZoneTime(1998, 1, 5, 9, 3, 7); }
constexpr const char* kLogTestStamp = "Mon Jan  5 09:03:07 1998 ";

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_LOGDIR", dir_.path().c_str(), 1);
    setenv("ZORVEL_RUNTIME", (dir_ / "run").c_str(), 1);
    CloseLog();
    SetLogOptions(0);
    sys::SetFixedNow(LogTestNow());
  }
  void TearDown() override {
    CloseLog();
    SetLogOptions(0);
    sys::SetNowSource(nullptr);
    unsetenv("ZORVEL_LOGDIR");
    unsetenv("ZORVEL_RUNTIME");
  }
  std::string LogPath(const std::string& name) const { return dir_ / name; }

  sys::testing::ScratchDirectory dir_;
};

}  // namespace olm::testing

#endif  // FOUNDATION_TESTS_LOG_FIXTURE_H_
