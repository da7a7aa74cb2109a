// A bounded cache of index node images read from or written to the files
// (engine-internal), so that descents find the upper levels of the trees in
// memory instead of reading them again through the node buffers.
//
// It holds exact copies of what the files hold: every node write that
// succeeds replaces its copy, a write that fails or any other write that
// overlaps a cached node drops the copy, and closing a file drops all of
// its copies.
//
// Leaves and non-leaf (upper) nodes have budgets of their own. A leaf that
// comes when the leaves' budget is spent takes the place of the least
// recently used leaf; an upper node never gives way to a leaf, and takes
// the place of another upper node only when the upper nodes' budget is
// spent: the least recently used since it was (until then upper nodes
// are not ordered by use, which costs every descent its writes). The engine gives the upper nodes room for every upper
// node of its open indexes, so they stay once read: a descent reads at
// most its leaf. A budget of 0 keeps nothing of that kind.
//
// Memory grows in chunks of copies as they are first needed and is never
// moved, so growing costs no copy of what is held.
#ifndef NOTEDB_ISAM_NODE_CACHE_H_
#define NOTEDB_ISAM_NODE_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace isam {

class NodeCache {
 public:
  // Sets the size of a node copy and the bytes that leaves and upper nodes
  // may use; forgets everything and gives the memory back.
  void Configure(size_t nodeSize, size_t leafBudget, size_t upperBudget);
  // Changes the budgets, keeping the most recently used copies that fit.
  void SetBudgets(size_t leafBudget, size_t upperBudget);
  // Copies the node into `out` (nodeSize bytes) when cached.
  bool Lookup(int file, uint32_t position, uint8_t* out);
  // The cached copy itself, or null; valid until the cache next changes
  // (a store, a forget, or a lookup that misses and stores).
  const uint8_t* Peek(int file, uint32_t position);
  // `alignment` is the file's node size when its nodes sit at multiples of
  // it (index files), 0 when they may sit anywhere (variable-length files).
  void Store(int file, uint32_t position, const uint8_t* image, bool leaf, uint32_t alignment);
  // Drops every copy that overlaps [position, position + length).
  void ForgetRange(int file, uint64_t position, uint64_t length, uint32_t alignment);
  void ForgetFile(int file);
  void Clear();
  // Bytes held, copies and bookkeeping together.
  size_t MemoryInUse() const;
  size_t LeafCount() const { return counts_[1]; }
  size_t UpperCount() const { return counts_[0]; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kChunkSlots = 256;
  struct Slot {
    uint64_t key = 0;
    uint32_t previous = kNone;
    uint32_t next = kNone;
    bool leaf = false;
    bool used = false;
  };
  struct List {
    uint32_t head = kNone;  // most recently used
    uint32_t tail = kNone;
  };
  static uint64_t KeyOf(int file, uint32_t position) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(file)) << 32) | position;
  }
  // The slot holding `key`, or kNone. Open addressing with linear probing
  // over a power-of-two table at most three quarters full; an empty entry
  // ends a probe run, and removals shift later entries of the run back.
  // Entries keep their keys, so that a probe reads nothing else.
  struct TableEntry {
    uint64_t key = 0;
    uint32_t slot = kNone;  // kNone = empty
  };
  size_t HomeOf(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (table_.size() - 1);
  }
  uint32_t Find(uint64_t key) const;
  void Insert(uint64_t key, uint32_t slot);
  void Erase(uint64_t key);
  uint8_t* ImageOf(uint32_t slot) const {
    return chunks_[slot / kChunkSlots].get() + static_cast<size_t>(slot % kChunkSlots) * nodeSize_;
  }
  List& ListOf(bool leaf) { return lists_[leaf ? 1 : 0]; }
  void Unlink(uint32_t slot);
  void PushFront(uint32_t slot);
  void Release(uint32_t slot);
  // A free slot for a copy of the kind, making room in that kind's budget
  // first; kNone when the kind has no budget.
  uint32_t TakeSlot(bool leaf);
  // Drops the least recently used copies of the kind beyond its budget.
  void Trim(bool leaf);

  size_t nodeSize_ = 0;
  size_t capacity_[2] = {0, 0};  // copies: [0] upper nodes, [1] leaves
  size_t counts_[2] = {0, 0};
  List lists_[2];
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<TableEntry> table_;
  size_t entries_ = 0;
  // Positions per file whose nodes are not aligned, for overlap queries.
  std::unordered_map<int, std::set<uint32_t>> positions_;
};

}  // namespace isam

#endif  // NOTEDB_ISAM_NODE_CACHE_H_
