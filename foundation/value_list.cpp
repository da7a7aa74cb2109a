/*
 * Reads and edits a compact list record held as raw bytes, where each call gets the address and
 * the byte count. Nearly all calls first derive a shape, the kind plus a count bounded by the
 * bytes, and do their indexing from that shape alone. Entries are decoded into a plain struct and
 * encoded back by one reader and one writer, which skip the parts a kind lacks. No state is kept
 * between calls, so a list must carry a valid header, set by initialising, clearing or copying,
 * before entries are appended.
 */
#include "foundation/value_list.h"

#include <cstring>
#include <vector>

#include "foundation/field_text.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

// Stands for "no readable header". It lies outside the known kinds, so a single IsKnownKind test
// rejects both a missing list and a foreign kind.
constexpr int kNoKind = 0xFF;

bool IsKnownKind(int kind) { return kind == kValueListIds || kind == kValueListNames || kind == kValueListTagged; }
bool HasNames(int kind) { return kind == kValueListNames || kind == kValueListTagged; }

size_t EntrySize(int kind) { return kind == kValueListIds ? kValueListIdEntrySize : kValueListNamedEntrySize; }

// The list as its bytes show it: kind, and the count bounded by the bytes.
struct ListShape {
  int kind = kNoKind;
  int count = 0;
};

// An unknown kind is reported as stored but with count 0, because its entry size is not known;
// null or too few bytes give kNoKind.
ListShape ShapeOf(const uint8_t* list, size_t size) {
  ListShape shape;
  if (list == nullptr || size < kValueListHeaderSize) return shape;
  shape.kind = list[kValueListKindOffset];
  if (!IsKnownKind(shape.kind)) return shape;
  // Whole entries only: 100 bytes of kind 1 give (100 - 4) / 46 = 2, so a stored count of 5 is
  // read as 2.
  const size_t fit = (size - kValueListHeaderSize) / EntrySize(shape.kind);
  const size_t count = sys::LoadU16(list + kValueListCountOffset);
  shape.count = static_cast<int>(count < fit ? count : fit);
  return shape;
}

// Does no bounds check; the index must come from a ListShape, or have been checked against the
// size as Append and ConvertValueList do.
uint8_t* EntryAt(uint8_t* list, int kind, int index) {
  return list + kValueListEntriesOffset + EntrySize(kind) * static_cast<size_t>(index);
}
const uint8_t* EntryAt(const uint8_t* list, int kind, int index) {
  return list + kValueListEntriesOffset + EntrySize(kind) * static_cast<size_t>(index);
}

// Parts the kind lacks keep the struct's defaults, so a kind 1 entry reports tag and value 0
// whatever bytes lie there.
ValueListEntry ReadEntry(const uint8_t* entry, int kind) {
  ValueListEntry e;
  e.id = sys::LoadU32(entry + kEntryIdOffset);
  if (HasNames(kind)) {
    e.name = std::string(FieldText(reinterpret_cast<const char*>(entry + kEntryNameOffset), kValueListNameSize));
  }
  if (kind == kValueListTagged) {
    e.tag = sys::LoadU16(entry + kEntryTagOffset);
    e.value = sys::LoadU32(entry + kEntryValueOffset);
  }
  return e;
}

// Writes the parts of `e` that `kind` has. Kind 1 leaves tag and value as
// they are, as the stored format always did.
void WriteEntry(uint8_t* entry, int kind, const ValueListEntry& e) {
  sys::StoreU32(entry + kEntryIdOffset, e.id);
  if (HasNames(kind)) SetFieldText(reinterpret_cast<char*>(entry + kEntryNameOffset), kValueListNameSize, e.name);
  if (kind == kValueListTagged) {
    sys::StoreU16(entry + kEntryTagOffset, e.tag);
    sys::StoreU32(entry + kEntryValueOffset, e.value);
  }
}

// Linear scan that gives the first match. Appending does not check for duplicates, so a later
// entry with the same id stays hidden until the first is removed or renamed.
int FindIndex(uint32_t id, const uint8_t* list, const ListShape& shape) {
  for (int i = 0; i < shape.count; ++i) {
    if (sys::LoadU32(EntryAt(list, shape.kind, i) + kEntryIdOffset) == id) return i;
  }
  return -1;
}

void SetCount(uint8_t* list, int count) { sys::StoreU16(list + kValueListCountOffset, static_cast<uint16_t>(count)); }

