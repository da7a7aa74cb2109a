/*
 * Checks a database just opened by the engine, in two independent ways, and returns the first
 * finding as text, or an empty string. FindUnservableLayout compares the note and item files with
 * the shapes and indexes the keeper uses. FindOpenDamage goes through the file slots: LookAtFile
 * measures each file, then for a data file goes on to its indexes, comparing their counts and
 * reading one record through each. Engine stops during that walk are caught and reported as
 * findings.
 */
#include "notedb/open_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/note_keys.h"
#include "platform/system/file.h"

namespace notedb {
namespace {

// Room for the first record read through any index: a variable-length
// record is read whole up to this length.
constexpr size_t kLongestRecord = 65536 + 64;

std::string Named(const isam::FileControlBlock& block, const std::string& what) {
  return "\"" + block.name + "\" " + what;
}

// The indexes of data file `number`, in the parameter file's order.
std::vector<int> IndexesOf(int number) {
  std::vector<int> indexes;
  const int16_t* list = isam::GetIndexList(number);
  // The list ends at its first negative entry or at kIndexListSize, whichever comes first; a file
  // without a list has no indexes.
  for (int i = 0; list != nullptr && i < isam::kIndexListSize && list[i] >= 0; ++i) indexes.push_back(list[i]);
  return indexes;
}

std::string LookAtLength(const isam::FileControlBlock& block) {
  if (block.handle == sys::kNoFile) return "";  // a member: its host is looked at
  uint64_t size = 0;
  if (sys::GetFileSize(block.handle, &size) != 0) return Named(block, "cannot be measured");
  const isam::FileHeader& h = block.header;
  // NUMREC is the offset of the last byte in use, so the file needs one byte more. The sum is made
  // in 64 bits so that it cannot wrap to 0.
  if (size < static_cast<uint64_t>(h.NUMREC) + 1) return Named(block, "is shorter than its header says");
  if (h.FileType == isam::kFixedDataFile && h.RecordLength > 0) {
    // Records begin at the first multiple of their length that is at least 128: at 480 for length
    // 480, at 150 for length 50. A file of 4800 bytes with records of 480 thus has room for (4800
    // - 480) / 480 = 9, and an ActiveCount of 10 is damage.
    const uint64_t first = (static_cast<uint64_t>(h.RecordLength) + 127) / h.RecordLength * h.RecordLength;
    const uint64_t room = size > first ? (size - first) / h.RecordLength : 0;
    if (h.ActiveCount > room) return Named(block, "counts more records than it holds");
  }
  return "";
}

std::string LookAtIndexes(int dataFile, const isam::FileControlBlock& data) {
  std::vector<uint8_t> record(kLongestRecord);
  // A fixed-length file brings its own record count. For a variable-length one, the first index
  // without null keys sets the count that the later ones must equal.
  bool haveCount = data.header.FileType == isam::kFixedDataFile;
  uint32_t count = data.header.ActiveCount;
  for (const int index : IndexesOf(dataFile)) {
    isam::FileControlBlock* block = isam::GetFileControlBlock(index);
    if (block == nullptr) return "index " + std::to_string(index) + " of \"" + data.name + "\" is not open";
    const isam::KeyDescription* key = isam::GetKeyDescription(index);
    const uint32_t entries = block->header.ActiveCount;
    // An index with null keys may leave records out, so its count is not compared; it still gets
    // the first read below.
    if (key != nullptr && key->nullKeyFlag == 0) {
      if (!haveCount) {
        count = entries;
        haveCount = true;
      } else if (entries != count) {
        return Named(*block, "counts " + std::to_string(entries) + " entries for " + std::to_string(count) + " records");
      }
    }
    const int rc = isam::GetFirstRecord(index, record.data());
    if (rc != 0 && rc != isam::kEndOfFile) return Named(*block, "cannot be read (" + std::to_string(rc) + ")");
    // End of file is right only for an index that counts no entries, and a record only for one
    // that counts some.
    if ((rc == 0) != (entries > 0)) return Named(*block, "does not lead to its records");
  }
  return "";
}

// Empty, or what was found in file `number` (and, for a data file, its
// indexes).
std::string LookAtFile(int number) {
  // The slot is looked at first, so that unused and reserved numbers are passed over and a missing
  // control block below can count as damage.
  const isam::FileControlBlock* slot = isam::FileSlot(number);
  if (slot == nullptr || slot->state == isam::FileState::kFree || slot->state == isam::FileState::kReservedForMember) {
    return "";
  }
  isam::FileControlBlock* block = isam::GetFileControlBlock(number);
  if (block == nullptr) return "file " + std::to_string(number) + " cannot be reopened";
  if (std::string found = LookAtLength(*block); !found.empty()) return found;
  // An index file is only measured here; its contents are checked along with the data file it
  // belongs to.
  if (block->header.FileType != isam::kIndexFile) return LookAtIndexes(number, *block);
  return "";
}

std::string FileName(int number) {
  const isam::FileControlBlock* slot = isam::FileSlot(number);
  return slot != nullptr ? slot->name : std::to_string(number);
}

}  // namespace

std::string FindUnservableLayout() {
  struct DataShape {
    int number;
    int type;
    size_t recordLength;
    std::vector<int> indexes;
  };
  const DataShape shapes[] = {
      {kNoteFile, isam::kFixedDataFile, olm::kNoteRecordSize,
       {kNoteControlIndex, kNoteTimeIndex, kNoteTypeTimeIndex, kNoteDueIndex, kNoteTypeDueIndex}},
      {kItemFile, isam::kVariableDataFile, olm::kItemFixedPartSize, {kItemControlIndex, kItemMatchIndex}},
  };
  for (const DataShape& shape : shapes) {
    const isam::FileControlBlock* block = isam::GetFileControlBlock(shape.number);
    if (block == nullptr) return "data file " + std::to_string(shape.number) + " is not open";
    if (block->header.FileType != shape.type || block->header.RecordLength != shape.recordLength) {
      return Named(*block, "is not of the records the organizer keeps there");
    }
    const std::vector<int> indexes = IndexesOf(shape.number);
    for (const int index : shape.indexes) {
      // Only a missing index is reported: the order does not matter, and further indexes on the
      // file are accepted.
      if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) {
        return "index " + std::to_string(index) + " does not index \"" + block->name + "\"";
      }
    }
  }
  return "";
}

std::string FindOpenDamage() {
  // A node too damaged for the engine's own checks is damage found too.
  isam::FatalStopsThrow guard;
  // Declared outside the try so that the handler can name the file at which the engine stopped.
  int number = 0;
  try {
    for (; number < isam::FileSlotCount(); ++number) {
      if (std::string found = LookAtFile(number); !found.empty()) return found;
    }
  } catch (const isam::FatalStop& stop) {
    return "\"" + FileName(number) + "\" or an index of it cannot be read (engine stop " + std::to_string(stop.number) +
           ")";
  }
  return "";
}

}  // namespace notedb
