#include "notedb/isam/record_operations.h"

#include <cstring>
#include <vector>

#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/node_entries.h"

namespace isam {
namespace {

constexpr uint8_t kDeletedMark = 0xFF;

struct BuiltKey {
  int length = 0;  // 0 = null key, not indexed
  uint8_t bytes[kMaxKeyLength] = {};
};

// The keys of one record for every index of its data file, in list order.
struct RecordKeys {
  int count = 0;
  int16_t index[kIndexListSize] = {};
  BuiltKey key[kIndexListSize];
};

int IsamFailure(int file) { return SetIsamError(EngineError() != 0 ? EngineError() : kWriteFailed, file); }

CurrentRecord& CurrentOf(int dataFile) { return TheEngine().dataFiles[dataFile].current; }

void SetCurrent(int dataFile, uint32_t position, const void* record, size_t length, bool whole) {
  CurrentRecord& current = CurrentOf(dataFile);
  const auto* bytes = static_cast<const uint8_t*>(record);
  current.position = position;
  current.image.assign(bytes, bytes + length);
  current.whole = whole;
  current.deleted = false;
}

// A current record that can be changed: there is one and it was not deleted.
bool Changeable(const CurrentRecord& current) { return current.position != 0 && !current.deleted; }

void BuildRecordKeys(int dataFile, const void* record, size_t length, uint32_t position, RecordKeys* keys) {
  const int16_t* list = TheEngine().dataFiles[dataFile].indexList;
  keys->count = 0;
  for (int slot = 0; slot < kIndexListSize && list[slot] >= 0; ++slot) {
    keys->index[slot] = list[slot];
    keys->key[slot].length = BuildKey(list[slot], record, length, keys->key[slot].bytes, position);
    keys->count = slot + 1;
  }
}

bool SameKey(int index, const BuiltKey& a, const BuiltKey& b) {
  if (a.length != b.length) return false;
  if (a.length == 0) return true;
  return CompareKeys(a.bytes, b.bytes, index) == 0;
}

// Removes the keys of slots [0, upTo) again, last first (rollback of an add).
void RemoveKeys(const RecordKeys& keys, int upTo, uint32_t position) {
  for (int slot = upTo - 1; slot >= 0; --slot) {
    if (keys.key[slot].length != 0) DeleteKey(keys.index[slot], keys.key[slot].bytes, position);
  }
}

// Adds the keys of slots [0, upTo) back, last first (rollback of a delete).
void RestoreKeys(const RecordKeys& keys, int upTo, uint32_t position) {
  for (int slot = upTo - 1; slot >= 0; --slot) {
    if (keys.key[slot].length != 0) ADDKEY(keys.index[slot], keys.key[slot].bytes, position, 0);
  }
}

// Undoes the key changes of a rewrite for slots [0, upTo), last first:
// where a key changed, the new one goes and the old one comes back.
void UndoKeyChanges(const RecordKeys& oldKeys, uint32_t oldPosition, const RecordKeys& newKeys,
                    uint32_t newPosition, int upTo) {
  for (int slot = upTo - 1; slot >= 0; --slot) {
    const int index = oldKeys.index[slot];
    if (oldPosition == newPosition && SameKey(index, oldKeys.key[slot], newKeys.key[slot])) continue;
    if (newKeys.key[slot].length != 0) DeleteKey(index, newKeys.key[slot].bytes, newPosition);
    if (oldKeys.key[slot].length != 0) ADDKEY(index, oldKeys.key[slot].bytes, oldPosition, 0);
  }
}

// Replaces the keys of a record whose image or position changes. Returns
// 0, or the ISAM error after undoing what it had done.
int ChangeKeys(const RecordKeys& oldKeys, uint32_t oldPosition, const RecordKeys& newKeys, uint32_t newPosition) {
  for (int slot = 0; slot < oldKeys.count; ++slot) {
    const int index = oldKeys.index[slot];
    const BuiltKey& oldKey = oldKeys.key[slot];
    const BuiltKey& newKey = newKeys.key[slot];
    if (oldPosition == newPosition && SameKey(index, oldKey, newKey)) continue;
    if (oldKey.length != 0) {
      if (const int rc = DeleteKey(index, oldKey.bytes, oldPosition)) {
        UndoKeyChanges(oldKeys, oldPosition, newKeys, newPosition, slot);
        return SetIsamError(rc, index);
      }
    }
    if (newKey.length != 0) {
      if (const int rc = ADDKEY(index, newKey.bytes, newPosition, 0)) {
        if (oldKey.length != 0) ADDKEY(index, oldKey.bytes, oldPosition, 0);
        UndoKeyChanges(oldKeys, oldPosition, newKeys, newPosition, slot);
        return SetIsamError(rc, index);
      }
    }
  }
  return 0;
}

// Every change ends here: the flush-after-write step. A failed flush turns
// a success into 37: the change was made but may not be on the disk.
int Finish(int dataFile, int result) {
  const int saved = IsamError();
  const int savedFile = IsamErrorFile();
  const int rc = FlushAfterWrite(dataFile);
  if (result != 0) {
    SetIsamError(saved, savedFile);
    return result;
  }
  if (rc != 0) return SetIsamError(kWriteFailed, dataFile);
  return 0;
}

// The record-lock step: always succeeds while locking is off or suspended.
int LockStep(int file, uint32_t position) {
  Engine& e = TheEngine();
  const bool newRecord = e.newRecordMark;
  e.newRecordMark = false;
  if (TheSettings().lockMode != 1) return 0;
  LockSlot* free = nullptr;
  for (auto& slot : e.locks) {
    if (slot.file == file && slot.position == position) return 0;
    if (slot.file == -1 && free == nullptr) free = &slot;
  }
  if (free == nullptr) return SetIsamError(kLockTableFull, file);
  (void)newRecord;  // the lock hook agrees to every lock in this system
  free->file = static_cast<int16_t>(file);
  free->position = position;
  return 0;
}

// The block of a data file of the given kind, or null with IsamError set.
FileControlBlock* DataFileOf(int file, int16_t type) {
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) {
    SetIsamError(EngineError(), file);
    return nullptr;
  }
  if (block->header.FileType != type) {
    SetIsamError(kWrongFileKind, file);
    return nullptr;
  }
  return block;
}

// The index block and its data file, or -1 with IsamError set.
int DataFileOfIndex(int index) {
  FileControlBlock* block = GetFileControlBlock(index);
  if (block == nullptr) {
    SetIsamError(EngineError(), index);
    return -1;
  }
  if (block->header.FileType != kIndexFile) {
    SetIsamError(kWrongFileKind, index);
    return -1;
  }
  const KeyDescription* description = GetKeyDescription(index);
  if (description == nullptr || FileSlot(description->dataFile) == nullptr) {
    SetIsamError(kBadFileNumber, index);
    return -1;
  }
  return description->dataFile;
}

// Makes the engine's copy of a variable-length current record whole (a
// read by key fills only the fixed part), so that keys built from it see
// its text fields.
int LoadWholeCurrent(int dataFile) {
  CurrentRecord& current = CurrentOf(dataFile);
  if (current.whole) return 0;
  const uint32_t length = GetVariableRecordLength(dataFile, current.position);
  if (length == 0) return EngineError();
  std::vector<uint8_t> image(length);
  if (const int rc = ReadVariableRecord(dataFile, current.position, image.data(), image.size())) return rc;
  current.image = std::move(image);
  current.whole = true;
  return 0;
}

// After a failed release of record space that holds no record of the file
// any more (the slot of a failed add, the new slot of a failed move): a
// slot still marked active is marked free all the same, without its
// free-space key, since a record that is gone must never be read again, in
// physical order or by a later rebuild of the indexes. The space comes
// back with the next rebuild of the file's free space.
void MarkSpaceGone(FileControlBlock* data, uint32_t position) {
  uint8_t raw[kSlotHeaderSize];
  if (ReadWriteAt(data, position - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, false) != 0) return;
  const SlotHeader slot = DecodeSlotHeader(raw);
  if (slot.SlotMark != kSlotActive) return;
  EncodeSlotHeader(SlotHeader{kSlotFree, slot.SlotLength, 0}, raw);
  ReadWriteAt(data, position - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, true);
}

// Releases record space that holds no record of the file any more.
void GiveBackSpace(FileControlBlock* data, uint32_t position) {
  if (ReleaseVariableSpace(data->number, position) != 0) MarkSpaceGone(data, position);
}

// Reads the record an index led to into the caller's buffer and makes it
// current.
int Fetch(int index, int dataFile, uint32_t position, void* record) {
  if (position == 0) return SetIsamError(EngineError() != 0 ? EngineError() : kEndOfFile, index);
  FileControlBlock* data = GetFileControlBlock(dataFile);
  if (data == nullptr) return SetIsamError(EngineError(), dataFile);
  if (const int rc = LockStep(dataFile, position)) return rc;
  if (const int rc = ReadDataRecord(dataFile, position, record)) {
    if (rc == kRecordPositionBeyondEnd || rc == kReadFailed) ReportIndexDamage(data, index);
    return SetIsamError(rc, dataFile);
  }
  const bool fixed = data->header.FileType == kFixedDataFile;
  if (fixed && static_cast<const uint8_t*>(record)[0] == kDeletedMark) {
    ReportIndexDamage(data, index);
    return SetIsamError(kDeletedRecord, index);
  }
  SetCurrent(dataFile, position, record, data->header.RecordLength, fixed);
  return 0;
}

// Reads the record at a position found by a physical scan.
int FetchScanned(FileControlBlock* data, uint32_t position, void* record) {
  const int file = data->number;
  if (position == 0) {
    const int rc = EngineError();
    return SetIsamError(rc == 0 || rc == kRecordPositionBeyondEnd || rc == kReadFailed ? kEndOfFile : rc, file);
  }
  if (const int rc = LockStep(file, position)) return rc;
  if (const int rc = ReadDataRecord(file, position, record)) return SetIsamError(rc, file);
  SetCurrent(file, position, record, data->header.RecordLength, data->header.FileType == kFixedDataFile);
  return 0;
}

uint32_t FirstScanPosition(const FileControlBlock& data) {
  if (data.header.FileType == kFixedDataFile) return FirstRecordPosition(data.header.RecordLength);
  return static_cast<uint32_t>(data.header.NodeSize) + static_cast<uint32_t>(kSlotHeaderSize);
}

// True when the index's cursor entry holds exactly `key`.
bool CursorHoldsKey(int index, const uint8_t* key) {
  FileControlBlock* block = GetFileControlBlock(index);
  if (block == nullptr || block->cursorLeaf == 0 || block->cursorEntry < 1) return false;
  NodeBuffer view;
  NodeBuffer* leaf = PeekNodeBuffer(block->cursorLeaf, block, &view);
  if (leaf == nullptr || leaf->LeafFlag == 0 || block->cursorEntry > leaf->EntryCount) {
    ClearEngineError();
    return false;
  }
  return CompareKeyBytes(EntryKey(leaf, block->cursorEntry), key, block->header.KeyLength, block->header.KeyType) == 0;
}

// Keyed walk step from the current record through an index.
int StepThroughIndex(int index, void* record, bool forward) {
  const int dataFile = DataFileOfIndex(index);
  if (dataFile < 0) return IsamError();
  CurrentRecord& current = CurrentOf(dataFile);
  if (current.position == 0) return SetIsamError(kNoCurrentRecord, dataFile);
  FileControlBlock* data = FileSlot(dataFile);
  if (data->header.FileType == kVariableDataFile) {
    if (const int rc = LoadWholeCurrent(dataFile)) return SetIsamError(rc, dataFile);
  }
  uint8_t key[kMaxKeyLength];
  uint8_t found[kMaxKeyLength];
  if (BuildKey(index, current.image.data(), current.image.size(), key, current.position) == 0) {
    return SetIsamError(kEndOfFile, index);
  }
  // When the index's cursor still sits on this very key, the next (or
  // previous) key along the leaves is the one a new search would find:
  // keys ascend strictly along the leaf chain whatever changed meanwhile.
  uint32_t position;
  if (CursorHoldsKey(index, key)) {
    position = forward ? NextKey(index, found) : PreviousKey(index, found);
  } else {
    position = forward ? FindKeyGreater(index, key, found) : FindKeyLess(index, key, found);
  }
  return Fetch(index, dataFile, position, record);
}

}  // namespace

