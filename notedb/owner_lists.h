// Owners of notes in the network role: the network-role flag, the shared
// owner list and the keeper's cache of owners with server profiles.
//
// The shared owner list is one process-wide value list (or none), set from
// outside (for instance from an item that carries it); every access to it
// happens inside the process's critical section, and readers get copies.
// The owner cache lists the owners that have a server profile item
// (itemId 17, a typed ProfileValue whose u32 at offset 12 is the owner);
// rebuilding it deletes the profiles of owners the shared list does not
// hold. Lists are value lists of foundation/value_list.h, held as bytes.
#ifndef NOTEDB_OWNER_LISTS_H_
#define NOTEDB_OWNER_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/note_record.h"

namespace notedb {

using ValueListBytes = std::vector<uint8_t>;

// The item id of server profile items; itemNumber 1 marks this server's
// identity item.
constexpr int16_t kServerProfileItemId = 17;
constexpr int16_t kServerIdentityItemNumber = 1;

// The process-wide network-role flag (set by the keeper in role 28).
void SetNetworkRole(bool flag);
bool IsNetworkRole();

// Replaces the shared owner list with a copy of `list` (`size` bytes), or
// with none for null. 0, or -1 when the list's bytes do not hold it.
int SetSharedOwnerList(const uint8_t* list, size_t size);
// The list that follows the item's value header (item offset 44).
int SetSharedOwnerListFromRecord(const uint8_t* item, size_t size);
// A copy of the shared owner list, or none.
std::optional<ValueListBytes> GetSharedOwnerList();
// The name of `id` in the shared list; none for id 0, no list or no entry.
std::optional<std::string> LookUpOwnerName(uint32_t id);
// The name, tag and value of `id` (kind 2); the name is none for id 0 or
// without a list. 0.
int LookUpOwnerDetails(uint32_t id, std::optional<std::string>* name, uint16_t* tag, uint32_t* value);
int CountSharedOwners();

// Whether the note's owner has a server profile (loading the cache first
// when it is not loaded).
bool IsKnownOwner(const olm::NoteRecord& note);
int SetOwnerList(const uint8_t* list, size_t size);
std::optional<ValueListBytes> GetOwnerList();
int CountOwners();
// Builds the list (kind 2, ids only) of the owners that have server
// profiles and that the shared list holds, deleting the profiles of the
// others. The result is that of the last search.
int LoadOwnerList(std::optional<ValueListBytes>* out);
// LoadOwnerList into the cache; marks the cache loaded.
int ReloadOwnerList();

// For tests: forgets both lists, the cache's loaded mark and the role flag.
void ResetOwnerListsForTesting();

}  // namespace notedb

#endif  // NOTEDB_OWNER_LISTS_H_
