#include "builder/shared_numbers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "builder/build_state.h"
#include "builder/database_layout.h"
#include "builder/file_access.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"

namespace builder {
namespace {

constexpr uint8_t kDeletedMark = 0xFF;

// Where a record of the file keeps its control number and its stamp.
struct NumberFields {
  size_t number = 0;
  size_t stamp = 0;
};

bool FieldsOf(int dataFile, NumberFields* fields) {
  if (dataFile == kNoteFileNumber) {
    *fields = {olm::kNoteControlNumberOffset, olm::kNotePostingTimeOffset};
    return true;
  }
  if (dataFile == kItemFileNumber) {
    *fields = {olm::kItemControlNumberOffset, olm::kItemServerStampOffset};
    return true;
  }
  return false;
}

struct Holder {
  uint32_t number = 0;
  uint32_t stamp = 0;
  uint32_t position = 0;  // where the record's bytes begin
};

// The number, the stamp and the place of every record of the open file.
int CollectHolders(isam::FileControlBlock* file, const NumberFields& fields, std::vector<Holder>* holders) {
  const isam::FileHeader& h = file->header;
  const size_t needed = std::max(fields.number, fields.stamp) + 4;
  uint8_t head[64];
  const auto take = [&](uint32_t position) {
    if (isam::ReadWriteAt(file, position, head, needed, false) != 0) return isam::EngineError();
    holders->push_back({sys::LoadU32(head + fields.number), sys::LoadU32(head + fields.stamp), position});
    return 0;
  };
  if (h.FileType != isam::kVariableDataFile) {
    const uint32_t length = h.RecordLength;
    if (length < needed) return 0;
    for (uint64_t position = isam::FirstRecordPosition(length); position < h.NUMREC; position += length) {
      uint8_t first = 0;
      if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), &first, 1, false) != 0) return isam::EngineError();
      if (first == kDeletedMark) continue;
      if (const int rc = take(static_cast<uint32_t>(position))) return rc;
    }
    return 0;
  }
  uint64_t position = static_cast<uint64_t>(h.NodeSize) + isam::kSlotHeaderSize;
  while (position < h.NUMREC) {
    uint8_t raw[isam::kSlotHeaderSize];
    if (isam::ReadWriteAt(file, static_cast<uint32_t>(position - isam::kSlotHeaderSize), raw, sizeof raw, false)) {
      return isam::EngineError();
    }
    const isam::SlotHeader slot = isam::DecodeSlotHeader(raw);
    if (slot.SlotMark == isam::kSlotActive && slot.DataLength >= needed) {
      if (const int rc = take(static_cast<uint32_t>(position))) return rc;
    } else if (slot.SlotMark != isam::kSlotActive && slot.SlotMark != isam::kSlotFree &&
               slot.SlotMark != isam::kSlotNode) {
      return isam::kBadSlotMark;
    }
    position += static_cast<uint64_t>(slot.SlotLength) + isam::kSlotHeaderSize;
  }
  return 0;
}

// The records that must take a fresh number, with the number each takes.
std::vector<Holder> Renumbering(std::vector<Holder> holders) {
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) {
    if (a.number != b.number) return a.number < b.number;
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    return a.position < b.position;
  });
  std::vector<Holder> renumbered;
  if (holders.empty()) return renumbered;
  uint32_t highest = holders.back().number;
  for (size_t i = 1; i < holders.size(); ++i) {
    if (holders[i].number != holders[i - 1].number) continue;
    if (highest == UINT32_MAX) break;  // no number left above: both stay as they are
    Holder later = holders[i];
    later.number = ++highest;
    renumbered.push_back(later);
  }
  return renumbered;
}

}  // namespace

int MendSharedControlNumbers(const DataFileParameters& data) {
  NumberFields fields;
  if (!FieldsOf(data.number, &fields)) return 0;
  std::vector<Holder> holders;
  if (const int rc = OpenFileForReading(data.number, data.path)) return SetBuildError(rc);
  int rc = CollectHolders(isam::FileSlot(data.number), fields, &holders);
  if (const int closed = isam::CloseIsamFile(data.number, data.mode); rc == 0) rc = closed;
  if (rc != 0) return SetBuildError(rc);
  const std::vector<Holder> renumbered = Renumbering(std::move(holders));
  if (renumbered.empty()) return 0;

  if (const int opened = OpenDataFileUnchecked(data.number, data.path)) return SetBuildError(opened);
  isam::FileControlBlock* file = isam::FileSlot(data.number);
  // Marked first: a run that stops halfway leaves indexes to rebuild and
  // the rest to mend to the next run.
  file->header.UpdateFlag = isam::kUpdateCompacted;
  if (isam::WriteFileHeaders(file) != 0 || isam::GetIsamFileLayer()->Flush(file->handle) != 0) {
    CloseWithUpdateFlag(data.number, isam::kUpdateCompacted);
    return SetBuildError(isam::kWriteFailed);
  }
  for (const Holder& later : renumbered) {
    uint8_t bytes[4];
    sys::StoreU32(bytes, later.number);
    if (isam::ReadWriteAt(file, later.position + static_cast<uint32_t>(fields.number), bytes, sizeof bytes, true)) {
      CloseWithUpdateFlag(data.number, isam::kUpdateCompacted);
      return SetBuildError(isam::EngineError());
    }
    olm::LogWithUnsigned("Control number held twice; the later record renumbered: %u\n", later.number);
  }
  BuildState& b = TheBuild();
  b.indexesMustBeRebuilt = true;
  b.membersMustBeRebuilt = true;
  return SetBuildError(CloseWithUpdateFlag(data.number, isam::kUpdateCompacted));
}

}  // namespace builder
