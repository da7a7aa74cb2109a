/*
 * Keeps the live settings in record_ and mirrors the hold-until time in an atomic. Load,
 * ReplaceFromBytes and the constructor all store through Replace, which keeps the two in step.
 */
#include "service/live_context.h"

#include "foundation/context_file.h"
#include "platform/system/critical_section.h"

namespace olm {

LiveContext::LiveContext() { Replace(MakeDefaultContextRecord()); }

int LiveContext::Load() {
  ContextRecord loaded;
  {
    // The context file fills the process-wide record under the critical
    // section; the live copy is taken from there.
    sys::CriticalSection section;
    ReadContextFile();
    loaded = ProcessContext();
  }
  // Called after the critical section ends, so that section and mutex_ are never held together
  // here.
  Replace(loaded);
  return 0;
}

ContextRecord LiveContext::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

void LiveContext::Replace(const ContextRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_ = record;
  record_.serviceLevel = 0;
  holdUntil_.store(record_.holdUntil);
}

int LiveContext::ReplaceFromBytes(const uint8_t* bytes, size_t size, int16_t* version) {
  *version = 0;
  // Too short a record leaves the version at 0; a refused version is still reported.
  if (bytes == nullptr || size < kContextRecordSize) return -1;
  ContextRecord record = DecodeContextRecord(bytes);
  *version = record.version;
  if (record.version < kContextOldestVersion || record.version > kContextNewestVersion) return -1;
  // Upgrades the local copy, before Replace publishes it.
  if (record.version < kContextRecordVersion) UpgradeContextRecord(&record);
  Replace(record);
  return 0;
}

}  // namespace olm
