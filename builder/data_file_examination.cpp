#include "builder/data_file_examination.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "builder/build_report.h"
#include "builder/build_state.h"
#include "builder/file_access.h"
#include "builder/records_aside.h"
#include "builder/slot_search.h"
#include "foundation/diagnostic_log.h"
#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_definition.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr uint32_t kHeader = static_cast<uint32_t>(isam::kSlotHeaderSize);
constexpr uint32_t kLargestSlot = 65535;
constexpr uint8_t kDeletedMark = 0xFF;
constexpr int kCurrentVersion = isam::kHeaderVersion;

int ReadSlotHeader(isam::FileControlBlock* file, uint64_t position, isam::SlotHeader* slot) {
  uint8_t raw[kHeader];
  if (const int rc = isam::ReadWriteAt(file, static_cast<uint32_t>(position - kHeader), raw, sizeof raw, false)) {
    return rc;
  }
  *slot = isam::DecodeSlotHeader(raw);
  return 0;
}

int WriteSlotHeader(isam::FileControlBlock* file, uint64_t position, const isam::SlotHeader& slot) {
  uint8_t raw[kHeader];
  isam::EncodeSlotHeader(slot, raw);
  return isam::ReadWriteAt(file, static_cast<uint32_t>(position - kHeader), raw, sizeof raw, true);
}

// Whether the slots of a variable-length file begin behind a node of
// `nodeSize` bytes: a plausible size whose first slot header carries a slot
// mark, or the size of a file without records.
bool SlotsBeginBehind(isam::FileControlBlock* file, uint32_t nodeSize) {
  if (nodeSize < 128 || nodeSize % 128 != 0 || nodeSize > isam::kMaxNodeSectors * 128u) return false;
  uint64_t fileSize = 0;
  if (sys::GetFileSize(file->handle, &fileSize) != 0) return false;
  if (fileSize == nodeSize) return true;
  if (fileSize < static_cast<uint64_t>(nodeSize) + kHeader) return false;
  isam::SlotHeader slot;
  if (ReadSlotHeader(file, static_cast<uint64_t>(nodeSize) + kHeader, &slot) != 0) return false;
  return slot.SlotMark == isam::kSlotActive || slot.SlotMark == isam::kSlotFree || slot.SlotMark == isam::kSlotNode;
}

// Writes the headers; a file whose flag on disk is 99 keeps it there while
// its in-memory flag is clear (its indexes are still to be rebuilt).
int WriteHeadersKeeping(isam::FileControlBlock* file, uint8_t diskFlag) {
  const uint8_t flag = file->header.UpdateFlag;
  if (flag == isam::kUpdateClean) file->header.UpdateFlag = diskFlag;
  const int rc = isam::WriteFileHeaders(file);
  file->header.UpdateFlag = flag;
  return rc;
}

// Turns the bytes from `headerOffset` on (at least 6) into free slots, as
// many as the 16-bit slot length needs.
int MarkStretchFree(isam::FileControlBlock* file, uint64_t headerOffset, uint64_t length) {
  while (length > 0) {
    uint64_t piece = length;
    if (piece > kLargestSlot + kHeader) {
      piece = kLargestSlot + kHeader;
      if (length - piece < kHeader) piece = length - kHeader;
    }
    const isam::SlotHeader free{isam::kSlotFree, static_cast<uint16_t>(piece - kHeader), 0};
    if (const int rc = WriteSlotHeader(file, headerOffset + kHeader, free)) return rc;
    headerOffset += piece;
    length -= piece;
  }
  return 0;
}

// Whether a record that begins with the deleted mark is one that a delete
// left (or an extension claimed ahead): its next four bytes link to
// another record of the file, or end the chain (0), as the engine and the
// rebuild write them. A record whose first byte alone was damaged into
// the mark keeps its own bytes there, which as a link lead nowhere (for a
// note: its version's high byte, its flags and the low byte of its
// number; the rare note whose flags are 0 and whose number ends in a zero
// byte cannot be told apart). One that holds nothing behind the link is
// space, whatever its link says.
bool LeftByADelete(const uint8_t* record, uint32_t length, uint64_t fileSize) {
  bool holds = false;
  for (uint32_t i = 5; i < length && !holds; ++i) holds = record[i] != 0;
  if (!holds) return true;
  const uint64_t next = sys::LoadU32(record + 1);
  const uint64_t first = isam::FirstRecordPosition(length);
  return next == 0 || (next >= first && next < fileSize && (next - first) % length == 0);
}

