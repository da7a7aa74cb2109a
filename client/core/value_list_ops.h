// The client's own operations on value lists (groups, owners, distribution
// lists), beyond foundation/value_list.h: merging two lists, removing and
// counting entries by tag, searching by name and joining the names into
// one line. Appending with a tag and a value is foundation's
// AddValueListEntryTagged.
//
// Like foundation's, every operation takes each list with the number of
// bytes that hold it (or are free for it), never reads past them, and
// refuses with -1, changing nothing, what would not fit.
#ifndef CLIENT_CORE_VALUE_LIST_OPS_H_
#define CLIENT_CORE_VALUE_LIST_OPS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olm {

// Search flags of FindValueListName.
enum ValueListFindFlags : unsigned {
  kFindContinue = 0x0002,       // start after the entry with the given id
  kFindEquals = 0x0020,         // the name equals the text
  kFindContains = 0x0040,       // the name contains the text (wins over kFindEquals)
  kFindCaseSensitive = 0x0400,  // otherwise case-blind
};

// Appends every source entry whose id the target lacks, in the source's
// order and in the target's kind: id, and name, tag and value as far as
// the source's kind has them (a kind-0 source gives empty names; a source
// of an unknown kind gives entries of id 0). Result 0, or -1 when the
// entries to add do not all fit `targetSize` (the target is then left as
// it was).
int MergeValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize);

// Removes every entry with `tag`; the others keep their order. Result 0,
// or -1 when there is no list or it is not of kind 2.
int RemoveValueListEntriesByTag(uint16_t tag, uint8_t* list, size_t size);

// The number of entries from `firstIndex` on that carry `tag`, and in
// *firstMatch (may be null) the index of the first of them, -1 when none.
// 0 (and -1) for lists not of kind 2.
int CountValueListTag(uint16_t tag, const uint8_t* list, size_t size, int firstIndex, int* firstMatch);

// Searches a list of kind 1 or 2 for a name by `flags` (ValueListFindFlags;
// without kFindContains or kFindEquals the name must begin with the text).
// With kFindContinue the search starts after the entry whose id is *id and
// finds nothing when that id is absent. Found: *id, *name, and for kind 2
// *value and *tag (0 for kind 1). Not found: 0, 0, 0 and no name. Any out
// pointer but `id` may be null. Result 0.
int FindValueListName(std::string_view text, unsigned flags, const uint8_t* list, size_t size, uint32_t* id,
                      std::optional<std::string>* name, uint32_t* value, uint16_t* tag);

// Joins the names of the entries with `id` (every entry for 0xFFFFFFFF, the
// -1 of callers) of a kind 1 or 2 list into *text, which stands for a
// buffer of `size` bytes: it never grows beyond size - 1 characters. A name
// that does not fit ends the line, with `ellipsis` appended when that
// still fits. Separator none means "; ", ellipsis none "...". Result 0.
int JoinValueListNames(uint32_t id, const uint8_t* list, size_t listSize, std::string* text, size_t size,
                       std::optional<std::string_view> separator = std::nullopt,
                       std::optional<std::string_view> ellipsis = std::nullopt);

}  // namespace olm

#endif  // CLIENT_CORE_VALUE_LIST_OPS_H_
