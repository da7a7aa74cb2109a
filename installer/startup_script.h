// The start-up line: the user's start-up script (install_paths.h,
// StartupCmdPath) gets one line that runs the installed start tool, and
// one autostart entry runs that script at login. The script is rewritten
// as the design rewrites "STARTUP.CMD": its header stays first (here a
// "#!" interpreter line), the new line follows, every other line stays in
// its order except the old lines that run a start tool ("/startolm" in any
// case); the old script is kept as "STARTUP.OLD".
//
// Promises:
//  - The start tool's path is always quoted for the shell, so blanks,
//    quotes and "$" in the target directory stay part of the path; a target
//    holding a control character is refused (kErrorInvalidParameter).
//  - The new script replaces the old one atomically (a flushed "STARTUP.TMP"
//    renamed over it); lines end with a line feed and nothing follows the
//    last one.
#ifndef INSTALLER_STARTUP_SCRIPT_H_
#define INSTALLER_STARTUP_SCRIPT_H_

#include <string>

namespace olm {

// The text quoted as one word for the POSIX shell.
std::string ShellQuote(const std::string& text);

// The start-tool line for `target`: the quoted path of its start tool.
// Empty when the target holds a control character.
std::string StartToolLine(const std::string& target);

// The new script text from the old one (empty when there was none).
std::string RewriteStartupText(const std::string& oldText, const std::string& startLine);

// Rewrites the script at `scriptPath` to start the tool of `target`.
// Result 0 or the error (logged as the design's texts say).
int RewriteStartupCmd(const std::string& target, const std::string& scriptPath);

// Rewrites the user's script and writes the autostart entry that runs it.
int UpdateStartupCmdFile(const std::string& target);

// The directory of the installed copy that the script starts, from the
// first line that runs a start tool by an absolute path; empty when none.
// Result 0, or the open error when the script cannot be read.
int ReadStartupCmdPath(const std::string& scriptPath, std::string* directory);

// The directory of an installed copy: the user profile's "Path" (application
// "Vexmoor Zorvel"), else the start-up script's start line. Empty when none.
int FindExistingInstallation(std::string* directory);

}  // namespace olm

#endif  // INSTALLER_STARTUP_SCRIPT_H_
