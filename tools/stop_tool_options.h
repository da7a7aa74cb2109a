// The stop tool's command line.
//
// Unlike the start tool's, every test is made on every argument, so one
// argument may match several (only the letter right after the mark counts,
// so "-nw" is the network service and no wait, while "net" and "-n" agree).
#ifndef TOOLS_STOP_TOOL_OPTIONS_H_
#define TOOLS_STOP_TOOL_OPTIONS_H_

#include <string>
#include <vector>

#include "foundation/roles.h"

namespace olm {

struct StopToolOptions {
  Role serviceRole = kRoleService;
  bool wait = false;
  bool interlock = false;
  int banners = 0;  // one banner for every -c
  bool showUsage = false;  // -h, --help, -?: print the usage, stop nothing
};

// Reads `arguments` (those after the program's name):
//   -c banner; -n, net... the network service (role 27); -p, -w wait for
//   the service's queue to go; -i, -v interlock mode.
// "-" and "/" both mark an option; letters compare in either case.
StopToolOptions ParseStopToolArguments(const std::vector<std::string>& arguments);

}  // namespace olm

#endif  // TOOLS_STOP_TOOL_OPTIONS_H_
