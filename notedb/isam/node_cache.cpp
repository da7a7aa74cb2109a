#include "notedb/isam/node_cache.h"

#include <algorithm>
#include <cstring>

namespace isam {

void NodeCache::Configure(size_t nodeSize, size_t budget) {
  // Fresh containers: clearing (or assigning {}) would keep their memory.
  table_ = decltype(table_)();
  entries_ = 0;
  positions_ = decltype(positions_)();
  leaves_ = branches_ = List{};
  images_ = decltype(images_)();
  slots_ = decltype(slots_)();
  free_ = decltype(free_)();
  nodeSize_ = nodeSize;
  capacity_ = nodeSize == 0 ? 0 : budget / nodeSize;
}

uint32_t NodeCache::Find(uint64_t key) const {
  if (table_.empty()) return kNone;
  for (size_t i = HomeOf(key);; i = (i + 1) & (table_.size() - 1)) {
    const TableEntry& entry = table_[i];
    if (entry.slot == kNone) return kNone;
    if (entry.key == key) return entry.slot;
  }
}

void NodeCache::Insert(uint64_t key, uint32_t slot) {
  if ((entries_ + 1) * 2 > table_.size()) {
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
  for (auto& entry : table_) entry = TableEntry{};
  entries_ = 0;
  positions_.clear();
  leaves_ = branches_ = List{};
  free_.clear();
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    slots_[i] = Slot{};
    free_.push_back(i);
  }
}

size_t NodeCache::MemoryInUse() const {
  // Hash entries, set nodes and slots, roughly as the standard library
  // lays them out.
  size_t sets = 0;
  for (const auto& [file, cached] : positions_) sets += cached.size() * (sizeof(uint32_t) + 4 * sizeof(void*));
  return images_.capacity() + slots_.capacity() * sizeof(Slot) + free_.capacity() * sizeof(uint32_t) +
         table_.capacity() * sizeof(TableEntry) + sets;
}

void NodeCache::Unlink(uint32_t s) {
  Slot& slot = slots_[s];
  List& list = ListOf(slot);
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
  List& list = ListOf(slot);
  slot.previous = kNone;
  slot.next = list.head;
  if (list.head != kNone) slots_[list.head].previous = s;
  list.head = s;
  if (list.tail == kNone) list.tail = s;
}

void NodeCache::Release(uint32_t s) {
  Slot& slot = slots_[s];
  Unlink(s);
  Erase(slot.key);
  const int file = static_cast<int>(slot.key >> 32);
  auto it = positions_.find(file);
  if (it != positions_.end()) {
    it->second.erase(static_cast<uint32_t>(slot.key));
    if (it->second.empty()) positions_.erase(it);
  }
  slot = Slot{};
  free_.push_back(s);
}

uint32_t NodeCache::TakeSlot() {
  if (!free_.empty()) {
    const uint32_t s = free_.back();
    free_.pop_back();
    return s;
  }
  if (slots_.size() < capacity_) {
    if (slots_.size() == slots_.capacity()) {
      // Grow by doubling, but never past the budget.
      const size_t grown = std::min(capacity_, std::max<size_t>(64, slots_.size() * 2));
      slots_.reserve(grown);
      images_.reserve(grown * nodeSize_);
    }
    slots_.push_back(Slot{});
    images_.resize(slots_.size() * nodeSize_);
    return static_cast<uint32_t>(slots_.size() - 1);
  }
  const uint32_t victim = leaves_.tail != kNone ? leaves_.tail : branches_.tail;
  Release(victim);
  free_.pop_back();
  return victim;
}

bool NodeCache::Lookup(int file, uint32_t position, uint8_t* out) {
  if (capacity_ == 0) return false;
  const uint32_t s = Find(KeyOf(file, position));
  if (s == kNone) return false;
  std::memcpy(out, images_.data() + static_cast<size_t>(s) * nodeSize_, nodeSize_);
  Unlink(s);
  PushFront(s);
  return true;
}

const uint8_t* NodeCache::Peek(int file, uint32_t position) {
  if (capacity_ == 0) return nullptr;
  const uint32_t s = Find(KeyOf(file, position));
  if (s == kNone) return nullptr;
  Unlink(s);
  PushFront(s);
  return images_.data() + static_cast<size_t>(s) * nodeSize_;
}

void NodeCache::Store(int file, uint32_t position, const uint8_t* image, bool leaf, uint32_t alignment) {
  if (capacity_ == 0) return;
  const uint64_t key = KeyOf(file, position);
  uint32_t s = Find(key);
  if (s != kNone) {
    Unlink(s);
  } else {
    s = TakeSlot();
    slots_[s].key = key;
    slots_[s].used = true;
    Insert(key, s);
    if (alignment == 0) positions_[file].insert(position);
  }
  slots_[s].leaf = leaf;
  std::memcpy(images_.data() + static_cast<size_t>(s) * nodeSize_, image, nodeSize_);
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
  const uint64_t from = position >= nodeSize_ ? position - nodeSize_ + 1 : 0;
  std::vector<uint32_t> overlapping;
  for (auto p = cached.lower_bound(static_cast<uint32_t>(from)); p != cached.end() && *p < position + length; ++p) {
    overlapping.push_back(*p);
  }
  for (uint32_t p : overlapping) {
    const uint32_t found = Find(KeyOf(file, p));
    if (found != kNone) Release(found);
  }
}

void NodeCache::ForgetFile(int file) {
  if (entries_ == 0) return;
  std::vector<uint32_t> all;
  for (uint32_t s = 0; s < slots_.size(); ++s) {
    if (slots_[s].used && static_cast<int>(slots_[s].key >> 32) == file) all.push_back(s);
  }
  for (uint32_t s : all) Release(s);
  positions_.erase(file);
}

}  // namespace isam
