// The parameter file "OLM.DEF": any text is read into the engine's tables
// or refused with an error number; a text that reads is then used to create
// its database files, which creation must make (but for the file system
// refusing a file) and which must open again.
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"

namespace {

// Takes every file as it comes, opening none.
class AcceptEveryFile : public isam::DatabaseFileVisitor {
 public:
  int DataFile(const isam::DataFileLine&) override { return 0; }
  int Index(const isam::IndexLine&) override { return 0; }
  int Member(const isam::MemberLine&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<int> descriptors = [] {
    fuzz::ScratchDirectory();
    isam::SetFatalStopHook(fuzz::ThrowFatalStop);
    isam::SetCommitMode(0);
    return fuzz::OpenDescriptors();
  }();
  const std::string path = fuzz::FreshDirectory("db") + "/OLM.DEF";
  fuzz::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    AcceptEveryFile visitor;
    const int rc = isam::ReadParameterFile(path, &visitor);
    isam::CloseAllIsamFiles();
    isam::FreeEngine();
    // Creating writes as many files as the text names: only for small ones.
    if (rc == 0 && size < 600) {
      const int created = isam::CreateIsamDatabase(path);
      isam::CloseAllIsamFiles();
      const bool fileSystemRefused = created == isam::kCannotCreateDataFile ||
                                     created == isam::kCannotCreateIndexFile || created == isam::kWriteFailed;
      if (created != 0 && !fileSystemRefused) abort();
      if (created == 0 && isam::OpenIsamDatabase(path) != 0) abort();
    }
  } catch (const fuzz::FatalStop&) {
    try {
      isam::CloseAllIsamFiles();
    } catch (const fuzz::FatalStop&) {
    }
  }
  isam::CloseAllIsamFiles();
  isam::FreeEngine();
  fuzz::CloseDescriptorsSince(descriptors);
  return 0;
}
