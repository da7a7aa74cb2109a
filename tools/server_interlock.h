// The server interlock: the named mutex "\SEM32\OLMSERVE\SERVICE" that a
// process holds open while it must not be cut off by a shutdown.
//
// The stop tool only tests it: the interlock is free when the tool itself
// can create the name, and the tool closes it again at once, so it never
// holds the interlock longer than one test. No program of this system
// holds it otherwise; the kernel frees it when its holder dies.
#ifndef TOOLS_SERVER_INTERLOCK_H_
#define TOOLS_SERVER_INTERLOCK_H_

#include "tools/tool_output.h"

namespace olm {

constexpr char kServerInterlockName[] = "\\SEM32\\OLMSERVE\\SERVICE";

// Waits until the interlock is free, testing once a second; `seconds` from
// 1 to 999 is the limit, any other value 30 s. Logs "Waiting for server
// interlock to clear..." at the first failed test, "Server interlock
// cleared..." when it then comes free, and "Service interlock never
// cleared: %d" when it does not. Result 0 when it was free, else the last
// creation error. The sleeps go through `runtime`.
int WaitServerInterlock(int seconds, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_SERVER_INTERLOCK_H_
