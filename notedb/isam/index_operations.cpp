/*
 * Adds, deletes and finds keys in B-tree indexes whose nodes are linked to their right siblings. A
 * lookup or change descends from RootNode, NodeSearch choosing an entry or a step to the right in
 * each node, until it reaches the leaf. NodeSearch leaves its result in the engine's shared search
 * state, which callers read before the next search; the Find functions turn it into the index's
 * cursor, from which NextKey and PreviousKey go on. ADDKEY also records its path, which
 * InsertIntoNode climbs when nodes split. IndexChange holds the old images until the change is
 * complete.
 */
#include "notedb/isam/index_operations.h"

#include <cstring>
#include <vector>

#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/node_entries.h"
#include "notedb/isam/write_policy.h"
#include "platform/system/byte_codec.h"

namespace isam {

// Declared outside the unnamed namespace, because it refers to a function of isam with external
// linkage. IndexChange::Fail needs it.
int RestoreNodeImage(FileControlBlock* index, uint32_t position, const uint8_t* image);

namespace {

// Node search modes: L descends or inserts, E finds an equal key, S finds
// the first key at or after.
enum class Mode { kL, kE, kS };
// Both are negative so that they cannot be mistaken for an entry number, which starts at 1. A test
// for r < 1 covers them together with the 0 that SearchDescent returns on failure.
constexpr int kMoveRight = -1;
constexpr int kNotHere = -2;

// The key length and order of one index, copied from its header. Only the sign of Compare's result
// matters to the searches; its size differs from one key type to another.
struct KeyRules {
  int length;
  uint8_t type;
  int Compare(const uint8_t* a, const uint8_t* b) const {
    // The two orders every system index uses, without the call.
    if (type == 1) {
      // The last byte weighs most, as in a little-endian number: bytes 01 02 stand above FF 01,
      // because 02 is compared with 01 first.
      for (int i = length - 1; i >= 0; --i) {
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
      }
      return 0;
    }
    if (type == 0) {
      // The first differing byte decides, and its place counted from 1 is the result: "ABD"
      // against "ABC" gives 3, the reverse -3.
      for (int i = 0; i < length; ++i) {
        if (a[i] != b[i]) return a[i] > b[i] ? i + 1 : -(i + 1);
      }
      return 0;
    }
    return CompareKeyBytes(a, b, length, type);
  }
};

// The key of entry n of an uncompressed node, straight from its image.
inline const uint8_t* FixedEntryKey(NodeBuffer* b, int n, int size, int keyOffset) {
  // With 12-byte entries and the pointer in front, the key of entry 3 starts at 2 * 12 + 4 = 28
  // bytes into the entry area.
  return EntryArea(b) + (n - 1) * size + keyOffset;
}

KeyRules RulesOf(const FileControlBlock& index) { return {index.header.KeyLength, index.header.KeyType}; }

// Counts the nodes one operation reaches through links. In a sound index an
// operation never reaches a node twice, so it reaches at most as many as
// the file holds; one that reaches more follows links that damage bent
// back into a loop.
class NodeVisits {
 public:
  explicit NodeVisits(FileControlBlock* index) {
    const FileHeader& host = HostOf(index)->header;
    // Widened to 64 bits before adding 1, so that the largest NUMREC does not wrap to 0. With
    // NUMREC 5119 and nodes of 512 bytes this allows 5120 / 512 + 1 = 11 visits. A node size of 0
    // allows one visit instead of dividing by it.
    left_ = host.NodeSize == 0 ? 1 : (static_cast<uint64_t>(host.NUMREC) + 1) / host.NodeSize + 1;
  }
  // False once the links have led to more nodes than the file holds.
  bool Another() { return left_-- > 0; }