// A record that the end of the file cuts: kept aside as far as it goes,
// the rest of its length zeros, unless it holds nothing. `there` bytes of
// it are in the file.
int KeepRecordCutShort(isam::FileControlBlock* file, uint64_t position, uint8_t* record, uint32_t length,
                       uint64_t there) {
  // The whole record is asked for first, so that the log tells the short
  // read as it tells any other.
  if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), record, length, false) == 0) return 0;
  isam::ClearEngineError();
  std::memset(record, 0, length);
  if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), record, static_cast<uint32_t>(there), false) != 0) {
    return isam::EngineError();
  }
  bool holds = false;
  for (uint64_t i = 0; i < there && !holds; ++i) holds = record[i] != 0;
  if (!holds) return 0;
  olm::LogWithUnsigned("Record cut short by the end of the file at: %ld\n", static_cast<uint32_t>(position));
  if (SetRecordAside(file->name, record, length, false, "it is cut short by the end of its file") != 0) {
    NoteRecordDropped(file->name, record, static_cast<size_t>(there), "");
  }
  return 0;
}

int RebuildFixedFile(isam::FileControlBlock* file, RecordDamageCheck check) {
  isam::FileHeader& h = file->header;
  const uint32_t length = h.RecordLength;
  if (!GrowRecordBuffer(length)) return isam::SetEngineError(isam::kNoEngineMemory);
  uint8_t* record = TheBuild().recordBuffer;
  uint64_t fileSize = 0;
  if (sys::GetFileSize(file->handle, &fileSize) != 0) return isam::SetEngineError(isam::kReadFailed);
  uint64_t position = isam::FirstRecordPosition(length);
  h.DeletedHead = 0;
  // The end of the file ends the scan: what the file holds, not what its
  // header says, decides. Less than a record left at the end is space an
  // extension claimed ahead (it begins with the deleted mark) or a record
  // cut short, whose short read is reported. A read that fails inside the
  // file is a failure, never taken for the end.
  while (position + length - 1 <= UINT32_MAX && position < fileSize) {
    if (position + length > fileSize) {
      uint8_t first = 0;
      if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), &first, 1, false) != 0) return isam::EngineError();
      if (first == kDeletedMark) break;
      if (const int rc = KeepRecordCutShort(file, position, record, length, fileSize - position)) return rc;
      break;
    }
    if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), record, length, false) != 0) return isam::EngineError();
    const char* damage = record[0] != kDeletedMark && check != nullptr ? check(record, length) : nullptr;
    if (record[0] == kDeletedMark && !LeftByADelete(record, length, fileSize)) {
      damage = "it is marked deleted, but no delete left it";
    }
    // A damaged record that cannot be kept aside stays where it is.
    if (damage != nullptr && SetRecordAside(file->name, record, length, false, damage) == 0) record[0] = kDeletedMark;
    if (record[0] == kDeletedMark) {
      sys::StoreU32(record + 1, h.DeletedHead);
      if (const int rc = isam::ReadWriteAt(file, static_cast<uint32_t>(position), record, length, true)) return rc;
      h.DeletedHead = static_cast<uint32_t>(position);
    } else {
      ++h.ActiveCount;
    }
    position += length;
  }
  isam::ClearEngineError();
  h.NUMREC = static_cast<uint32_t>(position - 1);
  h.PhysicalEnd = h.NUMREC;
  return 0;
}

// Keeps the damaged stretch of `length` bytes at `from` aside before it
// is made free space. One that cannot be kept is lost, as it was before
// stretches were kept: the walk must go on (the log says why).
void KeepStretchAside(isam::FileControlBlock* file, uint64_t from, uint64_t length) {
  if (SetStretchAside(file, from, length, "it holds no record that can be read") != 0) isam::ClearEngineError();
}

