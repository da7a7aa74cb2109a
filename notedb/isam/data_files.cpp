#include "notedb/isam/data_files.h"

#include <cstring>
#include <vector>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"

namespace isam {
namespace {

constexpr uint8_t kDeletedMark = 0xFF;
constexpr uint32_t kLargestSlot = 65535;

FileControlBlock* DataBlock(int file, int16_t type) {
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return nullptr;
  if (block->header.FileType != type) {
    SetEngineError(kWrongFileKind);
    return nullptr;
  }
  return block;
}

FileControlBlock* AnyDataBlock(int file) {
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return nullptr;
  if (block->header.FileType == kIndexFile) {
    SetEngineError(kWrongFileKind);
    return nullptr;
  }
  return block;
}

// The checks of a record position for reads and writes of fixed-length
// records: 0 is 29, beyond NUMREC 30, and (for the fixed-length layout) a
// position that is not the start of a record slot is 30 as well, so that a
// bad position never lets a write land in the header or across records.
int CheckRecordPosition(const FileControlBlock& block, uint32_t position, bool mustBeSlot) {
  if (position == 0) return kRecordPositionZero;
  if (position > block.header.NUMREC) return kRecordPositionBeyondEnd;
  if (mustBeSlot) {
    const uint32_t length = block.header.RecordLength;
    const uint32_t first = FirstRecordPosition(length);
    if (block.header.FileType == kFixedDataFile) {
      if (position < first || (position - first) % length != 0) return kRecordPositionBeyondEnd;
    } else if (position < static_cast<uint32_t>(block.header.NodeSize) + kSlotHeaderSize) {
      return kRecordPositionBeyondEnd;
    }
  }
  return 0;
}

int ReadSlotHeader(FileControlBlock* block, uint32_t position, SlotHeader* slot) {
  if (position < kSlotHeaderSize) return SetEngineError(kVariablePositionZero);
  uint8_t raw[kSlotHeaderSize];
  if (const int rc = ReadWriteAt(block, position - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, false)) {
    return rc;
  }
  *slot = DecodeSlotHeader(raw);
  return 0;
}

int WriteSlotHeader(FileControlBlock* block, uint32_t position, const SlotHeader& slot) {
  uint8_t raw[kSlotHeaderSize];
  EncodeSlotHeader(slot, raw);
  return ReadWriteAt(block, position - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, true);
}

bool IsKnownMark(uint16_t mark) { return mark == kSlotActive || mark == kSlotFree || mark == kSlotNode; }

// A slot that starts inside the file's records: its header not in the
// header area and not beyond NUMREC.
bool IsSlotPosition(const FileControlBlock& block, uint32_t position) {
  return position >= static_cast<uint32_t>(block.header.NodeSize) + kSlotHeaderSize &&
         position - 1 <= block.header.NUMREC;
}

}  // namespace

void FreeSlotKey(uint16_t length, uint32_t position, uint8_t key[kFreeSlotKeyLength]) {
  sys::StoreU16BigEndian(key, length);
  sys::StoreU32BigEndian(key + 2, position);
}

uint32_t ExtendFile(int file, uint32_t n) {
  ClearEngineError();
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return 0;
  return ExtendFile(block, n);
}

uint32_t ExtendFile(FileControlBlock* block, uint32_t n) {
  FileControlBlock* host = HostOf(block);
  FileHeader& h = host->header;
  const uint64_t start = static_cast<uint64_t>(h.NUMREC) + 1;
  const uint64_t end = static_cast<uint64_t>(h.NUMREC) + n;
  if (end > UINT32_MAX || start > UINT32_MAX) {
    SetEngineError(kFileTooLarge);
    return 0;
  }
  h.NUMREC = static_cast<uint32_t>(end);
  if (h.PhysicalEnd >= h.NUMREC) return static_cast<uint32_t>(start);
  if (n < h.ExtensionSize) {
    // Grow a whole extension ahead of need; the first growth of a small
    // file ends at ExtensionSize - 1.
    uint64_t physicalEnd = static_cast<uint64_t>(h.PhysicalEnd) + h.ExtensionSize;
    if (h.PhysicalEnd < static_cast<uint32_t>(h.ExtensionSize) - 1) physicalEnd = h.ExtensionSize - 1u;
    if (physicalEnd >= h.NUMREC && physicalEnd <= UINT32_MAX) {
      const int savedError = EngineError();
      const bool writeFailedBefore = host->writeFailed;
      bool failed = false;
      const uint8_t mark = kDeletedMark;
      if (h.FileType == kFixedDataFile && h.RecordLength > 0) {
        for (uint64_t at = start; at < physicalEnd && !failed; at += h.RecordLength) {
          failed = ReadWriteAt(host, static_cast<uint32_t>(at), const_cast<uint8_t*>(&mark), 1, true) != 0;
        }
      }
      if (!failed) {
        failed = ReadWriteAt(host, static_cast<uint32_t>(physicalEnd), const_cast<uint8_t*>(&mark), 1, true) != 0;
      }
      if (failed) {
        // Claiming ahead is an optimisation: without it the space is
        // claimed when the caller writes it. The failed writes fell beyond
        // all the file counts, so they leave it as it was: no failure to
        // keep the file marked for (a full disk refuses exactly these).
        SetEngineError(savedError);
        host->writeFailed = writeFailedBefore;
        h.PhysicalEnd = h.NUMREC;
        return static_cast<uint32_t>(start);
      }
      h.PhysicalEnd = static_cast<uint32_t>(physicalEnd);
      // The new length is recorded by the file system as soon as the byte
      // is written; it becomes durable with the flush every change ends
      // with (FlushAfterWrite), which covers this file.
      return static_cast<uint32_t>(start);
    }
  }
  h.PhysicalEnd = h.NUMREC;
  return static_cast<uint32_t>(start);
}

// --- Fixed-length files --------------------------------------------------

uint32_t AllocateDataRecord(int file) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kFixedDataFile);
  if (block == nullptr) return 0;
  if (MarkFileUpdating(block) != 0) return 0;
  const FileHeader saved = block->header;
  FileHeader& h = block->header;
  const uint32_t length = h.RecordLength;
  ++h.ActiveCount;
  uint32_t position;
  if (h.DeletedHead != 0) {
    uint8_t link[5];
    if (ReadWriteAt(block, h.DeletedHead, link, sizeof link, false) != 0) {
      h = saved;
      return 0;
    }
    const uint32_t next = sys::LoadU32(link + 1);
    // The next link must be the end of the chain or a record slot; anything
    // else would send later records into the header or across records.
    const uint32_t first = FirstRecordPosition(length);
    const bool nextIsSlot = next == 0 || (next >= first && next <= h.NUMREC && (next - first) % length == 0);
    if (link[0] != kDeletedMark || !nextIsSlot) {
      h = saved;
      SetEngineError(kDeletedChainBroken);
      return 0;
    }
    position = h.DeletedHead;
    h.DeletedHead = next;
  } else {
    position = ExtendFile(block, length);
    if (position == 0) {
      h = saved;
      return 0;
    }
  }
  if (WriteFileHeaders(block) != 0) {
    h = saved;
    return 0;
  }
  return position;
}