 private:
  // The first false must end the walk: the count wraps below zero with it, and a further call
  // would return true.
  uint64_t left_;
};

// The index (or variable-length data file) behind a number, stamped.
FileControlBlock* IndexBlock(int number) {
  FileControlBlock* block = GetFileControlBlock(number);
  if (block == nullptr) return nullptr;
  if (block->header.FileType == kFixedDataFile) {
    SetEngineError(kWrongFileKind);
    return nullptr;
  }
  return block;
}

void EmptyFoundKey(uint8_t* found, int keyLength) {
  // Clears at least one byte even for a key length of 0. Callers that have no index to ask pass 1,
  // so a non-null `found` needs room for one byte in that case too.
  if (found != nullptr) std::memset(found, 0, static_cast<size_t>(keyLength > 0 ? keyLength : 1));
}

// Searches one node. Returns an entry number, kMoveRight or kNotHere, and
// leaves the found entry and the last comparison in the search state.
int NodeSearch(NodeBuffer* b, const uint8_t* key, Mode mode, const KeyRules& rules) {
  // The result goes to the state shared by the whole engine, so the next search overwrites it.
  // ADDKEY takes its insertion place from foundEntry, and FindKey its cursor.
  SearchState& s = TheEngine().search;
  const bool leaf = b->LeafFlag != 0;
  const int count = b->EntryCount;
  // Three cases send the search to the right sibling: a key above the leaf's high key, an empty
  // leaf when the first key at or after is wanted, and a key above the last entry of an
  // uncompressed non-leaf node. A compressed non-leaf node reaches the same answer after the scan
  // below.
  if ((leaf && rules.Compare(key, HighKey(b)) > 0) ||
      (mode == Mode::kS && leaf && count <= 0 && b->RightSibling != 0) ||
      (!leaf && !IsCompressed(*b) && count > 0 && rules.Compare(key, EntryKey(b, count)) > 0)) {
    s.foundEntry = 0;
    s.comparison = 1;
    return kMoveRight;
  }
  // An empty leaf stays in the tree after its last entry is removed. Entry 0 tells InsertIntoNode
  // to append, and gives FindKey a cursor in front of the leaf's entries.
  if (count <= 0) {
    s.foundEntry = 0;
    s.comparison = -1;
    return kNotHere;
  }
  int lo = 1;
  int hi = count;
  const bool compressed = IsCompressed(*b);
  const int size = UncompressedEntrySize(*b);
  const int keyOffset = b->pointerInFront ? 4 : 0;
  auto keyOf = [&](int n) { return compressed ? EntryKey(b, n) : FixedEntryKey(b, n, size, keyOffset); };
  if (!compressed) {
    // Halves the range until at most three entries are left for the scan. With 10 entries and a
    // key between entries 5 and 6, mid is 6 and hi becomes 6; then mid is 4 and lo becomes 5; the
    // scan looks at 5 and 6.
    while (hi - lo + 1 > 3) {
      const int mid = (hi - lo + 1) / 2 + lo;
      const int c = rules.Compare(key, FixedEntryKey(b, mid, size, keyOffset));
      if (c > 0) {
        lo = mid + 1;
      } else if (c < 0) {
        // Entry mid stays in the range, since it may be the first one at or above the key.
        hi = mid;
      } else {
        s.foundEntry = mid;
        s.comparison = 0;
        return mid;
      }
    }
    if (hi < lo) EngineFatalError(kFatalSearchOutOfBounds);
  }
  int last = 1;
  for (int i = lo; i <= hi; ++i) {
    const int c = rules.Compare(key, keyOf(i));
    // A larger key proves the wanted one absent, yet its entry number is kept. With keys 10, 20,
    // 30 and a search for 25, foundEntry is 3, and PreviousKey from there returns 20.
    if (mode == Mode::kE && c < 0) {
      s.foundEntry = i;
      s.comparison = c;
      return kNotHere;
    }
    if (c <= 0) {
      s.foundEntry = i;
      s.comparison = c;
      return i;
    }
    last = c;
  }
  // The key lies above the last entry; hi is still count here, since a lowered hi names an entry
  // above the key, which ends the scan. Mode S must look for its answer in the next leaf, while L
  // and E stay: the key belongs between this leaf's last entry and its high key, at count + 1.
  if ((mode == Mode::kS && b->RightSibling != 0) || (!leaf && IsCompressed(*b))) {
    s.foundEntry = 0;
    s.comparison = last;
    return kMoveRight;
  }
  s.foundEntry = count + 1;
  s.comparison = last;
  return kNotHere;
}

// Descends from the root to the leaf for key in mode E or S. Returns the
// leaf entry found (>= 1), kNotHere, or 0 with *failed set when a node
// could not be read. Sets the search state's leaf. With a view the nodes
// are only looked at (the leaf may come back as that view); without one
// the leaf is a node buffer that may be changed.
int SearchDescent(FileControlBlock* index, const uint8_t* key, Mode mode, NodeBuffer** leafOut, bool* failed,
                  NodeBuffer* view) {
  SearchState& s = TheEngine().search;
  const KeyRules rules = RulesOf(*index);
  *failed = false;
  *leafOut = nullptr;
  uint32_t position = index->header.RootNode;
  // An empty index is an ordinary miss, not a failure. The zero leaf makes the cursor that FindKey
  // sets point nowhere.
  if (position == 0) {
    s.leaf = 0;
    s.foundEntry = 0;
    s.comparison = -1;
    return kNotHere;
  }
  // Holds the upper nodes when the caller gave no view, so that the descent needs a changeable
  // buffer for the leaf alone.
  NodeBuffer upper;
  NodeVisits visits(index);
  for (;;) {
    if (!visits.Another()) EngineFatalError(kFatalSearchNoEntry);
    NodeBuffer* b = PeekNodeBuffer(position, index, view != nullptr ? view : &upper);
    // PeekNodeBuffer may return a buffer other than the view it was given. Only a leaf that came
    // back in the local view is fetched again, since that view ends with this function and the
    // caller means to change the leaf.
    if (b != nullptr && b->LeafFlag != 0 && view == nullptr && b == &upper) b = GetNodeBuffer(position, index);
    if (b == nullptr) {
      *failed = true;
      return 0;
    }
    if (b->LeafFlag == 0) {
      // Upper levels are searched in mode L whatever the caller's mode: the first entry at or
      // above the key leads to the child that covers it. With entries 40, 80 and all 0xFF, key 50
      // goes through 80.
      const int r = NodeSearch(b, key, Mode::kL, rules);
      if (r == kMoveRight) {
        if (b->RightSibling == 0) EngineFatalError(kFatalSearchNoEntry);
        position = b->RightSibling;
        continue;
      }
      // An upper level ends in a key of all 0xFF, so a key without an entry there means a damaged
      // tree.
      if (r == kNotHere) EngineFatalError(kFatalSearchNoEntry);
      position = EntryPointer(b, r);
      if (position == 0) EngineFatalError(kFatalSearchZero);
      continue;
    }
    const int r = NodeSearch(b, key, mode, rules);
    if (r == kMoveRight && b->RightSibling != 0) {
      position = b->RightSibling;
      continue;
    }
    s.leaf = position;
    *leafOut = b;
    // No leaf is left to the right, so the key is simply not here. Callers get the leaf in
    // `leafOut` even on a miss.
    return r == kMoveRight ? kNotHere : r;
  }
}

// EntryKey gives the full key of keyLength bytes, so `found` must have room for that many.
void CopyFoundKey(NodeBuffer* b, int entry, uint8_t* found) {
  if (found != nullptr) std::memcpy(found, EntryKey(b, entry), static_cast<size_t>(b->keyLength));
}

// Keeps the pre-images of the existing nodes an insertion or deletion
// changes, and the header fields it moves, so that a failure half-way puts
// the index back as it was. One is alive at a time (key changes never nest:
// the free-space index is changed only between the key changes of a
// record), so the images share one store.
class IndexChange {
 public:
  // Notes the root and the count as they are now, so the object must be made before the operation
  // changes either. The shared store grows to the largest node size met and is not shrunk.
  explicit IndexChange(FileControlBlock* index)
      : index_(index), rootBefore_(index->header.RootNode), countBefore_(index->header.ActiveCount) {
    const size_t nodeSize = HostOf(index)->header.NodeSize;
    if (Storage().size() < nodeSize * kCapacity) Storage().resize(nodeSize * kCapacity);
    nodeSize_ = nodeSize;
  }

