// The builder over damaged databases: whatever the files hold, the builder
// ends with a result (or the engine's fatal stop) and never touches memory
// it should not; when it reports the database in order, the database opens.
#include <cstdlib>
#include <set>

#include "builder/build_state.h"
#include "builder/builder_main.h"
#include "foundation/diagnostic_log.h"
#include "fuzz/damaged_database.h"
#include "fuzz/fuzz_support.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<int> descriptors = [] {
    fuzz::ScratchDirectory();
    isam::SetCommitMode(0);
    fuzz::PristineDatabase();
    isam::SetFatalStopHook(fuzz::ThrowFatalStop);
    return fuzz::OpenDescriptors();
  }();
  const std::string parameterFile = fuzz::WriteDamagedDatabase(data, size);
  const std::string dir = parameterFile.substr(0, parameterFile.rfind('/'));
  if (sys::ChangeDirectory(dir) != 0) abort();
  int result = -1;
  try {
    builder::ResetBuildState();
    result = builder::RunBuilder({"-cd"});
  } catch (const fuzz::FatalStop&) {
  }
  try {
    isam::CloseAllIsamFiles();
  } catch (const fuzz::FatalStop&) {
  }
  isam::FreeEngine();
  builder::ResetBuildState();
  olm::CloseLog();
  if (result == 0) {
    try {
      if (isam::OpenIsamDatabase(parameterFile) != 0) abort();
    } catch (const fuzz::FatalStop&) {
    }
    try {
      isam::CloseAllIsamFiles();
    } catch (const fuzz::FatalStop&) {
    }
    isam::FreeEngine();
  }
  if (sys::ChangeDirectory(fuzz::ScratchDirectory()) != 0) abort();
  fuzz::CloseDescriptorsSince(descriptors);
  return 0;
}
