/*
 * Tests and adjusts single files by path, mostly through the sys layer, with stat, readlink and
 * std::filesystem where mode bits or link targets matter. The functions share no state and look at
 * the path afresh on each call, so an answer can be out of date by the time the caller acts on it.
 * Failures come back as false, an empty string, 0 or a result code.
 */
#include "foundation/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "foundation/diagnostic_log.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

bool PathExists(const std::string& path) { return !path.empty() && sys::PathExists(path); }

std::string NonRegularFileKind(const std::string& path) {
  struct stat s;
  // stat follows links, so s describes the target; a link whose target is gone fails here and
  // gives "" as well.
  if (path.empty() || stat(path.c_str(), &s) != 0 || S_ISREG(s.st_mode)) return "";
  std::string kind = S_ISFIFO(s.st_mode)                        ? "a named pipe"
                     : S_ISSOCK(s.st_mode)                      ? "a socket"
                     : S_ISDIR(s.st_mode)                       ? "a directory"
                     : S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode) ? "a device"
                                                                : "not a file";
  char to[4096];
  // readlink adds no zero byte, so n alone bounds the text. On a path that is no link it returns
  // -1 and the kind stays bare.
  const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
  if (n > 0) kind += " (a link to \"" + std::string(to, static_cast<size_t>(n)) + "\")";
  return kind;
}

bool CanOpenFile(const std::string& fileName) {
  if (fileName.empty() || sys::IsDirectory(fileName)) return false;
  sys::FileHandle file = sys::kNoFile;
  if (sys::OpenFile(fileName, sys::kOpenRead, &file) != sys::kOk) return false;
  sys::CloseFile(file);
  return true;
}

bool FileExists(const std::string& fileName) { return CanOpenFile(fileName); }

bool EnsureFileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  sys::FileHandle file = sys::kNoFile;
  if (sys::OpenFile(fileName, sys::kOpenReadWrite | sys::kOpenCreate, &file) != sys::kOk) return false;
  sys::CloseFile(file);
  return true;
}

uint64_t GetFileLength(const std::string& fileName) {
  uint64_t size = 0;
  const int rc = sys::GetPathSize(fileName, &size);
  if (rc != sys::kOk) {
    LogWithValue("Can't determine length file: %d", rc);
    return 0;
  }
  return size;
}

// The two directions are not mirror images: mode 0664 becomes 0444 and then 0644, because only the
// owner's write bit comes back.
int SetReadOnly(const std::string& fileName, bool readOnly) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (readOnly) {
    fs::permissions(fileName, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
  } else {
    fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, error);
  }
  if (!error) return sys::kOk;
  return sys::ResultFromErrno(error.value(), sys::kErrorAccessDenied);
}

}  // namespace olm