  // Call before the first change of an existing node in this operation.
  void Capture(NodeBuffer* b) {
    // The first image of a node wins. A later capture would hold a half-changed node, and Fail
    // would restore that.
    for (int i = 0; i < count_; ++i) {
      if (positions_[i] == b->position) return;
    }
    if (count_ == kCapacity) return;
    // The image of a clean buffer is the node on disk (its header included,
    // as loading and writing keep them in step).
    positions_[count_] = b->position;
    std::memcpy(Storage().data() + nodeSize_ * count_, b->image, nodeSize_);
    ++count_;
  }

  // Puts back what was changed; returns rc with EngineError set to it.
  int Fail(int rc) {
    // Nodes added by the operation have no image and need none: once the old nodes and the old
    // root are back, nothing in them leads to the new ones.
    for (int i = count_ - 1; i >= 0; --i) {
      RestoreNodeImage(index_, positions_[i], Storage().data() + nodeSize_ * i);
    }
    if (index_->header.RootNode != rootBefore_ || index_->header.ActiveCount != countBefore_) {
      index_->header.RootNode = rootBefore_;
      index_->header.ActiveCount = countBefore_;
      // Written only when the policy puts headers on disk at once, since then the changed values
      // may already be there.
      if (GetWritePolicy()->WritesIndexHeadersAtOnce()) WriteFileHeaders(index_);
    }
    count_ = 0;
    // Set last, so that the caller sees the error that stopped the operation and not one left by
    // the restoring above.
    return SetEngineError(rc);
  }

