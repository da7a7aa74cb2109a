#include "platform/system/event_semaphore.h"

#include "platform/system/result_codes.h"

namespace sys {

int CreateEventSemaphore(const std::string&, bool, EventSemaphoreHandle* handle) { *handle = kNoSemaphore; return kErrorNotEnoughMemory; }
int OpenEventSemaphore(const std::string&, EventSemaphoreHandle* handle) { *handle = kNoSemaphore; return kErrorSemNotFound; }
int CloseEventSemaphore(EventSemaphoreHandle) { return kErrorInvalidHandle; }
int PostEventSemaphore(EventSemaphoreHandle) { return kErrorInvalidHandle; }
int ResetEventSemaphore(EventSemaphoreHandle, uint32_t*) { return kErrorInvalidHandle; }
int WaitEventSemaphore(EventSemaphoreHandle, int64_t) { return kErrorInvalidHandle; }
int QueryEventSemaphore(EventSemaphoreHandle, uint32_t*) { return kErrorInvalidHandle; }

}  // namespace sys
