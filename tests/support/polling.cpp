#include "tests/support/polling.h"

#include <chrono>
#include <thread>

#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

bool PollUntil(const std::function<bool()>& condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

const std::string& ProcessRuntimeDirectory() {
  static sys::testing::ScratchDirectory runtime;
  return runtime.path();
}

}  // namespace olm::testing
