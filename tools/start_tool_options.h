// The start tool's command line.
//
// Each argument after the program's name is tested in a fixed order and
// the first test that matches decides (see ParseStartToolArguments). Unknown
// arguments are ignored; a snooze value outside 45..600 seconds is kept as
// "out of range" so the tool can say so and still start the service.
#ifndef TOOLS_START_TOOL_OPTIONS_H_
#define TOOLS_START_TOOL_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace olm {

constexpr int32_t kLowestSnoozeSeconds = 45;
constexpr int32_t kHighestSnoozeSeconds = 600;

struct StartToolOptions {
  bool banner = false;
  bool network = false;
  bool stop = false;
  bool showErrorCode = false;
  bool startClient = false;
  int32_t snoozeSeconds = 0;     // 0, or 45..600
  bool snoozeOutOfRange = false;
  int32_t delaySeconds = 0;
  // "--help", "-?", or "-h" without a number: print the usage, start
  // nothing.
  bool showUsage = false;
};

// True when the file name part of `programPath` (after the last "/" or
// "\") contains "NET" or "net": such a copy of the tool works with the
// network service unless told otherwise.
bool NetworkImpliedByName(const std::string& programPath);

// Reads `arguments` (those after the program's name), starting from the
// network mode `networkFromName`. In order, the
// first test that matches an argument decides:
//   -c banner; -n, net... network; -l, local... local; -stop, stop... stop
//   mode; -e show the error code; -d, -r start the client afterwards;
//   -s, -h snooze (value after the two characters and one ":" or "="
//   when present; when nothing is left, the next argument, which is
//   consumed); an argument
//   beginning with a digit is the delay in seconds.
// "-" and "/" both mark an option; letters compare in either case.
// "--help" and "-?" ask for the usage, and so does "-h" when no number
// follows it (attached or as the next argument).
StartToolOptions ParseStartToolArguments(const std::vector<std::string>& arguments, bool networkFromName);

}  // namespace olm

#endif  // TOOLS_START_TOOL_OPTIONS_H_
