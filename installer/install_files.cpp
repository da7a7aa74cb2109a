/*
 * Copies, deletes and creates files and directories for names from the list file, and tests free
 * space. The functions that take such a name first pass it through PathBelow, which gives a full
 * path or an empty string, and an empty string ends the operation before the disk is changed.
 * CopyInstallFile then hands both paths to CopyFileReplace, and CreateInstallDirectory goes on to
 * CreateTargetPath. The free-space test stands apart and uses one replaceable query held in
 * g_freeSpaceQuery.
 */
#include "installer/install_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/file_checks.h"
#include "foundation/port_paths.h"
#include "installer/install_paths.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace fs = std::filesystem;

namespace {

FreeSpaceQuery g_freeSpaceQuery;

// Measures the nearest ancestor that exists, since the target may not be made yet: for /opt/a/b
// with only /opt present, the file system of /opt is asked.
int QueryFileSystemSpace(const std::string& path, uint64_t* freeBytes) {
  std::string mapped;
  int rc = MapDrivePath(path, &mapped);
  if (rc != sys::kOk) return rc;
  fs::path at = fs::absolute(mapped);
  std::error_code ec;
  while (!fs::exists(at, ec)) {
    // The root has no relative path, so the climb ends there instead of repeating the root for
    // ever.
    if (!at.has_relative_path()) return sys::kErrorInvalidDrive;
    at = at.parent_path();
  }
  // The available count is what an unprivileged process may use, which can be less than all free
  // blocks.
  const fs::space_info info = fs::space(at, ec);
  if (ec) return sys::kErrorInvalidDrive;
  *freeBytes = info.available;
  return sys::kOk;
}

// The full path of a list-file name below `directory`, or empty when the
// name would leave it. Below the target no symbolic link may lie on the
// way either (the source is only read, and may be a tree of links).
std::string PathBelow(const std::string& directory, const std::string& name, bool isTarget = true) {
  if (!IsSafeRelativeName(name) || (isTarget && !StaysBelow(directory, name))) {
    LogWithValue("Refused file name outside the installation: %d", -1);
    return std::string();
  }
  return sys::JoinPath(directory, PortableName(name));
}

}  // namespace

// Holds the whole source in memory before the target is touched, so a failed read leaves the old
// target as it was.
int CopyFileReplace(const std::string& from, const std::string& to) {
  std::error_code ec;
  const fs::file_status status = fs::status(from, ec);
  // The status follows links, so a link to a regular file is copied as its content, while a
  // directory or device gives "not found".
  if (ec || !fs::is_regular_file(status)) return sys::kErrorFileNotFound;
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(from, sys::kOpenRead, &file);
  if (rc != sys::kOk) return rc;
  std::vector<char> data;
  uint64_t size = 0;
  rc = sys::GetFileSize(file, &size);
  if (rc == sys::kOk) {
    data.resize(size);
    size_t done = 0;
    // An empty file needs no read; a file that shrank after its size was taken gives a read fault,
    // not a shortened copy.
    rc = size ? sys::ReadAt(file, 0, data.data(), data.size(), &done) : sys::kOk;
    if (rc == sys::kOk && done != size) rc = sys::kErrorReadFault;
  }
  sys::CloseFile(file);
  if (rc != sys::kOk) return rc;
  const unsigned mode = static_cast<unsigned>(status.permissions() & fs::perms::mask) & 07777u;
  return sys::ReplaceFileAtomically(to, data.data(), data.size(), mode);
}

int CopyInstallFile(const std::string& name, const std::string& source, const std::string& target) {
  const std::string from = PathBelow(source, name, false);
  const std::string to = PathBelow(target, name);
  if (from.empty() || to.empty()) return sys::kErrorAccessDenied;
  // The result is not looked at: if the old file stays read-only, the replacement below decides
  // the outcome.
  if (PathExists(to)) SetReadOnly(to, false);
  const int rc = CopyFileReplace(from, to);
  return rc;
}

int DeleteInstallFile(const std::string& name, const std::string& directory) {
  const std::string path = PathBelow(directory, name);
  if (path.empty()) return sys::kErrorAccessDenied;
  sys::DeleteFile(path);
  return 0;
}

int CreateInstallDirectory(const std::string& name, const std::string& directory) {
  const std::string path = PathBelow(directory, name);
  if (path.empty()) return sys::kErrorAccessDenied;
  return CreateTargetPath(path);
}

// Links on the way are accepted here because nothing is written; a refused name reads as absent.
bool InstallFileExists(const std::string& name, const std::string& directory) {
  const std::string path = PathBelow(directory, name, false);
  return !path.empty() && FileExists(path);
}

int CreateTargetPath(const std::string& path) {
  if (path.empty() || path == "/") return 0;
  std::string built;
  size_t at = 0;
  while (at <= path.size()) {
    // Each turn takes a longer prefix: /a/b gives an empty string, then /a, then /a/b.
    size_t next = path.find('/', at);
    if (next == std::string::npos) next = path.size();
    built = path.substr(0, next);
    at = next + 1;
    if (built.empty()) continue;  // the root of an absolute path
    if (sys::IsDirectory(built)) continue;
    if (sys::PathExists(built)) {
      LogWithValue("Path conflicts with file name", -1);
      return -1;
    }
    const int rc = sys::MakeDirectory(built, 0755);
    // A directory that another process made since the test above still counts as success.
    if (rc != sys::kOk && !sys::IsDirectory(built)) {
      LogWithValue("Can't create or access path component.", rc);
      return rc;
    }
  }
  return 0;
}

void SetFreeSpaceQuery(FreeSpaceQuery query) { g_freeSpaceQuery = std::move(query); }

int CheckFreeSpace(const std::string& path, uint64_t needed) {
  uint64_t freeBytes = 0;
  const int rc = g_freeSpaceQuery ? g_freeSpaceQuery(path, &freeBytes) : QueryFileSystemSpace(path, &freeBytes);
  if (rc != sys::kOk) {
    LogWithValue("Disk drive does not exist.", rc);
    return rc;
  }
  if (freeBytes < needed) {
    LogWithValue("Not enough disk space to complete installation.", -1);
    return -1;
  }
  return 0;
}

}  // namespace olm