 private:
  // A leaf, its right sibling and one node on each of nine levels above.
  static constexpr int kCapacity = 12;
  static std::vector<uint8_t>& Storage() {
    static std::vector<uint8_t> storage;
    return storage;
  }
  FileControlBlock* index_;
  uint32_t rootBefore_;
  uint32_t countBefore_;
  size_t nodeSize_ = 0;
  uint32_t positions_[kCapacity] = {};
  int count_ = 0;
};

// Returns how many of the n entries stay in the lower node. For n = 14, mode 0 keeps 7, mode 1
// keeps 12 and the other modes keep 3. Modes 1 and up thus leave the larger part free on one
// chosen side.
int ChooseSplitPoint(NodeBuffer* b, int n, int splitMode) {
  int s;
  if (splitMode == 0) {
    s = n / 2;
  } else if (splitMode == 1) {
    s = 6 * n / 7;
  } else {
    s = n / 7 + 1;
  }
  // Each half needs an entry, and the lower one must fit its node; otherwise the split falls back
  // to the middle.
  if (s < 1 || s >= n || EntryEnd(b, s) > b->maxBytes) s = n / 2;
  return s;
}

// Inserts (key, pointer) into node b in front of entry `at`, splitting full
// nodes up the path stack. Returns 0 or the failing step's error.
int InsertIntoNode(FileControlBlock* index, NodeBuffer* b, int at, const uint8_t* key, uint32_t pointer,
                   int splitMode, IndexChange* change) {
  // Relies on the path that ADDKEY has just recorded in pathStack. The loop runs once for each
  // level that splits, with the parent as the next b.
  Engine& e = TheEngine();
  const KeyRules rules = RulesOf(*index);
  const size_t k = static_cast<size_t>(rules.length);
  uint8_t entryKey[kMaxKeyLength];
  std::memcpy(entryKey, key, k);
  uint32_t entryPointer = pointer;
  for (;;) {
    change->Capture(b);
    // Taken before the insertion, so n includes the new entry. WriteNode and the split below work
    // with this count.
    const int n = b->EntryCount + 1;
    const bool leaf = b->LeafFlag != 0;
    // Saved before the entries move: in a split the upper leaf takes over the old high key and the
    // lower one gets a new one.
    if (leaf) std::memcpy(e.savedHighKey, HighKey(b), k);
    // An `at` of 0, from the search of an empty leaf, becomes 1; a place beyond the end becomes
    // the end.
    if (at < 1 || at > b->EntryCount) at = b->EntryCount + 1;
    // The entry goes in first and the node is measured afterwards, so an overfull node exists
    // until the split and its image needs room for one entry beyond maxBytes.
    InsertEntry(b, at, entryKey, entryPointer);
    if (b->BytesUsed <= b->maxBytes) return WriteNode(b, n);

    // Split. The node being split is the most recently used buffer, so
    // taking a buffer for the new node never takes it.
    StampNodeUse(b);
    const uint32_t oldPosition = b->position;
    NodeBuffer* fresh = AllocateIndexNode(index, leaf);
    if (fresh == nullptr) return EngineError();
    const uint32_t newPosition = fresh->position;
    const int s = ChooseSplitPoint(b, n, splitMode);
    // The separator is the last key that stays below. A leaf 10, 20, 30, 40 with high key 50 that
    // takes in 35 has n = 5 and s = 2: it keeps 10 and 20 with high key 20, and the new leaf gets
    // 30, 35, 40 with high key 50.
    std::memcpy(e.separatorKey, EntryKey(b, s), k);
    MoveUpperEntries(b, s, fresh);
    if (leaf) {
      std::memcpy(HighKey(fresh), e.savedHighKey, k);
      std::memcpy(HighKey(b), e.separatorKey, k);
    }
    // The new node must take over the right link before b is pointed at it, or the rest of the
    // level would be cut off. Left links are kept in leaves alone, for PreviousKey and LastKey.
    fresh->RightSibling = b->RightSibling;
    fresh->LeafFlag = b->LeafFlag;
    if (leaf) fresh->LeftSibling = oldPosition;
    b->RightSibling = newPosition;
    b->EntryCount = static_cast<int16_t>(s);
    fresh->EntryCount = static_cast<int16_t>(n - s);
    const uint32_t rightOfNew = fresh->RightSibling;
    // The new node goes to WriteNode ahead of the one that links to it.
    if (const int rc = WriteNode(fresh, n - s)) return rc;
    if (const int rc = WriteNode(b, s)) return rc;
    // The leaf beyond the new one still points left to b. Left so, PreviousKey would find that b's
    // right link does not lead back and report kLeafChainBroken.
    if (leaf && rightOfNew != 0) {
      NodeBuffer* sibling = GetNodeBuffer(rightOfNew, index);
      if (sibling == nullptr) return EngineError();
      change->Capture(sibling);
      sibling->LeftSibling = newPosition;
      if (const int rc = WriteNode(sibling, sibling->EntryCount)) return rc;
    }

    uint8_t separator[kMaxKeyLength];
    std::memcpy(separator, e.separatorKey, k);
    // Slot 0 of the stack holds 0, and the depth never drops below it. Reading 0 therefore means
    // that the node just split had no parent.
    const uint32_t parentPosition = e.pathStack[e.pathDepth];
    if (e.pathDepth > 0) --e.pathDepth;
    if (parentPosition == 0) {
      // The tree grows by a level. The new root gets two entries, the separator for the old node
      // and all 0xFF for the new one, so that the level above covers the whole key range. RootNode
      // moves only after the root has been written.
      NodeBuffer* root = AllocateIndexNode(index, false);
      if (root == nullptr) return EngineError();
      uint8_t top[kMaxKeyLength];
      std::memset(top, 0xFF, k);
      InsertEntry(root, 1, separator, oldPosition);
      InsertEntry(root, 2, top, newPosition);
      if (const int rc = WriteNode(root, 2)) return rc;
      return CreateRootNode(index, root->position);
    }
    NodeBuffer* parent = GetNodeBuffer(parentPosition, index);
    if (parent == nullptr) return EngineError();
    // Finds the entry that covers the separator, which is the one still pointing to the node that
    // was split. If the parent was not the right node of its level, the right links lead on to it.
    int r = NodeSearch(parent, separator, Mode::kL, rules);
    NodeVisits visits(index);
    while (r == kMoveRight) {
      if (parent->RightSibling == 0 || !visits.Another()) EngineFatalError(kFatalInsertNoEntry);
      parent = GetNodeBuffer(parent->RightSibling, index);
      if (parent == nullptr) return EngineError();
      r = NodeSearch(parent, separator, Mode::kL, rules);
    }
    if (r == kNotHere) EngineFatalError(kFatalInsertNoEntry);
    change->Capture(parent);
    // The old entry keeps its key and now leads to the upper half; the separator is then inserted
    // in front of it for the lower half. If 50 led to A and A split at 20 into A and B, 50 now
    // leads to B and 20 to A.
    const uint32_t previousChild = EntryPointer(parent, r);
    SetEntryPointer(parent, r, newPosition);
    std::memcpy(entryKey, separator, k);
    entryPointer = previousChild;
    at = r;
    b = parent;
  }
}

// Removes leaf entry `entry` of b and updates the count; all or nothing.
int RemoveLeafEntry(FileControlBlock* index, NodeBuffer* b, int entry) {
  IndexChange change(index);
  change.Capture(b);
  // The node is neither merged nor unlinked when it runs empty, and its high key is not touched,
  // so the parents' entries stay right. This is why the searches and cursor moves have to pass
  // empty leaves.
  RemoveEntry(b, entry);
  if (const int rc = WriteNode(b, b->EntryCount)) return change.Fail(rc);
  if (const int rc = AdjustEntryCount(index, -1)) return change.Fail(rc);
  return 0;
}

}  // namespace

// Adds a node at the end of the file that holds the index and returns a buffer for it, or null on
// failure. The caller still has to fill it, write it and link it in.
NodeBuffer* AllocateIndexNode(FileControlBlock* index, bool leaf) {
  FileControlBlock* host = HostOf(index);
  const uint32_t nodeSize = host->header.NodeSize;
  uint32_t position;
  if (host->header.FileType == kVariableDataFile) {
    // In a variable-length data file a node lives in a slot of its own: the slot header comes
    // first, and the node's position is the byte after it.
    const uint32_t slot = ExtendFile(host, nodeSize + static_cast<uint32_t>(kSlotHeaderSize));
    if (slot == 0) return nullptr;
    uint8_t raw[kSlotHeaderSize];
    EncodeSlotHeader(SlotHeader{kSlotNode, static_cast<uint16_t>(nodeSize), static_cast<uint16_t>(nodeSize)}, raw);
    if (ReadWriteAt(host, slot, raw, sizeof raw, true) != 0) return nullptr;
    position = slot + static_cast<uint32_t>(kSlotHeaderSize);
  } else {
    position = ExtendFile(host, nodeSize);
    if (position == 0) return nullptr;
  }
  // The file has just grown, so the cache size is set again before a buffer is taken for the new
  // node.
  if (host->header.FileType == kIndexFile) SizeNodeCache();
  if (GetWritePolicy()->WritesIndexHeadersAtOnce() && WriteFileHeaders(host) != 0) return nullptr;
  return TakeBufferForNewNode(position, index, leaf);
}

// Only records the position in the header, so the node itself must be written first. When the
// policy does not write headers at once, the change stays in the control block here.
int CreateRootNode(FileControlBlock* index, uint32_t position) {
  index->header.RootNode = position;
  if (GetWritePolicy()->WritesIndexHeadersAtOnce()) return WriteFileHeaders(index);
  return 0;
}

int AdjustEntryCount(FileControlBlock* index, int delta) {
  // A delta of -1 becomes 0xFFFFFFFF, and unsigned addition wraps: 5 entries become 4.
  index->header.ActiveCount += static_cast<uint32_t>(delta);
  if (GetWritePolicy()->WritesIndexHeadersAtOnce()) return WriteFileHeaders(index);
  return 0;
}

// Adds a key for the record at `position`; returns 0 or an error code, with the index put back if
// the insertion fails after it began. `key` must hold the index's full key length.
int ADDKEY(int indexNumber, const uint8_t* key, uint32_t position, int splitMode) {
  Engine& e = TheEngine();
  ClearEngineError();
  // Position 0 is what the lookups return for "not found", so no entry may carry it.
  if (position == 0) return SetEngineError(kKeyPositionZero);
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) return EngineError();
  if (const int rc = MarkFileUpdating(index)) return SetEngineError(rc);
  const KeyRules rules = RulesOf(*index);
  const size_t k = static_cast<size_t>(rules.length);
  std::memcpy(e.workKey, key, k);
  // In an index that allows duplicates, the last four bytes of the stored key are the record
  // position. Equal keys of different records thus differ: position 258 ends the key with 00 00 01
  // 02. What the caller had in those bytes is overwritten.
  if (index->header.DuplicateFlag == 1) sys::StoreU32BigEndian(e.workKey + k - 4, position);
  uint8_t work[kMaxKeyLength];
  // The descent and the insertion use this local copy, as workKey is shared by the engine.
  std::memcpy(work, e.workKey, k);

