// The keyed-file engine's set-up, its open files and its node buffers.
//
// One engine per process, single-threaded and not re-entrant; all of its
// state is process-wide. INMORVANE initialises it with a number of node
// buffers, file slots and node sectors; OpenIsamDatabase (parameter_file.h)
// does that from "OLM.DEF" and opens every file. Each file number has a
// FileControlBlock holding the file's 64-byte header in memory; an index
// file's additional members take the numbers right after their host and
// share its operating-system handle. Files without the permanent mode bit
// share a budget of 20 handles: the least recently used is closed when the
// budget is spent and reopened without notice on its next use. Index nodes
// are read into a small least-recently-used pool of NodeBuffers.
//
// Results are 0 or an engine error number (isam_errors.h); operations that
// return a block, a buffer or a handle return null / -1 and leave the
// reason in EngineError.
#ifndef NOTEDB_ISAM_ENGINE_H_
#define NOTEDB_ISAM_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "notedb/isam/file_header.h"
#include "platform/system/file.h"

namespace isam {

constexpr int kMaxFileSlots = 40;
constexpr int kIndexListSize = 10;
constexpr int kMaxSegments = 3;
constexpr int kNonPermanentHandleBudget = 20;
constexpr int kLockSlots = 32;
constexpr int kMaxNodeSectors = 511;  // NodeSize must fit 16 bits
constexpr size_t kNodeImageSlack = 70;  // one more entry of the largest size

enum class FileState : uint8_t {
  kFree,
  kOpen,
  kTemporarilyClosed,
  kReservedForMember,  // a member slot while its index file is being created
};

struct FileControlBlock {
  FileHeader header;
  std::string name;  // as opened (at most 63 characters for parameter-file names)
  sys::FileHandle handle = sys::kNoFile;  // -1 for members, which use their host's
  int16_t number = -1;
  uint16_t useStamp = 0;  // 0 = not stamped; permanent files never are
  uint32_t cursorLeaf = 0;
  int16_t cursorEntry = 0;
  FileState state = FileState::kFree;
  bool unflushed = false;  // written since it was last made durable (hosts)
  // A write failed since the open and the file may be inconsistent (hosts):
  // a failed write that the change undid exactly (one beyond all the file
  // counts, as a full disk refuses) does not count.
  bool writeFailed = false;
  bool damageSeen = false;   // an index led to no record of it since the open (hosts)
  bool readOnly = false;     // opened for reading only: every change is refused (hosts and members)
};

struct NodeBuffer {
  uint32_t position = 0;
  int16_t file = -1;  // owning index (or variable-length data file); -1 = free
  uint16_t useStamp = 0;
  int16_t keyLength = 0;
  int16_t maxEntries = 0;
  uint16_t maxBytes = 0;
  uint8_t compression = 0;  // KeyType bits 4 and 8
  bool pointerInFront = false;
  bool positionSuffix = false;
  bool changed = false;
  uint8_t* image = nullptr;  // node bytes, plus kNodeImageSlack
  // The entry expanded last.
  int16_t currentEntry = 0;  // 0 = none
  uint16_t currentOffset = 0;
  uint16_t currentStoredLength = 0;  // bytes of the entry as stored
  uint8_t currentLeadCount = 0;
  uint8_t currentTrailCount = 0;
  uint32_t currentPointer = 0;
  uint8_t currentKey[kMaxKeyLength] = {};
  // The node header, copied from the image on load and into it on write.
  uint32_t RightSibling = 0;
  uint32_t LeftSibling = 0;
  int16_t EntryCount = 0;
  uint16_t BytesUsed = 0;
  uint8_t LeafFlag = 0;
  uint8_t NodeMember = 0;
};

// Part of a key built from a record: an offset -1 ends the list.
struct KeySegment {
  int16_t offset = -1;
  int16_t length = 0;
  int16_t mode = 0;
};

// What the parameter file says about an index number.
struct KeyDescription {
  int16_t dataFile = -1;
  int16_t nullKeyFlag = 0;
  uint8_t emptyCharacter = 0;
  KeySegment segments[kMaxSegments];
};

// --- Set-up --------------------------------------------------------------

// Initialises the engine: 0, or 10 (no memory), 11 (fewer than 3 buffers,
// sectors below 1 or above 511, negative file count) or 125 (already
// initialised).
int INMORVANE(int buffers, int files, int sectors);
bool IsEngineInitialised();
int FileSlotCount();
int NodeSectors();
uint32_t EngineNodeSize();
// Closes nothing; frees the node images, blocks and buffers, leaving the
// engine uninitialised. CloseAllIsamFiles closes the files first.
void FreeEngine();

// Zeroed memory, the size raised to the next multiple of 4 (0 counts as 4);
// null when none is left. Freeing null is allowed.
void* AllocateEngineMemory(size_t count, size_t size);
void FreeEngineMemory(void* block);
// Bytes currently held through AllocateEngineMemory, by the engine's
// tables and by its node cache: what the engine costs in memory.
size_t EngineMemoryInUse();

// The node copies the engine keeps beside its node buffers (node_cache.h):
// every upper (non-leaf) node of the open index files, once read, so that
// a lookup reads at most its leaf, and leaves up to this many bytes (least
// recently used first out). Takes effect at once; 0 turns the cache off.
constexpr size_t kDefaultNodeCacheBudget = 8u << 20;
void SetNodeCacheBudget(size_t bytes);
// The bytes of record copies it may keep: whole records of one record
// length, read from fixed-length data files at record positions, kept in
// the same kind of cache and forgotten by every write that touches them and
// by every close. Taken at the next INMORVANE; 0 turns the cache off. Both
// defaults together keep the keeper within its 32 MB.
constexpr size_t kDefaultRecordCacheBudget = 4u << 20;
void SetRecordCacheBudget(size_t bytes);

// Key description tables (filled from the parameter file; null / -1 for a
// number outside the slots).
KeyDescription* GetKeyDescription(int index);
// The data file's ordered index list, kIndexListSize entries, -1 after the
// last.
int16_t* GetIndexList(int dataFile);
// The reserved mark of a file number (set for data files and host indexes
// that the parameter file names).
bool IsFileNumberReserved(int number);
void SetFileNumberReserved(int number, bool reserved);

// --- Open files ----------------------------------------------------------

// How a file is opened. A file opened read-only is opened for reading
// only, also when its handle is given back and taken again; nothing is
// ever written to it (not its header's mode, not an update mark), and
// every change of it, its records, keys or space, is refused with 37
// (kWriteFailed) before anything changes, in memory or on disk.
enum class FileAccess : uint8_t { kReadWrite, kReadOnly };

int OpenIsamFile(int number, const std::string& name, int mode, FileAccess access = FileAccess::kReadWrite);
// The platform's result code of the operating-system open that made the
// last OpenIsamFile fail with 12 (kCannotOpenFile): kErrorAccessDenied
// when the file or its directory may not be written (or read), for
// instance. 0 when the last OpenIsamFile failed otherwise or succeeded.
int LastOpenFailure();
int CloseIsamFile(int number, int mode);
// The block of an open file (reopening a temporarily closed one), or null
// with EngineError 22, 26 or 38.
FileControlBlock* GetFileControlBlock(int number);
// The block of a slot whatever its state, or null outside the slots.
FileControlBlock* FileSlot(int number);
// The host block of a file or member slot (no reopening).
FileControlBlock* HostOf(FileControlBlock* block);
// Creates (or empties) the block's file, read-write; -1 on failure. Counts
// against the handle budget like an open.
sys::FileHandle CreateFileHandle(FileControlBlock* block);
int ReadFileHeaders(FileControlBlock* block);
int WriteFileHeaders(FileControlBlock* block);
// Positioned transfer on the block's host file: n == 0 means RecordLength.
// 0, or 36 (read failed or short) / 37 (write failed).
int ReadWriteAt(FileControlBlock* block, uint32_t position, void* buffer, size_t n, bool write);
// Number of additional members of an index file (0 for other files).
int MembersOf(const FileControlBlock& block);
// Stamps a file's use (not for permanent files).
void StampFileUse(FileControlBlock* block);

// --- Node buffers --------------------------------------------------------

// The buffer holding the node at `position` of the index, loading it into
// the least recently used buffer when needed; null with EngineError set
// when a changed buffer could not be written first or the read failed.
NodeBuffer* GetNodeBuffer(uint32_t position, FileControlBlock* index);
// For reading only: the buffer holding the node, or else `view` set up over
// the node's cached copy (no copying), or else a buffer it was loaded into.
// A view is good until the next node operation; it must not be changed or
// written. Null with EngineError set when the node could not be read.
NodeBuffer* PeekNodeBuffer(uint32_t position, FileControlBlock* index, NodeBuffer* view);
// Sets EntryCount, stamps and marks the buffer changed, and writes it when
// the policy says so. A failed write drops the buffer and returns 37.
int WriteNode(NodeBuffer* buffer, int entryCount);
// Writes a changed buffer out now; a failure drops it.
int FlushNodeBuffer(NodeBuffer* buffer);
int NodeBufferCount();
NodeBuffer* NodeBufferAt(int i);

// --- Commit mode and flushing --------------------------------------------

int SetCommitMode(int on);
int GetCommitMode();
// The host program's flush: called by FlushAfterWrite while commit mode is
// on. Default: FlushIsamFiles. Returns 0 or a platform result code.
using FlushHook = int (*)();
FlushHook SetFlushHook(FlushHook hook);
// Makes every engine file written since its last flush durable, all of
// them at once through the file layer. 0 or the first platform failure.
int FlushIsamFiles();
// After an add, rewrite or delete: asks the host program to flush when
// commit mode is on. 0, or the flush's failure.
int FlushAfterWrite(int dataFile);
// The write policy's hook before a change (write_policy.h).
int MarkFileUpdating(FileControlBlock* block);

// A data file and an index that disagree: the index led to a record the
// file does not hold (deleted, or beyond its end). The data file gets
// UpdateFlag 255 on disk at once and keeps it through its close, so that
// the next open refuses it and the builder checks the database; the hook,
// when set, is told (the keeper logs it). Nothing else changes.
using DamageHook = void (*)(const std::string& dataFile, int index);
DamageHook SetDamageHook(DamageHook hook);
void ReportIndexDamage(FileControlBlock* data, int index);
// The mark alone, for damage found otherwise (index or data file: its host
// is marked). True the first time since the open.
bool MarkFileDamaged(FileControlBlock* block);

// --- Record locks (present, switched off in this system) -----------------

int SetLockMode(int mode);
int UnlockDataRecord(int a, int b, uint32_t c);

}  // namespace isam

#endif  // NOTEDB_ISAM_ENGINE_H_
