// A full check of one B-tree against the rules the engine keeps: for tests
// and for anyone who must decide whether an index needs a rebuild.
//
// Checked, level by level from the root: every node of a level has the
// same leaf flag and the index's member number; keys ascend strictly within
// a node and across the siblings of a level; the nodes a level's entries
// point to are exactly the next level's nodes, left to right; each child's
// last key (a leaf's high key) equals its parent entry's key; the last key
// of every level is all 0xFF; leaves' left links mirror their right links;
// every leaf key lies at or below its high key; entries fit their node; and
// ActiveCount equals the number of leaf entries.
#ifndef NOTEDB_ISAM_INDEX_CHECK_H_
#define NOTEDB_ISAM_INDEX_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace isam {

// The problems found in the index (or a variable-length file's free-space
// index); empty when it is sound. Reads through the node buffers.
std::vector<std::string> CheckIndex(int index);

// Every (key, record position) of the index in leaf order, through the leaf
// chain (empty leaves passed).
struct IndexEntry {
  std::string key;
  uint32_t position = 0;
};
std::vector<IndexEntry> ListIndex(int index);

}  // namespace isam

#endif  // NOTEDB_ISAM_INDEX_CHECK_H_
