// Value lists: the compact list record of ids that carries groups, owners,
// servers and list members in items, profiles and buffers.
//
// Layout (little-endian): a spare byte, a kind byte (0 ids only, 1 id and
// name, 2 id, name, tag and value), a 16-bit count, then `count` entries:
// a 32-bit id (kind 0, 4 bytes), or a 32-bit id, a 36-byte zero-terminated
// name, a 16-bit tag and a 32-bit value (kinds 1 and 2, 46 bytes each;
// kind 1 leaves tag and value alone).
//
// A list is bytes of a known size: every function takes the list's address
// and the number of bytes that hold it (or that are free for it).
// Promises:
//  - Readers never look past those bytes: a count larger than the bytes
//    can hold is read as the number of whole entries that are there.
//  - Writers never write past them: an append (or a copy, conversion or
//    merge) that does not fit is refused with -1 and changes nothing.
//  - Names are cut to 35 characters and always stored with their zero
//    byte; names are read as far as their field holds them.
#ifndef FOUNDATION_VALUE_LIST_H_
#define FOUNDATION_VALUE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olm {

enum ValueListKind : uint8_t {
  kValueListIds = 0,
  kValueListNames = 1,
  kValueListTagged = 2,
};

constexpr size_t kValueListHeaderSize = 4;
constexpr size_t kValueListIdEntrySize = 4;
constexpr size_t kValueListNamedEntrySize = 46;
constexpr size_t kValueListNameSize = 36;  // 35 characters and the zero byte

// Offsets in the list header and in a named entry.
enum ValueListOffset : size_t {
  kValueListSpareOffset = 0,
  kValueListKindOffset = 1,
  kValueListCountOffset = 2,
  kValueListEntriesOffset = 4,
  kEntryIdOffset = 0,
  kEntryNameOffset = 4,
  kEntryTagOffset = 40,
  kEntryValueOffset = 42,
};
static_assert(kValueListCountOffset + 2 == kValueListEntriesOffset);
static_assert(kValueListEntriesOffset == kValueListHeaderSize);
static_assert(kEntryNameOffset == kEntryIdOffset + 4);
static_assert(kEntryTagOffset == kEntryNameOffset + kValueListNameSize);
static_assert(kEntryValueOffset == kEntryTagOffset + 2);
static_assert(kEntryValueOffset + 4 == kValueListNamedEntrySize);

// One entry, decoded (name, tag and value as far as the kind has them).
struct ValueListEntry {
  uint32_t id = 0;
  std::string name;
  uint16_t tag = 0;
  uint32_t value = 0;
};

// Bytes of a list of `count` entries of `kind`: 4 + 4 x count for kind 0,
// 4 + 46 x count for kinds 1 and 2, 0 for any other kind.
size_t ValueListSize(int count, int kind);

// The list's kind byte (0xFF when `size` cannot hold a header) and the
// number of whole entries that its count names and its bytes hold.
int ValueListKindOf(const uint8_t* list, size_t size);
int ValueListCount(const uint8_t* list, size_t size);

// Spare, kind and count set to 0: an empty list of kind 0. Result 0, or -1
// when `size` cannot hold a header.
int ClearValueList(uint8_t* list, size_t size);

// Starts an empty list of `kind`. Result 0, or -1.
int InitValueList(uint8_t* list, size_t size, int kind);

// Copies the source whole (its own size) into the target; an absent source
// (null) clears the target. Result 0, or -1 when it does not fit.
int CopyValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize);

// Copies the source's entries into the target in the target's kind (a
// target of another kind becomes kind 0 first): ids always; names from a
// named source into a named target (empty from kind 0); tags and values
// from kind 2 into kind 2 (0 otherwise). Result 0, or -1 when the entries
// do not fit the target.
int ConvertValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize);

// True when an entry has the id; false for an absent list or another kind.
bool ValueListContains(uint32_t id, const uint8_t* list, size_t size);

// Appends an entry: the id; for kinds 1 and 2 the name (empty when absent);
// for kind 2 a tag and a value of 0. A list of another kind is left as it
// is. Result 0, or -1 when the list is full.
int AddValueListEntry(uint32_t id, std::optional<std::string_view> name, uint8_t* list, size_t size);

// The same with the tag and value given (kind 2); for kind 1 the id and
// the name, for kind 0 the id.
int AddValueListEntryTagged(uint32_t id, std::optional<std::string_view> name, uint16_t tag, uint32_t value,
                            uint8_t* list, size_t size);

// Changes the id of the entry with `oldId` (and its name when one is given
// and the kind has names). Result 0, or -1 when the id or the list is
// absent.
int ReplaceValueListId(uint32_t oldId, uint32_t newId, std::optional<std::string_view> name, uint8_t* list,
                       size_t size);

// The entry's name; none for an absent id, kind 0 or another kind.
std::optional<std::string> GetValueListName(uint32_t id, const uint8_t* list, size_t size);

// The entry's name and, for kind 2, its value and tag; none, 0 and 0 when
// the id is absent or the kind is 0. Any out pointer may be null. Result 0.
int GetValueListEntry(uint32_t id, const uint8_t* list, size_t size, std::optional<std::string>* name,
                      uint32_t* value, uint16_t* tag);

// Removes the first entry with the id; the last entry moves into its place
// (the order is not kept). Result 0, or -1 when the id or the list is
// absent.
int RemoveValueListEntry(uint32_t id, uint8_t* list, size_t size);

// The id of the entry at `index` (from 0); 0 for an absent list, an index
// at or past the count, or another kind.
uint32_t GetValueListId(int index, const uint8_t* list, size_t size);

// The entry at `index` decoded; none when there is no such entry.
std::optional<ValueListEntry> GetValueListEntryAt(int index, const uint8_t* list, size_t size);

}  // namespace olm

#endif  // FOUNDATION_VALUE_LIST_H_