int ReleaseDataRecord(int file, uint32_t position) {
  ClearEngineError();
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return EngineError();
  if (const int rc = CheckRecordPosition(*block, position, block->header.FileType == kFixedDataFile)) {
    return SetEngineError(rc);
  }
  if (block->header.FileType != kFixedDataFile) return SetEngineError(kWrongFileKind);
  if (const int rc = MarkFileUpdating(block)) return SetEngineError(rc);
  FileHeader& h = block->header;
  if (position == h.DeletedHead) return SetEngineError(kRecordReleasedTwice);
  uint8_t before[5];
  if (const int rc = ReadWriteAt(block, position, before, sizeof before, false)) return rc;
  // A record deleted already (deeper in the chain) would close the chain
  // into a loop.
  if (before[0] == kDeletedMark) return SetEngineError(kRecordReleasedTwice);
  uint8_t link[5];
  link[0] = kDeletedMark;
  sys::StoreU32(link + 1, h.DeletedHead);
  if (const int rc = ReadWriteAt(block, position, link, sizeof link, true)) return rc;
  const FileHeader saved = h;
  --h.ActiveCount;
  h.DeletedHead = position;
  if (const int rc = WriteFileHeaders(block)) {
    h = saved;
    ReadWriteAt(block, position, before, sizeof before, true);  // best effort: the record stays active
    return SetEngineError(rc);
  }
  return 0;
}

