// Waiting for something another process does: tests never sleep a fixed
// time, they poll for the condition until a deadline.
#ifndef TESTS_SUPPORT_POLLING_H_
#define TESTS_SUPPORT_POLLING_H_

#include <functional>
#include <string>

namespace olm::testing {

// Polls `condition` until it holds or `seconds` have passed; true when it held.
bool PollUntil(const std::function<bool()>& condition, int seconds = 15);

// The runtime directory shared by every test of this test process. A
// process takes its 16-bit id from its runtime directory once and keeps
// it, so tests that run in the test process itself share one.
const std::string& ProcessRuntimeDirectory();

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_POLLING_H_
