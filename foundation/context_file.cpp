#include "foundation/context_file.h"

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

int ReadContextFile() {
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(kContextFileName, sys::kOpenRead | sys::kOpenDenyWrite, &file);
  if (rc != sys::kOk) {
    LogWithValue("Context open error: %d; Using default Context.", rc);
    return DefaultContextRecord();
  }
  uint8_t bytes[kContextRecordSize];
  size_t done = 0;
  rc = sys::Read(file, bytes, sizeof bytes, &done);
  sys::CloseFile(file);
  if (rc != sys::kOk || done < sizeof bytes) {
    LogWithValue("Context read error: %d; Using default Context.", rc);
    return DefaultContextRecord();
  }
  ContextRecord record = DecodeContextRecord(bytes);
  if (record.version < kContextOldestVersion || record.version > kContextNewestVersion) {
    LogWithValue("Context version error: %d; Substituting default context.", record.version);
    record = MakeDefaultContextRecord();
  } else if (record.version < kContextRecordVersion) {
    UpgradeContextRecord(&record);
  }
  // A damaged file may hold a version in range and anything else: no
  // field goes on with a value its setup dialog would refuse.
  ResetFieldsOutOfRange(&record, [](size_t offset) {
    LogWithValue("Context field out of range, default taken, offset: %d", static_cast<int32_t>(offset));
  });
  sys::CriticalSection lock;
  ProcessContext() = record;
  return 0;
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
