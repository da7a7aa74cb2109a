/*
 * Finds items in two ways: along the item match index, and in the item file's physical order. Each
 * way keeps its place in a global walk that is used only under the database lock, so a new search
 * replaces the walk that an earlier caller left. MatchItem takes the template into its walk, steps
 * through the index by key, and reads an item's whole record only after its id and number fit.
 * FindItem follows the engine's current record and uses a remembered control number and position
 * to notice when that has moved.
 */
#include "notedb/item_search.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/note_templates.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

// The walk of MatchItem: its template and the key of the last item found.
struct MatchWalk {
  bool active = false;
  int16_t itemId = 0;
  int16_t itemNumber = 0;
  int16_t wildcard = 0;
  bool backwards = false;
  std::string pattern;
  // Before the first step this is the template's key, afterwards the key of the last record
  // fetched, including records that MatchItem then rejects.
  uint8_t lastKey[kMaxKeyBytes] = {};
};
MatchWalk g_matchWalk;

struct PhysicalItemWalk {
  bool active = false;
  uint32_t controlNumber = 0;
  // Where the last item lay in the item file, compared with the engine's current position before
  // going on.
  uint32_t position = 0;
};
PhysicalItemWalk g_findItemWalk;

void ClearControlNumber(uint8_t* item) { sys::StoreU32(item + olm::kItemControlNumberOffset, 0); }

// The text of an item's value: behind its value header when the value is
// typed (the header's valueCode says how many bytes to skip), up to its
// zero byte, never beyond `length`.
std::string_view ItemValueText(const uint8_t* item, size_t length) {
  size_t at = olm::kItemValueOffset;
  if (olm::IsTypedItem(item, length)) {
    at += sys::LoadU16(item + olm::kItemValueOffset + olm::kValueCodeOffset);
  }
  // A value header may point past the end of a short item; its text then counts as empty.
  if (at >= length) return {};
  const char* text = reinterpret_cast<const char*>(item + at);
  const void* end = std::memchr(text, 0, length - at);
  return std::string_view(text, end ? static_cast<const char*>(end) - text : length - at);
}

// One step of the match walk: the record at/after (before) the key, or the
// one after (before) the last found. 0 with its fixed part, or the ISAM error.
int StepMatchWalk(MatchWalk* walk, bool first, uint8_t* fixed) {
  uint8_t key[kMaxKeyBytes];
  std::memcpy(key, walk->lastKey, kItemMatchKeyLength);
  if (!first) {
    // Moving the key itself, not an engine cursor, lets the walk go on even if the last item has
    // been deleted since. A key that cannot be moved further means the end.
    const bool moved = walk->backwards ? DecrementKey(key, kItemMatchKeyLength) : IncrementKey(key, kItemMatchKeyLength);
    if (!moved) return isam::kEndOfFile;
  }
  const int rc = walk->backwards ? isam::GetRecordAtOrBefore(kItemMatchIndex, key, fixed)
                                 : isam::GetRecordAtOrAfter(kItemMatchIndex, key, fixed);
  if (rc == 0) {
    const olm::ItemFixedPart f = olm::DecodeItemFixedPart(fixed);
    EncodeItemMatchKey({f.controlNumber, f.itemNumber, f.itemId}, walk->lastKey);
  }
  return rc;
}

}  // namespace

