/*
 * Opens, closes and marks database files through the engine's file layer without judging their
 * headers. One group works on engine slots: an open fills the slot's control block and reserves
 * the slots of members, and CloseWithUpdateFlag or the engine's close ends it. The other group,
 * ReadHeaderOfFile and ReplaceUpdateFlag, takes a path, uses a handle of its own, leaves the slots
 * alone and closes before returning.
 */
#include "builder/file_access.h"

#include "notedb/isam/engine.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr unsigned kExclusiveReadWrite = sys::kOpenReadWrite | sys::kOpenExclusive;

// The slot's state stays free until the last step, so a failure before that leaves a slot that can
// be used again. The file is opened before the block is touched.
int OpenUnchecked(int slot, const std::string& path, bool withMembers) {
  isam::ClearEngineError();
  isam::FileControlBlock* block = isam::FileSlot(slot);
  if (block == nullptr) return isam::SetEngineError(isam::kBadFileNumber);
  if (block->state != isam::FileState::kFree) return isam::SetEngineError(isam::kFileNotOpen);
  isam::FileLayer* layer = isam::GetIsamFileLayer();
  sys::FileHandle handle = sys::kNoFile;
  if (layer->Open(path, kExclusiveReadWrite, &handle) != 0) return isam::SetEngineError(isam::kCannotOpenFile);

  block->name = path;
  block->number = static_cast<int16_t>(slot);
  block->handle = handle;
  block->header = isam::FileHeader{};
  block->useStamp = 0;
  block->cursorLeaf = 0;
  block->cursorEntry = 0;
  block->unflushed = false;
  block->writeFailed = false;
  auto giveUp = [&](int rc) {
    layer->Close(handle);
    block->handle = sys::kNoFile;
    block->header = isam::FileHeader{};
    return isam::SetEngineError(rc);
  };
  uint8_t raw[isam::kFileHeaderSize];
  if (const int rc = isam::ReadWriteAt(block, 0, raw, sizeof raw, false)) return giveUp(rc);
  block->header = isam::DecodeFileHeader(raw);
  const int members = withMembers ? isam::MembersOf(*block) : 0;
  // All member slots are checked before one is changed, so a refusal leaves none reserved. A host
  // in slot 3 with two members needs slots 4 and 5 free.
  for (int i = 1; i <= members; ++i) {
    isam::FileControlBlock* member = isam::FileSlot(slot + i);
    if (member == nullptr) return giveUp(isam::kBadFileNumber);
    if (member->state != isam::FileState::kFree) return giveUp(isam::kSlotInUse);
  }
  // Members' headers go into their slots, so that writing the host's
  // headers later writes them back as they were.
  if (members > 0) {
    if (const int rc = isam::ReadFileHeaders(block)) return giveUp(rc);
  }
  for (int i = 1; i <= members; ++i) {
    isam::FileControlBlock* member = isam::FileSlot(slot + i);
    member->name = path;
    member->number = static_cast<int16_t>(slot + i);
    // Members live in the host's file and have no handle of their own.
    member->handle = sys::kNoFile;
    member->cursorLeaf = 0;
    member->cursorEntry = 0;
    member->state = isam::FileState::kReservedForMember;
  }
  block->state = isam::FileState::kOpen;
  return 0;
}

}  // namespace

int OpenFileUnchecked(int slot, const std::string& path) { return OpenUnchecked(slot, path, true); }

int OpenDataFileUnchecked(int slot, const std::string& path) { return OpenUnchecked(slot, path, false); }

int OpenFileForReading(int slot, const std::string& path) {
  if (const int rc = OpenFileUnchecked(slot, path)) return rc;
  isam::FileSlot(slot)->header.UpdateFlag = isam::kUpdateClean;
  return 0;
}

int CloseWithUpdateFlag(int slot, uint8_t flag) {
  isam::ClearEngineError();
  isam::FileControlBlock* block = isam::FileSlot(slot);
  if (block == nullptr || block->state != isam::FileState::kOpen) return isam::SetEngineError(isam::kFileNotOpen);
  isam::FileLayer* layer = isam::GetIsamFileLayer();
  int result = 0;
  // Node buffers carry the number of the index they belong to, so a host in slot 3 with two
  // members owns those of files 3 to 5.
  const int last = slot + isam::MembersOf(*block);
  for (int i = 0; i < isam::NodeBufferCount(); ++i) {
    isam::NodeBuffer* buffer = isam::NodeBufferAt(i);
    if (buffer->file < slot || buffer->file > last || !buffer->changed) continue;
    // A failed node does not stop the loop: the others are still tried, and the first failure is
    // kept.
    if (isam::FlushNodeBuffer(buffer) != 0 && result == 0) result = isam::kWriteFailed;
  }
  // Catches a write that failed before this call, which the loop above cannot see.
  if (block->writeFailed && result == 0) result = isam::kWriteFailed;
  if (result == 0) {
    // The flag must not reach the disk ahead of what it vouches for.
    if (layer->Flush(block->handle) != 0) result = isam::kWriteFailed;
  }
  if (result == 0) {
    block->header.UpdateFlag = flag;
    if (isam::WriteFileHeaders(block) != 0 || layer->Flush(block->handle) != 0) result = isam::kWriteFailed;
  }
  // The engine's close must not write the headers again.
  block->header.UpdateFlag = isam::kUpdateClean;
  // The close is tried after a failure too; its own result counts only when nothing failed before.
  const int closed = isam::CloseIsamFile(slot, block->header.FileMode);
  if (result == 0) result = closed;
  return result == 0 ? 0 : isam::SetEngineError(result);
}

int ReadHeaderOfFile(const std::string& path, isam::FileHeader* header) {
  isam::FileLayer* layer = isam::GetIsamFileLayer();
  sys::FileHandle handle = sys::kNoFile;
  if (const int rc = layer->Open(path, sys::kOpenRead, &handle)) return rc;
  uint8_t raw[isam::kFileHeaderSize];
  size_t done = 0;
  int rc = layer->ReadAt(handle, 0, raw, sizeof raw, &done);
  // A read that ends early counts as a failure, and the caller's header is filled only from a
  // whole one.
  if (rc == 0 && done != sizeof raw) rc = isam::kReadFailed;
  layer->Close(handle);
  if (rc == 0) *header = isam::DecodeFileHeader(raw);
  return rc;
}

int ReplaceUpdateFlag(const std::string& path, int expected, uint8_t flag) {
  isam::FileLayer* layer = isam::GetIsamFileLayer();
  sys::FileHandle handle = sys::kNoFile;
  if (const int rc = layer->Open(path, kExclusiveReadWrite, &handle)) return rc;
  uint8_t present = 0;
  size_t done = 0;
  int rc = layer->ReadAt(handle, isam::header_offsets::kUpdateFlag, &present, 1, &done);
  if (rc == 0 && done != 1) rc = isam::kReadFailed;
  // With 99 expected, a byte of 99 is replaced, while 255 is left alone and the result is still 0.
  // A flag that already has the wanted value causes no write.
  if (rc == 0 && (expected < 0 || present == expected) && present != flag) {
    rc = layer->WriteAt(handle, isam::header_offsets::kUpdateFlag, &flag, 1);
    if (rc == 0) rc = layer->Flush(handle);
  }
  const int closed = layer->Close(handle);
  return rc != 0 ? rc : closed;
}

}  // namespace builder