// What lies from `from` to the end of the file, behind the last slot that
// the walk could read: kept aside as far as it holds anything (space
// claimed ahead is zeros, its last byte perhaps the deleted mark), then
// made zeros. 0, or the engine's error of a write that failed.
int KeepTailAside(isam::FileControlBlock* file, uint64_t from, uint64_t fileSize) {
  constexpr uint64_t kWindow = 64 * 1024;
  std::vector<uint8_t> window;
  uint64_t held = from;  // the end of what the tail holds
  for (uint64_t end = fileSize; end > from && held == from;) {
    const uint64_t start = end - std::min(kWindow, end - from);
    window.resize(static_cast<size_t>(end - start));
    if (isam::ReadWriteAt(file, static_cast<uint32_t>(start), window.data(), window.size(), false) != 0) {
      isam::ClearEngineError();
      return 0;  // what cannot be read stays as it is
    }
    for (size_t i = window.size(); i > 0 && held == from; --i) {
      const bool lastMark = start + i == fileSize && window[i - 1] == kDeletedMark;
      if (window[i - 1] != 0 && !lastMark) held = start + i;
    }
    end = start;
  }
  if (held == from) return 0;
  if (SetStretchAside(file, from, held - from, "the file ends in it") != 0) {
    isam::ClearEngineError();
    return 0;  // not kept: left as it is, for a later run to keep
  }
  window.assign(static_cast<size_t>(std::min(kWindow, held - from)), 0);
  for (uint64_t at = from; at < held; at += window.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(window.size(), held - at));
    if (isam::ReadWriteAt(file, static_cast<uint32_t>(at), window.data(), n, true) != 0) return isam::EngineError();
  }
  return 0;
}

// Reads the active record at `position` and sets it aside when `check`
// finds its bytes damaged. True when it was set aside: its slot is then
// to be made free.
bool SetAsideIfDamaged(isam::FileControlBlock* file, uint64_t position, uint16_t length, RecordDamageCheck check) {
  if (!GrowRecordBuffer(length)) return false;
  uint8_t* record = TheBuild().recordBuffer;
  if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), record, length, false) != 0) {
    isam::ClearEngineError();
    return false;
  }
  const char* damage = check(record, length);
  return damage != nullptr && SetRecordAside(file->name, record, length, true, damage) == 0;
}

