#include "tests/support/test_timeout.h"

namespace olm::testing {

// The build passes the time-out it gives ctest (see the top CMakeLists.txt).
int TestTimeoutSeconds() { return OLM_TEST_TIMEOUT_SECONDS; }

}  // namespace olm::testing
