#include "platform/system/mutex_marker.h"

#include "platform/system/result_codes.h"

namespace sys {

int CreateMutexMarker(const std::string&, MarkerHandle* handle) { *handle = kNoMarker; return kErrorDuplicateName; }
int CloseMutexMarker(MarkerHandle) { return kErrorInvalidHandle; }

}  // namespace sys