// --- Fixed-length records ------------------------------------------------

// Adds every key of a record just written at `position` and makes it the
// current record. When a key cannot be added, the keys added so far are
// taken out again and `undoAllocation` gives the record's space back, so
// the file is as it was before the add.
template <typename UndoAllocation>
static int IndexNewRecord(int file, const void* record, uint32_t length, uint32_t position,
                          UndoAllocation undoAllocation) {
  RecordKeys keys;
  BuildRecordKeys(file, record, length, 0, &keys);
  for (int slot = 0; slot < keys.count; ++slot) {
    if (keys.key[slot].length == 0) continue;
    if (const int rc = ADDKEY(keys.index[slot], keys.key[slot].bytes, position, 0)) {
      undoAllocation();
      RemoveKeys(keys, slot, position);
      return Finish(file, SetIsamError(rc, keys.index[slot]));
    }
  }
  SetCurrent(file, position, record, length, true);
  return Finish(file, 0);
}

int AddRecord(int file, const void* record) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kFixedDataFile);
  if (data == nullptr) return IsamError();
  if (record == nullptr) return SetIsamError(kNoRecordBuffer, file);
  if (static_cast<const uint8_t*>(record)[0] == kDeletedMark) return SetIsamError(kDeletedRecord, file);
  const size_t length = data->header.RecordLength;
  const FileHeader beforeAllocation = data->header;
  const bool writeFailedBefore = data->writeFailed;
  const uint32_t position = AllocateDataRecord(file);
  if (position == 0) return Finish(file, IsamFailure(file));
  TheEngine().newRecordMark = true;
  if (const int rc = LockStep(file, position)) {
    data->header = beforeAllocation;
    WriteFileHeaders(data);
    return Finish(file, rc);
  }
  if (const int rc = WriteDataRecord(file, position, record)) {
    // Nothing was written to the slot: putting the header back undoes the
    // allocation exactly, even where a release would need space a full
    // disk no longer has. A slot beyond the file's end (a full disk
    // refuses no other) then lies beyond all the file counts again: the
    // refused add leaves the file as it was, and nothing to mend.
    data->header = beforeAllocation;
    if (WriteFileHeaders(data) == 0 && position > beforeAllocation.NUMREC) data->writeFailed = writeFailedBefore;
    return Finish(file, SetIsamError(rc, file));
  }
  return IndexNewRecord(file, record, length, position, [&] { ReleaseDataRecord(file, position); });
}

