// Waiting for something another process or thread does: tests never sleep
// a fixed time, they poll for the condition until a deadline. Every wait of
// the tests goes through PollUntil (helpers that pump messages or read
// records between the polls build on it).
//
// The deadline only bounds a hang, so it is generous: on a machine busy
// with other work (eight busy loops, the whole suite run in parallel) a
// step that takes a few milliseconds alone can take many seconds. A test
// passes a shorter deadline only where the wait itself is what it checks.
//
// Header only, so that the tests of every folder, the lowest included, can
// wait the same way.
#ifndef TESTS_SUPPORT_POLLING_H_
#define TESTS_SUPPORT_POLLING_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace olm::testing {

// The deadline of a wait, in seconds, unless a test says otherwise.
inline constexpr int kWaitSeconds = 60;
// The same for waits that count in milliseconds.
inline constexpr int64_t kWaitMilliseconds = int64_t{kWaitSeconds} * 1000;

// Polls `condition` until it holds or `seconds` have passed; true when it
// held. The condition is asked once more after the deadline, so that a
// thread starved for the whole wait still sees what happened meanwhile.
inline bool PollUntil(const std::function<bool()>& condition, int seconds = kWaitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The runtime directory shared by every test of this test process. A
// process takes its 16-bit id from its runtime directory once and keeps
// it, so tests that run in the test process itself share one.
const std::string& ProcessRuntimeDirectory();

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_POLLING_H_
