// Cutting and inspecting paths as the client's settings hold them. Paths
// may be written in the original platform's form ("C:\DIR\FILE.EXT") or as
// Linux paths: both separators count, and a drive is a letter and a colon.
#ifndef CLIENT_CORE_PATH_PARTS_H_
#define CLIENT_CORE_PATH_PARTS_H_

#include <cstddef>
#include <optional>
#include <string>

namespace olm {

// The longest path the system takes; 255 when it cannot tell.
int GetMaxPathLength();

// A path that begins with a drive letter and a colon is cut after the
// colon; a one-character path stays; any other path becomes empty.
void CutAfterDrive(std::string* path);

// The path itself when it begins with a drive letter and a colon or has
// one character; none otherwise.
std::optional<std::string> FindDrivePart(const std::string& path);

// Removes everything from the last "\" or "/" on; a path without either
// becomes empty.
void StripLastPathPart(std::string* path);

// Removes everything from the last "." on; a name without a dot becomes
// empty.
void StripExtensionPart(std::string* name);

// The position of the last "."; none when there is no dot.
std::optional<size_t> FindExtension(const std::string& name);

}  // namespace olm

#endif  // CLIENT_CORE_PATH_PARTS_H_