int RewriteRecord(int file, const void* newRecord) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kFixedDataFile);
  if (data == nullptr) return IsamError();
  CurrentRecord& current = CurrentOf(file);
  if (!Changeable(current)) return SetIsamError(kNoCurrentRecord, file);
  if (newRecord == nullptr) return SetIsamError(kNoRecordBuffer, file);
  if (static_cast<const uint8_t*>(newRecord)[0] == kDeletedMark) return SetIsamError(kDeletedRecord, file);
  const size_t length = data->header.RecordLength;
  const uint32_t position = current.position;
  if (const int rc = LockStep(file, position)) return rc;
  RecordKeys oldKeys;
  RecordKeys newKeys;
  BuildRecordKeys(file, current.image.data(), current.image.size(), position, &oldKeys);
  BuildRecordKeys(file, newRecord, length, position, &newKeys);
  if (const int rc = ChangeKeys(oldKeys, position, newKeys, position)) return Finish(file, rc);
  if (const int rc = WriteDataRecord(file, position, newRecord)) {
    UndoKeyChanges(oldKeys, position, newKeys, position, oldKeys.count);
    return Finish(file, SetIsamError(rc, file));
  }
  SetCurrent(file, position, newRecord, length, true);
  return Finish(file, 0);
}

// Takes every key of the current record out of its indexes, then gives the
// record's space back with `release`. On any failure the keys already taken
// out are put back, so the record stays whole and findable.
static int DeleteCurrentRecord(int file, CurrentRecord& current, int (*release)(int file, uint32_t position)) {
  const uint32_t position = current.position;
  if (const int rc = LockStep(file, position)) return rc;
  RecordKeys keys;
  BuildRecordKeys(file, current.image.data(), current.image.size(), position, &keys);
  for (int slot = 0; slot < keys.count; ++slot) {
    if (keys.key[slot].length == 0) continue;
    if (const int rc = DeleteKey(keys.index[slot], keys.key[slot].bytes, position)) {
      RestoreKeys(keys, slot, position);
      return Finish(file, SetIsamError(rc, keys.index[slot]));
    }
  }
  if (const int rc = release(file, position)) {
    RestoreKeys(keys, keys.count, position);
    return Finish(file, SetIsamError(rc, file));
  }
  current.deleted = true;
  return Finish(file, 0);
}

