// The pool of node buffers: loading nodes least recently used, writing
// them as the write policy says, and dropping them.
#include <cstring>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/write_policy.h"

namespace isam {
namespace {

// The buffer a new node goes into: the smallest stamp, the later buffer on
// a tie (free buffers have stamp 0).
NodeBuffer* LeastRecentlyUsedBuffer() {
  Engine& e = TheEngine();
  NodeBuffer* best = &e.buffers[0];
  for (int i = 1; i < e.nodeBufferCount; ++i) {
    if (e.buffers[i].useStamp <= best->useStamp) best = &e.buffers[i];
  }
  return best;
}

// Makes the least recently used buffer available, writing it first when it
// is changed. Null when that write failed.
NodeBuffer* ReclaimBuffer() {
  NodeBuffer* b = LeastRecentlyUsedBuffer();
  if (b->changed && FlushNodeBuffer(b) != 0) return nullptr;
  DropNodeBuffer(b);
  return b;
}

void CopyHeaderFromImage(NodeBuffer* b) {
  const NodeHeader h = DecodeNodeHeader(b->image);
  b->RightSibling = h.RightSibling;
  b->LeftSibling = h.LeftSibling;
  b->EntryCount = h.EntryCount;
  b->BytesUsed = h.BytesUsed;
  b->LeafFlag = h.LeafFlag;
  b->NodeMember = h.NodeMember;
}

// The checks every node passes before its entries are touched: a count or
// length beyond the node is damage, and so is a byte count that is not
// what the entries of an uncompressed node (all of one size) take, since
// entries are moved by that count.
void CheckLoadedNode(const NodeBuffer& b, int nodeSize) {
  const int area = nodeSize - static_cast<int>(kNodeHeaderSize);
  if (b.BytesUsed > area) EngineFatalError(kFatalEntryOutsideNode);
  if (b.compression == 0 && b.EntryCount >= 0) {
    const int entrySize = b.keyLength + (b.pointerInFront ? 4 : 0);
    if (static_cast<int>(b.EntryCount) * entrySize != b.BytesUsed) EngineFatalError(kFatalEntryOutsideNode);
  }
}

void CopyHeaderToImage(NodeBuffer* b) {
  NodeHeader h;
  h.RightSibling = b->RightSibling;
  h.LeftSibling = b->LeftSibling;
  h.EntryCount = b->EntryCount;
  h.BytesUsed = b->BytesUsed;
  h.LeafFlag = b->LeafFlag;
  h.NodeMember = b->NodeMember;
  EncodeNodeHeader(h, b->image);
}

}  // namespace

int NodeBufferCount() { return TheEngine().initialised ? TheEngine().nodeBufferCount : 0; }

NodeBuffer* NodeBufferAt(int i) {
  Engine& e = TheEngine();
  if (!e.initialised || i < 0 || i >= e.nodeBufferCount) return nullptr;
  return &e.buffers[i];
}

void SetBufferLayout(NodeBuffer* b, const FileControlBlock& index, bool leaf) {
  const FileHeader& h = index.header;
  b->keyLength = h.KeyLength;
  b->compression = h.KeyType & (kKeyTypeLeadCompression | kKeyTypeTrailCompression);
  // Key type 1 compares from the last byte and has no compression.
  if ((h.KeyType & 1) != 0) b->compression = 0;
  b->positionSuffix = h.DuplicateFlag == 1;
  if (leaf) {
    b->maxEntries = h.LeafMaxEntries;
    b->maxBytes = h.LeafMaxBytes;
    b->pointerInFront = h.DuplicateFlag != 1;
  } else {
    b->maxEntries = h.BranchMaxEntries;
    b->maxBytes = h.BranchMaxBytes;
    b->pointerInFront = true;
  }
  b->currentEntry = 0;
}

void DropNodeBuffer(NodeBuffer* b) {
  b->file = -1;
  b->position = 0;
  b->useStamp = 0;
  b->changed = false;
  b->currentEntry = 0;
}

void StampNodeUse(NodeBuffer* buffer);

NodeBuffer* FindNodeBuffer(uint32_t position, int file) {
  Engine& e = TheEngine();
  for (int i = 0; i < e.nodeBufferCount; ++i) {
    NodeBuffer& b = e.buffers[i];
    if (b.position == position && b.file == file) return &b;
  }
  return nullptr;
}

NodeBuffer* GetNodeBuffer(uint32_t position, FileControlBlock* index) {
  if (position == 0) EngineFatalError(kFatalNodePositionZero);
  if (NodeBuffer* b = FindNodeBuffer(position, index->number)) {
    StampNodeUse(b);
    return b;
  }
  NodeBuffer* b = ReclaimBuffer();
  if (b == nullptr) return nullptr;
  FileControlBlock* host = HostOf(index);
  const uint16_t nodeSize = host->header.NodeSize;
  NodeCache& cache = TheEngine().nodeCache;
  if (!cache.Lookup(host->number, position, b->image)) {
    if (TransferAt(host, position, b->image, nodeSize, false) != 0) return nullptr;
    cache.Store(host->number, position, b->image, b->image[node_offsets::kLeafFlag] != 0, NodeAlignment(*host));
  }
  CopyHeaderFromImage(b);
  if (b->NodeMember != index->header.MemberNumber) EngineFatalError(kFatalWrongMemberRead);
  SetBufferLayout(b, *index, b->LeafFlag != 0);
  CheckLoadedNode(*b, nodeSize);
  b->position = position;
  b->file = index->number;
  b->changed = false;
  b->currentEntry = 0;
  StampNodeUse(b);
  return b;
}

NodeBuffer* PeekNodeBuffer(uint32_t position, FileControlBlock* index, NodeBuffer* view) {
  if (position == 0) EngineFatalError(kFatalNodePositionZero);
  if (NodeBuffer* b = FindNodeBuffer(position, index->number)) {
    StampNodeUse(b);
    return b;
  }
  FileControlBlock* host = HostOf(index);
  const uint8_t* image = TheEngine().nodeCache.Peek(host->number, position);
  if (image == nullptr) return GetNodeBuffer(position, index);
  view->image = const_cast<uint8_t*>(image);
  CopyHeaderFromImage(view);
  if (view->NodeMember != index->header.MemberNumber) EngineFatalError(kFatalWrongMemberRead);
  SetBufferLayout(view, *index, view->LeafFlag != 0);
  CheckLoadedNode(*view, host->header.NodeSize);
  view->position = position;
  view->file = index->number;
  view->changed = false;
  view->useStamp = 0;
  return view;
}

NodeBuffer* TakeBufferForNewNode(uint32_t position, FileControlBlock* index, bool leaf) {
  NodeBuffer* b = ReclaimBuffer();
  if (b == nullptr) return nullptr;
  std::memset(b->image, 0, TheEngine().nodeSize + kNodeImageSlack);
  b->position = position;
  b->file = index->number;
  b->RightSibling = 0;
  b->LeftSibling = 0;
  b->EntryCount = 0;
  b->BytesUsed = 0;
  b->LeafFlag = leaf ? 1 : 0;
  b->NodeMember = static_cast<uint8_t>(index->header.MemberNumber);
  SetBufferLayout(b, *index, leaf);
  b->changed = true;
  StampNodeUse(b);
  return b;
}

int FlushNodeBuffer(NodeBuffer* b) {
  FileControlBlock* index = FileSlot(b->file);
  FileControlBlock* host = HostOf(index);
  if (index == nullptr || host == nullptr) {
    DropNodeBuffer(b);
    return SetEngineError(kWriteFailed);
  }
  CopyHeaderToImage(b);
  if (const int rc = TransferAt(host, b->position, b->image, host->header.NodeSize, true)) {
    TheEngine().nodeCache.ForgetRange(host->number, b->position, host->header.NodeSize, NodeAlignment(*host));
    // The file no longer holds what the image says, and the image must not
    // be taken for the file's contents either: drop it, so the node is
    // read again and nothing is left marked changed.
    DropNodeBuffer(b);
    return rc;
  }
  TheEngine().nodeCache.Store(host->number, b->position, b->image, b->LeafFlag != 0, NodeAlignment(*host));
  b->changed = false;
  return 0;
}

int WriteNode(NodeBuffer* b, int entryCount) {
  if (entryCount < 0) EngineFatalError(kFatalWriteNegativeCount);
  b->EntryCount = static_cast<int16_t>(entryCount);
  StampNodeUse(b);
  b->changed = true;
  FileControlBlock* index = FileSlot(b->file);
  if (index == nullptr) {
    DropNodeBuffer(b);
    return SetEngineError(kWriteFailed);
  }
  if (b->NodeMember != index->header.MemberNumber) EngineFatalError(kFatalWrongMemberWrite);
  if (!GetWritePolicy()->WritesNodesAtOnce()) {
    CopyHeaderToImage(b);
    return 0;
  }
  return FlushNodeBuffer(b);
}

}  // namespace isam

namespace isam {

// Puts a node image back (used to undo a half-done insertion or deletion):
// into the buffer holding the node, or a reclaimed one, and written as the
// policy says.
int RestoreNodeImage(FileControlBlock* index, uint32_t position, const uint8_t* image) {
  FileControlBlock* host = HostOf(index);
  NodeBuffer* b = FindNodeBuffer(position, index->number);
  if (b == nullptr) {
    b = LeastRecentlyUsedBuffer();
    if (b->changed && FlushNodeBuffer(b) != 0) return EngineError();
    DropNodeBuffer(b);
  }
  std::memcpy(b->image, image, host->header.NodeSize);
  CopyHeaderFromImage(b);
  SetBufferLayout(b, *index, b->LeafFlag != 0);
  b->position = position;
  b->file = index->number;
  b->changed = false;
  StampNodeUse(b);
  return WriteNode(b, b->EntryCount);
}

}  // namespace isam
