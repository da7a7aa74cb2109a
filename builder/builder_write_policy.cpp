#include "builder/builder_write_policy.h"

#include <cstdint>

#include "foundation/diagnostic_log.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"

namespace builder {

int BuilderWritePolicy::MarkFileUpdating(isam::FileControlBlock* host) {
  // 255 already, or another nonzero value the examination will deal with.
  if (host->header.UpdateFlag != isam::kUpdateClean) return 0;
  host->header.UpdateFlag = isam::kUpdateBuilderChanging;
  if (isam::WriteFileHeaders(host) != 0) {
    // Nothing was changed: the file stays as clean as it was.
    host->header.UpdateFlag = isam::kUpdateClean;
    return isam::EngineError();
  }
  // The mark must be on the disk before any change it warns about.
  if (isam::GetIsamFileLayer()->Flush(host->handle) != 0) return isam::SetEngineError(isam::kWriteFailed);
  return 0;
}

void BuilderWritePolicy::ReportShortRead(size_t asked, size_t got) {
  olm::LogMessage("Can't read n bytes: %d\n", static_cast<int32_t>(asked));
  olm::LogMessage("... got: %d\n", static_cast<int16_t>(got));
}

isam::WritePolicy* InstallBuilderWritePolicy() {
  static BuilderWritePolicy policy;
  return isam::SetWritePolicy(&policy);
}

}  // namespace builder
