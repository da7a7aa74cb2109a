/*
 * Copies the live records of the data file open in engine slot 0 into a new file in slot 1, then
 * renames that copy over the original. CompactFile drives it: it opens the source, picks the copy
 * step by the header's FileType, closes what is still open and lastly renames or deletes the copy.
 * The copy steps find both files through the engine's slots alone, so slot 0 must be open before
 * either runs. A step that succeeds has closed its copy; one that fails may leave it open for
 * CompactFile to close.
 */
#include "builder/compaction.h"

#include <algorithm>

#include "builder/file_access.h"
#include "builder/slot_search.h"
#include "foundation/diagnostic_log.h"
#include "foundation/file_checks.h"
#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr int kSourceSlot = 0;
constexpr int kCopySlot = 1;
// Stands in the first byte of a deleted fixed-length record; variable-length slots tell their
// state by SlotMark instead.
constexpr uint8_t kDeletedMark = 0xFF;
constexpr uint32_t kHeader = static_cast<uint32_t>(isam::kSlotHeaderSize);

// A record buffer of the copy step's own, grown to the largest record met.
class CopyBuffer {
 public:
  ~CopyBuffer() { isam::FreeEngineMemory(data_); }
  // Old contents are not carried over and the block may move, so data() must be fetched again
  // after each call. When memory runs out the former block and size stay as they were.
  bool Grow(size_t size) {
    if (size <= size_ && data_ != nullptr) return true;
    auto* larger = static_cast<uint8_t*>(isam::AllocateEngineMemory(1, size));
    if (larger == nullptr) return false;
    isam::FreeEngineMemory(data_);
    data_ = larger;
    size_ = size;
    return true;
  }
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Writes the copy's headers with its final UpdateFlag, durably, and closes
// it. 0 or -1 (logged with the step's texts).
int FinishCopy(uint8_t flag, const char* headerFailure, const char* closeFailure) {
  // The fixed copy's loop ends on an engine error, the read beyond the last record; it is wiped
  // here so that it does not outlive the loop.
  isam::ClearEngineError();
  const int rc = CloseWithUpdateFlag(kCopySlot, flag);
  if (rc == 0) return 0;
  olm::LogMessage(rc == isam::kWriteFailed ? headerFailure : closeFailure);
  return -1;
}

// `position` is that of a slot's data, and the header lies kHeader bytes before it, so a position
// below kHeader would wrap around. On failure `*slot` is left unchanged.
int ReadSlotHeader(isam::FileControlBlock* file, uint32_t position, isam::SlotHeader* slot) {
  uint8_t raw[kHeader];
  if (const int rc = isam::ReadWriteAt(file, position - kHeader, raw, sizeof raw, false)) return rc;
  *slot = isam::DecodeSlotHeader(raw);
  return 0;
}

}  // namespace

