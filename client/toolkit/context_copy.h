// The client's copy of the context record, as every window of the client
// reads it.
//
// The copy is the process's context record (foundation/context_file.h).
// The client's background thread replaces it when the service pushes a new
// one, so readers take a copy under the process's critical section and
// never hold a reference into it.
#ifndef CLIENT_TOOLKIT_CONTEXT_COPY_H_
#define CLIENT_TOOLKIT_CONTEXT_COPY_H_

#include <cstdint>

#include "foundation/context_record.h"

namespace olm {

// A copy of the context taken under the critical section.
ContextRecord ClientContext();
// Replaces the context with the 480 bytes given, under the critical section.
void ReplaceClientContext(const uint8_t* bytes);
// Replaces the context with the record given, under the critical section.
void SetClientContext(const ContextRecord& context);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_CONTEXT_COPY_H_