// The first walk of a variable-length file: frees index nodes and empty
// records, merges neighbouring free slots, passes over damage, and ends at
// the last slot that the file holds whole. Returns the data position at
// which the walk ended, or 0 with EngineError set.
uint64_t WalkAndMergeSlots(isam::FileControlBlock* file, uint64_t fileSize, RecordDamageCheck check) {
  const isam::FileHeader& h = file->header;
  uint64_t position = static_cast<uint64_t>(h.NodeSize) + kHeader;
  uint64_t runStart = 0;  // the free slot the next free slot joins; 0 = none
  uint64_t previous = 0;  // the slot before this one; 0 = none
  // The walk is over where the file ends; a slot header cut by the end is
  // read (and its short read reported).
  while (position <= UINT32_MAX && position - kHeader < fileSize) {
    isam::SlotHeader slot;
    if (ReadSlotHeader(file, position, &slot) != 0) {
      // Past the end of the file the walk is over; inside it, a read that
      // fails must not be taken for the end.
      if (position <= fileSize) return 0;
      break;
    }
    bool damaged = position + slot.SlotLength > fileSize;
    bool free = false;
    switch (slot.SlotMark) {
      case isam::kSlotNode:
        olm::LogMessage("Free space record: %d\n", slot.SlotLength);
        // A node slot of another length is damage like any other.
        if (slot.SlotLength != h.NodeSize) damaged = true;
        free = true;
        break;
      case isam::kSlotActive:
        olm::LogMessage("Active record: %d\n", slot.SlotLength);
        // A record of no length, or one longer than its slot, holds
        // nothing that can be read.
        free = slot.DataLength == 0 || slot.DataLength > slot.SlotLength;
        if (!free && !damaged && check != nullptr) free = SetAsideIfDamaged(file, position, slot.DataLength, check);
        break;
      case isam::kSlotFree:
        olm::LogMessage("Deleted record: %d\n", slot.SlotLength);
        free = true;
        break;
      default:
        olm::LogMessage("No record at: %d\n", static_cast<int32_t>(position));
        damaged = true;
        break;
    }
    if (damaged) {
      const uint64_t bad = position - kHeader;
      SlotSearch search;
      search.from = static_cast<uint32_t>(bad + 1);
      search.end = fileSize;
      search.zerosEndTheFile = true;
      uint32_t found = FindSoundSlot(file, search);
      // Damage between records: what lies before the next sound slot is
      // lost. (What follows the last record, with no sound slot behind it,
      // is the file's end: space claimed ahead, or a cut.)
      if (found != 0) NoteDamagedStretch(file->name, found - bad);
      if (found == 0) {
        // The file ends here. What it held behind, but free space cut by
        // the end and the zeros of space claimed ahead, is kept, then
        // cleared, so that a later walk does not meet it again.
        const bool freeSpace = slot.SlotMark == isam::kSlotFree || slot.SlotMark == isam::kSlotNode;
        if (!freeSpace && KeepTailAside(file, bad, fileSize) != 0) return 0;
        break;
      }
      if (found - bad < kHeader) {
        // Too short for a slot of its own: the slot before takes it in.
        isam::SlotHeader before;
        if (previous != 0 && ReadSlotHeader(file, previous, &before) == 0 &&
            before.SlotLength + (found - bad) <= kLargestSlot) {
          before.SlotLength = static_cast<uint16_t>(before.SlotLength + (found - bad));
          KeepStretchAside(file, bad, found - bad);
          if (WriteSlotHeader(file, previous, before) != 0) return 0;
          olm::LogWithUnsigned("Good recmrk acquired at offset %lx\n", found);
          position = static_cast<uint64_t>(found) + kHeader;
          continue;
        }
        search.from = static_cast<uint32_t>(bad + kHeader);
        found = FindSoundSlot(file, search);
      }
      if (found == 0) break;  // nothing sound behind it: the file ends here
      KeepStretchAside(file, bad, found - bad);
      if (MarkStretchFree(file, bad, found - bad) != 0) return 0;
      olm::LogWithUnsigned("Good recmrk acquired at offset %lx\n", found);
      continue;  // the stretch now reads as free slots
    }
    if (free && slot.SlotMark != isam::kSlotFree) {
      slot = isam::SlotHeader{isam::kSlotFree, slot.SlotLength, 0};
      if (WriteSlotHeader(file, position, slot) != 0) return 0;
    }
    if (free && runStart != 0) {
      isam::SlotHeader first;
      if (ReadSlotHeader(file, runStart, &first) != 0) return 0;
      if (first.SlotMark != isam::kSlotFree) isam::EngineFatalError(isam::kFatalFreeSlotNotFree);
      const uint32_t merged = static_cast<uint32_t>(first.SlotLength) + kHeader + slot.SlotLength;
      if (merged <= kLargestSlot) {
        first.SlotLength = static_cast<uint16_t>(merged);
        if (WriteSlotHeader(file, runStart, first) != 0) return 0;
        previous = runStart;
        position = runStart + merged + kHeader;
        continue;
      }
      // Too long together: this slot begins a new run of free space.
    }
    runStart = free ? position : 0;
    previous = position;
    position += static_cast<uint64_t>(slot.SlotLength) + kHeader;
  }
  isam::ClearEngineError();
  return position;
}

