/*
 * Hands one note out to the owners in a value list while holding the database lock. The list
 * item's number is picked first and put in the note, so that the copies carry it; then the item is
 * built and stored, and last the copies are sent by altering the caller's note in place for each
 * owner. A failure to store the item is returned but does not stop the copies.
 */
#include "notedb/distribution_lists.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/value_list.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_state_copies.h"
#include "notedb/note_store.h"
#include "notedb/repeating_notes.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

constexpr uint16_t kCopyForOtherOwner = 0x0008;
constexpr uint16_t kCloseOriginatorsCopy = 0x0040;

}  // namespace

int AddDistributionListItem(olm::NoteRecord* note, const uint8_t* list, size_t size, bool deleteOriginal) {
  DatabaseLock lock(DatabaseMutex());
  const uint16_t savedFlags = note->specialFlags;
  note->distributionListId = FindFreeItemControlNumber(0, 0);

  const int count = olm::ValueListCount(list, size);
  const size_t idsSize = olm::ValueListSize(count, olm::kValueListIds);
  // Fixed part, value header and the list of ids.
  const size_t itemSize = std::max<size_t>(olm::kItemPlainMaxLength, olm::kItemTypedValueOffset + idsSize);
  int result = -1;
  std::vector<uint8_t> item;
  try {
    item.assign(itemSize, 0);
  } catch (const std::bad_alloc&) {
    olm::LogMessage("No memory to create distribution list item: %d\n", static_cast<int32_t>(itemSize));
  }
  if (!item.empty()) {
    olm::InitItemRecord(item.data(), item.size());
    sys::StoreU32(item.data() + olm::kItemControlNumberOffset, note->distributionListId);
    sys::StoreU16(item.data() + olm::kItemItemIdOffset, static_cast<uint16_t>(olm::kItemDistributionList));
    sys::StoreU32(item.data() + olm::kItemOwnerIdOffset, note->originatorId);
    olm::InitItemValueHeader(item.data() + olm::kItemValueOffset, item.size() - olm::kItemValueOffset);
    // Decoded after initialising, so that header fields not set here keep their initial values.
    olm::ItemValueHeader header = olm::DecodeItemValueHeader(item.data() + olm::kItemValueOffset);
    header.valueStamp = note->startTime;
    header.valueLength = static_cast<uint32_t>(idsSize);
    olm::EncodeItemValueHeader(header, item.data() + olm::kItemValueOffset);
    uint8_t* ids = item.data() + olm::kItemTypedValueOffset;
    olm::InitValueList(ids, idsSize, olm::kValueListIds);
    olm::ConvertValueList(ids, idsSize, list, size);
    // The length passed covers the fixed part, value header and ids; the buffer can be longer
    // because of its minimum size.
    result = AddItem(item.data(), olm::kItemTypedValueOffset + idsSize);
    olm::LogWithUnsigned("Added Distribution List item, CN: %ld\n", note->distributionListId);
  }

  uint32_t previousCopy = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t owner = olm::GetValueListId(i, list, size);
    if (owner == 0) continue;
    note->ownerId = owner;
    // Closing applies to the originator's own copy only; the other owners'
    // copies keep the note's status whatever the order of the list.
    const int16_t status = note->status;
    if (owner != note->originatorId) {
      note->specialFlags |= kCopyForOtherOwner;
    } else {
      note->specialFlags &= static_cast<uint16_t>(~kCopyForOtherOwner);
      // The originator's first entry uses this bit up: flags 0x0048 become 0x0040 and then 0, and
      // the copy is closed. A second entry with the same id would keep the note's status.
      if (note->specialFlags & kCloseOriginatorsCopy) {
        note->specialFlags &= static_cast<uint16_t>(~kCloseOriginatorsCopy);
        note->status = olm::kStatusClosed;
      }
    }
    // Each position's base is 255 below the one before: control number 10000 gives 9744, 9489 and
    // 9234. An entry with owner 0 still uses up its position.
    const uint32_t base = note->controlNumber + static_cast<uint32_t>(i) - 256u * static_cast<uint32_t>(i + 1);
    const uint32_t copyNumber = PickInstanceControlNumber(base, 0, owner, previousCopy);
    bool sent = false;
    SendNoteState(*note, copyNumber, note->status, &sent, false, true);
    // Without this, closing the originator's copy would close the later owners' copies too.
    note->status = status;
    previousCopy = copyNumber;
  }
  note->specialFlags = savedFlags;
  if (deleteOriginal) DeleteNote(note, 0);
  return result;
}

}  // namespace notedb
