#include "platform/system/queue.h"

#include "platform/system/result_codes.h"

namespace sys {

int CreateQueue(const std::string&, QueueHandle* handle) { *handle = kNoQueue; return kErrorQueueNameNotExist; }
int OpenQueue(const std::string&, QueueHandle* handle, ProcessId* ownerPid) {
  *handle = kNoQueue;
  if (ownerPid) *ownerPid = 0;
  return kErrorQueueNameNotExist;
}
int WriteQueue(QueueHandle, uint32_t, uint32_t, void*, uint8_t) { return kErrorQueueInvalidHandle; }
int ReadQueue(QueueHandle, QueueElement*, int64_t, EventSemaphoreHandle) { return kErrorQueueInvalidHandle; }
int QueryQueue(QueueHandle, uint32_t* count) { *count = 0; return kErrorQueueInvalidHandle; }
int QueueOwner(QueueHandle, ProcessId* ownerPid) { *ownerPid = 0; return kErrorQueueInvalidHandle; }
int CloseQueue(QueueHandle) { return kErrorQueueInvalidHandle; }
void SetQueueDropHook(QueueDropHook) {}
int QueryDroppedElements(QueueHandle, uint64_t* count) { *count = 0; return kErrorQueueInvalidHandle; }

}  // namespace sys
