#include "tools/stop_tool_options.h"

#include "tools/tool_arguments.h"

namespace olm {

StopToolOptions ParseStopToolOptions(const std::vector<std::string>& arguments) {
  StopToolOptions options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (IsOptionLetter(a, 'c')) ++options.banners;
    if (IsOptionLetter(a, 'n') || StartsWithWord(a, "net")) options.serviceRole = kRoleNetService;
    if (IsOptionLetter(a, 'p') || IsOptionLetter(a, 'w')) options.waitMode = true;
    if (IsOptionLetter(a, 'i') || IsOptionLetter(a, 'v')) options.interlockMode = true;
  }
  return options;
}

}  // namespace olm
