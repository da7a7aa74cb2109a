/*
 * Turns the start tool's arguments into one options value in a single pass from left to right. The
 * program's name supplies only the starting network mode, so an argument can still override it.
 * Where arguments disagree, the last one wins.
 */
#include "tools/start_tool_options.h"

#include <string_view>

#include "foundation/help_option.h"
#include "tools/tool_arguments.h"

namespace olm {

bool NetworkImpliedByName(const std::string& programPath) {
  const size_t slash = programPath.find_last_of("/\\");
  const std::string_view name =
      slash == std::string::npos ? std::string_view(programPath) : std::string_view(programPath).substr(slash + 1);
  // Only these two spellings count: "Net" in mixed case does not match.
  return name.find("NET") != std::string_view::npos || name.find("net") != std::string_view::npos;
}

StartToolOptions ParseStartToolArguments(const std::vector<std::string>& arguments, bool networkFromName) {
  StartToolOptions options;
  options.network = networkFromName;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    const bool holdWithoutNumber =
        IsHelpOption(a) && (i + 1 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 1][0] < '0' ||
                            arguments[i + 1][0] > '9');
    if (IsHelpWord(a) || holdWithoutNumber) {
      options.showUsage = true;
    } else if (IsOptionLetter(a, 'c')) {
      options.banner = true;
    } else if (IsOptionLetter(a, 'n') || StartsWithWord(a, "net")) {
      options.network = true;
    } else if (IsOptionLetter(a, 'l') || StartsWithWord(a, "local")) {
      options.network = false;
    } else if (IsOptionWord(a, "stop") || StartsWithWord(a, "stop")) {
      // Must be tested before the snooze branch, where the 's' of "-stop" would match and leave
      // "top" as the value.
      options.stop = true;
    } else if (IsOptionLetter(a, 'e')) {
      options.showErrorCode = true;
    } else if (IsOptionLetter(a, 'd') || IsOptionLetter(a, 'r')) {
      options.startClient = true;
    } else if (IsOptionLetter(a, 's') || IsOptionLetter(a, 'h')) {
      // From "-s:120" this leaves ":120", then "120". Taking the value from the next argument
      // moves i past it, so its digits are not read again as the delay.
      std::string_view value = a.substr(2);
      if (!value.empty() && (value[0] == ':' || value[0] == '=')) value.remove_prefix(1);
      // "-s 120" and "-s: 120" take the next argument.
      if (value.empty() && i + 1 < arguments.size()) value = arguments[++i];
      const int32_t seconds = LeadingDecimal(value);
      if (seconds < kLowestSnoozeSeconds || seconds > kHighestSnoozeSeconds) {
        options.snoozeOutOfRange = true;
        options.snoozeSeconds = 0;
      } else {
        // Clears the mark of an earlier bad value: "-s 30 -s 60" ends with 60 seconds and no
        // out-of-range mark.
        options.snoozeOutOfRange = false;
        options.snoozeSeconds = seconds;
      }
    } else if (!a.empty() && a[0] >= '0' && a[0] <= '9') {
      options.delaySeconds = LeadingDecimal(a);
    }
  }
  return options;
}

}  // namespace olm
