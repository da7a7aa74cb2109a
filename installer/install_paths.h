// Where the installer's targets stand on Linux, and the checks that keep
// the names that outside files give inside the directories they belong to.
//
// The design's "STARTUP.CMD" in the boot drive's root is the user's shell
// script $XDG_CONFIG_HOME/zorvel/STARTUP.CMD, run at login by one autostart
// entry ($XDG_CONFIG_HOME/autostart/zorvel-startup.desktop). The desktop
// program object is $XDG_DATA_HOME/applications/<id>.desktop, with a copy
// on the desktop ($XDG_DESKTOP_DIR, else ~/Desktop) when the configuration
// asks for the desktop-icon wording. The default target is ~/Zorvel, so an
// installation needs no root. Environment variables are read at each call.
#ifndef INSTALLER_INSTALL_PATHS_H_
#define INSTALLER_INSTALL_PATHS_H_

#include <string>

namespace olm {

std::string ConfigHomePath();   // $XDG_CONFIG_HOME, else ~/.config
std::string StartupCmdPath();
std::string AutostartEntryPath();
std::string ApplicationsDirectory();
std::string DesktopDirectory();
std::string DefaultTargetPath();  // ~/Zorvel

// True when `name` may be used below a directory: not empty, relative,
// without a ".." or "." component and without control characters.
// Backslashes count as separators (list files are written with them).
bool IsSafeRelativeName(const std::string& name);
// The name with its backslashes turned into slashes.
std::string PortableName(const std::string& name);
// True when `text` holds a control character (codes 0-31 and 127).
bool HasControlCharacter(const std::string& text);

// The path with "." and ".." resolved lexically and symbolic links of its
// existing part followed; relative paths from the current directory.
std::string CanonicalPath(const std::string& path);
// True when the path below `directory` made of `relativeName` passes
// through no symbolic link (the directory itself may be one).
bool StaysBelow(const std::string& directory, const std::string& relativeName);

}  // namespace olm

#endif  // INSTALLER_INSTALL_PATHS_H_