int RebuildVariableFile(isam::FileControlBlock* file, RecordDamageCheck check) {
  isam::FileHeader& h = file->header;
  h.RootNode = 0;
  std::memset(h.reserved44, 0, 4);
  h.KeyLength = 6;
  h.DuplicateFlag = 1;
  h.KeyType = 0;
  h.ActiveCount = 0;
  if (h.NodeSize > isam::EngineNodeSize()) return isam::SetEngineError(isam::kNodeTooLarge);
  ComputeNodeCapacity(&h);

  uint64_t fileSize = 0;
  if (sys::GetFileSize(file->handle, &fileSize) != 0) return isam::SetEngineError(isam::kReadFailed);
  const uint64_t end = WalkAndMergeSlots(file, fileSize, check);
  if (end == 0) return isam::EngineError() != 0 ? isam::EngineError() : isam::SetEngineError(isam::kWriteFailed);
  h.NUMREC = static_cast<uint32_t>(end - kHeader - 1);
  h.PhysicalEnd = h.NUMREC;
  olm::LogMessage("NUMREC value %d\n", static_cast<int32_t>(h.NUMREC));

  // Every free slot goes into the new free-space index.
  uint64_t position = static_cast<uint64_t>(h.NodeSize) + kHeader;
  while (position < h.NUMREC) {
    isam::SlotHeader slot;
    if (ReadSlotHeader(file, position, &slot) != 0) {
      olm::LogMessage("Getting header at %d\n", static_cast<int32_t>(position));
      olm::LogMessage("Error getting header: \n", isam::EngineError());
      return isam::EngineError();
    }
    if (slot.SlotMark == isam::kSlotFree) {
      uint8_t key[isam::kFreeSlotKeyLength];
      isam::FreeSlotKey(slot.SlotLength, static_cast<uint32_t>(position), key);
      if (isam::ADDKEY(file->number, key, static_cast<uint32_t>(position), 0) != 0) return isam::EngineError();
    }
    position += static_cast<uint64_t>(slot.SlotLength) + kHeader;
  }
  return 0;
}

// Closes a data file at the end of its examination. A file whose indexes
// are rebuilt next keeps UpdateFlag 99 on disk until they are done.
int CloseExaminedFile(int slot, bool indexesFollow) {
  const BuildState& b = TheBuild();
  const bool indexesPending = indexesFollow && (b.dataFileRebuilt || b.indexesMustBeRebuilt);
  return CloseWithUpdateFlag(slot, indexesPending ? isam::kUpdateCompacted : isam::kUpdateClean);
}

}  // namespace

int CheckHeaderShort(uint16_t* field, int value, const char* label) {
  (void)label;
  if (*field == static_cast<uint16_t>(value)) return 1;
  *field = static_cast<uint16_t>(value);
  return 0;
}

int CheckHeaderShort(int16_t* field, int value, const char* label) {
  (void)label;
  if (*field == static_cast<int16_t>(value)) return 1;
  *field = static_cast<int16_t>(value);
  return 0;
}

int CheckHeaderByte(uint8_t* field, int value, const char* label) {
  (void)label;
  if (*field == static_cast<uint8_t>(value)) return 1;
  *field = static_cast<uint8_t>(value);
  return 0;
}

void ComputeNodeCapacity(isam::FileHeader* h) {
  const int branchBytes = static_cast<int>(h->NodeSize) - static_cast<int>(isam::kNodeHeaderSize);
  const int keyLength = h->KeyLength;
  const int branchEntries = keyLength + 4 > 0 ? branchBytes / (keyLength + 4) : -1;
  if (branchEntries < 3 || keyLength <= 0) {
    olm::LogMessage("FATAL error: key length to long.\n");
    std::exit(-99);
  }
  h->BranchMaxBytes = static_cast<uint16_t>(branchBytes);
  h->BranchMaxEntries = static_cast<int16_t>(branchEntries);
  h->LeafMaxEntries = static_cast<int16_t>(branchBytes / keyLength);
  h->LeafMaxBytes = static_cast<uint16_t>(keyLength * (h->LeafMaxEntries - 1));
}

int RebuildDataFile(int slot, RecordDamageCheck check) {
  isam::ClearEngineError();
  isam::FileControlBlock* file = isam::GetFileControlBlock(slot);
  if (file == nullptr) return isam::EngineError();
  if (file->header.FileType == isam::kVariableDataFile) return RebuildVariableFile(file, check);
  return RebuildFixedFile(file, check);
}

