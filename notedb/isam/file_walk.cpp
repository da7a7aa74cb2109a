/*
 * Checks that a data file and its indexes agree, in steps of limited work. Each index is walked
 * first, level by level from its root and along the right links, testing every node against what
 * the level above promised and every leaf entry against its record. A physical scan of the data
 * file then counts the keys its records should have and compares the counts with the entries
 * found. All progress is kept in the object, so Step can be called until the walk is over; the
 * first damage ends it. The files must stay open between steps, and changes made to them meanwhile
 * can look like damage.
 */
#include "notedb/isam/file_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/node_entries.h"

namespace isam {
namespace {

// Compared with depth_, which is 0 at the root, so levels 0 to 10 are accepted.
constexpr int kDeepestTree = 10;

// Falls back to the number when the slot gives no block, so a message can still name a file that
// is not open.
std::string NameOf(int file) {
  const FileControlBlock* block = FileSlot(file);
  return "\"" + (block != nullptr ? block->name : std::to_string(file)) + "\"";
}

}  // namespace

// The index list ends at its first negative number or at kIndexListSize. Without indexes the walk
// goes straight to the records. StartIndex may already fail here, so the walk can be over before
// the first Step.
DataFileWalk::DataFileWalk(int dataFile, RecordCheck check) : dataFile_(dataFile), check_(std::move(check)) {
  const int16_t* list = GetIndexList(dataFile);
  for (int i = 0; list != nullptr && i < kIndexListSize && list[i] >= 0; ++i) indexes_.push_back(list[i]);
  entries_.assign(indexes_.size(), 0);
  keyed_.assign(indexes_.size(), 0);
  StartIndex();
}

// Returns true once the walk is over. A node, a leaf entry and a record cost one unit each, but a
// node once begun is finished: Step(1) on a leaf of 20 entries spends 21.
bool DataFileWalk::Step(int work) {
  // Must be alive before any engine call below, so that a fatal stop arrives as the exception
  // caught here and is reported as damage.
  FatalStopsThrow guard;
  try {
    while (work > 0 && phase_ != Phase::kOver) {
      if (phase_ == Phase::kTree) {
        TreeStep(&work);
      } else {
        RecordStep(&work);
      }
    }
  } catch (const FatalStop& stop) {
    const std::string where = phase_ == Phase::kTree ? NameOf(indexes_[which_]) : NameOf(dataFile_);
    Fail(where + " is damaged (engine stop " + std::to_string(stop.number) + ")");
  }
  return Over();
}

// Keeps the first message only. Setting the phase is what stops Step's loop, so callers must
// return right after it.
void DataFileWalk::Fail(const std::string& what) {
  if (damage_.empty()) damage_ = what;
  phase_ = Phase::kOver;
}

void DataFileWalk::StartIndex() {
  if (which_ >= indexes_.size()) {
    phase_ = Phase::kRecords;
    const FileControlBlock* data = GetFileControlBlock(dataFile_);
    if (data == nullptr) return Fail(NameOf(dataFile_) + " is not open");
    // Where the first record can lie. With fixed records of 50 bytes that is 150, the first
    // multiple not below 128. In a variable-length file a position points behind the slot header,
    // so with NodeSize 512 it is 518.
    scanFrom_ = data->header.FileType == kFixedDataFile
                    ? FirstRecordPosition(data->header.RecordLength)
                    : static_cast<uint32_t>(data->header.NodeSize) + static_cast<uint32_t>(kSlotHeaderSize);
    return;
  }
  FileControlBlock* index = GetFileControlBlock(indexes_[which_]);
  if (index == nullptr) return Fail(NameOf(indexes_[which_]) + " is not open");
  depth_ = 0;
  leafEntries_ = 0;
  // Node size and NUMREC come from the host, while root, key length and entry count come from the
  // index's own header.
  const FileHeader& host = HostOf(index)->header;
  nodeSize_ = host.NodeSize;
  // One flag for each node place. The extra one covers a node at NUMREC itself: 4096 with nodes of
  // 512 bytes gives 9 flags, and place 8 is valid.
  visited_.assign(nodeSize_ == 0 ? 0 : static_cast<size_t>(host.NUMREC) / nodeSize_ + 1, false);
  // The root is treated as if a parent pointed to it with an all-0xFF key, so the top level passes
  // through the same checks as the others.
  expected_.assign(1, index->header.RootNode);
  expectedLast_.assign(static_cast<size_t>(index->header.KeyLength), 0xFF);
  next_.clear();
  nextLast_.clear();
  levelAt_ = 0;
  at_ = index->header.RootNode;
  previous_ = 0;
  lastKey_.clear();
  lastNodeEnd_.clear();
  if (at_ == 0) {
    // An empty index.
    if (index->header.ActiveCount != 0) return Fail(NameOf(indexes_[which_]) + " has no root but counts entries");
    // With at_ 0 and nothing expected, the next TreeStep goes to EndLevel, which closes this index
    // with zero entries.
    expected_.clear();
  }
}

void DataFileWalk::TreeStep(int* work) {
  if (at_ != 0) return LookAtNode(work);
  EndLevel();
}

// The level's right links have ended: it must have held exactly the nodes
// the level above points to, and end with the all-0xFF key.
void DataFileWalk::EndLevel() {
  const int number = indexes_[which_];
  FileControlBlock* index = GetFileControlBlock(number);
  if (index == nullptr) return Fail(NameOf(number) + " is not open");
  // Catches a level that ends too early; LookAtNode catches one that runs on too long.
  if (levelAt_ != expected_.size()) {
    return Fail(NameOf(number) + " level " + std::to_string(depth_) + " holds other nodes than its parents point to");
  }
  const std::string top(static_cast<size_t>(index->header.KeyLength), '\xFF');
  if (!expected_.empty() && lastNodeEnd_ != top) {
    return Fail(NameOf(number) + " level " + std::to_string(depth_) + " does not end in the highest key");
  }
  // The empty case is tested first because leaves_ may still describe the previous index.
  if (expected_.empty() || leaves_) {
    if (leafEntries_ != index->header.ActiveCount) {
      return Fail(NameOf(number) + " counts " + std::to_string(index->header.ActiveCount) + " entries but holds " +
                  std::to_string(leafEntries_));
    }
    entries_[which_] = leafEntries_;
    ++which_;
    return StartIndex();
  }
  if (++depth_ > kDeepestTree) return Fail(NameOf(number) + " is deeper than " + std::to_string(kDeepestTree) + " levels");
  // The pointers gathered from this branch level, left to right, become the exact node order
  // required of the level below.
  expected_ = std::move(next_);
  expectedLast_ = std::move(nextLast_);
  next_.clear();
  nextLast_.clear();
  levelAt_ = 0;
  at_ = expected_.empty() ? 0 : expected_.front();
  previous_ = 0;
  lastKey_.clear();
  lastNodeEnd_.clear();
}

void DataFileWalk::LookAtNode(int* work) {
  const int number = indexes_[which_];
  const std::string name = NameOf(number);
  FileControlBlock* index = GetFileControlBlock(number);
  if (index == nullptr) return Fail(name + " is not open");
  const std::string node = name + " node " + std::to_string(at_);
  if (levelAt_ >= expected_.size() || expected_[levelAt_] != at_) {
    return Fail(name + " level " + std::to_string(depth_) + " holds other nodes than its parents point to");
  }
  // Nodes of an index file lie at multiples of its node size, within it.
  const size_t place = nodeSize_ == 0 ? visited_.size() : at_ / nodeSize_;
  // A node size of 0 makes `place` equal the vector's size, so the first test fails before the
  // remainder could divide by zero.
  if (place >= visited_.size() || at_ % nodeSize_ != 0) return Fail(node + " lies outside the file's nodes");
  if (visited_[place]) return Fail(node + " is reached twice");
  visited_[place] = true;
  NodeBuffer* b = GetNodeBuffer(at_, index);
  if (b == nullptr) return Fail(node + " cannot be read");
  --*work;
  const bool leaf = b->LeafFlag != 0;
  if (levelAt_ == 0) {
    leaves_ = leaf;
  } else if (leaf != leaves_) {
    return Fail(name + " level " + std::to_string(depth_) + " mixes leaves and branches");
  }
  // Must come before the entries are read, since the loop below trusts EntryCount to stay within
  // the node.
  if (b->EntryCount < 0 || b->EntryCount > b->maxEntries || b->BytesUsed > b->maxBytes) {
    return Fail(node + " holds more than a node may");
  }
  // Only leaves are linked to the left; a branch must hold 0 there, as must the first leaf.
  if (leaf ? b->LeftSibling != previous_ : b->LeftSibling != 0) return Fail(node + " has a wrong left link");
  // An empty leaf is accepted, but an empty branch has no last key for `entries.back()` below.
  if (!leaf && b->EntryCount == 0) return Fail(node + " is an empty branch");
  const size_t k = static_cast<size_t>(index->header.KeyLength);
  // Copied out first: reading records may reuse the node's buffer.
  std::vector<std::pair<std::string, uint32_t>> entries;
  for (int i = 1; i <= b->EntryCount; ++i) {
    entries.emplace_back(std::string(reinterpret_cast<const char*>(EntryKey(b, i)), k),
                         leaf ? LeafEntryPosition(b, i) : EntryPointer(b, i));
  }
  const std::string end = leaf ? std::string(reinterpret_cast<const char*>(HighKey(b)), k)
                               : entries.back().first;
  const uint32_t right = b->RightSibling;
  const uint8_t keyType = index->header.KeyType;
  auto compare = [&](const std::string& x, const std::string& y) {
    return CompareKeyBytes(reinterpret_cast<const uint8_t*>(x.data()), reinterpret_cast<const uint8_t*>(y.data()),
                           static_cast<int>(k), keyType);
  };
  for (const auto& [key, pointer] : entries) {
    // lastKey_ carries over from node to node within a level, so a node's first key is also
    // compared with the last key of its left neighbour. Equal keys are refused too.
    if (!lastKey_.empty() && compare(lastKey_, key) >= 0) return Fail(node + " has its keys out of order");
    lastKey_ = key;
    if (leaf) {
      if (compare(key, end) > 0) return Fail(node + " holds a key above its high key");
      LookAtEntry(key, pointer);
      if (Over()) return;
      --*work;
    } else {
      // Pointer and key are appended together: the key for pointer number i starts at byte i times
      // the key length in nextLast_.
      next_.push_back(pointer);
      nextLast_.insert(nextLast_.end(), key.begin(), key.end());
    }
  }
  const auto sameByte = [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; };
  // With 10-byte keys, the node at levelAt_ 3 is compared with bytes 30 to 39. The cast in
  // sameByte is needed because a signed char holding 0xFF would not equal 255.
  if (!std::equal(end.begin(), end.end(), expectedLast_.begin() + static_cast<std::ptrdiff_t>(levelAt_ * k),
                  sameByte)) {
    return Fail(node + " does not end with the key its parent holds for it");
  }
  if (leaf) leafEntries_ += entries.size();
  lastNodeEnd_ = end;
  ++levelAt_;
  previous_ = at_;
  at_ = right;
  // A level whose right links run on past the nodes it should hold (a
  // loop among them) stops at the first node too many.
  if (at_ != 0 && levelAt_ >= expected_.size()) {
    return Fail(name + " level " + std::to_string(depth_) + " holds other nodes than its parents point to");
  }
}

// A leaf entry must lead to an active record whose own key it is.
void DataFileWalk::LookAtEntry(const std::string& key, uint32_t position) {
  const int number = indexes_[which_];
  uint32_t length = 0;
  if (!ReadRecord(position, &length)) {
    return Fail(NameOf(number) + " leads to no record of " + NameOf(dataFile_) + " at " + std::to_string(position));
  }
  uint8_t built[kMaxKeyLength] = {};
  const int n = BuildKey(number, record_.data(), length, built, position);
  // A result of 0 means the record has no key for this index, so an entry leading to it is damage
  // as well.
  if (n == 0 || key.compare(0, key.size(), reinterpret_cast<const char*>(built), key.size()) != 0) {
    return Fail(NameOf(number) + " holds another key than its record at " + std::to_string(position) + " of " +
                NameOf(dataFile_));
  }
}

// Reads the active record at the position into record_; false when there is
// none.
bool DataFileWalk::ReadRecord(uint32_t position, uint32_t* length) {
  FileControlBlock* data = GetFileControlBlock(dataFile_);
  if (data == nullptr) return false;
  if (data->header.FileType == kFixedDataFile) {
    *length = data->header.RecordLength;
    record_.resize(*length);
    if (ReadDataRecord(dataFile_, position, record_.data()) != 0) return false;
    // A first byte of 0xFF marks a deleted fixed-length record, which no index entry may lead to.
    return *length > 0 && record_[0] != 0xFF;
  }
  *length = GetVariableRecordLength(dataFile_, position);
  if (*length == 0) return false;
  record_.resize(*length);
  return ReadVariableRecord(dataFile_, position, record_.data(), record_.size()) == 0;
}

// One active record of the physical scan: counted for each index it has a
// key for. At the end the counts must be the indexes' entries.
void DataFileWalk::RecordStep(int* work) {
  --*work;
  FileControlBlock* data = GetFileControlBlock(dataFile_);
  if (data == nullptr) return Fail(NameOf(dataFile_) + " is not open");
  const uint32_t at = ScanForRecord(data, scanFrom_);
  if (at == 0) {
    // The scan returns 0 both at the end and on failure; only the engine error tells them apart.
    if (EngineError() != kRecordPositionBeyondEnd) {
      return Fail(NameOf(dataFile_) + " cannot be read through (" + std::to_string(EngineError()) + ")");
    }
    for (size_t i = 0; i < indexes_.size(); ++i) {
      // The tree walk showed that entries have strictly rising keys and match their records, so no
      // record was counted twice. Equal counts therefore mean no record is missing: 100 keyed
      // records against 99 entries reveal one the index lacks.
      if (keyed_[i] != entries_[i]) {
        return Fail(NameOf(dataFile_) + " holds " + std::to_string(keyed_[i]) + " records " + NameOf(indexes_[i]) +
                    " should hold, it holds " + std::to_string(entries_[i]));
      }
    }
    phase_ = Phase::kOver;
    return;
  }
  uint32_t length = 0;
  if (!ReadRecord(at, &length)) return Fail(NameOf(dataFile_) + " record at " + std::to_string(at) + " cannot be read");
  if (check_ != nullptr) {
    const std::string wrong = check_(record_.data(), length);
    if (!wrong.empty()) return Fail(NameOf(dataFile_) + " record at " + std::to_string(at) + " is damaged: " + wrong);
  }
  uint8_t key[kMaxKeyLength];
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (BuildKey(indexes_[i], record_.data(), length, key, at) != 0) ++keyed_[i];
  }
  if (data->header.FileType == kFixedDataFile) {
    scanFrom_ = at + data->header.RecordLength;
    return;
  }
  uint8_t raw[kSlotHeaderSize];
  if (ReadWriteAt(data, at - static_cast<uint32_t>(kSlotHeaderSize), raw, sizeof raw, false) != 0) {
    return Fail(NameOf(dataFile_) + " record at " + std::to_string(at) + " cannot be read");
  }
  // Advances by the slot's length, not the data's, since a slot may be longer than its record.
  // From 518 with a SlotLength of 100 the next slot header starts at 618 and its record at 624.
  scanFrom_ = at + DecodeSlotHeader(raw).SlotLength + static_cast<uint32_t>(kSlotHeaderSize);
}

}  // namespace isam
