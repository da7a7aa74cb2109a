// The engine's process-wide state, shared by the engine's own modules (not
// part of its interface).
//
// Invariants:
//  - `initialised` is true exactly while blocks, buffers and images exist;
//    the blocks vector never changes size while initialised, so pointers to
//    blocks stay valid until FreeEngine.
//  - A NodeBuffer with file -1 is free; otherwise its image holds the node
//    at `position` of that index, and `changed` says the image differs from
//    the file. With the keeper's policy a buffer is changed only between
//    taking a new node and its first write.
//  - openNonPermanent counts the open handles of files without the
//    permanent bit, never more than kNonPermanentHandleBudget for long.
#ifndef NOTEDB_ISAM_ENGINE_STATE_H_
#define NOTEDB_ISAM_ENGINE_STATE_H_

#include <cstdint>
#include <vector>

#include "notedb/isam/engine.h"
#include "notedb/isam/node_cache.h"

namespace isam {

constexpr int kPathStackSize = 10;  // slot 0 marks the bottom: nine levels above the leaves

// The engine's own copy of a data file's current record.
struct CurrentRecord {
  uint32_t position = 0;  // 0 = none
  std::vector<uint8_t> image;
  bool whole = false;  // variable-length: the whole record, not just the fixed part
  // Deleted since it became current: walks go on from it, but it can be
  // neither rewritten nor deleted again (its space is free).
  bool deleted = false;
};

struct DataFileTables {
  int16_t indexList[kIndexListSize];
  CurrentRecord current;
};

struct LockSlot {
  int16_t file = -1;
  uint32_t position = 0;
};

// Left behind by every node search, used by the insertion that follows.
struct SearchState {
  int foundEntry = 0;
  int comparison = 0;
  uint32_t leaf = 0;  // where the last descent stopped
};

struct Engine {
  bool initialised = false;
  int nodeBufferCount = 0;
  int fileSlotCount = 0;
  int nodeSectors = 0;
  uint32_t nodeSize = 0;
  NodeBuffer* buffers = nullptr;
  uint8_t* images = nullptr;
  std::vector<FileControlBlock> blocks;
  std::vector<KeyDescription> keys;
  std::vector<uint8_t> reserved;
  std::vector<DataFileTables> dataFiles;

  uint32_t pathStack[kPathStackSize] = {};
  int pathDepth = 0;

  int openNonPermanent = 0;
  uint16_t fileUseCounter = 0;
  uint16_t nodeUseCounter = 0;

  SearchState search;
  uint8_t workKey[kMaxKeyLength] = {};
  uint8_t separatorKey[kMaxKeyLength] = {};
  uint8_t savedHighKey[kMaxKeyLength] = {};

  LockSlot locks[kLockSlots];
  bool newRecordMark = false;

  NodeCache nodeCache;
  // Copies of records of recordCacheLength bytes (0 until the first
  // fixed-length record is read); their positions are multiples of it.
  NodeCache recordCache;
  uint32_t recordCacheLength = 0;
};

// Settings that outlive INMORVANE and FreeEngine.
struct EngineSettings {
  bool commitMode = true;
  int lockMode = 0;  // 0 off, 1 on, 3 suspended
  FlushHook flushHook = nullptr;
  size_t nodeCacheBudget = kDefaultNodeCacheBudget;
  size_t recordCacheBudget = kDefaultRecordCacheBudget;
};

Engine& TheEngine();
EngineSettings& TheSettings();

// Open files (open_files.cpp).
// Opens the block's operating-system file within the handle budget.
int OpenOperatingSystemFile(FileControlBlock* block, int mode, bool create);
// Drops every node buffer of the host and its members (after writing the
// changed ones when `write`); returns the first write failure.
int ReleaseNodeBuffersOf(FileControlBlock* host, bool write);
bool IsPermanent(const FileControlBlock& block);
// Where a host file's nodes may start: multiples of NodeSize in index
// files (returned), anywhere in variable-length files (0).
uint32_t NodeAlignment(const FileControlBlock& host);
// ReadWriteAt on a host file without touching the node cache: for node
// writes, whose caller puts the new image into the cache itself.
int TransferAt(FileControlBlock* host, uint32_t position, void* buffer, size_t n, bool write);
// Sets the node cache's budgets from the open index files: room for every
// upper node they hold, and the leaves' budget (SetNodeCacheBudget). Called
// when an index file opens, closes or grows.
void SizeNodeCache();
// Whether the data file's records are kept in the record cache (setting up
// the cache for its record length when it has none yet).
bool CachesRecordsOf(const FileControlBlock& data);

// Node buffers (node_buffers.cpp).
// Takes the least recently used buffer for a new node of the index, set up
// empty and marked changed; null when a changed buffer could not be
// written first.
NodeBuffer* TakeBufferForNewNode(uint32_t position, FileControlBlock* index, bool leaf);
// Sets the buffer's capacities and entry layout for a node of the index.
void SetBufferLayout(NodeBuffer* buffer, const FileControlBlock& index, bool leaf);
void DropNodeBuffer(NodeBuffer* buffer);
void StampNodeUse(NodeBuffer* buffer);
// The buffer holding the node, or null (no loading).
NodeBuffer* FindNodeBuffer(uint32_t position, int file);

}  // namespace isam

#endif  // NOTEDB_ISAM_ENGINE_STATE_H_
