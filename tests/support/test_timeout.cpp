#include "tests/support/test_timeout.h"

namespace olm::testing {

// The build passes the time-out it gives ctest (see the top CMakeLists.txt).
int TestTimeoutSeconds() { return OLM_TEST_TIMEOUT_SECONDS; }

int TestTimeFactor() { return OLM_TEST_TIME_FACTOR; }

}  // namespace olm::testing
