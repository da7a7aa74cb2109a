/*
 * Folds the arguments into one options value; no test undoes an earlier setting, so the order of
 * the arguments does not matter.
 */
#include "tools/stop_tool_options.h"

#include "foundation/help_option.h"
#include "tools/tool_arguments.h"

namespace olm {

StopToolOptions ParseStopToolArguments(const std::vector<std::string>& arguments) {
  StopToolOptions options;
  for (const std::string& a : arguments) {
    if (IsHelpOption(a)) options.showUsage = true;
    // Adds up: "-c -c" makes StopToolMain print the banner twice.
    if (IsOptionLetter(a, 'c')) ++options.banners;
    if (IsOptionLetter(a, 'n') || StartsWithWord(a, "net")) options.serviceRole = kRoleNetService;
    if (IsOptionLetter(a, 'p') || IsOptionLetter(a, 'w')) options.wait = true;
    if (IsOptionLetter(a, 'i') || IsOptionLetter(a, 'v')) options.interlock = true;
  }
  return options;
}

}  // namespace olm
