#include "notedb/item_store.h"

#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/time_arithmetic.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_state.h"
#include "notedb/note_keys.h"
#include "notedb/note_store.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

// The stored length of an item that the caller's buffer really holds; 0
// (logged) when the item claims more than its buffer, has no fixed part,
// or is a text without its zero byte: what is stored is always an item
// that the builder's check of the item file takes for sound
// (olm::StoredItemDamage).
uint32_t BoundedItemLength(const uint8_t* item, size_t size) {
  if (item == nullptr || size < olm::kItemFixedPartSize) {
    olm::LogMessage("Item shorter than its fixed part: %d\n", static_cast<int32_t>(size));
    return 0;
  }
  const size_t length = olm::ItemLength(item, size);
  if (length > size) {
    olm::LogMessage("Item length exceeds its buffer: %d\n", static_cast<int32_t>(length));
    return 0;
  }
  if (const char* damage = olm::StoredItemDamage(item, length)) {
    olm::LogPair("Item refused:", damage);
    return 0;
  }
  return static_cast<uint32_t>(length);
}

uint32_t ControlNumberOf(const uint8_t* item) { return sys::LoadU32(item + olm::kItemControlNumberOffset); }

// Makes the stored item of `controlNumber` the item file's current record,
// read whole. 0, or the ISAM error (101 when there is none).
int FetchWholeStoredItem(uint32_t controlNumber, std::vector<uint8_t>* whole) {
  uint8_t key[kMaxKeyBytes];
  EncodeControlKey(controlNumber, key);
  uint8_t fixed[olm::kItemFixedPartSize];
  if (const int rc = isam::GetRecordByKey(kItemControlIndex, key, fixed)) return rc;
  const uint32_t length = isam::CurrentVariableLength(kItemFile);
  if (length == 0) return isam::IsamError() != 0 ? isam::IsamError() : isam::kZeroLengthRecord;
  whole->resize(length);
  return isam::ReadCurrentVariableRecord(kItemFile, whole->data(), whole->size());
}

}  // namespace

int AddItem(const uint8_t* item, size_t size) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const uint32_t length = BoundedItemLength(item, size);
  if (length == 0) return -1;
  // A number that is stored already is refused before anything is
  // written. Added, the record would be written in a new place before its
  // control number is refused and the add undone: a keeper stopped in
  // between leaves two items under one number in the file.
  uint8_t key[kMaxKeyBytes];
  EncodeControlKey(ControlNumberOf(item), key);
  if (isam::FindKey(kItemControlIndex, key) != 0) {
    olm::LogMessage("ISAM Error during item AddItem: %d\n", isam::kKeyPresent);
    return -1;
  }
  const int rc = isam::AddVariableRecord(kItemFile, item, length);
  ItemFileChanged();
  if (rc != 0) {
    if (rc != isam::kKeyPresent) Keeper().storeError = rc;
    olm::LogMessage("ISAM Error during item AddItem: %d\n", rc);
    return -1;
  }
  SetDatabaseChanged();
  return 0;
}

int UpdateItem(const uint8_t* item, size_t size) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const uint32_t length = BoundedItemLength(item, size);
  if (length == 0) return -1;
  std::vector<uint8_t> stored;
  const int found = FetchWholeStoredItem(ControlNumberOf(item), &stored);
  if (found != 0) {
    olm::LogMessage("ISAM Error finding record in UpdateItem: %d\n", found);
    olm::LogMessage("Attempting to AddItem instead...\n");
    return AddItem(item, size);
  }
  const int rc = isam::RewriteVariableRecord(kItemFile, item, length);
  ItemFileChanged();
  if (rc != 0) {
    Keeper().storeError = rc;
    olm::LogMessage("ISAM Error updating record in UpdateItem: %d\n", rc);
    return -1;
  }
  SetDatabaseChanged();
  return 0;
}

int UpdateItemIfPresent(const uint8_t* item, size_t size) { return UpdateItem(item, size); }

int DeleteItemByNumber(uint32_t controlNumber) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  std::vector<uint8_t> stored;
  int rc = FetchWholeStoredItem(controlNumber, &stored);
  if (rc == 0) {
    rc = isam::DeleteVariableRecord(kItemFile);
    ItemFileChanged();
    if (rc != 0) Keeper().storeError = rc;
  }
  if (rc != 0) {
    olm::LogMessage("ISAM Error during item Delete: %d\n", rc);
    return -1;
  }
  SetDatabaseChanged();
  return 0;
}

int DeleteItem(const uint8_t* item, size_t size) {
  if (item == nullptr || size < olm::kItemFixedPartSize) return -1;
  return DeleteItemByNumber(ControlNumberOf(item));
}

int DeleteItemIfPresent(const uint8_t* item, size_t size) {
  if (item != nullptr && size >= olm::kItemFixedPartSize && ControlNumberOf(item) != 0) DeleteItem(item, size);
  return 0;
}

int ReadItem(uint8_t* item, int flags, size_t size, uint32_t* length) {
  (void)flags;
  *length = 0;
  if (item == nullptr || size < olm::kItemFixedPartSize) return -1;
  const uint32_t controlNumber = ControlNumberOf(item);
  sys::StoreU32(item + olm::kItemControlNumberOffset, 0);
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  uint8_t key[kMaxKeyBytes];
  EncodeControlKey(controlNumber, key);
  // The fixed part lands in the caller's item: a found item shows its
  // control number even when it is too long for the buffer.
  if (isam::GetRecordByKey(kItemControlIndex, key, item) != 0) return -1;
  *length = isam::CurrentVariableLength(kItemFile);
  if (*length == 0 || *length > size) return -1;
  if (const int rc = isam::ReadCurrentVariableRecord(kItemFile, item, size)) {
    olm::LogMessage("ISAM Error reading variable length item: %d\n", rc);
    sys::StoreU32(item + olm::kItemControlNumberOffset, 0);
    return -1;
  }
  return 0;
}

int ReadItemByNumber(uint8_t* item, int flags, uint32_t* length) {
  return ReadItem(item, flags, olm::kItemPlainMaxLength, length);
}

uint32_t FindFreeItemControlNumber(uint32_t start, uint32_t step) {
  if (step == 0) step = 1;
  if (start < olm::kFirstValidTime) start = CurrentTime();
  uint8_t probe[olm::kItemPlainMaxLength];
  for (uint32_t number = start; number != 0;) {
    sys::StoreU32(probe + olm::kItemControlNumberOffset, number);
    uint32_t length = 0;
    ReadItemByNumber(probe, 0, &length);
    // Not found leaves the control number 0 and no length; a found item, or
    // one too long to read, is taken.
    if (ControlNumberOf(probe) == 0 && length == 0) return number;
    if (number < step) break;
    number -= step;
  }
  return 0;
}

uint32_t HighestItemControlNumber() {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return 0;
  uint8_t key[kMaxKeyBytes] = {};
  // The control number key orders by number: the last key is the highest.
  if (isam::LastKey(kItemControlIndex, key) == 0) return 0;
  return DecodeControlKey(key);
}

void StampItemTimes(olm::RequestId requestId, uint8_t* item, size_t size) {
  (void)requestId;
  if (item == nullptr || size < olm::kItemFixedPartSize) return;
  sys::StoreU32(item + olm::kItemServerStampOffset, CurrentTime());
}

}  // namespace notedb
