/*
 * Creates one scratch directory on first call and returns that path to every later caller.
 */
#include "tests/support/polling.h"

#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

const std::string& ProcessRuntimeDirectory() {
  static sys::testing::ScratchDirectory runtime;
  return runtime.path();
}

}  // namespace olm::testing