// Appends `e` to a list of a known kind when it fits.
int Append(const ValueListEntry& e, uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  // A null or too short list also ends here, so a result of 0 does not prove that an entry was
  // added.
  if (!IsKnownKind(shape.kind)) return 0;  // another kind: left as it is
  // A count beyond the bytes is a broken list: append nothing to it.
  if (shape.count != sys::LoadU16(list + kValueListCountOffset)) return -1;
  // The count is stored in 16 bits, so one more than 0xFFFF would wrap to 0. The size test counts
  // the new entry: a third entry of kind 1 needs 4 + 46 x 3 = 142 bytes.
  if (shape.count >= 0xFFFF || ValueListSize(shape.count + 1, shape.kind) > size) return -1;
  // The entry is written before the count is raised, at the slot just past the current last one.
  WriteEntry(EntryAt(list, shape.kind, shape.count), shape.kind, e);
  SetCount(list, shape.count + 1);
  return 0;
}

}  // namespace

size_t ValueListSize(int count, int kind) {
  if (!IsKnownKind(kind) || count < 0) return 0;
  return kValueListHeaderSize + EntrySize(kind) * static_cast<size_t>(count);
}

int ValueListKindOf(const uint8_t* list, size_t size) {
  return list == nullptr || size < kValueListHeaderSize ? kNoKind : list[kValueListKindOffset];
}

int ValueListCount(const uint8_t* list, size_t size) { return ShapeOf(list, size).count; }

int ClearValueList(uint8_t* list, size_t size) { return InitValueList(list, size, kValueListIds); }

// Writes the header only; old entry bytes stay behind it but are out of reach with count 0. The
// kind is stored unchecked, and a list of an unknown kind takes no entries.
int InitValueList(uint8_t* list, size_t size, int kind) {
  if (list == nullptr || size < kValueListHeaderSize) return -1;
  list[kValueListSpareOffset] = 0;
  list[kValueListKindOffset] = static_cast<uint8_t>(kind);
  SetCount(list, 0);
  return 0;
}

int CopyValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize) {
  if (source == nullptr) return ClearValueList(target, targetSize);
  const ListShape shape = ShapeOf(source, sourceSize);
  // Unlike a null source, which clears the target, a source too short for a header or with kind
  // byte 0xFF is refused and the target stays untouched.
  if (shape.kind == kNoKind) return -1;
  // A source of an unknown kind has no entries we could size: its header.
  const size_t bytes = IsKnownKind(shape.kind) ? ValueListSize(shape.count, shape.kind) : kValueListHeaderSize;
  if (target == nullptr || bytes > targetSize) return -1;
  // memmove allows source and target to overlap.
  std::memmove(target, source, bytes);
  // The copied header may name more entries than the source bytes held; the bounded count makes
  // the copy consistent with what was copied.
  if (IsKnownKind(shape.kind)) SetCount(target, shape.count);
  return 0;
}

// The target's kind byte is read before anything is written, so the target needs a readable header
// even when its entries do not matter. A source that is null or of an unknown kind counts as empty
// and leaves the target with count 0.
int ConvertValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize) {
  if (target == nullptr || targetSize < kValueListHeaderSize) return -1;
  int targetKind = target[kValueListKindOffset];
  if (!IsKnownKind(targetKind)) targetKind = kValueListIds;
  const ListShape shape = ShapeOf(source, sourceSize);
  const int count = IsKnownKind(shape.kind) ? shape.count : 0;
  // Checked before the first write, so a refusal changes nothing. Ten ids take 44 bytes as kind 0
  // but 464 as kind 2.
  if (ValueListSize(count, targetKind) > targetSize) return -1;
  // Read every entry first: target and source may be the same bytes.
  std::vector<ValueListEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entries.push_back(ReadEntry(EntryAt(source, shape.kind, i), shape.kind));
  // Must follow the reading above, since it resets a header that the source may share.
  if (!IsKnownKind(target[kValueListKindOffset])) InitValueList(target, targetSize, kValueListIds);
  for (int i = 0; i < count; ++i) {
    uint8_t* entry = EntryAt(target, targetKind, i);
    // Fields the source has no part for are written empty or 0.
    if (targetKind != kValueListIds) std::memset(entry, 0, EntrySize(targetKind));
    WriteEntry(entry, targetKind, entries[static_cast<size_t>(i)]);
  }
  SetCount(target, count);
  return 0;
}