int ReadDataRecord(int file, uint32_t position, void* buffer) {
  ClearEngineError();
  FileControlBlock* block = AnyDataBlock(file);
  if (block == nullptr) return EngineError();
  if (const int rc = CheckRecordPosition(*block, position, false)) return SetEngineError(rc);
  if (buffer == nullptr) return SetEngineError(kNoRecordBuffer);
  const uint32_t length = block->header.RecordLength;
  // Only whole records at record positions are kept (the cache forgets by
  // record position).
  const bool cached = CachesRecordsOf(*block) && position % length == 0;
  NodeCache& cache = TheEngine().recordCache;
  if (cached && cache.Lookup(block->number, position, static_cast<uint8_t*>(buffer))) return 0;
  if (const int rc = ReadWriteAt(block, position, buffer, length, false)) return rc;
  if (cached) cache.Store(block->number, position, static_cast<const uint8_t*>(buffer), true, length);
  return 0;
}

int WriteDataRecord(int file, uint32_t position, const void* buffer) {
  ClearEngineError();
  FileControlBlock* block = AnyDataBlock(file);
  if (block == nullptr) return EngineError();
  if (const int rc = CheckRecordPosition(*block, position, true)) return SetEngineError(rc);
  if (buffer == nullptr) return SetEngineError(kNoRecordBuffer);
  if (const int rc = MarkFileUpdating(block)) return SetEngineError(rc);
  return ReadWriteAt(block, position, const_cast<void*>(buffer), block->header.RecordLength, true);
}

uint32_t CountActiveRecords(int file) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kFixedDataFile);
  return block != nullptr ? block->header.ActiveCount : 0;
}

// --- Variable-length files -----------------------------------------------

uint32_t AllocateVariableSpace(int file, uint32_t length) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kVariableDataFile);
  if (block == nullptr) return 0;
  if (length + kSlotHeaderSize > kLargestSlot) {
    SetEngineError(kRecordTooLong);
    return 0;
  }
  if (MarkFileUpdating(block) != 0) return 0;
  uint8_t key[6];
  uint8_t found[6];
  FreeSlotKey(static_cast<uint16_t>(length), 0, key);
  const uint32_t free = FindKeyAtOrAfter(file, key, found);
  if (free != 0) {
    SlotHeader slot;
    if (ReadSlotHeader(block, free, &slot) != 0) return 0;
    if (slot.SlotMark != kSlotFree || slot.SlotLength < length) {
      SetEngineError(kFreeSlotNotFree);
      return 0;
    }
    if (DeleteKey(file, found, free) != 0) {
      SetEngineError(kFreeSpaceIndexFailed);
      return 0;
    }
    return free;
  }
  if (EngineError() != 0) return 0;
  const FileHeader saved = block->header;
  const bool writeFailedBefore = block->writeFailed;
  const uint32_t slot = ExtendFile(block, length + static_cast<uint32_t>(kSlotHeaderSize));
  if (slot == 0) {
    block->header = saved;
    return 0;
  }
  const uint32_t position = slot + static_cast<uint32_t>(kSlotHeaderSize);
  // The slot header goes first: when the disk has no room for it, the file
  // header on disk still says what it said before, and the failed write
  // fell beyond all the file counts: the file is as it was.
  if (WriteSlotHeader(block, position, SlotHeader{kSlotActive, static_cast<uint16_t>(length), 0}) != 0) {
    block->header.NUMREC = saved.NUMREC;
    block->header.PhysicalEnd = saved.PhysicalEnd;
    block->writeFailed = writeFailedBefore;
    return 0;
  }
  if (WriteFileHeaders(block) != 0) {
    block->header.NUMREC = saved.NUMREC;
    block->header.PhysicalEnd = saved.PhysicalEnd;
    return 0;
  }
  return position;
}

