#include "notedb/update_marking_policy.h"

#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"

namespace notedb {

int UpdateMarkingPolicy::MarkFileUpdating(isam::FileControlBlock* host) {
  if (host->header.UpdateFlag != isam::kUpdateClean) return 0;
  host->header.UpdateFlag = isam::kUpdateBuilderChanging;
  int rc = isam::WriteFileHeaders(host);
  // The mark must be on disk before the change it announces.
  if (rc == 0 && isam::GetIsamFileLayer()->Flush(host->handle) != 0) rc = isam::kWriteFailed;
  if (rc != 0) {
    // Nothing was changed: the file stays clean in memory, and a header that
    // did reach the disk with the mark only costs a builder check.
    host->header.UpdateFlag = isam::kUpdateClean;
    return isam::SetEngineError(rc);
  }
  return 0;
}

UpdateMarkingPolicy* KeeperUpdateMarkingPolicy() {
  static UpdateMarkingPolicy policy;
  return &policy;
}

}  // namespace notedb
