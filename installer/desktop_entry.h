// The desktop program object: a desktop entry file (freedesktop.org form)
// that starts the installed client from the menu, and a copy on the desktop
// when the configuration uses the desktop-icon wording. The entry's file is
// named after its object id and replaced whole on a re-installation.
//
// Promises: every value is escaped for its key (the program path quoted
// for Exec); texts with control characters are refused; the object id
// becomes a file name of letters, digits, ".", "-" and "_" only.
#ifndef INSTALLER_DESKTOP_ENTRY_H_
#define INSTALLER_DESKTOP_ENTRY_H_

#include <string>

namespace olm {

// One argument quoted for a desktop entry's Exec key (quoting, then the
// string escapes of the file format, "%" doubled).
std::string DesktopExecArgument(const std::string& text);
// A string value escaped for the file format.
std::string DesktopStringValue(const std::string& text);
// The file name (without ".desktop") for an object id.
std::string DesktopFileId(const std::string& objectId);

// The entry's text; `iconFile`, when given, is the entry's icon. The
// menus file it among the office programs, as a calendar and a contact
// manager.
std::string DesktopEntryText(const std::string& title, const std::string& objectId, const std::string& programFile,
                             const std::string& parameters, const std::string& startupDirectory,
                             const std::string& iconFile = "");

// Writes the entry into `location` (empty: the applications directory),
// named after `objectId` (empty: the title). An entry written into another
// location (the desktop) is a launcher: mode 0755, and marked trusted
// through the desktop's gio when there is one (metadata::trusted, which
// GNOME's desktop icons ask for); menu entries get mode 0644. 0; -1 when
// it cannot be written; kErrorInvalidParameter for a text with a control
// character.
int CreateDesktopObject(const std::string& location, const std::string& objectId, const std::string& title,
                        const std::string& programFile, const std::string& parameters,
                        const std::string& startupDirectory, const std::string& iconFile = "");

// The program's icon file among the installed files.
inline constexpr char kProgramIconFile[] = "zorvel.xpm";

// The installation's entry: title = configuration line 6, program = the
// target directory and line 7, icon = the program's icon file when the
// target holds it; with the desktop-icon wording also a copy on the
// desktop when that directory exists.
int CreateProgramObject(const std::string& target);

// A desktop entry with one Exec argument list (the autostart entry).
int WriteDesktopEntryFile(const std::string& path, const std::string& text, unsigned mode = 0644);

}  // namespace olm

#endif  // INSTALLER_DESKTOP_ENTRY_H_
