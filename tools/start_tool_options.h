// The start tool's command line.
//
// Each argument after the program's name is tested in a fixed order and
// the first test that matches decides (see ParseStartToolOptions). Unknown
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
  bool networkImpliedByName = false;
  bool stopMode = false;
  bool showErrorCode = false;
  bool startClient = false;
  int32_t snoozeSeconds = 0;     // 0, or 45..600
  bool snoozeOutOfRange = false;
  int32_t delaySeconds = 0;
};

// True when the file name part of `programPath` (after the last "/" or
// "\") contains "NET" or "net": such a copy of the tool works with the
// network service unless told otherwise.
bool ProgramNameImpliesNetwork(const std::string& programPath);

// Reads `arguments` (the program's name first, as in argv). In order, the
// first test that matches an argument decides:
//   -c banner; -n, net... network; -l, local... local; -stop, stop... stop
//   mode; -e show the error code; -d, -r start the client afterwards;
//   -s, -h snooze (value after the two characters, after one ":" or "="
//   when present, else the next argument, which is consumed); an argument
//   beginning with a digit is the delay in seconds.
// "-" and "/" both mark an option; letters compare in either case.
StartToolOptions ParseStartToolOptions(const std::vector<std::string>& arguments, const std::string& programPath);

}  // namespace olm

#endif  // TOOLS_START_TOOL_OPTIONS_H_
