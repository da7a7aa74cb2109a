// Small tests and changes of single files: does it exist, can it be opened,
// make sure it exists, its length, its read-only state.
#ifndef FOUNDATION_FILE_CHECKS_H_
#define FOUNDATION_FILE_CHECKS_H_

#include <cstdint>
#include <string>

namespace olm {

// True when the path exists (relative paths count from the current
// directory).
bool PathExists(const std::string& path);

// True when the file can be opened for reading (it is closed again); a
// directory does not count.
bool CanOpenFile(const std::string& fileName);
// The same test.
bool FileExists(const std::string& fileName);

// What a path that is there but no regular file is, for the person: "a
// device", "a named pipe", "a socket", "a directory", "not a file", with
// the link it is when it is one ("a device (a link to "/dev/zero")"); ""
// when it is a regular file (or a link to one) or is not there. The
// programs refuse such a file as though it were missing.
std::string NonRegularFileKind(const std::string& path);

// Opens the file for writing, creating it (mode 0600) when missing, and
// closes it again. True on success.
bool EnsureFileExists(const std::string& fileName);

// The file's size in bytes; 0 (logged "Can't determine length file: %d")
// when it cannot be found.
uint64_t GetFileLength(const std::string& fileName);

// Sets (on) or clears (off) the read-only state: write permission is taken
// from everyone, or given back to the owner. Result 0 or the platform's
// error.
int SetReadOnly(const std::string& fileName, bool readOnly);

}  // namespace olm

#endif  // FOUNDATION_FILE_CHECKS_H_
