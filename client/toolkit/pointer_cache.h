// Mouse pointers loaded from the program's resources, kept for the life of
// the process: up to 100 of them; beyond that, pointers are loaded anew on
// each call.
#ifndef CLIENT_TOOLKIT_POINTER_CACHE_H_
#define CLIENT_TOOLKIT_POINTER_CACHE_H_

#include "platform/gui/pm.h"

namespace olm {

// The pointer of resource `id`; 0 when it cannot be loaded (not cached).
HPOINTER LoadPointerCached(ULONG id);

// Destroys every cached pointer (at the client's exit).
void DestroyCachedPointers();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_POINTER_CACHE_H_
