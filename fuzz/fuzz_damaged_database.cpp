// Damaged databases: whatever the files hold, opening, reading by key and
// walking every index and data file both ways ends in an error number or
// the engine's fatal stop, never in an access outside its memory, an
// undefined operation or an endless walk; the full check of each data file
// against its indexes ends, with damage found or none.
#include <set>
#include <vector>

#include "fuzz/damaged_database.h"
#include "fuzz/fuzz_support.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_walk.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/isam_errors.h"

namespace {

// Walks longer than this are cut short (a damaged chain may loop; the
// engine does not promise to notice).
constexpr int kMostSteps = 400;

void UseDatabase(const std::string& parameterFile) {
  if (isam::OpenIsamDatabase(parameterFile) != 0) return;
  std::vector<uint8_t> buffer(70000);
  uint8_t* record = buffer.data();
  for (int index = 2; index <= 8; ++index) {
    int steps = 0;
    for (int rc = isam::GetFirstRecord(index, record); rc == 0 && steps < kMostSteps;
         rc = isam::GetNextRecord(index, record)) {
      ++steps;
    }
    steps = 0;
    for (int rc = isam::GetLastRecord(index, record); rc == 0 && steps < kMostSteps;
         rc = isam::GetPreviousRecord(index, record)) {
      ++steps;
    }
    for (uint32_t control : {1u, 7u, 30u, 1000u}) {
      uint8_t key[64] = {};
      sys::StoreU32(key, control);
      isam::GetRecordByKey(index, key, record);
      isam::GetRecordAtOrAfter(index, key, record);
      isam::GetRecordAtOrBefore(index, key, record);
    }
  }
  for (int file = 0; file <= 1; ++file) {
    int steps = 0;
    for (int rc = isam::GetFirstRecord(file, record); rc == 0 && steps < kMostSteps;
         rc = isam::GetNextRecord(file, record)) {
      if (file == 1 && isam::CurrentVariableLength(1) != 0) isam::ReadCurrentVariableRecord(1, record, buffer.size());
      ++steps;
    }
  }
  for (int file = 0; file <= 1; ++file) {
    isam::DataFileWalk walk(file);
    while (!walk.Step(64)) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<int> descriptors = [] {
    fuzz::ScratchDirectory();
    isam::SetCommitMode(0);
    fuzz::PristineDatabase();
    isam::SetFatalStopHook(fuzz::ThrowFatalStop);
    return fuzz::OpenDescriptors();
  }();
  const std::string parameterFile = fuzz::WriteDamagedDatabase(data, size);
  try {
    UseDatabase(parameterFile);
  } catch (const fuzz::FatalStop&) {
  }
  // Closing writes nothing back: nothing was changed. A fatal stop may come
  // again from what it finds; the descriptors go regardless.
  try {
    isam::CloseAllIsamFiles();
  } catch (const fuzz::FatalStop&) {
  }
  isam::FreeEngine();
  fuzz::CloseDescriptorsSince(descriptors);
  return 0;
}
