// Finding, inserting and deleting keys in the engine's B-trees, and walking
// them in key order.
//
// Every level of a tree is linked left to right and every leaf keeps a high
// key, so a search that lands too far left moves right. Insertion splits
// full nodes bottom-up along the path it came down; deletion never merges
// nodes, and empty leaves stay in place and are passed over by walks.
//
// All operations take the index's file number (members have their own; a
// variable-length data file's number addresses its free-space index). Keys
// are KeyLength bytes; in a duplicates index their last 4 bytes are the
// record position, which ADDKEY and DeleteKey write themselves. Each index
// has a cursor (leaf, entry) that the Find/First/Last operations set and
// NextKey/PreviousKey move. Found keys are copied to the caller's buffer
// (KeyLength bytes); an empty result leaves its first byte 0.
//
// ADDKEY and DeleteKey are all or nothing: when a write fails half-way,
// the nodes already written are put back as they were (as far as the file
// still takes writes) and the error is returned with ActiveCount unchanged.
#ifndef NOTEDB_ISAM_INDEX_OPERATIONS_H_
#define NOTEDB_ISAM_INDEX_OPERATIONS_H_

#include <cstdint>

namespace isam {

// splitMode: 0 halves a full node; 1 keeps six sevenths on the left (for
// keys loaded in ascending order); other values keep one seventh plus one.
int ADDKEY(int index, const uint8_t* key, uint32_t position, int splitMode);
int DeleteKey(int index, const uint8_t* key, uint32_t position);
// Returns the removed key's position, or 0 with EngineError 5 or 4.
uint32_t DeleteUniqueKey(int index, const uint8_t* key);

uint32_t FindKey(int index, const uint8_t* key);
uint32_t FindKeyAtOrAfter(int index, const uint8_t* key, uint8_t* found);
uint32_t FindKeyGreater(int index, const uint8_t* key, uint8_t* found);
uint32_t FindKeyLess(int index, const uint8_t* key, uint8_t* found);
uint32_t FindKeyAtOrBefore(int index, const uint8_t* key, uint8_t* found);
uint32_t FirstKey(int index, uint8_t* found);
uint32_t LastKey(int index, uint8_t* found);
uint32_t NextKey(int index, uint8_t* found);
uint32_t PreviousKey(int index, uint8_t* found);

// ActiveCount of an index or of a variable-length file's free-space index;
// 0 with EngineError 48 for a fixed-length data file.
uint32_t CountIndexEntries(int file);
uint32_t GetRootNode(int file);

// The three steps whose header writes the write policy decides.
// Claims a node at the end of the file (a 0xFBFB slot in a variable-length
// data file) and sets up an empty buffer for it, marked changed.
struct NodeBuffer;
struct FileControlBlock;
NodeBuffer* AllocateIndexNode(FileControlBlock* index, bool leaf);
int CreateRootNode(FileControlBlock* index, uint32_t position);
int AdjustEntryCount(FileControlBlock* index, int delta);

}  // namespace isam

#endif  // NOTEDB_ISAM_INDEX_OPERATIONS_H_
