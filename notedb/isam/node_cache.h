// A bounded cache of index node images read from or written to the files
// (engine-internal), so that descents find the upper levels of the trees in
// memory instead of reading them again through the node buffers.
//
// It holds exact copies of what the files hold: every node write that
// succeeds replaces its copy, a write that fails or any other write that
// overlaps a cached node drops the copy, and closing a file drops all of
// its copies. When full it gives up leaves before non-leaf nodes, each
// kind least recently used first. A budget of 0 turns it off.
#ifndef NOTEDB_ISAM_NODE_CACHE_H_
#define NOTEDB_ISAM_NODE_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace isam {

class NodeCache {
 public:
  // Sets the size of a node copy and the bytes the cache may use for them;
  // forgets everything.
  void Configure(size_t nodeSize, size_t budget);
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

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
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
  // over a power-of-two table at most half full; an empty entry ends a
  // probe run, and removals shift later entries of the run back.
  uint32_t Find(uint64_t key) const;
  void Insert(uint64_t key, uint32_t slot);
  void Erase(uint64_t key);
  size_t HomeOf(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (table_.size() - 1);
  }
  struct TableEntry {
    uint64_t key = 0;
    uint32_t slot = kNone;  // kNone = empty
  };
  List& ListOf(const Slot& slot) { return slot.leaf ? leaves_ : branches_; }
  void Unlink(uint32_t slot);
  void PushFront(uint32_t slot);
  void Release(uint32_t slot);
  uint32_t TakeSlot();

  size_t nodeSize_ = 0;
  size_t capacity_ = 0;  // slots
  std::vector<uint8_t> images_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<TableEntry> table_;
  size_t entries_ = 0;
  // Positions per file whose nodes are not aligned, for overlap queries.
  std::unordered_map<int, std::set<uint32_t>> positions_;
  List leaves_, branches_;
};

}  // namespace isam

#endif  // NOTEDB_ISAM_NODE_CACHE_H_
