/*
 * Reads an open B-tree index from its root and gathers breaches of the tree's rules as lines of
 * text. CheckIndex walks one level at a time through the right links, with ReadNode copying a
 * node's entries out of its buffer, and carries the child positions and keys of that level down as
 * what the next level must match. ListIndex takes a shorter way, down the first pointers to the
 * leftmost leaf and then along the leaf chain. A node that cannot be read ends either walk with
 * what was gathered up to then.
 */
#include "notedb/isam/index_check.h"

#include <cstring>
#include <sstream>

#include "notedb/isam/engine.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/node_entries.h"

namespace isam {
namespace {

// A copy of one node's links and entries, so that a whole level can be held while the node buffers
// go on to other nodes. keys[i] and pointers[i] come from the same entry.
struct NodeSummary {
  uint32_t position = 0;
  bool leaf = false;
  uint32_t left = 0;
  uint32_t right = 0;
  std::vector<std::string> keys;
  std::vector<uint32_t> pointers;  // children, or record positions in leaves
  std::string lastKey;             // a leaf's high key, a non-leaf node's last entry key
};

// Two digits a byte, high half first: the byte 0x3F gives 3 and 15, written as "3F".
std::string Hex(const std::string& key) {
  std::ostringstream out;
  static const char* digits = "0123456789ABCDEF";
  for (unsigned char c : key) out << digits[c >> 4] << digits[c & 15];
  return out.str();
}

// False comes back only for an unreadable node or a negative entry count. Other findings are added
// to the list and the node is still taken in, so that one run can report several problems.
bool ReadNode(FileControlBlock* index, uint32_t position, NodeSummary* summary, std::vector<std::string>* problems) {
  NodeBuffer* b = GetNodeBuffer(position, index);
  if (b == nullptr) {
    problems->push_back("node " + std::to_string(position) + " cannot be read");
    return false;
  }
  const size_t k = static_cast<size_t>(index->header.KeyLength);
  summary->position = position;
  summary->leaf = b->LeafFlag != 0;
  summary->left = b->LeftSibling;
  summary->right = b->RightSibling;
  summary->keys.clear();
  summary->pointers.clear();
  if (b->EntryCount < 0) {
    problems->push_back("node " + std::to_string(position) + " has a negative entry count");
    return false;
  }
  if (b->BytesUsed > b->maxBytes) {
    problems->push_back("node " + std::to_string(position) + " uses more bytes than it may");
  }
  // Uncompressed entries share one size, so 10 entries of 12 bytes must use exactly 120.
  if (!IsCompressed(*b) && b->BytesUsed != b->EntryCount * UncompressedEntrySize(*b)) {
    problems->push_back("node " + std::to_string(position) + " byte count does not match its entries");
  }
  // Entry numbers start at 1 and the vectors at 0: entry i lands in slot i - 1.
  for (int i = 1; i <= b->EntryCount; ++i) {
    summary->keys.emplace_back(reinterpret_cast<const char*>(EntryKey(b, i)), k);
    summary->pointers.push_back(summary->leaf ? LeafEntryPosition(b, i) : EntryPointer(b, i));
  }
  // An empty leaf still has a high key to compare with its parent's entry. An empty non-leaf node
  // has none, and its lastKey stays the empty string.
  if (summary->leaf) {
    summary->lastKey.assign(reinterpret_cast<const char*>(HighKey(b)), k);
  } else if (!summary->keys.empty()) {
    summary->lastKey = summary->keys.back();
  }
  if (b->NodeMember != index->header.MemberNumber) {
    problems->push_back("node " + std::to_string(position) + " belongs to another member");
  }
  return true;
}

// Orders two keys by the index's key type, which need not be the byte order of the strings. Both
// must hold KeyLength bytes.
int Compare(const FileControlBlock& index, const std::string& a, const std::string& b) {
  return CompareKeyBytes(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()),
                         index.header.KeyLength, index.header.KeyType);
}

}  // namespace

