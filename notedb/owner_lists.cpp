/*
 * Keeps two owner lists in memory: the shared one, set from outside and guarded by the critical
 * section, and a cache built from the server profile items in the database. LoadOwnerList walks
 * the profiles, lists the owners that the shared list knows and deletes the profiles of the
 * others. IsKnownOwner answers from the cache and fills it on first use. The shared list must
 * therefore be set before the first load: without it, every profile that names an owner counts as
 * unknown and is deleted.
 */
#include "notedb/owner_lists.h"

#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/value_list.h"
#include "notedb/item_search.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_templates.h"
#include "platform/system/byte_codec.h"
#include "platform/system/critical_section.h"

namespace notedb {
namespace {

// Offset of the owner id in a server profile item: the ProfileValue's u32
// at offset 12, behind the fixed part and the value header.
constexpr size_t kProfileOwnerOffset = olm::kItemTypedValueOffset + 12;

bool g_networkRole = false;
std::optional<ValueListBytes> g_sharedOwners;  // under the critical section
std::optional<ValueListBytes> g_ownerCache;
// Set after a failed load too, so that IsKnownOwner does not walk the database again for each
// note.
bool g_ownerCacheLoaded = false;

// Copies only the bytes that the list's own count and kind account for. A list that claims more
// than `size` is refused, so the stored copies can be read by their counts; surplus bytes at the
// end are dropped.
std::optional<ValueListBytes> CopyOf(const uint8_t* list, size_t size) {
  if (list == nullptr) return std::nullopt;
  const int kind = olm::ValueListKindOf(list, size);
  const size_t used = olm::ValueListSize(olm::ValueListCount(list, size), kind);
  if (used == 0 || used > size) return std::nullopt;
  return ValueListBytes(list, list + used);
}

// Walks every server profile item once, in key order, calling `visit` with
// each that fits 480 bytes. The result is that of the last search.
template <typename Visit>
int WalkServerProfiles(Visit visit) {
  uint8_t item[olm::kItemPlainMaxLength];
  olm::InitItemRecord(item, sizeof item);
  sys::StoreU32(item + olm::kItemControlNumberOffset, 0);
  sys::StoreU16(item + olm::kItemItemIdOffset, static_cast<uint16_t>(kServerProfileItemId));
  // The first search starts from the item id with control number 0, and later ones continue from
  // the last key found. `item` carries the search from call to call, so `visit` gets it as const.
  unsigned flags = 0;
  for (;;) {
    uint32_t length = 0;
    const int rc = MatchItemByNumber(item, flags, &length);
    flags = kSearchContinue;
    const uint32_t controlNumber = sys::LoadU32(item + olm::kItemControlNumberOffset);
    // The search failed only because the item does not fit the buffer; the walk goes on behind it
    // instead of ending early.
    if (rc != 0 && length > sizeof item && controlNumber != 0) continue;  // not a profile: too long
    if (rc != 0 || controlNumber == 0) return rc;
    visit(item, length);
  }
}

uint32_t ProfileOwner(const uint8_t* item, uint32_t length) {
  // 0 stands for an item that is not typed or ends before the owner id. LoadOwnerList passes over
  // such an item: it is neither listed nor deleted.
  if (!olm::IsTypedItem(item, length) || length < kProfileOwnerOffset + 4) return 0;
  return sys::LoadU32(item + kProfileOwnerOffset);
}

}  // namespace

void SetNetworkRole(bool flag) { g_networkRole = flag; }
bool IsNetworkRole() { return g_networkRole; }

int SetSharedOwnerList(const uint8_t* list, size_t size) {
  sys::CriticalSection section;
  // The old list goes first, so a refused list leaves none in place, and LookUpOwnerName then
  // finds no names.
  g_sharedOwners.reset();
  if (list == nullptr) return 0;
  g_sharedOwners = CopyOf(list, size);
  return g_sharedOwners ? 0 : -1;
}

int SetSharedOwnerListFromRecord(const uint8_t* item, size_t size) {
  // An item with nothing behind the offset clears the shared list and gives 0, not the -1 of a
  // malformed list.
  if (item == nullptr || size <= olm::kItemTypedValueOffset) return SetSharedOwnerList(nullptr, 0);
  return SetSharedOwnerList(item + olm::kItemTypedValueOffset, size - olm::kItemTypedValueOffset);
}

std::optional<ValueListBytes> GetSharedOwnerList() {
  sys::CriticalSection section;
  // Returned as a copy, so the caller can use it after the section ends, even while another list
  // is being set.
  return g_sharedOwners;
}

std::optional<std::string> LookUpOwnerName(uint32_t id) {
  if (id == 0) return std::nullopt;
  sys::CriticalSection section;
  if (!g_sharedOwners) return std::nullopt;
  return olm::GetValueListName(id, g_sharedOwners->data(), g_sharedOwners->size());
}

int LookUpOwnerDetails(uint32_t id, std::optional<std::string>* name, uint16_t* tag, uint32_t* value) {
  sys::CriticalSection section;
  if (id == 0 || !g_sharedOwners) {
    if (name != nullptr) name->reset();
    // On this path only the name is reset; `tag` and `value` keep what the caller had in them.
    return 0;
  }
  return olm::GetValueListEntry(id, g_sharedOwners->data(), g_sharedOwners->size(), name, value, tag);
}

int CountSharedOwners() {
  sys::CriticalSection section;
  return g_sharedOwners ? olm::ValueListCount(g_sharedOwners->data(), g_sharedOwners->size()) : 0;
}

bool IsKnownOwner(const olm::NoteRecord& note) {
  if (!g_ownerCacheLoaded) ReloadOwnerList();
  return g_ownerCache && olm::ValueListContains(note.ownerId, g_ownerCache->data(), g_ownerCache->size());
}

int SetOwnerList(const uint8_t* list, size_t size) {
  g_ownerCache.reset();
  if (list == nullptr) return 0;
  g_ownerCache = CopyOf(list, size);
  return g_ownerCache ? 0 : -1;
}

std::optional<ValueListBytes> GetOwnerList() { return g_ownerCache; }

int CountOwners() { return g_ownerCache ? olm::ValueListCount(g_ownerCache->data(), g_ownerCache->size()) : 0; }

int LoadOwnerList(std::optional<ValueListBytes>* out) {
  DatabaseLock lock(DatabaseMutex());
  int count = 0;
  // Counted first to size the list, under the same lock as the second walk. The count is an upper
  // limit: of 5 profiles with 1 unreadable and 1 unknown, at most 3 are entered.
  WalkServerProfiles([&](const uint8_t*, uint32_t) { ++count; });
  ValueListBytes list;
  try {
    list.assign(olm::ValueListSize(count, olm::kValueListTagged), 0);
  } catch (const std::bad_alloc&) {
    olm::LogMessage("Can't allocate space for server/owner list, count: %d\n", count);
    out->reset();
    return -1;
  }
  olm::InitValueList(list.data(), list.size(), olm::kValueListTagged);
  const std::optional<ValueListBytes> shared = GetSharedOwnerList();
  std::vector<uint32_t> unknown;
  const int rc = WalkServerProfiles([&](const uint8_t* item, uint32_t length) {
    const uint32_t owner = ProfileOwner(item, length);
    if (owner == 0) return;
    if (shared && olm::ValueListContains(owner, shared->data(), shared->size())) {
      olm::AddValueListEntry(owner, std::nullopt, list.data(), list.size());
    } else {
      // Only noted here and deleted after the walk, so that the continued search does not run over
      // items being removed beneath it.
      unknown.push_back(sys::LoadU32(item + olm::kItemControlNumberOffset));
    }
  });
  for (const uint32_t controlNumber : unknown) {
    olm::LogWithUnsigned("*** deleting server profile for unknown user: %ld\n", controlNumber);
    DeleteItemByNumber(controlNumber);
  }
  *out = std::move(list);
  // This is the result of the search that ended the second walk; whether a list was built is told
  // by *out.
  return rc;
}

int ReloadOwnerList() {
  std::optional<ValueListBytes> list;
  const int rc = LoadOwnerList(&list);
  // Without a new list, the previous cache stays in use.
  if (list) SetOwnerList(list->data(), list->size());
  g_ownerCacheLoaded = true;
  return rc;
}

void ResetOwnerListsForTesting() {
  SetSharedOwnerList(nullptr, 0);
  g_ownerCache.reset();
  g_ownerCacheLoaded = false;
  g_networkRole = false;
}

}  // namespace notedb
