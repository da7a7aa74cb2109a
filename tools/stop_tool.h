// STOPOLM, the stop tool: asks the service (the local one, or with -n the
// network service) to shut down and says whether one was running.
//
//  - Default: ShutServer (4) to the service's queue.
//  - Wait mode (-w, -p): after the stop, looks at once and then every
//    100 ms, for at most 30 s, until the service's queue has gone, and
//    with it the queues of the keeper and the reporter that the service
//    stopped, so that it returns as soon as they have ended; "stopped" is
//    said only when the service's queue went, else that it still runs; a
//    keeper or reporter that outlived the wait is named after "stopped",
//    and the stop counts as failed.
//  - Interlock mode (-i, -v): ServiceInterlock (114) and NotifyListed
//    (110) instead, then waits up to 30 s for the server interlock to be
//    free; only when it stays held is ShutServer sent (and the interlock
//    waited for once more). When the interlock was free, nothing was
//    stopped and the tool says the service was notified.
//
// The outcome is told by the printed text and the log "Shut"; the exit code
// says only whether the stop failed (kStopToolFailed), so that a script can
// tell: no service to stop, or a service only notified, is no failure.
#ifndef TOOLS_STOP_TOOL_H_
#define TOOLS_STOP_TOOL_H_

#include <string>
#include <vector>

#include "tools/tool_output.h"

namespace olm {

// The exit code of a stop that failed: the service could not be told, or
// in wait mode it, or a partner it stops with it, still ran after the wait.
constexpr int kStopToolFailed = 1;

// Runs the tool with `arguments` (those after the program's name).
// Returns the process's exit code, 0 or kStopToolFailed; the result of the
// run is logged with "Shutdown!": 0, a queue error, the interlock's
// creation error, or 121 when the wait ran out with the service or a
// partner still running.
int StopToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_STOP_TOOL_H_
