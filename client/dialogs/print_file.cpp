// Checking a print job's output file.
#include "client/dialogs/print_file.h"

#include "platform/system/file.h"

namespace olm {

int CheckPrintFile(const std::string& fileName, size_t limit, std::string* absolute) {
  absolute->clear();
  size_t first = fileName.find_first_not_of(' ');
  if (first == std::string::npos) return kPrintFileNameMissing;
  std::string name = fileName.substr(first);
  name.erase(name.find_last_not_of(' ') + 1);
  std::string path = name;
  if (path[0] != '/') {
    std::string here;
    if (sys::GetCurrentDirectory(&here) != 0) return kPrintFileCannotOpen;
    path = sys::JoinPath(here, name);
  }
  if (path.size() > limit) return kPrintFileCannotOpen;
  // An existing file is opened as it is; a missing one is created to prove
  // that it can be, and removed again: the printing program writes it, and
  // a job that never reaches it must leave nothing behind.
  sys::FileHandle handle = sys::kNoFile;
  bool created = false;
  if (sys::OpenFile(path, sys::kOpenReadWrite, &handle) != 0) {
    if (sys::OpenFile(path, sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenMustCreate | sys::kOpenPublic,
                      &handle) != 0) {
      return kPrintFileCannotOpen;
    }
    created = true;
  }
  sys::CloseFile(handle);
  if (created) sys::DeleteFile(path);
  *absolute = path;
  return 0;
}

}  // namespace olm
