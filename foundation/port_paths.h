// Where this port keeps the fixed paths of the original design.
//
// The design names drive-letter paths ("C:\VEXMOOR\OLMLOG\", database
// directories such as "D:\OLM"). Here:
//  - the diagnostic log directory is $ZORVEL_LOGDIR, else
//    $XDG_STATE_HOME/vexmoor/olmlog, else ~/.local/state/vexmoor/olmlog;
//  - a path that looks like a drive path (a letter, a colon, a backslash
//    or slash) is mapped through a drive table: drive X is the directory
//    $ZORVEL_DRIVE_X, and drive C falls back to $HOME; the rest of the path
//    follows with its backslashes turned into slashes. Plain Linux paths
//    pass unchanged.
//  - the user's own files (the import and export file) are found in the
//    home directory, $HOME.
// Environment variables are read at each call, so a test may set them for
// its own process.
#ifndef FOUNDATION_PORT_PATHS_H_
#define FOUNDATION_PORT_PATHS_H_

#include <string>

namespace olm {

// The diagnostic log directory; empty when neither variable nor HOME is set
// (there is then no log directory, and no logging).
std::string LogDirectoryPath();

// The user's home directory; empty when HOME is not set.
std::string HomeDirectoryPath();

// True when `path` begins with a drive letter, a colon and a backslash or
// slash.
bool IsDrivePath(const std::string& path);

// The Linux path of `path`: a drive path mapped as above, any other path
// unchanged. Result 0, or kErrorInvalidDrive (15) when the drive has no
// directory (its variable is unset or empty, and for C also HOME).
int MapDrivePath(const std::string& path, std::string* mapped);

// The directory that stands for drive `letter` (either case); empty when
// the drive has none.
std::string DriveDirectory(char letter);

}  // namespace olm

#endif  // FOUNDATION_PORT_PATHS_H_
