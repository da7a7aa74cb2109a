// Engine set-up, open files, the handle budget, headers and positioned
// input and output.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/file_definition.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/write_policy.h"
#include "platform/system/result_codes.h"

namespace isam {
namespace {

Engine g_engine;
EngineSettings g_settings;
size_t g_allocatedBytes = 0;
int g_lastOpenFailure = 0;

// Block header in front of every AllocateEngineMemory block: its size, for
// the memory count. 16 bytes keep the block aligned for any type.
constexpr size_t kAllocationPrefix = 16;

bool IsMemberBlock(const FileControlBlock& block) {
  return block.header.FileType == kIndexFile && block.header.MemberNumber > 0;
}

// Lowers every nonzero stamp to its rank (1 for the smallest), keeping
// their order, and returns the largest rank: the counter carries on above
// it. Used when a 16-bit use counter runs out.
template <typename Stamped, typename GetStamp>
uint16_t RenumberStamps(Stamped* items, size_t count, GetStamp stampOf) {
  std::vector<uint16_t> values;
  for (size_t i = 0; i < count; ++i) {
    if (*stampOf(items[i]) != 0) values.push_back(*stampOf(items[i]));
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (size_t i = 0; i < count; ++i) {
    uint16_t* stamp = stampOf(items[i]);
    if (*stamp != 0) {
      *stamp = static_cast<uint16_t>(std::lower_bound(values.begin(), values.end(), *stamp) - values.begin() + 1);
    }
  }
  return static_cast<uint16_t>(values.size());
}

// Chooses the file whose handle is given back when the budget is spent:
// among open, non-permanent hosts with a stamp, the smallest stamp, on a
// tie the highest number. Null when there is none.
FileControlBlock* LeastRecentlyUsedFile() {
  Engine& e = g_engine;
  FileControlBlock* best = nullptr;
  for (auto& block : e.blocks) {
    if (block.state != FileState::kOpen || IsMemberBlock(block) || IsPermanent(block) || block.useStamp == 0 ||
        block.handle == sys::kNoFile) {
      continue;
    }
    if (best == nullptr || block.useStamp <= best->useStamp) best = &block;
  }
  return best;
}

void MarkHostAndMembers(FileControlBlock* host, FileState state) {
  Engine& e = g_engine;
  const int members = MembersOf(*host);
  for (int i = 0; i <= members; ++i) {
    const int n = host->number + i;
    if (n < 0 || n >= e.fileSlotCount) break;
    e.blocks[n].state = state;
    if (state == FileState::kFree) {
      e.blocks[n].readOnly = false;
      e.blocks[n].useStamp = 0;
      e.blocks[n].cursorLeaf = 0;
      e.blocks[n].cursorEntry = 0;
    }
  }
}

// Closes the host's handle after writing its changed nodes and clearing a
// set UpdateFlag; the blocks stay as they are (the caller marks them).
// Returns 0 or the first error (37 when a node could not be written, in
// which case the UpdateFlag is left on disk; 24 when the close failed).
int CloseHostHandle(FileControlBlock* host) {
  Engine& e = g_engine;
  FileLayer* layer = GetIsamFileLayer();
  int result = 0;
  if (host->header.FileType == kIndexFile || host->header.FileType == kVariableDataFile) {
    const bool write = host->header.UpdateFlag != kUpdateClean;
    for (int i = 0; i < e.nodeBufferCount; ++i) {
      NodeBuffer& b = e.buffers[i];
      if (b.file < host->number || b.file > host->number + MembersOf(*host)) continue;
      if (b.changed && !write) EngineFatalError(kFatalChangedNodeAtClose);
    }
    result = ReleaseNodeBuffersOf(host, write);
  }
  if (host->header.UpdateFlag != kUpdateClean && host->writeFailed && result == 0) {
    // Changes were lost on the way to the disk: the flag stays, so the
    // file is checked before it is used again.
    result = kWriteFailed;
  }
  // A file an index disagreed with keeps its mark for the builder.
  if (host->header.UpdateFlag != kUpdateClean && result == 0 && !host->damageSeen) {
    // The clean flag must not reach the disk ahead of the changes it
    // vouches for.
    int rc = layer->Flush(host->handle);
    if (rc == 0) {
      host->unflushed = false;
      host->header.UpdateFlag = kUpdateClean;
      rc = WriteFileHeaders(host);
    }
    if (rc != 0) result = kWriteFailed;
  }
  if (layer->Close(host->handle) != 0 && result == 0) result = kCannotCloseFile;
  if (!IsPermanent(*host) && e.openNonPermanent > 0) --e.openNonPermanent;
  host->handle = sys::kNoFile;
  // Closed, the file may change under other hands: forget its nodes and
  // records.
  e.nodeCache.ForgetFile(host->number);
  e.recordCache.ForgetFile(host->number);
  return result;
}

// Gives back the handle of the least recently used file; false when no
// file can be closed.
bool TemporarilyCloseLeastRecentlyUsed() {
  FileControlBlock* victim = LeastRecentlyUsedFile();
  if (victim == nullptr) return false;
  const int saved = EngineError();
  // Its changes must not miss the next flush, which only reaches open files.
  if (victim->unflushed && GetIsamFileLayer()->Flush(victim->handle) == 0) victim->unflushed = false;
  CloseHostHandle(victim);
  MarkHostAndMembers(victim, FileState::kTemporarilyClosed);
  victim->useStamp = 0;
  SetEngineError(saved);
  return true;
}

// The checks of node layout that keep every entry inside a node image:
// KeyLength, the capacities and the high key must fit NodeSize.
int CheckNodeLayout(const FileHeader& h, uint16_t nodeSize) {
  if (nodeSize < 128) return kNodeTooLarge;
  const int k = h.KeyLength;
  if (k < 1 || k > kMaxKeyLength) return kKeyTooLong;
  if (h.DuplicateFlag > 1 || (h.DuplicateFlag == 1 && k < 4)) return kNodeTooLarge;
  const int area = nodeSize - static_cast<int>(kNodeHeaderSize);
  if (h.BranchMaxBytes == 0 || h.BranchMaxBytes > area) return kNodeTooLarge;
  if (h.LeafMaxBytes + k > area) return kNodeTooLarge;
  return 0;
}

// The open's checks of a header, in an order that fixes which error a header
// with several faults gives (13, 40, 43, 45, 15, 23, 14, 52), then the
// checks that keep a damaged header from leading reads and writes astray.
int CheckHostHeader(const FileHeader& h, uint32_t engineNodeSize) {
  if (h.FileType < kFixedDataFile || h.FileType > kVariableDataFile) return kBadFileType;
  if (h.NodeSize > engineNodeSize) return kNodeTooLarge;
  if (h.Version != kHeaderVersion) return kBadVersion;
  if (h.KeyLength > kMaxKeyLength) return kKeyTooLong;
  if (h.UpdateFlag == kUpdateCompacted) return kIndexesMustBeRebuilt;
  if (h.MemberCount > kMaxMembers || h.MemberNumber > 0) return kBadMember;
  if (h.UpdateFlag != kUpdateClean) return kFileCorrupt;
  if (h.KeyType == 2 || h.KeyType == 3) return kBadKeyType;
  switch (h.FileType) {
    case kFixedDataFile:
      if (const int rc = CheckRecordLength(h.RecordLength, false)) return rc;
      break;
    case kIndexFile:
      if (!IsUsableKeyType(h.KeyType)) return kBadKeyType;
      if (const int rc = CheckNodeLayout(h, h.NodeSize)) return rc;
      if (h.MemberCount < 0) return kBadMember;
      break;
    case kVariableDataFile:
      if (const int rc = CheckRecordLength(h.RecordLength, true)) return rc;
      if (h.KeyLength != 6 || h.DuplicateFlag != 1 || h.KeyType != 0) return kNodeTooLarge;
      if (const int rc = CheckNodeLayout(h, h.NodeSize)) return rc;
      break;
  }
  return 0;
}

int CheckMemberHeader(const FileHeader& h, int memberNumber, uint16_t hostNodeSize) {
  if (h.Version != kHeaderVersion) return kBadVersion;
  if (h.FileType != kIndexFile) return kBadFileType;
  if (h.MemberNumber != memberNumber) return kBadMember;
  if (h.KeyLength > kMaxKeyLength) return kKeyTooLong;
  if (!IsUsableKeyType(h.KeyType)) return kBadKeyType;
  return CheckNodeLayout(h, hostNodeSize);
}

void CloseFailedOpen(FileControlBlock* block) {
  GetIsamFileLayer()->Close(block->handle);
  if (!IsPermanent(*block) && g_engine.openNonPermanent > 0) --g_engine.openNonPermanent;
  block->handle = sys::kNoFile;
  block->header = FileHeader{};
  block->state = FileState::kFree;
  block->readOnly = false;
}

}  // namespace

Engine& TheEngine() { return g_engine; }
EngineSettings& TheSettings() { return g_settings; }

bool IsPermanent(const FileControlBlock& block) { return (block.header.FileMode & kModePermanent) != 0; }

uint32_t NodeAlignment(const FileControlBlock& host) {
  return host.header.FileType == kIndexFile ? host.header.NodeSize : 0;
}

int MembersOf(const FileControlBlock& block) {
  if (block.header.FileType != kIndexFile || block.header.MemberNumber != 0) return 0;
  return std::clamp<int>(block.header.MemberCount, 0, kMaxMembers);
}

// --- Memory --------------------------------------------------------------

void* AllocateEngineMemory(size_t count, size_t size) {
  size_t bytes = count * size;
  if (size != 0 && bytes / size != count) return nullptr;
  if (bytes == 0) bytes = 4;
  bytes = (bytes + 3) & ~static_cast<size_t>(3);
  auto* raw = static_cast<uint8_t*>(std::calloc(1, bytes + kAllocationPrefix));
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  g_allocatedBytes += bytes;
  return raw + kAllocationPrefix;
}

void FreeEngineMemory(void* block) {
  if (block == nullptr) return;
  uint8_t* raw = static_cast<uint8_t*>(block) - kAllocationPrefix;
  size_t bytes = 0;
  std::memcpy(&bytes, raw, sizeof bytes);
  g_allocatedBytes -= bytes;
  std::free(raw);
}

size_t EngineMemoryInUse() {
  const Engine& e = g_engine;
  size_t bytes = g_allocatedBytes;
  bytes += e.blocks.capacity() * sizeof(FileControlBlock) + e.keys.capacity() * sizeof(KeyDescription) +
           e.reserved.capacity() + e.dataFiles.capacity() * sizeof(DataFileTables);
  for (const auto& block : e.blocks) bytes += block.name.capacity();
  for (const auto& data : e.dataFiles) bytes += data.current.image.capacity();
  return bytes + e.nodeCache.MemoryInUse() + e.recordCache.MemoryInUse();
}

// --- Set-up --------------------------------------------------------------

int INMORVANE(int buffers, int files, int sectors) {
  Engine& e = g_engine;
  ClearEngineError();
  if (buffers < 3 || sectors <= 0 || files < 0 || sectors > kMaxNodeSectors || files > INT16_MAX ||
      buffers > INT16_MAX) {
    return SetEngineError(kBadEngineArguments);
  }
  if (e.initialised) return SetEngineError(kEngineAlreadyInitialised);

  const uint32_t nodeSize = static_cast<uint32_t>(sectors) * 128;
  auto* bufferArray = static_cast<NodeBuffer*>(AllocateEngineMemory(buffers, sizeof(NodeBuffer)));
  auto* images = static_cast<uint8_t*>(AllocateEngineMemory(buffers, nodeSize + kNodeImageSlack));
  if (bufferArray == nullptr || images == nullptr) {
    FreeEngineMemory(bufferArray);
    FreeEngineMemory(images);
    return SetEngineError(kNoEngineMemory);
  }
  try {
    e.blocks.assign(files, FileControlBlock{});
    e.keys.assign(files, KeyDescription{});
    e.reserved.assign(files, 0);
    e.dataFiles.assign(files, DataFileTables{});
  } catch (const std::bad_alloc&) {
    e.blocks.clear();
    e.keys.clear();
    e.reserved.clear();
    e.dataFiles.clear();
    FreeEngineMemory(bufferArray);
    FreeEngineMemory(images);
    return SetEngineError(kNoEngineMemory);
  }
  e.nodeBufferCount = buffers;
  e.fileSlotCount = files;
  e.nodeSectors = sectors;
  e.nodeSize = nodeSize;
  e.pathDepth = 0;
  e.pathStack[0] = 0;
  e.openNonPermanent = 0;
  e.fileUseCounter = 0;
  e.nodeUseCounter = 0;
  e.search = SearchState{};
  for (int i = 0; i < buffers; ++i) {
    new (&bufferArray[i]) NodeBuffer{};
    bufferArray[i].image = images + static_cast<size_t>(i) * (nodeSize + kNodeImageSlack);
  }
  for (int i = 0; i < files; ++i) {
    for (auto& slot : e.dataFiles[i].indexList) slot = -1;
  }
  e.buffers = bufferArray;
  e.images = images;
  e.nodeCache.Configure(nodeSize, 0, 0);  // sized as index files open (SizeNodeCache)
  e.recordCache.Configure(0, 0, 0);
  e.recordCacheLength = 0;
  e.initialised = true;
  return 0;
}

bool IsEngineInitialised() { return g_engine.initialised; }

void SetNodeCacheBudget(size_t bytes) {
  g_settings.nodeCacheBudget = bytes;
  SizeNodeCache();
}

void SizeNodeCache() {
  Engine& e = g_engine;
  if (!e.initialised) return;
  uint64_t indexBytes = 0;
  for (const FileControlBlock& block : e.blocks) {
    const bool host = block.state == FileState::kOpen || block.state == FileState::kTemporarilyClosed;
    if (host && block.header.FileType == kIndexFile && block.header.MemberNumber == 0) {
      indexBytes += static_cast<uint64_t>(block.header.NUMREC) + 1;
    }
  }
  const size_t leaves = g_settings.nodeCacheBudget;
  // Every upper node of a sound index has at least two entries, so upper
  // nodes take less than half of an index file's bytes (a few percent with
  // the system's keys): this never turns an upper node away.
  const size_t upper = leaves == 0 ? 0 : static_cast<size_t>(indexBytes / 2);
  e.nodeCache.SetBudgets(leaves, upper);
}
void SetRecordCacheBudget(size_t bytes) { g_settings.recordCacheBudget = bytes; }

bool CachesRecordsOf(const FileControlBlock& data) {
  Engine& e = g_engine;
  if (data.header.FileType != kFixedDataFile || data.header.RecordLength == 0) return false;
  if (e.recordCacheLength == 0 && g_settings.recordCacheBudget >= data.header.RecordLength) {
    e.recordCache.Configure(data.header.RecordLength, g_settings.recordCacheBudget, 0);
    e.recordCacheLength = data.header.RecordLength;
  }
  return e.recordCacheLength == data.header.RecordLength;
}
int FileSlotCount() { return g_engine.initialised ? g_engine.fileSlotCount : 0; }
int NodeSectors() { return g_engine.nodeSectors; }
uint32_t EngineNodeSize() { return g_engine.nodeSize; }

void FreeEngine() {
  Engine& e = g_engine;
  if (!e.initialised) return;
  for (int i = 0; i < e.nodeBufferCount; ++i) e.buffers[i].~NodeBuffer();
  FreeEngineMemory(e.buffers);
  FreeEngineMemory(e.images);
  e.buffers = nullptr;
  e.images = nullptr;
  // Fresh vectors: assigning {} would keep their memory.
  e.blocks = std::vector<FileControlBlock>();
  e.keys = std::vector<KeyDescription>();
  e.reserved = std::vector<uint8_t>();
  e.dataFiles = std::vector<DataFileTables>();
  e.nodeBufferCount = 0;
  e.fileSlotCount = 0;
  e.openNonPermanent = 0;
  e.nodeCache.Configure(0, 0, 0);
  e.recordCache.Configure(0, 0, 0);
  e.recordCacheLength = 0;
  e.initialised = false;
}

KeyDescription* GetKeyDescription(int index) {
  Engine& e = g_engine;
  if (!e.initialised || index < 0 || index >= e.fileSlotCount) return nullptr;
  return &e.keys[index];
}

int16_t* GetIndexList(int dataFile) {
  Engine& e = g_engine;
  if (!e.initialised || dataFile < 0 || dataFile >= e.fileSlotCount) return nullptr;
  return e.dataFiles[dataFile].indexList;
}

bool IsFileNumberReserved(int number) {
  Engine& e = g_engine;
  return e.initialised && number >= 0 && number < e.fileSlotCount && e.reserved[number] != 0;
}

void SetFileNumberReserved(int number, bool reserved) {
  Engine& e = g_engine;
  if (e.initialised && number >= 0 && number < e.fileSlotCount) e.reserved[number] = reserved ? 1 : 0;
}

// --- Stamps --------------------------------------------------------------

void StampFileUse(FileControlBlock* block) {
  Engine& e = g_engine;
  FileControlBlock* host = HostOf(block);
  if (host == nullptr || IsPermanent(*host)) return;
  if (e.fileUseCounter == UINT16_MAX) {
    e.fileUseCounter = RenumberStamps(e.blocks.data(), e.blocks.size(),
                                      [](FileControlBlock& b) { return &b.useStamp; });
  }
  host->useStamp = ++e.fileUseCounter;
  if (block != host) block->useStamp = host->useStamp;
}

void StampNodeUse(NodeBuffer* buffer) {
  Engine& e = g_engine;
  if (e.nodeUseCounter == UINT16_MAX) {
    e.nodeUseCounter = RenumberStamps(e.buffers, static_cast<size_t>(e.nodeBufferCount),
                                      [](NodeBuffer& b) { return &b.useStamp; });
  }
  buffer->useStamp = ++e.nodeUseCounter;
}

// --- Open files ----------------------------------------------------------

FileControlBlock* FileSlot(int number) {
  Engine& e = g_engine;
  if (!e.initialised || number < 0 || number >= e.fileSlotCount) return nullptr;
  return &e.blocks[number];
}

FileControlBlock* HostOf(FileControlBlock* block) {
  if (block == nullptr) return nullptr;
  if (!IsMemberBlock(*block)) return block;
  return FileSlot(block->number - block->header.MemberNumber);
}

int OpenOperatingSystemFile(FileControlBlock* block, int mode, bool create) {
  Engine& e = g_engine;
  const bool permanent = (mode & kModePermanent) != 0;
  if (!permanent && e.openNonPermanent >= kNonPermanentHandleBudget) TemporarilyCloseLeastRecentlyUsed();
  // A read-only file is never created, and its handle never writes.
  if (block->readOnly && create) return sys::kErrorAccessDenied;
  unsigned flags = block->readOnly ? sys::kOpenRead : sys::kOpenReadWrite;
  if ((mode & kModeShared) == 0) flags |= sys::kOpenExclusive;
  if (create) flags |= sys::kOpenCreate | sys::kOpenTruncate;
  FileLayer* layer = GetIsamFileLayer();
  sys::FileHandle handle = sys::kNoFile;
  int rc = layer->Open(block->name, flags, &handle);
  if (rc == sys::kErrorTooManyOpenFiles && TemporarilyCloseLeastRecentlyUsed()) {
    rc = layer->Open(block->name, flags, &handle);
  }
  if (rc != 0) return rc;
  block->handle = handle;
  if (!permanent) ++e.openNonPermanent;
  return 0;
}

int LastOpenFailure() { return g_lastOpenFailure; }

int OpenIsamFile(int number, const std::string& name, int mode, FileAccess access) {
  Engine& e = g_engine;
  ClearEngineError();
  g_lastOpenFailure = 0;
  if (!e.initialised || number < 0 || number >= e.fileSlotCount) return SetEngineError(kBadFileNumber);
  FileControlBlock* block = &e.blocks[number];
  if (block->state != FileState::kFree) return SetEngineError(kSlotInUse);

  block->name = name;
  block->useStamp = 0;
  block->number = static_cast<int16_t>(number);
  block->header = FileHeader{};
  block->header.FileMode = static_cast<uint16_t>(mode);  // for the handle budget until the header is read
  block->readOnly = access == FileAccess::kReadOnly;
  if (const int rc = OpenOperatingSystemFile(block, mode, false)) {
    block->header = FileHeader{};
    block->readOnly = false;
    g_lastOpenFailure = rc;
    return SetEngineError(kCannotOpenFile);
  }
  uint8_t raw[kFileHeaderSize];
  if (TransferAt(block, 0, raw, sizeof raw, false) != 0) {
    CloseFailedOpen(block);
    return SetEngineError(kReadFailed);
  }
  const FileHeader header = DecodeFileHeader(raw);
  // Until the header is accepted the block counts against the budget as
  // the parameter file's mode said.
  if (const int rc = CheckHostHeader(header, e.nodeSize)) {
    CloseFailedOpen(block);
    return SetEngineError(rc);
  }
  const uint16_t openedMode = block->header.FileMode;
  block->header = header;
  block->header.FileMode = openedMode;  // budget bookkeeping follows how the handle was counted

  const int members = MembersOf(*block);
  for (int i = 1; i <= members; ++i) {
    if (number + i >= e.fileSlotCount) {
      CloseFailedOpen(block);
      return SetEngineError(kBadFileNumber);
    }
    if (e.blocks[number + i].state != FileState::kFree) {
      CloseFailedOpen(block);
      return SetEngineError(kSlotInUse);
    }
  }
  for (int i = 1; i <= members; ++i) {
    uint8_t memberRaw[kFileHeaderSize];
    if (TransferAt(block, static_cast<uint32_t>(kFileHeaderSize * i), memberRaw, sizeof memberRaw, false) != 0) {
      CloseFailedOpen(block);
      return SetEngineError(kReadFailed);
    }
    const FileHeader memberHeader = DecodeFileHeader(memberRaw);
    if (const int rc = CheckMemberHeader(memberHeader, i, header.NodeSize)) {
      CloseFailedOpen(block);
      return SetEngineError(rc);
    }
    FileControlBlock& member = e.blocks[number + i];
    member.header = memberHeader;
    member.name = name;
    member.handle = sys::kNoFile;
    member.number = static_cast<int16_t>(number + i);
    member.readOnly = block->readOnly;
  }

  // Fixed-length records are never taken for variable-length ones, nor is
  // the header made to say so.
  if (header.FileType == kFixedDataFile && (mode & kModeVariable) != 0) {
    CloseFailedOpen(block);
    return SetEngineError(kWrongFileKind);
  }
  // From now on the header's mode is the parameter file's; the permanent
  // bit is the one the handle was counted by.
  uint16_t wantedMode = static_cast<uint16_t>(mode);
  if (header.FileType == kVariableDataFile) wantedMode |= kModeVariable;
  block->header.FileMode = wantedMode;
  // A read-only file keeps the mode on disk; the engine goes by the one in
  // memory.
  if (wantedMode != header.FileMode && !block->readOnly) {
    if (const int rc = WriteFileHeaders(block)) {
      CloseFailedOpen(block);
      return SetEngineError(rc);
    }
  }
  block->unflushed = false;
  block->writeFailed = false;
  block->damageSeen = false;
  MarkHostAndMembers(block, FileState::kOpen);
  for (int i = 0; i <= members; ++i) {
    e.blocks[number + i].cursorLeaf = 0;
    e.blocks[number + i].cursorEntry = 0;
  }
  StampFileUse(block);
  SizeNodeCache();
  return 0;
}

int CloseIsamFile(int number, int mode) {
  (void)mode;  // the header's own mode governs
  Engine& e = g_engine;
  ClearEngineError();
  if (!e.initialised || number < 0 || number >= e.fileSlotCount) return SetEngineError(kBadFileNumber);
  FileControlBlock* block = &e.blocks[number];
  if (block->state == FileState::kFree) return SetEngineError(kFileNotOpen);
  if (block->state == FileState::kReservedForMember || IsMemberBlock(*block)) return SetEngineError(kBadMember);
  if (block->state == FileState::kTemporarilyClosed) {
    MarkHostAndMembers(block, FileState::kFree);
    return 0;
  }
  if (block->state != FileState::kOpen) EngineFatalError(kFatalBadFileState);
  const int rc = CloseHostHandle(block);
  MarkHostAndMembers(block, FileState::kFree);
  SizeNodeCache();
  if (rc != 0) return SetEngineError(rc);
  return 0;
}

FileControlBlock* GetFileControlBlock(int number) {
  Engine& e = g_engine;
  if (!e.initialised || number < 0 || number >= e.fileSlotCount) {
    SetEngineError(kBadFileNumber);
    return nullptr;
  }
  FileControlBlock* block = &e.blocks[number];
  switch (block->state) {
    case FileState::kFree:
    case FileState::kReservedForMember:
      SetEngineError(kFileNotOpen);
      return nullptr;
    case FileState::kOpen:
      StampFileUse(block);
      return block;
    case FileState::kTemporarilyClosed: {
      FileControlBlock* host = HostOf(block);
      if (host == nullptr || OpenOperatingSystemFile(host, host->header.FileMode, false) != 0) {
        SetEngineError(kReopenFailed);
        return nullptr;
      }
      MarkHostAndMembers(host, FileState::kOpen);
      StampFileUse(block);
      return block;
    }
  }
  EngineFatalError(kFatalBadFileState);
}

sys::FileHandle CreateFileHandle(FileControlBlock* block) {
  if (block == nullptr) return sys::kNoFile;
  if (OpenOperatingSystemFile(block, block->header.FileMode, true) != 0) return sys::kNoFile;
  return block->handle;
}

int ReleaseNodeBuffersOf(FileControlBlock* host, bool write) {
  Engine& e = g_engine;
  int result = 0;
  const int last = host->number + MembersOf(*host);
  for (int i = 0; i < e.nodeBufferCount; ++i) {
    NodeBuffer& b = e.buffers[i];
    if (b.file < host->number || b.file > last) continue;
    if (b.changed && write) {
      const int rc = FlushNodeBuffer(&b);
      if (rc != 0 && result == 0) result = rc;
    }
    DropNodeBuffer(&b);
  }
  return result;
}

// --- Headers and positioned input and output -----------------------------

int ReadFileHeaders(FileControlBlock* block) {
  FileControlBlock* host = HostOf(block);
  if (host == nullptr) return SetEngineError(kFileNotOpen);
  const int members = MembersOf(*host);
  for (int i = 0; i <= members; ++i) {
    uint8_t raw[kFileHeaderSize];
    if (const int rc = ReadWriteAt(host, static_cast<uint32_t>(kFileHeaderSize * i), raw, sizeof raw, false)) {
      return rc;
    }
    Engine& e = g_engine;
    if (host->number + i < e.fileSlotCount) e.blocks[host->number + i].header = DecodeFileHeader(raw);
  }
  return 0;
}

int WriteFileHeaders(FileControlBlock* block) {
  Engine& e = g_engine;
  FileControlBlock* host = HostOf(block);
  if (host == nullptr) return SetEngineError(kFileNotOpen);
  const int members = MembersOf(*host);
  uint8_t raw[kFileHeaderSize * (kMaxMembers + 1)];
  for (int i = 0; i <= members; ++i) {
    const int n = host->number + i;
    const FileHeader& h = n < e.fileSlotCount ? e.blocks[n].header : host->header;
    EncodeFileHeader(h, raw + kFileHeaderSize * i);
  }
  return ReadWriteAt(host, 0, raw, kFileHeaderSize * (members + 1), true);
}

int ReadWriteAt(FileControlBlock* block, uint32_t position, void* buffer, size_t n, bool write) {
  FileControlBlock* host = HostOf(block);
  if (host == nullptr || host->handle == sys::kNoFile) return SetEngineError(write ? kWriteFailed : kReadFailed);
  if (n == 0) n = block->header.RecordLength;
  // Whatever this write covers is no longer what a cached node says.
  if (write) g_engine.nodeCache.ForgetRange(host->number, position, n, NodeAlignment(*host));
  return TransferAt(host, position, buffer, n, write);
}

int TransferAt(FileControlBlock* host, uint32_t position, void* buffer, size_t n, bool write) {
  if (host == nullptr || host->handle == sys::kNoFile) return SetEngineError(write ? kWriteFailed : kReadFailed);
  FileLayer* layer = GetIsamFileLayer();
  // Changes stop at MarkFileUpdating; what writes without one (a damage
  // mark, a header) stops here.
  if (write && host->readOnly) return SetEngineError(kWriteFailed);
  if (write) {
    // Every write of the engine passes here: no cached record outlives
    // one that touches it, whether it succeeds or not.
    g_engine.recordCache.ForgetRange(host->number, position, n, g_engine.recordCacheLength);
    host->unflushed = true;
    if (layer->WriteAt(host->handle, position, buffer, n) != 0) {
      host->writeFailed = true;
      return SetEngineError(kWriteFailed);
    }
    return 0;
  }
  size_t done = 0;
  if (layer->ReadAt(host->handle, position, buffer, n, &done) != 0) return SetEngineError(kReadFailed);
  if (done != n) {
    GetWritePolicy()->ReportShortRead(n, done);
    return SetEngineError(kReadFailed);
  }
  return 0;
}

// --- Commit mode and flushing --------------------------------------------

int SetCommitMode(int on) {
  g_settings.commitMode = on != 0;
  return 0;
}

int GetCommitMode() { return g_settings.commitMode ? 1 : 0; }

FlushHook SetFlushHook(FlushHook hook) {
  FlushHook previous = g_settings.flushHook;
  g_settings.flushHook = hook;
  return previous;
}

int FlushIsamFiles() {
  Engine& e = g_engine;
  if (!e.initialised) return 0;
  sys::FileHandle handles[kMaxFileSlots];
  FileControlBlock* flushed[kMaxFileSlots];
  size_t count = 0;
  int result = 0;
  auto flushBatch = [&]() {
    if (count == 0) return;
    const int rc = GetIsamFileLayer()->FlushFiles(handles, count);
    if (rc == 0) {
      for (size_t i = 0; i < count; ++i) flushed[i]->unflushed = false;
    } else if (result == 0) {
      result = rc;
    }
    count = 0;
  };
  for (auto& block : e.blocks) {
    if (block.state != FileState::kOpen || !block.unflushed || block.handle == sys::kNoFile) continue;
    handles[count] = block.handle;
    flushed[count] = &block;
    if (++count == kMaxFileSlots) flushBatch();
  }
  flushBatch();
  return result;
}

int FlushAfterWrite(int dataFile) {
  (void)dataFile;
  if (!g_settings.commitMode) return 0;
  return g_settings.flushHook != nullptr ? g_settings.flushHook() : FlushIsamFiles();
}

int MarkFileUpdating(FileControlBlock* block) {
  FileControlBlock* host = HostOf(block);
  if (host == nullptr) return SetEngineError(kFileNotOpen);
  // Before any change: a read-only file is refused while nothing has changed.
  if (host->readOnly) return SetEngineError(kWriteFailed);
  return GetWritePolicy()->MarkFileUpdating(host);
}

namespace {
DamageHook g_damageHook = nullptr;
}  // namespace

DamageHook SetDamageHook(DamageHook hook) {
  const DamageHook previous = g_damageHook;
  g_damageHook = hook;
  return previous;
}

bool MarkFileDamaged(FileControlBlock* block) {
  FileControlBlock* host = HostOf(block);
  if (host == nullptr || host->handle == sys::kNoFile) return false;
  const bool first = !host->damageSeen;
  host->damageSeen = true;
  if (host->header.UpdateFlag == kUpdateClean) {
    // Best effort: a mark that cannot be written leaves the file as it was.
    host->header.UpdateFlag = kUpdateBuilderChanging;
    if (WriteFileHeaders(host) == 0) GetIsamFileLayer()->Flush(host->handle);
  }
  return first;
}

void ReportIndexDamage(FileControlBlock* data, int index) {
  FileControlBlock* host = HostOf(data);
  if (MarkFileDamaged(data) && g_damageHook != nullptr) g_damageHook(host->name, index);
}

// --- Record locks --------------------------------------------------------

int SetLockMode(int mode) {
  Engine& e = g_engine;
  EngineSettings& s = g_settings;
  switch (mode) {
    case 0:
    case 1:
    case 2:
      if (mode == 2) {
        for (const auto& slot : e.locks) {
          if (slot.file != -1) return SetIsamError(kLockModeRefused, slot.file);
        }
      }
      for (auto& slot : e.locks) slot = LockSlot{};
      s.lockMode = mode == 0 ? 0 : 1;
      return 0;
    case 3:
      if (s.lockMode == 1) s.lockMode = 3;
      return 0;
    case 4:
      if (s.lockMode == 3) s.lockMode = 1;
      return 0;
    default:
      return 0;
  }
}

int UnlockDataRecord(int a, int b, uint32_t c) {
  (void)a;
  (void)b;
  (void)c;
  ClearEngineError();
  return 0;
}

}  // namespace isam