  IndexChange change(index);
  // The first key makes a leaf that is also the root. Its high key of all 0xFF lets it take later
  // keys up to the top of the range.
  if (index->header.RootNode == 0) {
    NodeBuffer* root = AllocateIndexNode(index, true);
    if (root == nullptr) return change.Fail(EngineError());
    InsertEntry(root, 1, work, position);
    std::memset(HighKey(root), 0xFF, k);
    if (const int rc = WriteNode(root, 1)) return change.Fail(rc);
    if (const int rc = CreateRootNode(index, root->position)) return change.Fail(rc);
    if (const int rc = AdjustEntryCount(index, 1)) return change.Fail(rc);
    return 0;
  }

  // The zero in slot 0 is the end mark InsertIntoNode looks for when the root itself splits.
  e.pathDepth = 0;
  e.pathStack[0] = 0;
  uint32_t at = index->header.RootNode;
  NodeBuffer* b = nullptr;
  NodeBuffer view;  // upper levels are only looked at; the leaf is loaded
  NodeVisits visits(index);
  for (;;) {
    if (!visits.Another()) EngineFatalError(kFatalInsertNoEntry);
    b = PeekNodeBuffer(at, index, &view);
    if (b != nullptr && b->LeafFlag != 0 && b == &view) b = GetNodeBuffer(at, index);
    // Nothing has been changed during the descent, so there is nothing for change.Fail to put
    // back.
    if (b == nullptr) return EngineError();
    const int r = NodeSearch(b, work, Mode::kL, rules);
    if (r == kMoveRight) {
      at = b->RightSibling;
      if (at == 0) EngineFatalError(kFatalInsertZero);
      continue;
    }
    if (b->LeafFlag != 0) break;
    if (r == kNotHere) EngineFatalError(kFatalInsertNoEntry);
    if (e.pathDepth + 1 >= kPathStackSize) EngineFatalError(kFatalTreeTooDeep);
    // Pushed only when going down. After a step to the right, the path thus names the node whose
    // entry was really followed.
    e.pathStack[++e.pathDepth] = at;
    at = EntryPointer(b, r);
    if (at == 0) EngineFatalError(kFatalInsertZero);
  }
  // The leaf search met an equal key. In an index with duplicates that means the same key for the
  // same record.
  if (e.search.comparison == 0) return SetEngineError(kKeyPresent);
  if (const int rc = InsertIntoNode(index, b, e.search.foundEntry, work, position, splitMode, &change)) {
    return change.Fail(rc);
  }
  // The count moves after the entry is in, and a failure here takes back both.
  if (const int rc = AdjustEntryCount(index, 1)) return change.Fail(rc);
  return 0;
}