int ExamineDataFile(const DataFileParameters& parameters, bool* rebuilt) {
  BuildState& b = TheBuild();
  const int number = parameters.number;
  olm::LogMessage("Examining data file number: %d\n", number);
  NoteDataFile(parameters.path, number);
  isam::ClearEngineError();
  // The header takes the parameter file's record length and the records
  // are rewritten by it: a length that no data file can have is refused
  // before the file is touched.
  const bool variableLength = (parameters.mode & isam::kModeVariable) != 0;
  if (const int rc = isam::CheckRecordLength(parameters.recordLength, variableLength)) return SetBuildError(rc);
  if (const int rc = OpenDataFileUnchecked(number, parameters.path)) return SetBuildError(rc);
  isam::FileControlBlock* file = isam::FileSlot(number);
  isam::FileHeader& h = file->header;
  const uint8_t diskFlag = h.UpdateFlag == isam::kUpdateCompacted ? isam::kUpdateCompacted : isam::kUpdateClean;
  // A failure below leaves the file open for the check's end to close: the
  // flag is forgotten in memory so that this close writes nothing, and a
  // file that a run left being changed keeps its mark.
  auto failOpen = [&](int rc) {
    h.UpdateFlag = isam::kUpdateClean;
    return SetBuildError(rc);
  };

  b.headerChanged = false;
  b.indexesMustBeRebuilt = false;
  b.membersMustBeRebuilt = false;

  if (h.Version < 80) {
    h.FileMode = 0;
    h.MemberNumber = 0;
    h.MemberCount = 0;
    h.NodeSize = 0;
    h.KeyLength = 0;
  }
  if (h.Version < 96 && (h.FileMode & isam::kModeVariable) != 0) {
    h.BranchMaxBytes = static_cast<uint16_t>(h.NodeSize - isam::kNodeHeaderSize);
    h.LeafMaxBytes = static_cast<uint16_t>((h.LeafMaxEntries - 1) * 6);
  }
  if (!b.rebuildData && h.Version != kCurrentVersion) {
    olm::LogMessage("Data file version incompatibility.\n");
    b.rebuildData = true;
  }
  if (h.UpdateFlag == isam::kUpdateCompacted) {
    olm::LogMessage("File compacted; indicies must be rebuilt.\n");
    h.UpdateFlag = isam::kUpdateClean;
    b.headerChanged = true;
    b.indexesMustBeRebuilt = true;
    b.membersMustBeRebuilt = true;
  } else if (h.UpdateFlag != isam::kUpdateClean) {
    olm::LogMessage("Data File is corrupt (flag = %d).\n", h.UpdateFlag);
    NoteMend(parameters.path, Mend::kLeftInAChange);
  }
  if (CheckHeaderShort(&h.RecordLength, parameters.recordLength, "Record length") == 0) b.rebuildData = true;
  if (CheckHeaderShort(&h.ExtensionSize, static_cast<int>(parameters.extensionSize), "Extension size") == 0) {
    b.headerChanged = true;
  }
  const bool variable = (parameters.mode & isam::kModeVariable) != 0;
  if (((h.FileMode & isam::kModeVariable) != 0) != variable) {
    // The mode is the parameter file's, as the engine's open makes it: an
    // interrupted header write leaves any word. It is mended when the
    // records are of the kind the parameter file says; a file whose slots
    // show the other kind is not the file the parameter file describes,
    // and a rebuild by the wrong kind would lose its records: refused, the
    // file as it was.
    const bool slots = SlotsBeginBehind(file, h.NodeSize) || SlotsBeginBehind(file, isam::NodeSectors() * 128u);
    if (slots != variable) {
      NoteFailure(parameters.path, std::string("holds records of ") + (slots ? "variable" : "fixed") +
                                       " length, where the parameter file says " +
                                       (variable ? "variable" : "fixed"));
      return failOpen(122);
    }
    olm::LogMessage("File mode restored from the parameter file: %d\n", parameters.mode);
    NoteMend(parameters.path, Mend::kHeaderMended);
    h.FileMode = static_cast<uint16_t>(parameters.mode);
    b.headerChanged = true;
  }
  const int16_t type = variable ? isam::kVariableDataFile : isam::kFixedDataFile;
  if (h.FileType != type) {
    h.FileType = type;
    b.headerChanged = true;
  }
  // The fields that make a header an index's, which a data file has as its
  // creation left them (a fixed-length file has no nodes, and no data file
  // has members): the keeper's open refuses a data file whose header says
  // otherwise, so a file left with them would never open, however often it
  // was rebuilt. A variable-length file's node fields are its free-space
  // index's and are set by its rebuild.
  int same = CheckHeaderShort(&h.MemberCount, 0, "Members") & CheckHeaderShort(&h.MemberNumber, 0, "Member number");
  if (!variable) {
    same &= CheckHeaderShort(&h.NodeSize, 0, "Node size") & CheckHeaderShort(&h.KeyLength, 0, "Key length") &
            CheckHeaderByte(&h.KeyType, 0, "Key type");
  } else {
    // The node in front of the slots is as large as the parameter file's
    // node sectors made it at creation. A damaged size (one byte gone)
    // would misplace every slot, or end the program as a node too small
    // for three keys: it is restored. A size that the first slot confirms
    // stays, so a database made under other node sectors keeps its records.
    const int fromParameters = isam::NodeSectors() * 128;
    if (h.NodeSize != fromParameters && !SlotsBeginBehind(file, h.NodeSize)) {
      olm::LogMessage("Node size restored from the parameter file: %d\n", fromParameters);
      h.NodeSize = static_cast<uint16_t>(fromParameters);
      same = 0;
    }
  }
  if (same == 0) b.headerChanged = true;
  if (b.headerChanged) {
    if (WriteHeadersKeeping(file, diskFlag) != 0) return failOpen(isam::EngineError());
  }

  if (h.UpdateFlag != isam::kUpdateClean || b.rebuildData) {
    // What a header of the current version says of the file's end, to
    // tell a file cut short (an older or damaged header says nothing).
    const bool headerSound = h.Version == kCurrentVersion;
    const uint64_t claimed = static_cast<uint64_t>(h.NUMREC) + 1;
    olm::LogMessage("Rebuilding data file.\n");
    h.Version = kCurrentVersion;
    b.dataFileRebuilt = true;
    h.UpdateFlag = isam::kUpdateBuilderChanging;
    h.ActiveCount = 0;
    if (isam::WriteFileHeaders(file) != 0 ||
        isam::GetIsamFileLayer()->Flush(file->handle) != 0) {
      return failOpen(isam::kWriteFailed);
    }
    if (const int rc = RebuildDataFile(number, parameters.recordCheck)) {
      // A file whose rebuild did not finish stays marked for the next run.
      CloseWithUpdateFlag(number, isam::kUpdateBuilderChanging);
      return SetBuildError(rc);
    }
    olm::LogWithUnsigned("Data file rebuild complete (%ld bytes)\n", h.NUMREC + 1);
    uint64_t size = 0;
    if (headerSound && sys::GetFileSize(file->handle, &size) == 0 && size < claimed) {
      olm::LogWithUnsigned("File cut short; bytes left: %ld\n", static_cast<uint32_t>(size));
      olm::LogWithUnsigned("...of bytes claimed: %ld\n", static_cast<uint32_t>(claimed));
      NoteMend(parameters.path, Mend::kCutShort);
    }
    if (h.FileType == isam::kFixedDataFile) olm::LogWithUnsigned("Total of %ld active records.\n", h.ActiveCount);
    *rebuilt = true;
  } else {
    olm::LogMessage("No data file rebuild necessary.\n");
    if (number != b.lastExaminedDataFile) b.dataFileRebuilt = false;
  }
  b.lastExaminedDataFile = number;
  return SetBuildError(CloseExaminedFile(number, parameters.hasIndexes));
}

}  // namespace builder
