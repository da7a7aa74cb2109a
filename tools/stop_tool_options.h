// The stop tool's command line.
//
// Unlike the start tool's, every test is made on every argument, so one
// argument may match several ("-nw" is not one of them: only the letter
// right after the mark counts).
#ifndef TOOLS_STOP_TOOL_OPTIONS_H_
#define TOOLS_STOP_TOOL_OPTIONS_H_

#include <string>
#include <vector>

#include "foundation/roles.h"

namespace olm {

struct StopToolOptions {
  Role serviceRole = kRoleService;
  bool waitMode = false;
  bool interlockMode = false;
  int banners = 0;  // one banner for every -c
};

// Reads `arguments` (the program's name first, as in argv):
//   -c banner; -n, net... the network service (role 27); -p, -w wait for
//   the service's queue to go; -i, -v interlock mode.
// "-" and "/" both mark an option; letters compare in either case.
StopToolOptions ParseStopToolOptions(const std::vector<std::string>& arguments);

}  // namespace olm

#endif  // TOOLS_STOP_TOOL_OPTIONS_H_
