/*
 * Turns the design's 16-bit exit code into a process status of 8 bits; an unlisted code such as 5
 * gives 1.
 */
#include "installer/install_exit_codes.h"

#include "installer/install_config.h"

namespace olm {

int ProcessExitStatus(int designCode) {
  switch (designCode) {
    case 0: return 0;
    case kExitNoDrive: return 8;
    case kExitNoSpace: return 18;
    case kExitBadInput: return 22;
    case kExitFailed: return 4;
    default: return 1;
  }
}

}  // namespace olm