int DeleteRecord(int file) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kFixedDataFile);
  if (data == nullptr) return IsamError();
  CurrentRecord& current = CurrentOf(file);
  if (!Changeable(current)) return SetIsamError(kNoCurrentRecord, file);
  return DeleteCurrentRecord(file, current, &ReleaseDataRecord);
}

// --- Reads ---------------------------------------------------------------

int GetRecordByKey(int index, const uint8_t* key, void* record) {
  ClearIsamError();
  const int dataFile = DataFileOfIndex(index);
  if (dataFile < 0) return IsamError();
  return Fetch(index, dataFile, FindKey(index, key), record);
}

int GetRecordAtOrAfter(int index, const uint8_t* key, void* record) {
  ClearIsamError();
  const int dataFile = DataFileOfIndex(index);
  if (dataFile < 0) return IsamError();
  uint8_t found[kMaxKeyLength];
  return Fetch(index, dataFile, FindKeyAtOrAfter(index, key, found), record);
}

int GetRecordAtOrBefore(int index, const uint8_t* key, void* record) {
  ClearIsamError();
  const int dataFile = DataFileOfIndex(index);
  if (dataFile < 0) return IsamError();
  uint8_t found[kMaxKeyLength];
  return Fetch(index, dataFile, FindKeyAtOrBefore(index, key, found), record);
}

