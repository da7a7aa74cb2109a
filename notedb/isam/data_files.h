// Record space in data files: the fixed-length file with its chain of
// deleted records, the variable-length file with slots found through its
// free-space index, and growth of any engine file.
//
// A fixed-length file holds records of RecordLength bytes back to back
// from its first record position; a deleted record has 0xFF in its first
// byte and the next deleted position in bytes 1 to 4. A variable-length
// file holds slots, each a 6-byte header and SlotLength bytes; a record's
// position is that of its data, 6 bytes after the slot header. Positions
// are byte offsets; NUMREC and PhysicalEnd are positions of last bytes.
#ifndef NOTEDB_ISAM_DATA_FILES_H_
#define NOTEDB_ISAM_DATA_FILES_H_

#include <cstddef>
#include <cstdint>

namespace isam {

struct FileControlBlock;

// Fixed-length files.
uint32_t AllocateDataRecord(int file);
int ReleaseDataRecord(int file, uint32_t position);
// Read or write RecordLength bytes at the position (the fixed part of a
// variable-length record).
int ReadDataRecord(int file, uint32_t position, void* buffer);
int WriteDataRecord(int file, uint32_t position, const void* buffer);
uint32_t CountActiveRecords(int file);

// Variable-length files.
uint32_t AllocateVariableSpace(int file, uint32_t length);
// What a write does with the bytes of the slot that the record leaves
// over: a large rest is split off as a free slot, or the slot keeps all of
// it, written as zeros (for a record that is to be written longer there
// next: the file then holds the whole slot, also a slot just claimed at
// its end).
enum class SlotRest { kSplitOff, kKeep };
// The slot header and the record (with the rest of a kept slot) go out in
// one write.
int WriteVariableRecord(int file, uint32_t position, const void* record, uint32_t length,
                        SlotRest restOfSlot = SlotRest::kSplitOff);
int ReleaseVariableSpace(int file, uint32_t position);
uint32_t GetVariableRecordLength(int file, uint32_t position);
int ReadVariableRecord(int file, uint32_t position, void* buffer, size_t bufferSize);
// The free-space index key of a slot: its length, then its position, both
// most significant byte first so that keys sort by length, then position.
constexpr size_t kFreeSlotKeyLength = 6;
void FreeSlotKey(uint16_t length, uint32_t position, uint8_t key[kFreeSlotKeyLength]);

// Claims n bytes at the logical end; returns the position of the first new
// byte, or 0 with EngineError set. The caller writes the header afterwards.
uint32_t ExtendFile(int file, uint32_t n);
uint32_t ExtendFile(FileControlBlock* block, uint32_t n);

// Physical-order scans (engine-internal users: record operations).
// The position of the first active record at or after `from`, or 0 with
// EngineError set (30 or 36 at the end, 158 for a damaged slot).
uint32_t ScanForRecord(FileControlBlock* data, uint32_t from);

}  // namespace isam

#endif  // NOTEDB_ISAM_DATA_FILES_H_
