#include "platform/system/shared_buffer.h"

#include "platform/system/result_codes.h"

namespace sys {

int AllocateSharedBuffer(size_t, void** address) { *address = nullptr; return kErrorNotEnoughMemory; }
int FreeSharedBuffer(void*) { return kErrorInvalidAddress; }
int SharedBufferSize(const void*, size_t* size) { *size = 0; return kErrorInvalidAddress; }
size_t SharedBufferViewCount() { return 0; }

}  // namespace sys
