// Entries inside an index node image: expansion of compressed entries,
// insertion and removal with recompression of the following entry, and
// moving the upper part of a node into a new one (engine-internal).
//
// Offsets are counted from the start of the entry area (14 bytes into the
// image). Uncompressed entries have a fixed size, so entry n starts at
// (n - 1) x size. Compressed entries are expanded from the first entry on;
// the buffer remembers the entry expanded last so that a scan continues
// from it. Any edit forgets it.
#ifndef NOTEDB_ISAM_NODE_ENTRIES_H_
#define NOTEDB_ISAM_NODE_ENTRIES_H_

#include <cstdint>

#include "notedb/isam/engine.h"

namespace isam {

inline uint8_t* EntryArea(NodeBuffer* b) { return b->image + kNodeHeaderSize; }
inline bool IsCompressed(const NodeBuffer& b) { return b.compression != 0; }
inline int UncompressedEntrySize(const NodeBuffer& b) { return b.keyLength + (b.pointerInFront ? 4 : 0); }
// The high key of a leaf, at entry-area offset LeafMaxBytes.
inline uint8_t* HighKey(NodeBuffer* b) { return EntryArea(b) + b->maxBytes; }

// Expands entry n (1..EntryCount) into the buffer's current entry;
// n == EntryCount + 1 only locates the end. Outside that: fatal 232.
void ExpandEntry(NodeBuffer* b, int n);
// The full key of entry n (valid until the next expansion or edit).
const uint8_t* EntryKey(NodeBuffer* b, int n);
// The 4-byte pointer in front of entry n (child node, or record position in
// leaves of indexes without duplicates); fatal 209 when entries carry none.
uint32_t EntryPointer(NodeBuffer* b, int n);
void SetEntryPointer(NodeBuffer* b, int n, uint32_t pointer);
// The record position of leaf entry n.
uint32_t LeafEntryPosition(NodeBuffer* b, int n);
// Offset just after entry n (n = 0 gives 0).
int EntryEnd(NodeBuffer* b, int n);

// Puts (key, pointer) in front of entry `at` (at = EntryCount + 1 appends),
// compressed against the entry before it, and recompresses the entry that
// follows. Adds 1 to EntryCount. The image has room for one entry beyond
// the node.
void InsertEntry(NodeBuffer* b, int at, const uint8_t* key, uint32_t pointer);
// Removes entry n, handing its leading bytes on to the entry after it.
void RemoveEntry(NodeBuffer* b, int n);
// Moves entries s + 1 ... EntryCount of `from` into the empty node `to`,
// the first of them written in full. Leaves both EntryCounts to the caller.
void MoveUpperEntries(NodeBuffer* from, int s, NodeBuffer* to);

}  // namespace isam

#endif  // NOTEDB_ISAM_NODE_ENTRIES_H_