int WriteVariableRecord(int file, uint32_t position, const void* record, uint32_t length, SlotRest restOfSlot) {
  ClearEngineError();
  if (position == 0) return SetEngineError(kVariablePositionZero);
  if (record == nullptr) return SetEngineError(kNoRecordBuffer);
  FileControlBlock* block = DataBlock(file, kVariableDataFile);
  if (block == nullptr) return EngineError();
  if (!IsSlotPosition(*block, position)) return SetEngineError(kBadSlotMark);
  if (const int rc = MarkFileUpdating(block)) return SetEngineError(rc);
  SlotHeader slot;
  if (const int rc = ReadSlotHeader(block, position, &slot)) return rc;
  // A node slot of the free-space index is never written over.
  if (slot.SlotMark != kSlotActive && slot.SlotMark != kSlotFree) return SetEngineError(kBadSlotMark);
  if (slot.SlotLength < length) return SetEngineError(kSlotTooSmall);
  const uint32_t rest = slot.SlotLength - length;
  const bool split = restOfSlot == SlotRest::kSplitOff && rest > 64 &&
                     rest > static_cast<uint32_t>(block->header.RecordLength) + kSlotHeaderSize;
  // Header and record go out in one write, the slot keeping its length.
  const uint32_t written = restOfSlot == SlotRest::kKeep ? slot.SlotLength : length;
  std::vector<uint8_t> out(kSlotHeaderSize + written, 0);
  EncodeSlotHeader(SlotHeader{kSlotActive, slot.SlotLength, static_cast<uint16_t>(length)}, out.data());
  std::memcpy(out.data() + kSlotHeaderSize, record, length);
  if (const int rc = ReadWriteAt(block, position - static_cast<uint32_t>(kSlotHeaderSize), out.data(), out.size(),
                                 true)) {
    return rc;
  }
  if (split) {
    // The record is stored; giving the rest of its slot back is
    // housekeeping that a failure leaves undone. The remainder gets its
    // header before the record's slot is shortened, and the slot gets its
    // length back when the remainder cannot be entered as free space, so
    // that every slot header always describes whole slots.
    const uint32_t remainder = position + length + static_cast<uint32_t>(kSlotHeaderSize);
    if (WriteSlotHeader(block, remainder, SlotHeader{kSlotFree, static_cast<uint16_t>(rest - kSlotHeaderSize), 0}) ==
            0 &&
        WriteSlotHeader(block, position,
                        SlotHeader{kSlotActive, static_cast<uint16_t>(length), static_cast<uint16_t>(length)}) == 0 &&
        ReleaseVariableSpace(file, remainder) != 0) {
      WriteSlotHeader(block, position, SlotHeader{kSlotActive, slot.SlotLength, static_cast<uint16_t>(length)});
    }
    ClearEngineError();
  }
  return 0;
}

int ReleaseVariableSpace(int file, uint32_t position) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kVariableDataFile);
  if (block == nullptr) return EngineError();
  if (position == 0) return SetEngineError(kVariablePositionZero);
  if (!IsSlotPosition(*block, position)) return SetEngineError(kBadSlotMark);
  if (const int rc = MarkFileUpdating(block)) return SetEngineError(rc);
  SlotHeader slot;
  if (const int rc = ReadSlotHeader(block, position, &slot)) return rc;
  if (slot.SlotMark != kSlotActive && slot.SlotMark != kSlotFree) return SetEngineError(kBadSlotMark);
  const SlotHeader before = slot;
  uint8_t key[6];
  if (slot.SlotMark == kSlotFree) {
    // Free already and in the index: releasing it again would index it twice.
    FreeSlotKey(slot.SlotLength, position, key);
    if (FindKey(file, key) == position) return SetEngineError(kRecordReleasedTwice);
    if (EngineError() != 0) return EngineError();
  }
  const uint32_t nextPosition = position + slot.SlotLength + static_cast<uint32_t>(kSlotHeaderSize);
  SlotHeader next;
  bool merged = false;
  uint8_t nextKey[6];
  if (IsSlotPosition(*block, nextPosition) && ReadSlotHeader(block, nextPosition, &next) == 0 && next.SlotMark == kSlotFree &&
      static_cast<uint32_t>(slot.SlotLength) + kSlotHeaderSize + next.SlotLength <= kLargestSlot) {
    FreeSlotKey(next.SlotLength, nextPosition, nextKey);
    if (DeleteKey(file, nextKey, nextPosition) != 0) return SetEngineError(kFreeSpaceIndexFailed);
    slot.SlotLength = static_cast<uint16_t>(slot.SlotLength + kSlotHeaderSize + next.SlotLength);
    merged = true;
  }
  ClearEngineError();
  if (const int rc = WriteSlotHeader(block, position, SlotHeader{kSlotFree, slot.SlotLength, 0})) {
    if (merged) ADDKEY(file, nextKey, nextPosition, 0);  // best effort: the follower stays free and indexed
    return SetEngineError(rc);
  }
  FreeSlotKey(slot.SlotLength, position, key);
  if (ADDKEY(file, key, position, 0) != 0) {
    // All or nothing: the slot goes back to what it was (a record in it
    // stays readable), and a follower it took in to being a free slot of
    // its own, with its key.
    WriteSlotHeader(block, position, before);
    if (merged) ADDKEY(file, nextKey, nextPosition, 0);
    return SetEngineError(kFreeSpaceIndexFailed);
  }
  return 0;
}

