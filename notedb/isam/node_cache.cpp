/*
 * Keeps node images in slots that are threaded on two recency lists, one for leaves and one for
 * upper nodes, and found through a hash table keyed by file and position. Store fills a slot from
 * TakeSlot, which first releases the tail of the same kind's list when its budget is spent; Peek
 * finds an image and may move it to the front. Single copies leave through Release, which keeps
 * table, list, counts, position sets and free list in step. Until Configure sets a node size the
 * capacities are zero and nothing is kept.
 */
#include "notedb/isam/node_cache.h"

#include <algorithm>
#include <cstring>

namespace isam {

void NodeCache::Configure(size_t nodeSize, size_t leafBudget, size_t upperBudget) {
  // Fresh containers: clearing (or assigning {}) would keep their memory.
  table_ = decltype(table_)();
  entries_ = 0;
  positions_ = decltype(positions_)();
  lists_[0] = lists_[1] = List{};
  counts_[0] = counts_[1] = 0;
  chunks_ = decltype(chunks_)();
  slots_ = decltype(slots_)();
  free_ = decltype(free_)();
  nodeSize_ = nodeSize;
  // Needs nodeSize_ set first, because the capacities are the budgets divided by it.
  SetBudgets(leafBudget, upperBudget);
}

void NodeCache::SetBudgets(size_t leafBudget, size_t upperBudget) {
  // Rounds down to whole copies: 10000 bytes with nodes of 4096 give room for 2. A node size of 0
  // gives no room instead of dividing by zero.
  capacity_[1] = nodeSize_ == 0 ? 0 : leafBudget / nodeSize_;
  capacity_[0] = nodeSize_ == 0 ? 0 : upperBudget / nodeSize_;
  Trim(true);
  Trim(false);
}

void NodeCache::Trim(bool leaf) {
  const int kind = leaf ? 1 : 0;
  while (counts_[kind] > capacity_[kind]) Release(lists_[kind].tail);
}

uint32_t NodeCache::Find(uint64_t key) const {
  if (table_.empty()) return kNone;
  // The loop ends because Insert keeps at least a quarter of the table empty; the mask wraps the
  // index only because the size is a power of two.
  for (size_t i = HomeOf(key);; i = (i + 1) & (table_.size() - 1)) {
    const TableEntry& entry = table_[i];
    if (entry.slot == kNone) return kNone;
    if (entry.key == key) return entry.slot;
  }
}

void NodeCache::Insert(uint64_t key, uint32_t slot) {
  // A table of 64 takes 48 entries, and the 49th (49 * 4 > 64 * 3) doubles it to 128; an empty
  // table starts at 64. The key must not be present yet, since no duplicate is looked for.
  if ((entries_ + 1) * 4 > table_.size() * 3) {
    std::vector<TableEntry> old = std::move(table_);
    table_.assign(std::max<size_t>(64, old.size() * 2), TableEntry{});
    entries_ = 0;
    for (const TableEntry& entry : old) {
      if (entry.slot != kNone) Insert(entry.key, entry.slot);
    }
  }
  size_t i = HomeOf(key);
  while (table_[i].slot != kNone) i = (i + 1) & (table_.size() - 1);
  table_[i] = TableEntry{key, slot};
  ++entries_;
}

void NodeCache::Erase(uint64_t key) {
  if (table_.empty()) return;
  const size_t mask = table_.size() - 1;
  size_t i = HomeOf(key);
  while (table_[i].slot != kNone && table_[i].key != key) i = (i + 1) & mask;
  if (table_[i].slot == kNone) return;
  // Shift the rest of the run back over the hole, keeping every entry
  // reachable from its home position.
  for (size_t j = (i + 1) & mask; table_[j].slot != kNone; j = (j + 1) & mask) {
    const size_t home = HomeOf(table_[j].key);
    // True when the entry at j has its home after the hole, so it is still reached without
    // crossing i. With the hole at 5, an entry at 6 whose home is 5 moves back, while one whose
    // home is 6 stays. The second form covers a run that wraps: hole 62, j 1, home 63 stays.
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      table_[i] = table_[j];
      i = j;
    }
  }
  table_[i] = TableEntry{};
  --entries_;
}

void NodeCache::Clear() {
  std::fill(table_.begin(), table_.end(), TableEntry{});
  entries_ = 0;
  positions_.clear();
  lists_[0] = lists_[1] = List{};
  counts_[0] = counts_[1] = 0;
  // The chunks stay allocated; every slot goes back on the free list, to be reused with its old
  // image memory.
  free_.clear();
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    slots_[i] = Slot{};
    free_.push_back(i);
  }
}

size_t NodeCache::MemoryInUse() const {
  // Set nodes roughly as the standard library lays them out.
  size_t sets = 0;
  for (const auto& [file, cached] : positions_) sets += cached.size() * (sizeof(uint32_t) + 4 * sizeof(void*));
  return chunks_.size() * kChunkSlots * nodeSize_ + chunks_.capacity() * sizeof(chunks_[0]) +
         slots_.capacity() * sizeof(Slot) + free_.capacity() * sizeof(uint32_t) +
         table_.capacity() * sizeof(TableEntry) + sets;
}

void NodeCache::Unlink(uint32_t s) {
  Slot& slot = slots_[s];
  // The list is chosen by slot.leaf, so that flag must not change while the slot is linked.
  List& list = ListOf(slot.leaf);
  if (slot.previous != kNone) {
    slots_[slot.previous].next = slot.next;
  } else {
    list.head = slot.next;
  }
  if (slot.next != kNone) {
    slots_[slot.next].previous = slot.previous;
  } else {
    list.tail = slot.previous;
  }
  slot.previous = slot.next = kNone;
}