int GetFirstRecord(int file, void* record) {
  ClearIsamError();
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return SetIsamError(EngineError(), file);
  if (block->header.FileType == kIndexFile) {
    const int dataFile = DataFileOfIndex(file);
    if (dataFile < 0) return IsamError();
    uint8_t found[kMaxKeyLength];
    return Fetch(file, dataFile, FirstKey(file, found), record);
  }
  if (record == nullptr) return SetIsamError(kNoRecordBuffer, file);
  ClearEngineError();
  return FetchScanned(block, ScanForRecord(block, FirstScanPosition(*block)), record);
}

int GetLastRecord(int index, void* record) {
  ClearIsamError();
  const int dataFile = DataFileOfIndex(index);
  if (dataFile < 0) return IsamError();
  uint8_t found[kMaxKeyLength];
  return Fetch(index, dataFile, LastKey(index, found), record);
}

int GetNextRecord(int file, void* record) {
  ClearIsamError();
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return SetIsamError(EngineError(), file);
  if (block->header.FileType == kIndexFile) return StepThroughIndex(file, record, true);
  CurrentRecord& current = CurrentOf(file);
  if (current.position == 0) return SetIsamError(kNoCurrentRecord, file);
  if (record == nullptr) return SetIsamError(kNoRecordBuffer, file);
  uint32_t from;
  if (block->header.FileType == kFixedDataFile) {
    from = current.position + block->header.RecordLength;
  } else {
    uint8_t raw[kSlotHeaderSize];
    if (const int rc = ReadWriteAt(block, current.position - static_cast<uint32_t>(kSlotHeaderSize), raw,
                                   sizeof raw, false)) {
      return SetIsamError(rc, file);
    }
    from = current.position + DecodeSlotHeader(raw).SlotLength + static_cast<uint32_t>(kSlotHeaderSize);
  }
  ClearEngineError();
  return FetchScanned(block, ScanForRecord(block, from), record);
}

int GetPreviousRecord(int index, void* record) {
  ClearIsamError();
  return StepThroughIndex(index, record, false);
}

int RereadCurrentRecord(int file, void* record) {
  ClearIsamError();
  FileControlBlock* block = GetFileControlBlock(file);
  if (block == nullptr) return SetIsamError(EngineError(), file);
  if (block->header.FileType == kIndexFile) return SetIsamError(kWrongFileKind, file);
  CurrentRecord& current = CurrentOf(file);
  if (current.position == 0) return SetIsamError(kNoCurrentRecord, file);
  if (const int rc = ReadDataRecord(file, current.position, record)) return SetIsamError(rc, file);
  SetCurrent(file, current.position, record, block->header.RecordLength,
             block->header.FileType == kFixedDataFile);
  return 0;
}

uint32_t GetCurrentPosition(int file) {
  ClearIsamError();
  if (DataFileOf(file, kFixedDataFile) == nullptr) return 0;
  const uint32_t position = CurrentOf(file).position;
  if (position == 0) SetIsamError(kNoCurrentRecord, file);
  return position;
}

