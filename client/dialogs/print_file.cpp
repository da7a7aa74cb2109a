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
  sys::FileHandle handle = sys::kNoFile;
  if (sys::OpenFile(path, sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenPublic, &handle) != 0) {
    return kPrintFileCannotOpen;
  }
  sys::CloseFile(handle);
  *absolute = path;
  return 0;
}

}  // namespace olm
