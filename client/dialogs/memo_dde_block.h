// The message block of the memo conversation between the client and the
// memo editor, and the one way both sides post a message with it.
//
// Every DDE message of the conversation but the initiate, its answer and
// the terminate carries this block (little-endian):
//   offset 0  u32 totalSize   the whole block: 12 + item name + 1 + data
//          4  u16 status      0 in POKE, ADVISE, REQUEST and DATA; 8 or 32 in ACK
//          6  u16 format      1 (text)
//          8  u16 itemOffset  12
//         10  u16 dataOffset  12 + item name + 1 with data, else 0
//         12  the item name and its terminating zero
//   dataOffset  totalSize - dataOffset bytes of data
// Sizes are 32-bit throughout. A block that came from another process is
// read only through ParseMemoDdeBlock, which checks every offset and length
// against the real size of the memory before anything is read.
#ifndef CLIENT_DIALOGS_MEMO_DDE_BLOCK_H_
#define CLIENT_DIALOGS_MEMO_DDE_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

struct MemoDdeBlock {
  uint32_t totalSize = 0;
  uint16_t status = 0;
  uint16_t format = 0;
  uint16_t itemOffset = 0;
  uint16_t dataOffset = 0;
};
inline constexpr size_t kMemoDdeHeaderSize = 12;
inline constexpr uint16_t kMemoDdeStatusAccepted = 8;
inline constexpr uint16_t kMemoDdeStatusNotProcessed = 32;
inline constexpr uint16_t kMemoDdeFormatText = 1;

// The names of the conversation.
inline constexpr const char* kMemoDdeApplication = "SCRIBAN";
inline constexpr const char* kMemoDdeTopic = "EDIT";
inline constexpr const char* kMemoItemText = "A";
inline constexpr const char* kMemoItemContext = "CONTEXT";
inline constexpr const char* kMemoItemFocus = "FOCUS";
inline constexpr const char* kMemoItemHelp = "HELP";

// The longest memo text the memo editor holds, in characters.
inline constexpr size_t kMemoEditorTextLimit = 32766;

// A received block, read and checked.
struct MemoDdeMessage {
  MemoDdeBlock header;
  std::string item;
  const uint8_t* data = nullptr;  // inside the block; null without data
  size_t dataLength = 0;
};

// Builds a block into `out` (at least MemoDdeBlockSize bytes).
size_t MemoDdeBlockSize(const char* item, size_t dataLength);
void EncodeMemoDdeBlock(const char* item, uint16_t status, uint16_t format, const void* data, size_t dataLength,
                        uint8_t* out);

// Reads a block of `size` bytes: false when an offset or length lies
// outside it or the item name has no terminating zero inside it.
bool ParseMemoDdeBlock(const void* block, size_t size, MemoDdeMessage* message);
// The same for a block received as mp2 of a message: its size is the real
// size of the shared memory.
bool ParseReceivedMemoDdeBlock(const void* block, MemoDdeMessage* message);

// Frees a received block (null does nothing).
void FreeMemoDdeBlock(void* block);

// Posts `message` from `from` to `to` with a block of the item, status,
// format and data. 0; -1 when the block cannot be allocated or the block
// would exceed what the window layer carries; the platform's error when
// the block cannot be handed over or the post fails (nothing is posted
// then). The sender's block is freed in every case.
int PostDdeMessage(HWND to, HWND from, ULONG message, const char* item, uint16_t status, uint16_t format,
                   const void* data, size_t dataLength);

}  // namespace olm

#endif  // CLIENT_DIALOGS_MEMO_DDE_BLOCK_H_