// --- Variable-length records ---------------------------------------------

int AddVariableRecord(int file, const void* record, uint32_t length) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kVariableDataFile);
  if (data == nullptr) return IsamError();
  if (length < data->header.RecordLength) return SetIsamError(kRecordShorterThanFixedPart, file);
  if (record == nullptr) return SetIsamError(kNoRecordBuffer, file);
  const uint32_t position = AllocateVariableSpace(file, length);
  if (position == 0) return Finish(file, IsamFailure(file));
  TheEngine().newRecordMark = true;
  if (const int rc = LockStep(file, position)) {
    GiveBackSpace(data, position);
    return Finish(file, rc);
  }
  if (const int rc = WriteVariableRecord(file, position, record, length)) {
    GiveBackSpace(data, position);
    return Finish(file, SetIsamError(rc, file));
  }
  return IndexNewRecord(file, record, length, position, [&] { GiveBackSpace(data, position); });
}

// Moves the current record, unchanged, into a new slot of at least
// `length` bytes, where it can then be rewritten in place. The copy is
// written whole (and flushed, with commit mode on) before any key leads to
// it, and the old slot is released only after that: a process stopped at
// any write leaves the record in its old slot, in its new one, or in both
// with the same bytes (which a rebuild takes for one record), never two
// different records under one key. A move that fails is undone: the keys
// lead to the old slot again and the new slot is given back.
static int MoveToLargerSlot(FileControlBlock* data, int file, uint32_t length) {
  CurrentRecord& current = CurrentOf(file);
  const uint32_t from = current.position;
  const std::vector<uint8_t> image = current.image;
  const uint32_t to = AllocateVariableSpace(file, length);
  if (to == 0) return IsamFailure(file);
  const auto imageLength = static_cast<uint32_t>(image.size());
  if (const int rc = WriteVariableRecord(file, to, image.data(), imageLength, SlotRest::kKeep)) {
    GiveBackSpace(data, to);
    return SetIsamError(rc, file);
  }
  if (FlushAfterWrite(file) != 0) {
    GiveBackSpace(data, to);
    return SetIsamError(kWriteFailed, file);
  }
  RecordKeys atOld;
  RecordKeys atNew;
  BuildRecordKeys(file, image.data(), image.size(), from, &atOld);
  BuildRecordKeys(file, image.data(), image.size(), to, &atNew);
  if (const int rc = ChangeKeys(atOld, from, atNew, to)) {
    GiveBackSpace(data, to);
    return rc;
  }
  if (const int rc = ReleaseVariableSpace(file, from)) {
    UndoKeyChanges(atOld, from, atNew, to, atOld.count);
    GiveBackSpace(data, to);
    return SetIsamError(rc, file);
  }
  SetCurrent(file, to, image.data(), image.size(), true);
  return 0;
}

