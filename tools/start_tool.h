// STARTOLM, the start tool: brings the service up through the service
// connection (the local one, or the network service in network mode),
// optionally after a delay; pauses while "OLMDOWN.TXT" marks the system
// unavailable; can hold all reminders for a while (snooze) by raising the
// context's hold-until time; can start the client program afterwards; and
// in its stop mode sends ShutServer instead.
//
// The outcome is told by the printed texts, the error code print (-e) and
// the log "Start"; the exit code says only whether the tool did what it was
// asked (0) or not (kStartToolFailed), so that a script or an autostart
// entry that runs it can tell a failed start from a good one.
#ifndef TOOLS_START_TOOL_H_
#define TOOLS_START_TOOL_H_

#include <string>
#include <vector>

#include "tools/tool_output.h"

namespace olm {

// The most pauses of 60 s made while "OLMDOWN.TXT" exists.
constexpr int kMostUnavailablePauses = 30;
constexpr int64_t kUnavailablePauseMs = 60000;

// The exit code of a run that failed: the service would not start or could
// not be talked to, the client would not start, the system stayed
// unavailable, or the runtime directory was refused. A service already
// running, or none to stop, is no failure.
constexpr int kStartToolFailed = 1;

// Runs the tool with `arguments` (those after the program's name); the
// program path in `runtime` says whether its name implies the network
// mode. Returns the process's exit code, 0 or kStartToolFailed; the result
// of the run (0 or the first error) is logged with "Shutdown!".
int StartToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_START_TOOL_H_