uint32_t GetVariableRecordLength(int file, uint32_t position) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kVariableDataFile);
  if (block == nullptr) return 0;
  if (position == 0) {
    SetEngineError(kRecordPositionZero);
    return 0;
  }
  if (!IsSlotPosition(*block, position)) {
    SetEngineError(kNotAnActiveRecord);
    return 0;
  }
  SlotHeader slot;
  if (ReadSlotHeader(block, position, &slot) != 0) return 0;
  if (!IsKnownMark(slot.SlotMark)) {
    SetEngineError(kBadSlotMark);
    return 0;
  }
  if (slot.DataLength == 0) {
    SetEngineError(kZeroLengthRecord);
    return 0;
  }
  if (slot.SlotMark != kSlotActive || slot.DataLength > slot.SlotLength) {
    SetEngineError(kNotAnActiveRecord);
    return 0;
  }
  return slot.DataLength;
}

int ReadVariableRecord(int file, uint32_t position, void* buffer, size_t bufferSize) {
  ClearEngineError();
  FileControlBlock* block = DataBlock(file, kVariableDataFile);
  if (block == nullptr) return EngineError();
  if (position == 0) return SetEngineError(kRecordPositionZero);
  if (buffer == nullptr) return SetEngineError(kNoRecordBuffer);
  if (!IsSlotPosition(*block, position)) return SetEngineError(kNotAnActiveRecord);
  SlotHeader slot;
  if (const int rc = ReadSlotHeader(block, position, &slot)) return rc;
  if (!IsKnownMark(slot.SlotMark)) return SetEngineError(kBadSlotMark);
  if (slot.DataLength > bufferSize) return SetEngineError(kBufferTooSmall);
  if (slot.DataLength == 0) return SetEngineError(kZeroLengthRecord);
  if (slot.SlotMark != kSlotActive || slot.DataLength > slot.SlotLength) return SetEngineError(kNotAnActiveRecord);
  return ReadWriteAt(block, position, buffer, slot.DataLength, false);
}

uint32_t ScanForRecord(FileControlBlock* data, uint32_t from) {
  const FileHeader& h = data->header;
  if (h.FileType == kFixedDataFile) {
    const uint32_t length = h.RecordLength;
    for (uint64_t at = from; at <= h.NUMREC; at += length) {
      uint8_t first;
      if (ReadWriteAt(data, static_cast<uint32_t>(at), &first, 1, false) != 0) return 0;
      if (first != kDeletedMark) return static_cast<uint32_t>(at);
    }
    SetEngineError(kRecordPositionBeyondEnd);
    return 0;
  }
  uint64_t at = from;
  while (at >= kSlotHeaderSize && at - 1 <= h.NUMREC) {
    SlotHeader slot;
    if (ReadSlotHeader(data, static_cast<uint32_t>(at), &slot) != 0) return 0;
    if (slot.SlotMark == kSlotActive) return static_cast<uint32_t>(at);
    if (slot.SlotMark != kSlotFree && slot.SlotMark != kSlotNode) {
      SetEngineError(kNotAnActiveRecord);
      return 0;
    }
    at += slot.SlotLength + kSlotHeaderSize;
  }
  SetEngineError(kRecordPositionBeyondEnd);
  return 0;
}

}  // namespace isam