// Removes the entry for this key and record. The key is built as in ADDKEY, with the position in
// its last four bytes when duplicates are allowed. No path is recorded, because a removal changes
// the leaf and the count but no upper node.
int DeleteKey(int indexNumber, const uint8_t* key, uint32_t position) {
  Engine& e = TheEngine();
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) return EngineError();
  if (const int rc = MarkFileUpdating(index)) return SetEngineError(rc);
  const KeyRules rules = RulesOf(*index);
  const size_t k = static_cast<size_t>(rules.length);
  std::memcpy(e.workKey, key, k);
  if (index->header.DuplicateFlag == 1) sys::StoreU32BigEndian(e.workKey + k - 4, position);
  uint8_t work[kMaxKeyLength];
  std::memcpy(work, e.workKey, k);
  if (index->header.RootNode == 0) return SetEngineError(kKeyNotPresent);

  uint32_t at = index->header.RootNode;
  NodeBuffer* b = nullptr;
  NodeBuffer view;
  int r;
  NodeVisits visits(index);
  for (;;) {
    if (!visits.Another()) EngineFatalError(kFatalDeleteNoEntry);
    b = PeekNodeBuffer(at, index, &view);
    if (b != nullptr && b->LeafFlag != 0 && b == &view) b = GetNodeBuffer(at, index);
    if (b == nullptr) return EngineError();
    r = NodeSearch(b, work, Mode::kL, rules);
    if (r == kMoveRight) {
      at = b->RightSibling;
      if (at == 0) EngineFatalError(kFatalDeleteZero);
      continue;
    }
    if (b->LeafFlag != 0) break;
    if (r == kNotHere) EngineFatalError(kFatalDeleteNoEntry);
    at = EntryPointer(b, r);
    if (at == 0) EngineFatalError(kFatalDeleteZero);
  }
  // Mode L stops at the first key at or above the wanted one, so an entry number alone does not
  // prove a match; the comparison must be 0.
  if (r < 1 || e.search.comparison != 0) return SetEngineError(kKeyNotPresent);
  // In an index without duplicates the key may belong to another record, whose entry must stay.
  if (LeafEntryPosition(b, r) != position) return SetEngineError(kKeyPositionDiffers);
  return RemoveLeafEntry(index, b, r);
}

// Removes a key without knowing its record and returns the position it led to, or 0.
uint32_t DeleteUniqueKey(int indexNumber, const uint8_t* key) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) return 0;
  // Keys here end with a record position, which the key alone does not settle, so the caller has
  // to use DeleteKey.
  if (index->header.DuplicateFlag == 1) {
    SetEngineError(kUniqueDeleteRefused);
    return 0;
  }
  if (MarkFileUpdating(index) != 0) return 0;
  NodeBuffer* leaf = nullptr;
  bool failed = false;
  // Passing no view yields a leaf buffer that may be changed.
  const int r = SearchDescent(index, key, Mode::kE, &leaf, &failed, nullptr);
  if (failed) return 0;
  if (r < 1 || leaf == nullptr) {
    SetEngineError(kKeyNotPresent);
    return 0;
  }
  // Read before the removal, after which entry r is another one or gone.
  const uint32_t position = LeafEntryPosition(leaf, r);
  if (RemoveLeafEntry(index, leaf, r) != 0) return 0;
  return position;
}

// Looks for the whole key, including the four position bytes in an index with duplicates. A result
// of 0 with EngineError 0 means the key is absent; FindKeyAtOrBefore relies on that difference.
uint32_t FindKey(int indexNumber, const uint8_t* key) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) return 0;
  NodeBuffer* leaf = nullptr;
  NodeBuffer view;
  bool failed = false;
  const int r = SearchDescent(index, key, Mode::kE, &leaf, &failed, &view);
  if (failed) return 0;
  const SearchState& s = TheEngine().search;
  // The cursor is set on a miss as well, at the place where the key would stand. FindKeyLess and
  // FindKeyAtOrBefore step back from there.
  index->cursorLeaf = s.leaf;
  index->cursorEntry = static_cast<int16_t>(s.foundEntry);
  if (r < 1 || leaf == nullptr) return 0;
  return LeafEntryPosition(leaf, r);
}

uint32_t FindKeyAtOrAfter(int indexNumber, const uint8_t* key, uint8_t* found) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) {
    EmptyFoundKey(found, 1);
    return 0;
  }
  NodeBuffer* leaf = nullptr;
  NodeBuffer view;
  bool failed = false;
  const int r = SearchDescent(index, key, Mode::kS, &leaf, &failed, &view);
  if (failed || r < 1 || leaf == nullptr) {
    // Without an entry the cursor is taken off the index, so a following NextKey returns 0 and
    // does not go on from an old place.
    index->cursorLeaf = 0;
    index->cursorEntry = 0;
    EmptyFoundKey(found, index->header.KeyLength);
    return 0;
  }
  index->cursorLeaf = TheEngine().search.leaf;
  index->cursorEntry = static_cast<int16_t>(r);
  CopyFoundKey(leaf, r, found);
  return LeafEntryPosition(leaf, r);
}

