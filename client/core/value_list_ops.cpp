/*
 * Works on the bytes of value lists through foundation's accessors: entries are fetched by index
 * and written back with AddValueListEntryTagged. The list's kind decides what an entry offers, so
 * each operation checks it before using names or tags. Nothing is kept between calls; a continued
 * search finds its place again from the id that the caller hands back.
 */
#include "client/core/value_list_ops.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/value_list.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

bool HasNames(int kind) { return kind == kValueListNames || kind == kValueListTagged; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool NameMatches(std::string_view name, std::string_view text, unsigned flags) {
  std::string n(name);
  std::string t(text);
  if (!(flags & kFindCaseSensitive)) {
    n = Lower(n);
    t = Lower(t);
  }
  if (flags & kFindContains) return n.find(t) != std::string::npos;
  if (flags & kFindEquals) return n == t;
  // Compares only the first t.size() bytes: "Sales" matches "sal" when case is ignored, a name
  // shorter than the text cannot match, and an empty text matches every name.
  return n.compare(0, t.size(), t) == 0;
}

}  // namespace

int MergeValueList(uint8_t* target, size_t targetSize, const uint8_t* source, size_t sourceSize) {
  // A missing list or a source too short for its header counts as nothing to merge, so the result
  // is 0, not -1.
  if (target == nullptr || source == nullptr || sourceSize < kValueListHeaderSize) return 0;
  // Merged into a copy first, so that a merge that does not fit leaves the
  // target as it was.
  std::vector<uint8_t> merged(target, target + targetSize);
  const int sourceKind = ValueListKindOf(source, sourceSize);
  auto add = [&](const ValueListEntry& e, bool named) -> int {
    // Looked up in the merged copy, which already holds the entries added so far, so an id
    // repeated in the source goes in once: 5, 5, 7 into an empty target adds 5 and 7.
    if (ValueListContains(e.id, merged.data(), merged.size())) return 0;
    std::optional<std::string_view> name;
    if (named) name = e.name;
    return AddValueListEntryTagged(e.id, name, e.tag, e.value, merged.data(), merged.size());
  };
  if (sourceKind == kValueListIds || HasNames(sourceKind)) {
    const int count = ValueListCount(source, sourceSize);
    for (int i = 0; i < count; ++i) {
      std::optional<ValueListEntry> e = GetValueListEntryAt(i, source, sourceSize);
      if (!e) break;
      if (add(*e, HasNames(sourceKind)) != 0) return -1;
    }
  } else if (sys::LoadU16(source + kValueListCountOffset) > 0) {
    // Entries of an unknown kind are read as id 0 without a name; after the
    // first, the target holds id 0 and the rest add nothing.
    if (add(ValueListEntry{}, false) != 0) return -1;
  }
  std::copy(merged.begin(), merged.end(), target);
  return 0;
}

int RemoveValueListEntriesByTag(uint16_t tag, uint8_t* list, size_t size) {
  if (list == nullptr || ValueListKindOf(list, size) != kValueListTagged) return -1;
  const int count = ValueListCount(list, size);
  std::vector<ValueListEntry> kept;
  for (int i = 0; i < count; ++i) {
    std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, size);
    if (e && e->tag != tag) kept.push_back(*e);
  }
  // Saved before InitValueList and put back after it, so the byte survives the rebuild whatever
  // that call writes there.
  const uint8_t spare = list[kValueListSpareOffset];
  InitValueList(list, size, kValueListTagged);
  list[kValueListSpareOffset] = spare;
  for (const ValueListEntry& e : kept) AddValueListEntryTagged(e.id, e.name, e.tag, e.value, list, size);
  return 0;
}

int CountValueListTag(uint16_t tag, const uint8_t* list, size_t size, int firstIndex, int* firstMatch) {
  if (firstMatch) *firstMatch = -1;
  if (list == nullptr || ValueListKindOf(list, size) != kValueListTagged) return 0;
  const int count = ValueListCount(list, size);
  int matches = 0;
  // A negative index starts at 0. The reported match counts from the start of the list, not from
  // firstIndex: with tags 3, 7, 3, a search for 3 from index 1 returns 1 and sets *firstMatch to
  // 2.
  for (int i = std::max(firstIndex, 0); i < count; ++i) {
    std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, size);
    if (!e || e->tag != tag) continue;
    if (matches == 0 && firstMatch) *firstMatch = i;
    ++matches;
  }
  return matches;
}

int FindValueListName(std::string_view text, unsigned flags, const uint8_t* list, size_t size, uint32_t* id,
                      std::optional<std::string>* name, uint32_t* value, uint16_t* tag) {
  // *id is input and output at once, so the starting id must be saved before the results are
  // cleared.
  const uint32_t after = *id;
  *id = 0;
  if (name) name->reset();
  if (value) *value = 0;
  if (tag) *tag = 0;
  if (list == nullptr) return 0;
  const int kind = ValueListKindOf(list, size);
  if (!HasNames(kind)) return 0;
  const int count = ValueListCount(list, size);
  int start = 0;
  if (flags & kFindContinue) {
    start = count;  // an absent id finds nothing
    for (int i = 0; i < count; ++i) {
      if (GetValueListId(i, list, size) == after) {
        start = i + 1;
        break;
      }
    }
  }
  for (int i = start; i < count; ++i) {
    std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, size);
    if (!e || !NameMatches(e->name, text, flags)) continue;
    *id = e->id;
    if (name) *name = e->name;
    if (kind == kValueListTagged) {
      if (value) *value = e->value;
      if (tag) *tag = e->tag;
    }
    return 0;
  }
  return 0;
}

int JoinValueListNames(uint32_t id, const uint8_t* list, size_t listSize, std::string* text, size_t size,
                       std::optional<std::string_view> separator, std::optional<std::string_view> ellipsis) {
  text->clear();
  if (list == nullptr || size == 0 || !HasNames(ValueListKindOf(list, listSize))) return 0;
  const std::string_view sep = separator.value_or("; ");
  const std::string_view more = ellipsis.value_or("...");
  const int count = ValueListCount(list, listSize);
  bool first = true;
  for (int i = 0; i < count; ++i) {
    std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, listSize);
    if (!e || (id != 0xFFFFFFFFu && e->id != id)) continue;
    const size_t glue = first ? 0 : sep.size();
    // size is at least 1 here, so size - 1 cannot wrap. With size 10 and "Ann" in the text,
    // "Robert" needs 3 + 2 + 6 = 11 characters, more than 9; the ellipsis makes 6, which is below
    // 10, and the line becomes "Ann...".
    if (text->size() + glue + e->name.size() > size - 1) {
      if (text->size() + more.size() < size) text->append(more);
      break;
    }
    if (!first) text->append(sep);
    text->append(e->name);
    first = false;
  }
  return 0;
}

}  // namespace olm