int MatchItem(uint8_t* item, unsigned flags, size_t size, uint32_t* length) {
  *length = 0;
  if (item == nullptr || size < olm::kItemFixedPartSize) return -1;
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  MatchWalk& walk = g_matchWalk;
  // A continued search without an active walk starts afresh from the template in the item.
  bool first = (flags & kSearchContinue) == 0 || !walk.active;
  if (first) {
    const olm::ItemFixedPart t = olm::DecodeItemFixedPart(item);
    walk.backwards = (flags & kSearchBackwards) != 0;
    walk.wildcard = walk.backwards ? -1 : 0;
    walk.itemId = walk.backwards && t.itemId == 0 ? -1 : t.itemId;
    walk.itemNumber = walk.backwards && t.itemNumber == 0 ? -1 : t.itemNumber;
    // Copied now, because the first step overwrites the template. The length that the item claims
    // is capped at the buffer's size.
    walk.pattern.assign(ItemValueText(item, olm::ItemLength(item, size) < size ? olm::ItemLength(item, size) : size));
    EncodeItemMatchKey({t.controlNumber, walk.itemNumber, walk.itemId}, walk.lastKey);
    walk.active = true;
  }
  const bool compareText = (flags & kSearchNoTemplate) == 0;
  // Each continue clears first, so the next step moves past the last key and does not fetch the
  // same record again.
  for (;; first = false) {
    const int rc = StepMatchWalk(&walk, first, item);
    if (rc != 0) {
      olm::LogMessage("ISAM Error finding record in MatchItem: %d\n", rc);
      ClearControlNumber(item);
      walk.active = false;
      return -1;
    }
    const olm::ItemFixedPart f = olm::DecodeItemFixedPart(item);
    if (f.itemId != walk.itemId) {
      if (walk.itemId == walk.wildcard) continue;
      // The index orders by id first, so no item with the wanted id lies further on. Returning 0
      // with control number 0 says that none was found.
      ClearControlNumber(item);
      walk.active = false;
      return 0;
    }
    if (f.itemNumber != walk.itemNumber) {
      if (walk.itemNumber == walk.wildcard) continue;
      ClearControlNumber(item);
      walk.active = false;
      return 0;
    }
    *length = isam::CurrentVariableLength(kItemFile);
    const uint8_t* record = item;
    std::vector<uint8_t> larger;
    if (*length > size) {
      // With no text to compare, the long item counts as found without being read. The walk stays
      // active, so a continued search goes on after it.
      if (compareText && walk.pattern.empty()) return -1;
      try {
        larger.resize(*length);
      } catch (const std::bad_alloc&) {
        olm::LogMessage("Can't malloc temp item space in MatchItem\n");
        continue;
      }
      // A long item that cannot be read is passed over, whereas a failed read of one that fits
      // ends the walk.
      if (isam::ReadCurrentVariableRecord(kItemFile, larger.data(), larger.size()) != 0) continue;
      record = larger.data();
    } else if (const int read = isam::ReadCurrentVariableRecord(kItemFile, item, size)) {
      olm::LogMessage("ISAM Error reading variable length item: %d\n", read);
      ClearControlNumber(item);
      walk.active = false;
      return -1;
    }
    if (compareText && !MatchText(walk.pattern, ItemValueText(record, *length), flags)) continue;
    // A long match was read into the temporary buffer, so the caller has only its fixed part. With
    // a size of 480 and a stored length of 1200, this returns -1 with 1200 in length, and
    // HandleItemQuery then fetches the whole item by its control number.
    return larger.empty() ? 0 : -1;
  }
}

int MatchItemByNumber(uint8_t* item, unsigned flags, uint32_t* length) {
  return MatchItem(item, flags, olm::kItemPlainMaxLength, length);
}

int FindItem(uint8_t* item, unsigned flags, size_t size, uint32_t* length) {
  *length = 0;
  if (item == nullptr || size < olm::kItemFixedPartSize) return -1;
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  PhysicalItemWalk& walk = g_findItemWalk;
  int rc;
  if ((flags & kSearchContinue) && walk.active) {
    // The item file's current record leads the walk; stand on the last item
    // again when something else moved it.
    if (isam::GetCurrentVariablePosition(kItemFile) != walk.position) {
      uint8_t key[kMaxKeyBytes];
      EncodeControlKey(walk.controlNumber, key);
      // Fetching by control number makes the item current again. If it is gone or now lies at
      // another position, its old place in the physical order is lost and the walk ends.
      if (isam::GetRecordByKey(kItemControlIndex, key, item) != 0 ||
          isam::GetCurrentVariablePosition(kItemFile) != walk.position) {
        walk.active = false;
        ClearControlNumber(item);
        return -1;
      }
    }
    rc = isam::GetNextRecord(kItemFile, item);
  } else {
    rc = isam::GetFirstRecord(kItemFile, item);
  }
  if (rc != 0) {
    // Reaching the end is the normal finish of the walk, so only other errors are logged.
    if (rc != isam::kEndOfFile) olm::LogMessage("ISAM Error finding record in FindItem: %d\n", rc);
    walk.active = false;
    ClearControlNumber(item);
    return -1;
  }
  walk.active = true;
  // The place is recorded before the length check and the read, so an item that is too long or
  // unreadable does not stop the walk: the next continued call goes on after it.
  walk.controlNumber = sys::LoadU32(item + olm::kItemControlNumberOffset);
  walk.position = isam::GetCurrentVariablePosition(kItemFile);
  *length = isam::CurrentVariableLength(kItemFile);
  if (*length > size) return -1;
  if (const int read = isam::ReadCurrentVariableRecord(kItemFile, item, size)) {
    olm::LogMessage("ISAM Error reading variable length item: %d\n", read);
    ClearControlNumber(item);
    return -1;
  }
  return 0;
}

}  // namespace notedb