uint32_t FindKeyGreater(int indexNumber, const uint8_t* key, uint8_t* found) {
  uint8_t local[kMaxKeyLength];
  // The key that was found is needed for the comparison below even if the caller does not want it.
  // `found` and `key` must be separate buffers, or the comparison would see the result twice.
  uint8_t* out = found != nullptr ? found : local;
  const uint32_t position = FindKeyAtOrAfter(indexNumber, key, out);
  if (position == 0) return 0;
  FileControlBlock* index = FileSlot(indexNumber);
  if (CompareKeyBytes(out, key, index->header.KeyLength, index->header.KeyType) == 0) {
    // One step is enough, since keys ascend strictly. NextKey starts from the cursor that
    // FindKeyAtOrAfter has just set.
    return NextKey(indexNumber, found);
  }
  return position;
}

uint32_t FindKeyLess(int indexNumber, const uint8_t* key, uint8_t* found) {
  // The position returned is of no use here, only the cursor. With keys 10, 20, 30, key 20 puts it
  // on entry 2 and PreviousKey gives 10; key 25 puts it on entry 3 and gives 20.
  FindKey(indexNumber, key);
  if (EngineError() != 0) {
    FileControlBlock* index = FileSlot(indexNumber);
    EmptyFoundKey(found, index != nullptr ? index->header.KeyLength : 1);
    return 0;
  }
  return PreviousKey(indexNumber, found);
}

uint32_t FindKeyAtOrBefore(int indexNumber, const uint8_t* key, uint8_t* found) {
  const uint32_t position = FindKey(indexNumber, key);
  if (position != 0) {
    FileControlBlock* index = FileSlot(indexNumber);
    if (found != nullptr) std::memcpy(found, key, static_cast<size_t>(index->header.KeyLength));
    return position;
  }
  // FindKey returned 0: an error ends the search, while a plain miss has left the cursor just past
  // the key wanted.
  if (EngineError() != 0) {
    FileControlBlock* index = FileSlot(indexNumber);
    EmptyFoundKey(found, index != nullptr ? index->header.KeyLength : 1);
    return 0;
  }
  return PreviousKey(indexNumber, found);
}

uint32_t FirstKey(int indexNumber, uint8_t* found) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) {
    EmptyFoundKey(found, 1);
    return 0;
  }
  const int k = index->header.KeyLength;
  // Cleared first, so that an early return leaves the cursor off the index.
  index->cursorLeaf = 0;
  index->cursorEntry = 0;
  uint32_t at = index->header.RootNode;
  if (at == 0) {
    EmptyFoundKey(found, k);
    return 0;
  }
  NodeBuffer view;
  NodeVisits visits(index);
  NodeBuffer* b = PeekNodeBuffer(at, index, &view);
  // Goes down through first entries. One visit count serves this loop and the walk along the
  // leaves below.
  while (b != nullptr && b->LeafFlag == 0) {
    if (b->EntryCount < 1 || !visits.Another()) EngineFatalError(kFatalFirstLeafZero);
    at = EntryPointer(b, 1);
    if (at == 0) EngineFatalError(kFatalFirstLeafZero);
    b = PeekNodeBuffer(at, index, &view);
  }
  // The leftmost leaves may have lost their entries; the first key is in the first leaf that has
  // one.
  while (b != nullptr && b->EntryCount <= 0) {
    if (b->RightSibling == 0) {
      EmptyFoundKey(found, k);
      return 0;
    }
    if (!visits.Another()) EngineFatalError(kFatalFirstLeafZero);
    at = b->RightSibling;
    b = PeekNodeBuffer(at, index, &view);
  }
  if (b == nullptr) {
    EmptyFoundKey(found, k);
    return 0;
  }
  index->cursorLeaf = at;
  index->cursorEntry = 1;
  CopyFoundKey(b, 1, found);
  return LeafEntryPosition(b, 1);
}

uint32_t LastKey(int indexNumber, uint8_t* found) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) {
    EmptyFoundKey(found, 1);
    return 0;
  }
  const int k = index->header.KeyLength;
  index->cursorLeaf = 0;
  index->cursorEntry = 0;
  uint32_t at = index->header.RootNode;
  if (at == 0) {
    EmptyFoundKey(found, k);
    return 0;
  }
  NodeBuffer view;
  NodeVisits visits(index);
  NodeBuffer* b = PeekNodeBuffer(at, index, &view);
  while (b != nullptr && b->LeafFlag == 0) {
    // The last key lies under the last node of a level, so right links are followed to their end
    // before going down.
    while (b != nullptr && b->RightSibling != 0) {
      if (!visits.Another()) EngineFatalError(kFatalLastLeafZero);
      at = b->RightSibling;
      b = PeekNodeBuffer(at, index, &view);
    }
    if (b == nullptr) break;
    if (b->EntryCount < 1 || !visits.Another()) EngineFatalError(kFatalLastLeafZero);
    at = EntryPointer(b, b->EntryCount);
    if (at == 0) EngineFatalError(kFatalLastLeafZero);
    b = PeekNodeBuffer(at, index, &view);
  }
  // The rightmost leaf can be empty too, and the left links lead back to the nearest leaf with an
  // entry.
  while (b != nullptr && b->EntryCount <= 0) {
    if (b->LeftSibling == 0) {
      EmptyFoundKey(found, k);
      return 0;
    }
    if (!visits.Another()) EngineFatalError(kFatalLastLeafZero);
    at = b->LeftSibling;
    b = PeekNodeBuffer(at, index, &view);
  }
  if (b == nullptr) {
    EmptyFoundKey(found, k);
    return 0;
  }
  index->cursorLeaf = at;
  index->cursorEntry = b->EntryCount;
  CopyFoundKey(b, b->EntryCount, found);
  return LeafEntryPosition(b, b->EntryCount);
}

