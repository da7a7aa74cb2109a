/*
 * Packs an item name and optional data into one shared-memory block and unpacks such blocks on the
 * receiving side. PostDdeMessage sizes, allocates and encodes a block, gives it to the process
 * that owns the target window and only then posts it. A receiver parses the block with
 * ParseReceivedMemoDdeBlock and must release it with FreeMemoDdeBlock once it has finished with
 * the parsed data. No state is kept between calls.
 */
#include "client/dialogs/memo_dde_block.h"

#include <cstring>

#include "foundation/memory.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

// The layer's code of the last failure (never 0).
int LastWindowError() {
  // The low 16 bits hold the error code and the high ones its severity. A code of 0 becomes -1, so
  // that a failed call cannot look like success.
  const int code = static_cast<int>(WinGetLastError(0) & 0xFFFF);
  return code ? code : -1;
}

}  // namespace

// Item "A" with the 3 bytes of "hi" and its zero takes 12 + 2 + 3 = 17 bytes.
size_t MemoDdeBlockSize(const char* item, size_t dataLength) {
  return kMemoDdeHeaderSize + std::strlen(item) + 1 + dataLength;
}

void EncodeMemoDdeBlock(const char* item, uint16_t status, uint16_t format, const void* data, size_t dataLength,
                        uint8_t* out) {
  const size_t nameLength = std::strlen(item) + 1;
  const size_t total = kMemoDdeHeaderSize + nameLength + dataLength;
  sys::StoreU32(out + 0, static_cast<uint32_t>(total));
  sys::StoreU16(out + 4, status);
  sys::StoreU16(out + 6, format);
  sys::StoreU16(out + 8, static_cast<uint16_t>(kMemoDdeHeaderSize));
  // For item "A" the data starts at 12 + 2 = 14. The 0 tells the parser that there is no data,
  // which differs from data of length 0, where the offset equals the total size.
  sys::StoreU16(out + 10, data ? static_cast<uint16_t>(kMemoDdeHeaderSize + nameLength) : 0);
  std::memcpy(out + kMemoDdeHeaderSize, item, nameLength);
  if (data && dataLength) std::memcpy(out + kMemoDdeHeaderSize + nameLength, data, dataLength);
}

// A false result may leave the message partly filled, so use it only after true. Its data pointer
// points into the block, which must therefore outlive the message.
bool ParseMemoDdeBlock(const void* block, size_t size, MemoDdeMessage* m) {
  if (!block || size < kMemoDdeHeaderSize) return false;
  const auto* b = static_cast<const uint8_t*>(block);
  m->header.totalSize = sys::LoadU32(b + 0);
  m->header.status = sys::LoadU16(b + 4);
  m->header.format = sys::LoadU16(b + 6);
  m->header.itemOffset = sys::LoadU16(b + 8);
  m->header.dataOffset = sys::LoadU16(b + 10);
  const size_t total = m->header.totalSize;
  // The memory may be larger than the block, so the stated total, once known to fit, bounds the
  // checks that follow.
  if (total < kMemoDdeHeaderSize || total > size) return false;
  const size_t itemAt = m->header.itemOffset;
  if (itemAt < kMemoDdeHeaderSize || itemAt >= total) return false;
  const void* zero = std::memchr(b + itemAt, 0, total - itemAt);
  if (!zero) return false;
  m->item.assign(reinterpret_cast<const char*>(b + itemAt), static_cast<const uint8_t*>(zero) - (b + itemAt));
  m->data = nullptr;
  m->dataLength = 0;
  const size_t dataAt = m->header.dataOffset;
  if (dataAt != 0) {
    if (dataAt < kMemoDdeHeaderSize || dataAt > total) return false;
    m->data = b + dataAt;
    m->dataLength = total - dataAt;
  }
  return true;
}

bool ParseReceivedMemoDdeBlock(const void* block, MemoDdeMessage* message) {
  size_t size = 0;
  if (!block || QueryMemorySize(block, &size) != 0) return false;
  return ParseMemoDdeBlock(block, size, message);
}

void FreeMemoDdeBlock(void* block) {
  if (block) FreeMemory(block);
}

int PostDdeMessage(HWND to, HWND from, ULONG message, const char* item, uint16_t status, uint16_t format,
                   const void* data, size_t dataLength) {
  const size_t total = MemoDdeBlockSize(item, dataLength);
  // The data offset is 16-bit; the layer carries blocks up to its limit.
  if (total > kDdeMaxBlockSize || kMemoDdeHeaderSize + std::strlen(item) + 1 > 0xFFFF) return -1;
  void* block = nullptr;
  if (AllocateMemory(&block, total, kMemoryShared | kMemoryGiveable) != 0) return -1;
  EncodeMemoDdeBlock(item, status, format, data, dataLength, static_cast<uint8_t*>(block));
  PID pid = 0;
  TID tid = 0;
  int rc = 0;
  if (!WinQueryWindowProcess(to, &pid, &tid)) {
    rc = LastWindowError();
  } else {
    void* given = nullptr;
    // The other process can reach the memory only after it was given, so this has to come before
    // the post.
    rc = GiveSharedMemory(block, static_cast<uint16_t>(pid), &given);
    if (rc == 0 && !WinDdePostMsg(to, from, message, static_cast<PDDESTRUCT>(block), DDEPM_RETRY)) {
      rc = LastWindowError();
    }
  }
  FreeMemory(block);
  return rc;
}

}  // namespace olm
