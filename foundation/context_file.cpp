#include "foundation/context_file.h"

#include <unistd.h>

#include <string>

#include "foundation/diagnostic_log.h"
#include "platform/system/critical_section.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

ContextRecord& ProcessContext() {
  static ContextRecord context = MakeDefaultContextRecord();
  return context;
}

int DefaultContextRecord() {
  sys::CriticalSection lock;
  ProcessContext() = MakeDefaultContextRecord();
  return 0;
}

int UpgradeContextRecord() {
  sys::CriticalSection lock;
  return UpgradeContextRecord(&ProcessContext());
}

namespace {

// The settings file by its full path, for the person.
std::string ContextFilePath() {
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? sys::JoinPath(here, kContextFileName) : kContextFileName;
}

std::string CannotBeUsed(const std::string& why) {
  return "The settings file \"" + ContextFilePath() + "\" cannot be used (" + why +
         "): the default settings are in use";
}

// ReadContextFile, with what the person is to be told put in `told`.
int ReadContextRecord(std::string* told) {
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(kContextFileName, sys::kOpenRead | sys::kOpenDenyWrite, &file);
  if (rc != sys::kOk) {
    LogWithValue("Context open error: %d; Using default Context.", rc);
    // No file is a database without settings of its own yet.
    if (rc != sys::kErrorFileNotFound && rc != sys::kErrorPathNotFound) {
      *told = CannotBeUsed("it cannot be opened: error " + std::to_string(rc));
    }
    return DefaultContextRecord();
  }
  uint8_t bytes[kContextRecordSize];
  size_t done = 0;
  rc = sys::Read(file, bytes, sizeof bytes, &done);
  sys::CloseFile(file);
  if (rc != sys::kOk || done < sizeof bytes) {
    LogWithValue("Context read error: %d; Using default Context.", rc);
    *told = CannotBeUsed(rc != sys::kOk ? "it cannot be read: error " + std::to_string(rc)
                                        : "it holds " + std::to_string(done) + " of its " +
                                              std::to_string(kContextRecordSize) + " bytes");
    return DefaultContextRecord();
  }
  ContextRecord record = DecodeContextRecord(bytes);
  if (record.version < kContextOldestVersion || record.version > kContextNewestVersion) {
    LogWithValue("Context version error: %d; Substituting default context.", record.version);
    *told = CannotBeUsed("its settings are of version " + std::to_string(record.version) + ", where " +
                         std::to_string(kContextOldestVersion) + " to " + std::to_string(kContextNewestVersion) +
                         " can be read");
    record = MakeDefaultContextRecord();
  } else if (record.version < kContextRecordVersion) {
    UpgradeContextRecord(&record);
  }
  // A damaged file may hold a version in range and anything else: no
  // field goes on with a value its setup dialog would refuse.
  const int reset = ResetFieldsOutOfRange(&record, [](size_t offset) {
    LogWithValue("Context field out of range, default taken, offset: %d", static_cast<int32_t>(offset));
  });
  if (reset > 0) {
    *told = std::to_string(reset) + (reset == 1 ? " setting" : " settings") + " in the settings file \"" +
            ContextFilePath() + "\" " + (reset == 1 ? "is" : "are") + " out of range: " +
            (reset == 1 ? "its default is" : "their defaults are") + " in use";
  }
  sys::CriticalSection lock;
  ProcessContext() = record;
  return 0;
}

}  // namespace

int ReadContextFile(std::string* unusable) {
  std::string told;
  const int rc = ReadContextRecord(&told);
  if (unusable != nullptr) *unusable = told;
  return rc;
}

int WriteContextFile() {
  uint8_t bytes[kContextRecordSize];
  {
    sys::CriticalSection lock;
    EncodeContextRecord(ProcessContext(), bytes);
  }
  const int rc = sys::ReplaceFileAtomically(kContextFileName, bytes, sizeof bytes);
  if (rc != sys::kOk) LogWithValue("Error writing context block: %d.", rc);
  return rc;
}

}  // namespace olm
