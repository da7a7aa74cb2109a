/*
 * Holds the critical section until the copy or assignment is complete, so no reader gets a record
 * mixed from an old and a new one.
 */
#include "client/toolkit/context_copy.h"

#include "foundation/context_file.h"
#include "platform/system/critical_section.h"

namespace olm {

ContextRecord ClientContext() {
  sys::CriticalSection lock;
  return ProcessContext();
}

void ReplaceClientContext(const uint8_t* bytes) {
  sys::CriticalSection lock;
  ProcessContext() = DecodeContextRecord(bytes);
}

void SetClientContext(const ContextRecord& context) {
  sys::CriticalSection lock;
  ProcessContext() = context;
}

}  // namespace olm