int CompactFixedFile(const std::string& copyPath, bool indexesPending) {
  const isam::FileHeader& source = isam::FileSlot(kSourceSlot)->header;
  const uint32_t length = source.RecordLength;
  CopyBuffer buffer;
  if (!buffer.Grow(length)) {
    olm::LogMessage("Could not allocate space for record buffer\n");
    return -1;
  }
  if (isam::CreateDataFile(kCopySlot, copyPath, static_cast<int>(length), source.ExtensionSize,
                           source.FileMode & ~isam::kModeVariable) != 0) {
    olm::LogMessage("Could not create empty data file");
    return -1;
  }
  int removed = 0;
  // Counted in 64 bits so that the last step can pass UINT32_MAX and end the loop: in 32 bits,
  // 4294967290 + 100 would wrap to 94 and the walk would start again near the front.
  for (uint64_t position = isam::FirstRecordPosition(length); position <= UINT32_MAX; position += length) {
    if (isam::ReadDataRecord(kSourceSlot, static_cast<uint32_t>(position), buffer.data()) != 0) {
      // Beyond the last record is the end; a record that cannot be read
      // inside the file must not be dropped.
      if (isam::EngineError() == isam::kRecordPositionBeyondEnd) break;
      olm::LogMessage("Could not read existing record\n");
      return -1;
    }
    if (buffer.data()[0] == kDeletedMark) {
      ++removed;
      continue;
    }
    const uint32_t copy = isam::AllocateDataRecord(kCopySlot);
    if (copy == 0) {
      olm::LogMessage("Could not get new record\n");
      return -1;
    }
    if (isam::WriteDataRecord(kCopySlot, copy, buffer.data()) != 0) {
      olm::LogMessage("Could not write new record\n");
      return -1;
    }
  }
  // Index entries hold record positions, and each dropped record shifts those behind it: with
  // records of 100 bytes, two deleted ones move the next record 200 bytes towards the front.
  const uint8_t flag = removed > 0 || indexesPending ? isam::kUpdateCompacted : isam::kUpdateClean;
  if (FinishCopy(flag, "nCould not write new header record at close\n", "\nCould not close temporary file\n") != 0) {
    return -1;
  }
  if (removed > 0) {
    olm::LogMessage("Deleted records removed: %d\n", removed);
  } else {
    olm::LogMessage("No deleted records were encountered.\n");
  }
  return 0;
}

int CompactVariableFile(const std::string& copyPath, bool indexesPending) {
  isam::FileControlBlock* file = isam::FileSlot(kSourceSlot);
  const isam::FileHeader& source = file->header;
  CopyBuffer buffer;
  if (!buffer.Grow(source.RecordLength)) {
    olm::LogMessage("Could not allocate space for record buffer\n");
    return -1;
  }
  if (isam::CreateDataFile(kCopySlot, copyPath, source.RecordLength, source.ExtensionSize,
                           source.FileMode | isam::kModeVariable) != 0) {
    olm::LogMessage("Could not create variable length data file\n");
    return -1;
  }
  uint64_t fileSize = 0;
  sys::GetFileSize(file->handle, &fileSize);
  // The walk covers the slots up to the logical end, as far as the file
  // holds them.
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(source.NUMREC) + 1, fileSize);
  uint64_t removed = 0;
  bool moved = false;
  uint64_t position = static_cast<uint64_t>(source.NodeSize) + kHeader;
  isam::SlotHeader slot;
  while (position != 0 && position <= source.NUMREC &&
         ReadSlotHeader(file, static_cast<uint32_t>(position), &slot) == 0) {
    olm::LogMessage("Valid record at %d\n", static_cast<int32_t>(position));
    if (slot.SlotMark == isam::kSlotActive) {
      if (!buffer.Grow(slot.DataLength)) {
        olm::LogWithUnsigned("Could not allocate %u bytes for record buffer\n", slot.DataLength);
        return -1;
      }
      if (isam::ReadVariableRecord(kSourceSlot, static_cast<uint32_t>(position), buffer.data(), buffer.size()) != 0) {
        olm::LogMessage("Could not read existing record\n");
        return -1;
      }
      // Space is asked for by DataLength, not SlotLength: 150 bytes of data in a slot of 200 take
      // 150 in the copy.
      const uint32_t copy = isam::AllocateVariableSpace(kCopySlot, slot.DataLength);
      if (copy == 0) {
        olm::LogMessage("\nCould not get new record\n");
        return -1;
      }
      if (isam::WriteVariableRecord(kCopySlot, copy, buffer.data(), slot.DataLength) != 0) {
        olm::LogMessage("\nCould not write new record\n");
        return -1;
      }
      // Trimmed slots shift later records even where nothing was deleted, which `removed` alone
      // would not show.
      if (copy != position) moved = true;
      // Steps over this slot's data and the next slot's header: from 1000 with a SlotLength of 200
      // to 1200 + kHeader.
      position += static_cast<uint64_t>(slot.SlotLength) + kHeader;
    } else if (slot.SlotMark == isam::kSlotFree || slot.SlotMark == isam::kSlotNode) {
      removed += static_cast<uint64_t>(slot.SlotLength) + kHeader;
      position += static_cast<uint64_t>(slot.SlotLength) + kHeader;
    } else {
      const uint32_t bad = static_cast<uint32_t>(position - kHeader);
      olm::LogWithUnsigned("BAD record mark at offset %lx\n", bad);
      SlotSearch search;
      // One byte past the bad header, so that the search cannot settle on the same offset again.
      search.from = bad + 1;
      search.end = end;
      search.progress = [](uint32_t passed, uint32_t at) {
        olm::LogWithUnsigned("Skipped %d bytes\n", passed);
        olm::LogWithUnsigned("...recbyt is\n", at);
      };
      const uint32_t found = FindSoundSlot(file, search);
      const uint64_t resume = found != 0 ? found : end;
      if (found != 0) olm::LogWithUnsigned("Good recmrk acquired at offset %lx\n", found);
      // Counted before the break, so that a lost tail also sets the flag. With `bad` at 1000 and a
      // sound header at 1040, 40 bytes are lost.
      removed += resume - bad;
      if (found == 0) break;
      // The search gives the offset of a header, while the walk goes by data positions.
      position = resume + kHeader;
    }
  }
  const uint8_t flag = removed > 0 || moved || indexesPending ? isam::kUpdateCompacted : isam::kUpdateClean;
  if (FinishCopy(flag, "\nCould not write new header record at close\n", "Could not close temporary file") != 0) {
    return -1;
  }
  if (removed > 0) {
    olm::LogWithUnsigned("Deleted bytes removed: %d\n", static_cast<uint32_t>(removed));
  } else {
    olm::LogMessage("No deleted records were encountered.\n");
  }
  return 0;
}

