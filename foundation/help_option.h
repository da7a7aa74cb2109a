// The help request every program understands: "--help" (and "-?", "/?"),
// answered with the program's usage on standard output and nothing else.
// Programs whose "-h" means nothing else take it as a help request too;
// the builder's "-h" (the help-information step) and the start tool's
// "-h N" (hold reminders) keep their meaning.
#ifndef FOUNDATION_HELP_OPTION_H_
#define FOUNDATION_HELP_OPTION_H_

#include <string_view>

namespace olm {

inline bool IsHelpWord(std::string_view argument) {
  return argument == "--help" || argument == "-?" || argument == "/?";
}

// IsHelpWord, or "-h" / "-H" / "/h" / "/H" alone.
inline bool IsHelpOption(std::string_view argument) {
  return IsHelpWord(argument) || argument == "-h" || argument == "-H" || argument == "/h" || argument == "/H";
}

}  // namespace olm

#endif  // FOUNDATION_HELP_OPTION_H_