uint32_t NextKey(int indexNumber, uint8_t* found) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) {
    EmptyFoundKey(found, 1);
    return 0;
  }
  NodeBuffer view;
  NodeVisits visits(index);
  // cursorEntry is the entry last returned, and 0 stands before the first. At the end of the chain
  // cursorLeaf becomes 0, and further calls return 0 until a search sets the cursor again.
  while (index->cursorLeaf != 0) {
    if (!visits.Another()) {
      // A looping chain is reported as an error here, not as a fatal stop, and the cursor is
      // dropped so that the next call does not go round again.
      index->cursorLeaf = 0;
      index->cursorEntry = 0;
      SetEngineError(kLeafChainBroken);
      break;
    }
    NodeBuffer* b = PeekNodeBuffer(index->cursorLeaf, index, &view);
    if (b == nullptr) break;
    if (index->cursorEntry < b->EntryCount) {
      if (index->cursorEntry < 0) index->cursorEntry = 0;
      ++index->cursorEntry;
      CopyFoundKey(b, index->cursorEntry, found);
      return LeafEntryPosition(b, index->cursorEntry);
    }
    index->cursorLeaf = b->RightSibling;
    index->cursorEntry = 0;
  }
  EmptyFoundKey(found, index->header.KeyLength);
  return 0;
}

uint32_t PreviousKey(int indexNumber, uint8_t* found) {
  ClearEngineError();
  FileControlBlock* index = IndexBlock(indexNumber);
  if (index == nullptr) {
    EmptyFoundKey(found, 1);
    return 0;
  }
  const int k = index->header.KeyLength;
  NodeBuffer view, leftView;
  NodeVisits visits(index);
  while (index->cursorLeaf != 0) {
    if (!visits.Another()) {
      index->cursorLeaf = 0;
      index->cursorEntry = 0;
      SetEngineError(kLeafChainBroken);
      break;
    }
    NodeBuffer* b = PeekNodeBuffer(index->cursorLeaf, index, &view);
    if (b == nullptr) break;
    // Entries 1 and 0 have nothing before them in this leaf, so the step goes to the left sibling.
    if (index->cursorEntry >= 2) {
      // A cursor left beyond entries removed since is brought back first.
      if (index->cursorEntry > b->EntryCount + 1) index->cursorEntry = static_cast<int16_t>(b->EntryCount + 1);
      // Tested again because the leaf may have become empty, which brings the cursor to 1. A
      // cursor at 9 in a leaf of 4 entries is brought to 5 and then steps to 4.
      if (index->cursorEntry >= 2) {
        --index->cursorEntry;
        CopyFoundKey(b, index->cursorEntry, found);
        return LeafEntryPosition(b, index->cursorEntry);
      }
    }
    const uint32_t leftPosition = b->LeftSibling;
    if (leftPosition == 0) {
      index->cursorLeaf = 0;
      index->cursorEntry = 0;
      break;
    }
    const uint32_t leftOf = index->cursorLeaf;
    NodeBuffer* left = PeekNodeBuffer(leftPosition, index, &leftView);
    if (left == nullptr) break;
    // The left sibling must link back to the leaf the cursor came from; otherwise entries between
    // the two could be passed over unseen. The cursor stays where it was.
    if (left->RightSibling != leftOf) {
      SetEngineError(kLeafChainBroken);
      EmptyFoundKey(found, k);
      return 0;
    }
    if (left->EntryCount < 0) EngineFatalError(kFatalNegativeEntryCount);
    index->cursorLeaf = leftPosition;
    // Placed on the last entry of the left leaf, which is the result. If that leaf is empty this
    // is 0, and the loop goes on to the next one on the left.
    index->cursorEntry = left->EntryCount;
    if (left->EntryCount > 0) {
      CopyFoundKey(left, left->EntryCount, found);
      return LeafEntryPosition(left, left->EntryCount);
    }
  }
  EmptyFoundKey(found, k);
  return 0;
}

// Taken from the header without a walk, so it is as right as the calls of AdjustEntryCount have
// kept it. A fixed-length data file is refused by IndexBlock and gives 0.
uint32_t CountIndexEntries(int file) {
  ClearEngineError();
  FileControlBlock* block = IndexBlock(file);
  return block != nullptr ? block->header.ActiveCount : 0;
}

uint32_t GetRootNode(int file) {
  ClearEngineError();
  // Asks for the control block directly, without the file kind test of IndexBlock. A result of 0
  // means no root or no such open file.
  FileControlBlock* block = GetFileControlBlock(file);
  return block != nullptr ? block->header.RootNode : 0;
}

}  // namespace isam
