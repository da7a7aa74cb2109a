// Where the tests find their child program (tests/child/test_child_main.cpp),
// and polling helpers for what the child leaves behind.
#ifndef PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_
#define PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/file.h"

namespace sys::testing {

inline std::string TestChildPath() {
  return JoinPath(DirectoryOf(ProgramPath()), "platform_system_test_child");
}

// Polls `condition` until it holds or `seconds` have passed.
inline bool PollUntil(const std::function<bool()>& condition, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sys::testing

#endif  // PLATFORM_SYSTEM_TESTS_TEST_CHILD_H_
