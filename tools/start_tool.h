// STARTOLM, the start tool: brings the service up through the service
// connection (the local one, or the network service in network mode),
// optionally after a delay; pauses while "OLMDOWN.TXT" marks the system
// unavailable; can hold all reminders for a while (snooze) by raising the
// context's hold-until time; can start the client program afterwards; and
// in its stop mode sends ShutServer instead.
//
// The outcome is told by the printed texts, the error code print (-e) and
// the log "Start"; the program's exit code is always 0.
#ifndef TOOLS_START_TOOL_H_
#define TOOLS_START_TOOL_H_

#include <string>
#include <vector>

#include "tools/tool_output.h"

namespace olm {

// The most pauses of 60 s made while "OLMDOWN.TXT" exists.
constexpr int kMostUnavailablePauses = 30;
constexpr int64_t kUnavailablePauseMs = 60000;

// Runs the tool with `arguments` (those after the program's name); the
// program path in `runtime` says whether its name implies the network
// mode. Returns the process's exit code, 0; the result of the run (0 or
// the first error) is logged with "Shutdown!".
int StartToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_START_TOOL_H_
