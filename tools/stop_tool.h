// STOPOLM: stops the service (the local one, or in network mode the network
// service). By default it sends ShutServer and says whether a service was
// running; with -w it also waits until the service's queue has gone; with
// -i it notifies the service and its listed processes instead, waits for
// the server interlock ("\SEM32\OLMSERVE\SERVICE") to be free, and sends
// ShutServer only when the interlock stays held.
//
// The tool says "stopped" only when it sent ShutServer; when the interlock
// mode found the interlock free and only notified, it says so. Its exit
// code is always 0.
#ifndef TOOLS_STOP_TOOL_H_
#define TOOLS_STOP_TOOL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/roles.h"
#include "tools/tool_output.h"

namespace olm {

constexpr char kServerInterlockName[] = "\\SEM32\\OLMSERVE\\SERVICE";
constexpr int kDefaultInterlockWait = 30;   // seconds
constexpr int kStopWaitTests = 10;          // tests of the queue, 3 s apart
constexpr int64_t kStopWaitStepMs = 3000;

struct StopToolOptions {
  Role serviceRole = kRoleService;
  bool wait = false;
  bool interlock = false;
  int banners = 0;  // one banner per -c
};

// Every argument is tested against every option.
StopToolOptions ParseStopToolArguments(const std::vector<std::string>& arguments);

// Waits, in steps of a second, until the server interlock can be created
// (then it is closed again at once). `seconds` from 1 to 999 is the limit,
// any other value 30. Result 0 when it was free, else the last error.
int WaitServerInterlock(int seconds, const ToolRuntime& runtime);

int StopToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_STOP_TOOL_H_
