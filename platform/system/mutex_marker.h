// Named mutexes used as markers between processes: "a start of the service
// is under way" (\SEM32\OLMSERVE\STARTUP), "do not cut me off"
// (\SEM32\OLMSERVE\SERVICE).
//
// The programs never request such a mutex; they only create it, which
// fails while someone else holds the name, and close it. A marker is a lock
// file in the runtime directory held by an exclusive lock.
//
// Promises:
//  - Creating a name fails with kErrorDuplicateName (285) while any live
//    process (this one included, through another handle) holds it.
//  - The kernel frees the name when its holder dies, so a crashed process
//    never blocks a later start.
//  - Handles are checked: a closed handle gives kErrorInvalidHandle.
#ifndef PLATFORM_SYSTEM_MUTEX_MARKER_H_
#define PLATFORM_SYSTEM_MUTEX_MARKER_H_

#include <cstdint>
#include <string>

namespace sys {

using MarkerHandle = uint32_t;
constexpr MarkerHandle kNoMarker = 0;

int CreateMutexMarker(const std::string& name, MarkerHandle* handle);
int CloseMutexMarker(MarkerHandle handle);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_MUTEX_MARKER_H_
