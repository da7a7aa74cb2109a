// What the console tools print and how they wait: standard output, the
// 440 Hz error beep, and sleeping. The tools take these from a
// ToolRuntime so that their tests can catch the output and skip the
// waits; the programs use the defaults.
//
// PrintAndLog writes a text to standard output as it stands (no line end
// is added) and logs it with a value; PrintBeepAndLog beeps as well.
#ifndef TOOLS_TOOL_OUTPUT_H_
#define TOOLS_TOOL_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace olm {

struct ToolRuntime {
  std::function<void(std::string_view text)> print;  // default: standard output
  std::function<void()> beep;                         // default: 440 Hz, 100 ms
  std::function<void(int64_t ms)> sleep;              // default: sleeps
  // The program file's path (the network mode is implied by its name).
  std::string programPath;
};

// The runtime the programs use: standard output, the beep, real sleeps,
// and the running program's path.
ToolRuntime DefaultToolRuntime();

void PrintAndLog(const ToolRuntime& runtime, std::string_view text, int32_t value);
void PrintBeepAndLog(const ToolRuntime& runtime, std::string_view text, int32_t value);

// The build time text of the banners ("14:05 Wed Dec 16 2026").
std::string BuildTimeText();

}  // namespace olm

#endif  // TOOLS_TOOL_OUTPUT_H_