std::vector<std::string> CheckIndex(int number) {
  std::vector<std::string> problems;
  FileControlBlock* index = GetFileControlBlock(number);
  if (index == nullptr) return {"index " + std::to_string(number) + " is not open"};
  // No parent entry names the root, so the root is held to the key that ends a level.
  const std::string top(static_cast<size_t>(index->header.KeyLength), '\xFF');
  uint32_t levelStart = index->header.RootNode;
  if (levelStart == 0) {
    if (index->header.ActiveCount != 0) problems.push_back("empty index with a nonzero ActiveCount");
    return problems;
  }
  std::vector<uint32_t> expectedNodes = {levelStart};
  std::vector<std::string> expectedLastKeys = {top};
  uint64_t leafEntries = 0;
  for (int depth = 0; depth < 12; ++depth) {
    // Walk one level through its right links.
    std::vector<NodeSummary> level;
    // Only the first node is taken from the level above; the others are reached through right
    // links. Comparing the two lists afterwards therefore tests the links against the parents'
    // pointers.
    uint32_t at = expectedNodes.front();
    uint32_t previous = 0;
    while (at != 0) {
      // Right links bent into a loop would never reach 0; this bound ends such a walk.
      if (level.size() > 1000000) {
        problems.push_back("a level's sibling chain does not end");
        return problems;
      }
      NodeSummary node;
      if (!ReadNode(index, at, &node, &problems)) return problems;
      // `previous` is 0 at the first node, so the leftmost leaf must have no left link.
      if (node.leaf && node.left != previous) {
        problems.push_back("leaf " + std::to_string(at) + " left link " + std::to_string(node.left) +
                           " instead of " + std::to_string(previous));
      }
      if (!node.leaf && node.left != 0) problems.push_back("non-leaf node " + std::to_string(at) + " has a left link");
      previous = at;
      at = node.right;
      level.push_back(std::move(node));
    }
    const bool leaves = level.front().leaf;
    std::vector<uint32_t> positions;
    for (const auto& node : level) {
      positions.push_back(node.position);
      if (node.leaf != leaves) problems.push_back("a level mixes leaves and non-leaf nodes");
    }
    if (positions != expectedNodes) {
      problems.push_back("level " + std::to_string(depth) + " holds other nodes than its parents point to");
    }
    // Keys ascend along the level; every node ends with its parent's key.
    const std::string* last = nullptr;
    // `last` is kept from one node to the next, so the first key of a node is compared with the
    // last key before it, across empty leaves too. It points into `level`, which must not change
    // during this loop.
    for (size_t n = 0; n < level.size(); ++n) {
      const NodeSummary& node = level[n];
      for (const auto& key : node.keys) {
        // Equality is a fault as well: a key may occur once in the index.
        if (last != nullptr && Compare(*index, *last, key) >= 0) {
          problems.push_back("keys out of order at " + Hex(key) + " in node " + std::to_string(node.position));
        }
        last = &key;
        if (leaves && Compare(*index, key, node.lastKey) > 0) {
          problems.push_back("leaf key " + Hex(key) + " above its high key in " + std::to_string(node.position));
        }
      }
      // The level may hold more nodes than the parents point to, hence the bound on n.
      if (n < expectedLastKeys.size() && node.lastKey != expectedLastKeys[n]) {
        problems.push_back("node " + std::to_string(node.position) + " ends with " + Hex(node.lastKey) +
                           ", its parent says " + Hex(expectedLastKeys[n]));
      }
      if (!leaves && node.keys.empty()) problems.push_back("empty non-leaf node " + std::to_string(node.position));
    }
    if (level.back().lastKey != top) problems.push_back("level " + std::to_string(depth) + " does not end in 0xFF");
    if (leaves) {
      for (const auto& node : level) leafEntries += node.keys.size();
      break;
    }
    // Turns this level's entries into the demands on the next one. Entries 40 to node A and 90 to
    // node B mean that the next level must be A then B, ending with 40 and 90.
    expectedNodes.clear();
    expectedLastKeys.clear();
    for (const auto& node : level) {
      for (size_t i = 0; i < node.keys.size(); ++i) {
        expectedNodes.push_back(node.pointers[i]);
        expectedLastKeys.push_back(node.keys[i]);
      }
    }
    if (depth == 11) problems.push_back("the tree is deeper than ten levels");
  }
  if (leafEntries != index->header.ActiveCount) {
    problems.push_back("ActiveCount " + std::to_string(index->header.ActiveCount) + " but " +
                       std::to_string(leafEntries) + " keys in the leaves");
  }
  return problems;
}

std::vector<IndexEntry> ListIndex(int number) {
  std::vector<IndexEntry> entries;
  FileControlBlock* index = GetFileControlBlock(number);
  if (index == nullptr || index->header.RootNode == 0) return entries;
  uint32_t at = index->header.RootNode;
  const size_t k = static_cast<size_t>(index->header.KeyLength);
  for (;;) {
    NodeBuffer* b = GetNodeBuffer(at, index);
    if (b == nullptr) return entries;
    if (b->LeafFlag != 0) break;
    // The first entry's pointer leads to the leftmost node one level down.
    at = EntryPointer(b, 1);
  }
  while (at != 0) {
    NodeBuffer* b = GetNodeBuffer(at, index);
    if (b == nullptr) break;
    // An empty leaf adds nothing here, and its right link is still followed.
    for (int i = 1; i <= b->EntryCount; ++i) {
      IndexEntry entry;
      entry.key.assign(reinterpret_cast<const char*>(EntryKey(b, i)), k);
      entry.position = LeafEntryPosition(b, i);
      entries.push_back(std::move(entry));
    }
    at = b->RightSibling;
  }
  return entries;
}

}  // namespace isam
