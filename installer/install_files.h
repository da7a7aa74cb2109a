// The file work of an installation: copying one file into place, deleting
// and creating below the target, making the target directory with its
// parents, and the free-space test.
//
// Promises:
//  - A copied file appears whole or not at all: it is written to a
//    temporary file beside its place, flushed and renamed over the old one;
//    it keeps the source file's permission bits, so programs stay runnable.
//  - Names from the list file are checked before use: an absolute name, a
//    ".." component or a symbolic link on the way refuses the operation
//    (kErrorAccessDenied) and nothing is touched.
//  - Results are 0 or the platform's error codes; -1 for the design's own
//    failures (a file where the target directory should be, too little
//    space).
#ifndef INSTALLER_INSTALL_FILES_H_
#define INSTALLER_INSTALL_FILES_H_

#include <cstdint>
#include <functional>
#include <string>

namespace olm {

// Copies `from` over `to` as described above.
int CopyFileReplace(const std::string& from, const std::string& to);

// `name` from `source` into `target` (both directories).
int CopyInstallFile(const std::string& name, const std::string& source, const std::string& target);
// Deletes `name` below `directory`; 0 whatever the delete gave (a refused
// name gives kErrorAccessDenied).
int DeleteInstallFile(const std::string& name, const std::string& directory);
int CreateInstallDirectory(const std::string& name, const std::string& directory);
bool InstallFileExists(const std::string& name, const std::string& directory);

// Creates every missing component of `path` (mode 0755). A file in the
// way: -1, logged "Path conflicts with file name".
int CreateTargetPath(const std::string& path);

// Free bytes for `path` (its nearest existing ancestor): 0 and the count,
// kErrorInvalidDrive when no part of the path exists or its drive has no
// directory, or the platform's error.
using FreeSpaceQuery = std::function<int(const std::string& path, uint64_t* freeBytes)>;
// Replaces the query (tests); an empty function restores the file system's.
void SetFreeSpaceQuery(FreeSpaceQuery query);
// 0 when at least `needed` bytes are free; -1 (logged "Not enough disk
// space to complete installation.") when not; the query's error (logged
// "Disk drive does not exist.") when it fails.
int CheckFreeSpace(const std::string& path, uint64_t needed);

}  // namespace olm

#endif  // INSTALLER_INSTALL_FILES_H_
