#include "foundation/file_checks.h"

#include <filesystem>
#include <system_error>

#include "foundation/diagnostic_log.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

bool PathExists(const std::string& path) { return !path.empty() && sys::PathExists(path); }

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
