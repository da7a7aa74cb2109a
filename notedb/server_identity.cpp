/*
 * Finds the item that holds this server's id, or makes it when asked to, and keeps the id in
 * memory for later calls. A new id is stored as an item first and then sent to the service. Once
 * an id is known, calls return it without touching the database.
 */
#include "notedb/server_identity.h"

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/profile_value.h"
#include "notedb/item_search.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_notices.h"
#include "notedb/owner_lists.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

constexpr olm::RequestId kSendServerIdentity = 104;
constexpr uint16_t kProfileValueCode = 32;
constexpr size_t kGivenProfileIdOffset = 12;

uint32_t g_serverId = 0;
// Tells "not searched yet" from "searched and found nothing", as g_serverId is 0 in both cases.
bool g_lookedUp = false;

void InitIdentityItem(uint8_t* item) {
  olm::InitItemRecord(item, olm::kItemPlainMaxLength);
  sys::StoreU16(item + olm::kItemItemIdOffset, static_cast<uint16_t>(kServerProfileItemId));
  sys::StoreU16(item + olm::kItemItemNumberOffset, static_cast<uint16_t>(kServerIdentityItemNumber));
}

}  // namespace

uint32_t SetThisServerId(const uint8_t* profile, size_t size, bool create) {
  // After a search that found nothing, calls without create return 0 at once; one with create
  // searches again before it makes an id.
  if (g_serverId != 0 || (g_lookedUp && !create)) return g_serverId;
  g_lookedUp = true;
  // Held from the search through the add, so no other holder of this mutex can store an identity
  // in between.
  DatabaseLock lock(DatabaseMutex());
  uint8_t item[olm::kItemPlainMaxLength];
  InitIdentityItem(item);
  sys::StoreU32(item + olm::kItemControlNumberOffset, 0);
  uint32_t length = 0;
  if (MatchItemByNumber(item, 0, &length) == 0 && sys::LoadU32(item + olm::kItemControlNumberOffset) != 0) {
    const olm::ProfileValue value = olm::DecodeProfileValue(item + olm::kItemTypedValueOffset);
    g_serverId = value.subjectId;
    olm::LogWithUnsigned("... found this server's id: \n", g_serverId);
    return g_serverId;
  }
  if (!create) return 0;
  // Built afresh, because the search may have written into the record.
  InitIdentityItem(item);
  olm::InitItemValueHeader(item + olm::kItemValueOffset, olm::kItemPlainMaxLength - olm::kItemValueOffset);
  olm::ItemValueHeader header = olm::DecodeItemValueHeader(item + olm::kItemValueOffset);
  header.valueCode = kProfileValueCode;
  header.valueLength = olm::kProfileValueSize;
  olm::EncodeItemValueHeader(header, item + olm::kItemValueOffset);
  olm::ProfileValue value;
  olm::InitProfileValue(&value, 1);
  // The id is 4 bytes at offset 12, so a profile needs at least 16 bytes; with 15, or in the
  // network role, the number comes from the service.
  const bool fromProfile = profile != nullptr && size >= kGivenProfileIdOffset + 4 && !IsNetworkRole();
  const uint32_t id = fromProfile ? sys::LoadU32(profile + kGivenProfileIdOffset) : NextItemNumberFromService();
  value.subjectId = id;
  olm::EncodeProfileValue(value, item + olm::kItemTypedValueOffset);
  // The same id serves as the item's control number and as the subject in its value.
  sys::StoreU32(item + olm::kItemControlNumberOffset, id);
  StampItemTimes(olm::kUpdateItem, item, sizeof item);
  AddItem(item, sizeof item);
  g_serverId = id;
  olm::LogWithUnsigned("... set this server's id: \n", id);
  olm::LogWithUnsigned("... control number is: \n", id);
  SendItemToService(kSendServerIdentity, item, sizeof item);
  return id;
}

void ResetServerIdForTesting() {
  g_serverId = 0;
  g_lookedUp = false;
}

}  // namespace notedb