bool ValueListContains(uint32_t id, const uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  return IsKnownKind(shape.kind) && FindIndex(id, list, shape) >= 0;
}

int AddValueListEntry(uint32_t id, std::optional<std::string_view> name, uint8_t* list, size_t size) {
  return AddValueListEntryTagged(id, name, 0, 0, list, size);
}

int AddValueListEntryTagged(uint32_t id, std::optional<std::string_view> name, uint16_t tag, uint32_t value,
                            uint8_t* list, size_t size) {
  ValueListEntry e;
  e.id = id;
  // Cut to 35 characters, which leaves room in the 36-byte field for the zero byte.
  if (name) e.name = std::string(name->substr(0, kValueListNameSize - 1));
  e.tag = tag;
  e.value = value;
  return Append(e, list, size);
}

// Changes the first match in place, so the order is kept. It does not look whether newId is
// already in the list, and without a name the old name stays.
int ReplaceValueListId(uint32_t oldId, uint32_t newId, std::optional<std::string_view> name, uint8_t* list,
                       size_t size) {
  const ListShape shape = ShapeOf(list, size);
  if (!IsKnownKind(shape.kind)) return -1;
  const int index = FindIndex(oldId, list, shape);
  if (index < 0) return -1;
  uint8_t* entry = EntryAt(list, shape.kind, index);
  sys::StoreU32(entry + kEntryIdOffset, newId);
  if (name && HasNames(shape.kind)) {
    SetFieldText(reinterpret_cast<char*>(entry + kEntryNameOffset), kValueListNameSize, *name);
  }
  return 0;
}

std::optional<std::string> GetValueListName(uint32_t id, const uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  if (!HasNames(shape.kind)) return std::nullopt;
  const int index = FindIndex(id, list, shape);
  if (index < 0) return std::nullopt;
  return ReadEntry(EntryAt(list, shape.kind, index), shape.kind).name;
}

int GetValueListEntry(uint32_t id, const uint8_t* list, size_t size, std::optional<std::string>* name,
                      uint32_t* value, uint16_t* tag) {
  // Outputs are reset before the lookup, so a caller tells "not found" by the empty name; the
  // result is 0 either way.
  if (name) name->reset();
  if (value) *value = 0;
  if (tag) *tag = 0;
  const ListShape shape = ShapeOf(list, size);
  if (!HasNames(shape.kind)) return 0;
  const int index = FindIndex(id, list, shape);
  if (index < 0) return 0;
  const ValueListEntry e = ReadEntry(EntryAt(list, shape.kind, index), shape.kind);
  if (name) *name = e.name;
  if (value) *value = e.value;
  if (tag) *tag = e.tag;
  return 0;
}

int RemoveValueListEntry(uint32_t id, uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  if (!IsKnownKind(shape.kind)) return -1;
  const int index = FindIndex(id, list, shape);
  if (index < 0) return -1;
  const int last = shape.count - 1;
  if (index != last) {
    // Kind 1 moves its id and name only; its tag and value are not its own.
    const size_t bytes = shape.kind == kValueListNames ? kEntryTagOffset : EntrySize(shape.kind);
    // With ids 5, 7, 9, removing 5 copies 9 over it and leaves 9, 7. Indexes held by a caller are
    // stale after this, and a loop that removes by index must look at the same index again.
    std::memmove(EntryAt(list, shape.kind, index), EntryAt(list, shape.kind, last), bytes);
  }
  SetCount(list, last);
  return 0;
}

// An entry may itself have id 0, so 0 alone does not mark the end; GetValueListEntryAt tells the
// two apart.
uint32_t GetValueListId(int index, const uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  if (!IsKnownKind(shape.kind) || index < 0 || index >= shape.count) return 0;
  return sys::LoadU32(EntryAt(list, shape.kind, index) + kEntryIdOffset);
}

std::optional<ValueListEntry> GetValueListEntryAt(int index, const uint8_t* list, size_t size) {
  const ListShape shape = ShapeOf(list, size);
  if (!IsKnownKind(shape.kind) || index < 0 || index >= shape.count) return std::nullopt;
  return ReadEntry(EntryAt(list, shape.kind, index), shape.kind);
}

}  // namespace olm