void NodeCache::PushFront(uint32_t s) {
  Slot& slot = slots_[s];
  List& list = ListOf(slot.leaf);
  slot.previous = kNone;
  slot.next = list.head;
  if (list.head != kNone) slots_[list.head].previous = s;
  list.head = s;
  if (list.tail == kNone) list.tail = s;
}

void NodeCache::Release(uint32_t s) {
  Slot& slot = slots_[s];
  // Unlink needs the slot's kind and Erase its key, so the slot is reset only after both have been
  // used.
  Unlink(s);
  Erase(slot.key);
  --counts_[slot.leaf ? 1 : 0];
  if (!positions_.empty()) {
    const int file = static_cast<int>(slot.key >> 32);
    auto it = positions_.find(file);
    if (it != positions_.end()) {
      it->second.erase(static_cast<uint32_t>(slot.key));
      if (it->second.empty()) positions_.erase(it);
    }
  }
  slot = Slot{};
  free_.push_back(s);
}

uint32_t NodeCache::TakeSlot(bool leaf) {
  const int kind = leaf ? 1 : 0;
  if (capacity_[kind] == 0) return kNone;
  if (counts_[kind] >= capacity_[kind]) {
    // The kind's own least recently used copy makes room: its slot is the
    // one taken.
    Release(lists_[kind].tail);
  }
  if (free_.empty()) {
    // Slot n owns image n % 256 of chunk n / 256, so slot 256 is the first to need a second chunk.
    // The chunk comes before the slot, so that no slot exists without image memory.
    if (slots_.size() == chunks_.size() * kChunkSlots) {
      chunks_.push_back(std::make_unique<uint8_t[]>(kChunkSlots * nodeSize_));
    }
    slots_.emplace_back();
    free_.push_back(static_cast<uint32_t>(slots_.size() - 1));
  }
  const uint32_t s = free_.back();
  free_.pop_back();
  // The slot is already counted here but not yet linked; the caller must put it on its list, or a
  // later release from the tail will miss it.
  ++counts_[kind];
  return s;
}

bool NodeCache::Lookup(int file, uint32_t position, uint8_t* out) {
  const uint8_t* image = Peek(file, position);
  if (image == nullptr) return false;
  std::memcpy(out, image, nodeSize_);
  return true;
}

const uint8_t* NodeCache::Peek(int file, uint32_t position) {
  if (entries_ == 0) return nullptr;
  const uint32_t s = Find(KeyOf(file, position));
  if (s == kNone) return nullptr;
  // Upper nodes are ordered by use only while their budget is full: until
  // then none of them is given up, and their order is not needed.
  const int kind = slots_[s].leaf ? 1 : 0;
  if (lists_[kind].head != s && (kind == 1 || counts_[0] >= capacity_[0])) {
    Unlink(s);
    PushFront(s);
  }
  return ImageOf(s);
}

void NodeCache::Store(int file, uint32_t position, const uint8_t* image, bool leaf, uint32_t alignment) {
  const uint64_t key = KeyOf(file, position);
  uint32_t s = Find(key);
  if (s != kNone && slots_[s].leaf != leaf) {
    // The position holds a node of the other kind now: it counts against
    // that kind's budget.
    Release(s);
    s = kNone;
  }
  if (s != kNone) {
    Unlink(s);
  } else {
    s = TakeSlot(leaf);
    if (s == kNone) return;
    // The reference is taken only after TakeSlot, which may grow slots_ and move its elements.
    // TakeSlot may also erase another key from the table, so the new key is inserted afterwards.
    Slot& slot = slots_[s];
    slot.key = key;
    slot.used = true;
    slot.leaf = leaf;
    Insert(key, s);
    if (alignment == 0) positions_[file].insert(position);
  }
  std::memcpy(ImageOf(s), image, nodeSize_);
  PushFront(s);
}

void NodeCache::ForgetRange(int file, uint64_t position, uint64_t length, uint32_t alignment) {
  if (length == 0 || entries_ == 0) return;
  if (alignment != 0) {
    // Nodes start at multiples of the alignment: probe each one the range
    // touches.
    for (uint64_t at = position / alignment * alignment; at < position + length; at += alignment) {
      const uint32_t found = Find(KeyOf(file, static_cast<uint32_t>(at)));
      if (found != kNone) Release(found);
    }
    return;
  }
  auto it = positions_.find(file);
  if (it == positions_.end()) return;
  std::set<uint32_t>& cached = it->second;
  // The lowest start whose node still reaches `position`: with nodes of 512 bytes and position
  // 1000 it is 489, as that node covers 489 to 1000.
  const uint64_t from = position >= nodeSize_ ? position - nodeSize_ + 1 : 0;
  std::vector<uint32_t> overlapping;
  for (auto p = cached.lower_bound(static_cast<uint32_t>(from)); p != cached.end() && *p < position + length; ++p) {
    overlapping.push_back(*p);
  }
  // Releasing is kept apart from the walk above, because Release erases from this very set and
  // removes the set itself once it is empty.
  for (uint32_t p : overlapping) {
    const uint32_t found = Find(KeyOf(file, p));
    if (found != kNone) Release(found);
  }
}

void NodeCache::ForgetFile(int file) {
  if (entries_ == 0) return;
  std::vector<uint32_t> all;
  for (uint32_t s = 0; s < slots_.size(); ++s) {
    // Scanning the slots also finds copies from aligned files, which positions_ does not list. The
    // `used` test matters for file 0, since a free slot has key 0.
    if (slots_[s].used && static_cast<int>(slots_[s].key >> 32) == file) all.push_back(s);
  }
  for (uint32_t s : all) Release(s);
  positions_.erase(file);
}

}  // namespace isam