int RewriteVariableRecord(int file, const void* record, uint32_t length) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kVariableDataFile);
  if (data == nullptr) return IsamError();
  CurrentRecord& current = CurrentOf(file);
  if (!Changeable(current)) return SetIsamError(kNoCurrentRecord, file);
  if (record == nullptr) return SetIsamError(kNoRecordBuffer, file);
  // A shorter record would leave the fixed part reading into the next slot.
  if (length < data->header.RecordLength) return SetIsamError(kRecordShorterThanFixedPart, file);
  if (length + kSlotHeaderSize > 65535) return SetIsamError(kRecordTooLong, file);
  if (const int rc = LoadWholeCurrent(file)) return SetIsamError(rc, file);
  if (const int rc = LockStep(file, current.position)) return rc;
  // The new image is copied first: the caller's buffer may be the one the
  // current record was read into.
  const std::vector<uint8_t> newImage(static_cast<const uint8_t*>(record),
                                      static_cast<const uint8_t*>(record) + length);

  uint8_t raw[kSlotHeaderSize];
  const uint32_t oldPosition = current.position;
  if (const int rc = ReadWriteAt(data, oldPosition - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, false)) {
    return SetIsamError(rc, file);
  }
  SlotHeader slot = DecodeSlotHeader(raw);
  if (slot.SlotLength < length) {
    const uint32_t next = oldPosition + slot.SlotLength + static_cast<uint32_t>(kSlotHeaderSize);
    SlotHeader follower;
    bool absorbed = false;
    if (next - 1 <= data->header.NUMREC &&
        ReadWriteAt(data, next - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, false) == 0) {
      follower = DecodeSlotHeader(raw);
      const uint32_t joined = static_cast<uint32_t>(slot.SlotLength) + kSlotHeaderSize + follower.SlotLength;
      if (follower.SlotMark == kSlotFree && joined <= 65535 && joined >= length) {
        // The follower's key goes first, so that a failure never leaves a
        // slot both absorbed and listed as free.
        uint8_t key[kFreeSlotKeyLength];
        FreeSlotKey(follower.SlotLength, next, key);
        if (DeleteKey(file, key, next) != 0) return Finish(file, SetIsamError(kFreeSpaceIndexFailed, file));
        SlotHeader enlarged{slot.SlotMark, static_cast<uint16_t>(joined), slot.DataLength};
        EncodeSlotHeader(enlarged, raw);
        if (ReadWriteAt(data, oldPosition - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, true) != 0) {
          ADDKEY(file, key, next, 0);
          return Finish(file, SetIsamError(kFreeSpaceIndexFailed, file));
        }
        absorbed = true;
      }
    }
    ClearEngineError();
    if (!absorbed) {
      if (const int rc = MoveToLargerSlot(data, file, length)) return Finish(file, rc);
    }
  }

  // In place from here: the record's slot holds the new image. A failure
  // leaves the record as it was, where it now is.
  const uint32_t position = current.position;
  const std::vector<uint8_t> oldImage = current.image;
  RecordKeys oldKeys;
  RecordKeys newKeys;
  BuildRecordKeys(file, oldImage.data(), oldImage.size(), position, &oldKeys);
  BuildRecordKeys(file, newImage.data(), newImage.size(), position, &newKeys);
  if (const int rc = ChangeKeys(oldKeys, position, newKeys, position)) return Finish(file, rc);
  if (const int rc = WriteVariableRecord(file, position, newImage.data(), length)) {
    UndoKeyChanges(oldKeys, position, newKeys, position, oldKeys.count);
    return Finish(file, SetIsamError(rc, file));
  }
  SetCurrent(file, position, newImage.data(), newImage.size(), true);
  return Finish(file, 0);
}

int DeleteVariableRecord(int file) {
  ClearIsamError();
  FileControlBlock* data = DataFileOf(file, kVariableDataFile);
  if (data == nullptr) return IsamError();
  CurrentRecord& current = CurrentOf(file);
  if (!Changeable(current)) return SetIsamError(kNoCurrentRecord, file);
  if (const int rc = LoadWholeCurrent(file)) return SetIsamError(rc, file);
  return DeleteCurrentRecord(file, current, &ReleaseVariableSpace);
}

uint32_t CurrentVariableLength(int file) {
  ClearIsamError();
  if (DataFileOf(file, kVariableDataFile) == nullptr) return 0;
  const uint32_t position = CurrentOf(file).position;
  if (position == 0) {
    SetIsamError(kNoCurrentRecord, file);
    return 0;
  }
  const uint32_t length = GetVariableRecordLength(file, position);
  if (length == 0) SetIsamError(EngineError(), file);
  return length;
}

int ReadCurrentVariableRecord(int file, void* buffer, size_t bufferSize) {
  ClearIsamError();
  if (DataFileOf(file, kVariableDataFile) == nullptr) return IsamError();
  const uint32_t position = CurrentOf(file).position;
  if (position == 0) return SetIsamError(kNoCurrentRecord, file);
  if (const int rc = LockStep(file, position)) return rc;
  const uint32_t length = GetVariableRecordLength(file, position);
  if (length == 0) return SetIsamError(EngineError(), file);
  if (buffer == nullptr) return SetIsamError(kNoRecordBuffer, file);
  if (bufferSize < length) return SetIsamError(kBufferTooSmall, file);
  if (const int rc = ReadVariableRecord(file, position, buffer, bufferSize)) return SetIsamError(rc, file);
  SetCurrent(file, position, buffer, length, true);
  return 0;
}

uint32_t GetCurrentVariablePosition(int file) {
  ClearIsamError();
  if (DataFileOf(file, kVariableDataFile) == nullptr) return 0;
  const uint32_t position = CurrentOf(file).position;
  if (position == 0) SetIsamError(kNoCurrentRecord, file);
  return position;
}

}  // namespace isam
