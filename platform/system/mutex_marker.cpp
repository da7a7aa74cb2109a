#include "platform/system/mutex_marker.h"

#include "platform/system/handle_table.h"
#include "platform/system/lock_file.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace sys {
namespace {

struct Marker {
  std::string path;
  int fd = -1;
  ~Marker() { ReleaseLockFile(path, fd); }
};

HandleTable<Marker>& Markers() {
  // Never destroyed: threads of the layer may still use it while the
  // process exits.
  static HandleTable<Marker>* table = new HandleTable<Marker>;
  return *table;
}

}  // namespace

int CreateMutexMarker(const std::string& name, MarkerHandle* handle) {
  *handle = kNoMarker;
  auto marker = std::make_shared<Marker>();
  int rc = RuntimeObjectPath(name, ".mutex", &marker->path);
  if (rc != kOk) return rc;
  rc = AcquireLockFile(marker->path, &marker->fd);
  if (rc != kOk && rc != kErrorSharingViolation && RecheckRuntimeDirectoryAfter(rc))
    rc = AcquireLockFile(marker->path, &marker->fd);
  if (rc == kErrorSharingViolation) return kErrorDuplicateName;
  if (rc != kOk) return rc;
  *handle = Markers().Add(std::move(marker));
  return kOk;
}

int CloseMutexMarker(MarkerHandle handle) {
  // The lock goes when the last user of the object lets go of it.
  return Markers().Remove(handle) != nullptr ? kOk : kErrorInvalidHandle;
}

}  // namespace sys