int CompactFile(const std::string& path) {
  olm::LogMessage("Attempting to compact file...\n");
  const std::string copyPath = sys::JoinPath(sys::DirectoryOf(path), kCompactionCopyName);
  // Opened past the engine's checks: a file whose indexes are still to be
  // rebuilt carries UpdateFlag 99, which the engine's open refuses.
  if (const int rc = OpenFileUnchecked(kSourceSlot, path)) {
    olm::LogMessage("Could not properly open file for compact\n", rc);
    return rc;
  }
  isam::FileControlBlock* source = isam::FileSlot(kSourceSlot);
  // Must be read before the next line overwrites the flag.
  const bool indexesPending = source->header.UpdateFlag != isam::kUpdateClean;
  source->header.UpdateFlag = isam::kUpdateClean;  // only read: closing it writes nothing
  // Clears away a copy that a stopped run may have left.
  sys::DeleteFile(copyPath);

  // Stays -1 for a FileType that is neither kind, so such a file is kept as it is.
  int copied = -1;
  if (source->header.FileType == isam::kFixedDataFile) {
    copied = CompactFixedFile(copyPath, indexesPending);
  } else if (source->header.FileType == isam::kVariableDataFile) {
    copied = CompactVariableFile(copyPath, indexesPending);
  }
  if (const int rc = isam::CloseIsamFile(kSourceSlot, 0)) olm::LogMessage("Status of old file: %d\n", rc);
  // A failed step may have stopped before the copy was created or after it was closed, so the
  // slot's state decides whether there is anything to close.
  if (copied != 0 && isam::FileSlot(kCopySlot)->state != isam::FileState::kFree) {
    if (const int rc = isam::CloseIsamFile(kCopySlot, 0)) olm::LogMessage("Status of new file: %d\n", rc);
  }

  if (copied == 0 && olm::CanOpenFile(copyPath)) {
    // One atomic rename: the file's name never stands empty.
    if (sys::RenameFile(copyPath, path) == 0) olm::LogMessage("File compation complete.\n");
  } else {
    sys::DeleteFile(copyPath);
  }
  return copied;
}

}  // namespace builder
