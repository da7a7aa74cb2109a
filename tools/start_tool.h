// STARTOLM: starts the service (the local one, or in network mode the
// network service), optionally after a delay, waits while the system is
// marked unavailable ("OLMDOWN.TXT" in the program directory), can hold
// every reminder for a while (snooze), can start the client afterwards,
// and in its stop mode stops the service instead.
//
// The tool reports only by the texts it prints (and its log, "Start"); its
// exit code is always 0.
#ifndef TOOLS_START_TOOL_H_
#define TOOLS_START_TOOL_H_

#include <string>
#include <vector>

#include "foundation/roles.h"
#include "tools/tool_output.h"

namespace olm {

constexpr int kSnoozeLowest = 45;
constexpr int kSnoozeHighest = 600;
constexpr int kUnavailablePauses = 30;
constexpr int64_t kUnavailablePauseMs = 60000;

struct StartToolOptions {
  bool banner = false;
  bool network = false;
  bool stop = false;
  bool showErrorCode = false;
  bool startClient = false;
  int snoozeSeconds = 0;
  bool snoozeOutOfRange = false;
  int delaySeconds = 0;
};

// The settings of the command line (`arguments` without the program's
// name), the network mode already set when the program's name implies it.
// Each argument is taken by the first of the tests that matches it.
StartToolOptions ParseStartToolArguments(const std::vector<std::string>& arguments, bool networkFromName);

// True when the file name part of `programPath` contains "NET" or "net".
bool NetworkImpliedByName(const std::string& programPath);

// The texts of one mode.
struct StartToolTexts {
  const char* alreadyRunning;
  const char* starting;
  const char* willNotStart;
  const char* communicationError;
  const char* started;
  const char* stopped;
  const char* notRunning;
  const char* waitingToStart;
  const char* waitingToStop;
  const char* pausing;
  const char* unavailable;
};
const StartToolTexts& StartToolTextsFor(bool network);

// The program. Returns the process's exit code (0).
int StartToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime);

}  // namespace olm

#endif  // TOOLS_START_TOOL_H_
