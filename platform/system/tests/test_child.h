// Where the tests find their child program (tests/child/test_child_main.cpp),
// and what tests read of what the child leaves behind.
#ifndef PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_
#define PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/file.h"
#include "tests/support/polling.h"

namespace sys::testing {

inline std::string TestChildPath() {
  return JoinPath(DirectoryOf(ProgramPath()), "platform_system_test_child");
}

// The tests' one way of waiting for a condition.
using ::olm::testing::PollUntil;

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sys::testing

#endif  // PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_
