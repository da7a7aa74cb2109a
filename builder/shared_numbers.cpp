#include "builder/shared_numbers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "builder/build_state.h"
#include "builder/database_layout.h"
#include "builder/file_access.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"

namespace builder {
namespace {

constexpr uint8_t kDeletedMark = 0xFF;
constexpr uint16_t kTimesInSpares = olm::kSpecialFromInSpareA | olm::kSpecialUntilInSpareB;

// Where the records of a data file keep what the mend reads.
struct RecordLayout {
  bool notes = false;
  size_t number = 0;
  size_t stamp = 0;
  // The stamps the keeper puts on a record it stores (4 bytes each).
  std::vector<size_t> keeperStamps;
  size_t least = 0;  // records shorter than this are left alone
};

bool LayoutOf(int dataFile, RecordLayout* layout) {
  if (dataFile == kNoteFileNumber) {
    *layout = {true, olm::kNoteControlNumberOffset, olm::kNotePostingTimeOffset,
               {olm::kNotePostingTimeOffset, olm::kNoteNetworkStampOffset}, olm::kNoteRecordSize};
    return true;
  }
  if (dataFile == kItemFileNumber) {
    *layout = {false, olm::kItemControlNumberOffset, olm::kItemServerStampOffset, {olm::kItemServerStampOffset},
               olm::kItemFixedPartSize};
    return true;
  }
  return false;
}

// One record of the data file.
struct Held {
  uint32_t position = 0;  // where its bytes begin
  uint32_t length = 0;
  uint32_t room = 0;  // bytes its place in the file holds (its slot)
  uint32_t number = 0;
  uint32_t stamp = 0;
  std::vector<uint8_t> bytes;  // the whole record (notes always; items when their number is shared)
};

// Calls `take` with the position, length and room of every record of the
// open data file, in physical order. 0 or the engine error.
int WalkRecords(isam::FileControlBlock* file, const std::function<int(uint32_t, uint32_t, uint32_t)>& take) {
  const isam::FileHeader& h = file->header;
  if (h.FileType != isam::kVariableDataFile) {
    const uint32_t length = h.RecordLength;
    if (length == 0) return 0;
    for (uint64_t position = isam::FirstRecordPosition(length); position < h.NUMREC; position += length) {
      uint8_t first = 0;
      if (isam::ReadWriteAt(file, static_cast<uint32_t>(position), &first, 1, false) != 0) return isam::EngineError();
      if (first == kDeletedMark) continue;
      if (const int rc = take(static_cast<uint32_t>(position), length, length)) return rc;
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
    if (slot.SlotMark == isam::kSlotActive && slot.DataLength != 0 && slot.DataLength <= slot.SlotLength) {
      if (const int rc = take(static_cast<uint32_t>(position), slot.DataLength, slot.SlotLength)) return rc;
    } else if (slot.SlotMark != isam::kSlotActive && slot.SlotMark != isam::kSlotFree &&
               slot.SlotMark != isam::kSlotNode) {
      return isam::kBadSlotMark;
    }
    position += static_cast<uint64_t>(slot.SlotLength) + isam::kSlotHeaderSize;
  }
  return 0;
}

int ReadBytes(isam::FileControlBlock* file, Held* held) {
  held->bytes.resize(held->length);
  if (isam::ReadWriteAt(file, held->position, held->bytes.data(), held->length, false) != 0) {
    return isam::EngineError();
  }
  return 0;
}

// Every record of the open data file; whole where the mend needs its bytes.
int CollectRecords(isam::FileControlBlock* file, const RecordLayout& layout, std::vector<Held>* records) {
  uint8_t head[olm::kNoteRecordSize];
  const size_t needed = std::max(layout.number, layout.stamp) + 4;
  int rc = WalkRecords(file, [&](uint32_t position, uint32_t length, uint32_t room) {
    if (length < layout.least) return 0;
    Held held{position, length, room, 0, 0, {}};
    if (layout.notes) {
      if (const int read = ReadBytes(file, &held)) return read;
    } else if (isam::ReadWriteAt(file, position, head, needed, false) != 0) {
      return isam::EngineError();
    }
    const uint8_t* bytes = layout.notes ? held.bytes.data() : head;
    held.number = sys::LoadU32(bytes + layout.number);
    held.stamp = sys::LoadU32(bytes + layout.stamp);
    records->push_back(std::move(held));
    return 0;
  });
  if (rc != 0 || layout.notes) return rc;
  std::map<uint32_t, int> holders;
  for (const Held& held : *records) ++holders[held.number];
  for (Held& held : *records) {
    if (holders[held.number] > 1 && (rc = ReadBytes(file, &held)) != 0) return rc;
  }
  return 0;
}

// The memo numbers the notes of the note file name.
int CollectMemoNames(const std::string& noteFile, std::set<uint32_t>* names) {
  if (noteFile.empty()) return 0;
  if (const int rc = OpenFileForReading(kNoteFileNumber, noteFile)) return rc;
  isam::FileControlBlock* file = isam::FileSlot(kNoteFileNumber);
  int rc = 0;
  if (file->header.RecordLength >= olm::kNoteRecordSize) {
    rc = WalkRecords(file, [&](uint32_t position, uint32_t, uint32_t) {
      uint8_t memo[4];
      if (isam::ReadWriteAt(file, position + static_cast<uint32_t>(olm::kNoteMemoNumberOffset), memo, sizeof memo,
                            false) != 0) {
        return isam::EngineError();
      }
      if (const uint32_t number = sys::LoadU32(memo); number != 0) names->insert(number);
      return 0;
    });
  }
  const int closed = isam::CloseIsamFile(kNoteFileNumber, file->header.FileMode);
  return rc != 0 ? rc : closed;
}

// The links of a note between it and the rest of its chain.
uint32_t SpareA(const Held& n) { return sys::LoadU32(n.bytes.data() + olm::kNoteSpareAOffset); }
uint32_t SpareB(const Held& n) { return sys::LoadU32(n.bytes.data() + olm::kNoteSpareBOffset); }
bool InNoChain(const Held& n) {
  return static_cast<int16_t>(sys::LoadU16(n.bytes.data() + olm::kNoteStatusOffset)) == olm::kStatusDead ||
         (sys::LoadU16(n.bytes.data() + olm::kNoteSpecialFlagsOffset) & kTimesInSpares) != 0;
}
bool IsInstance(const Held& n) { return !InNoChain(n) && SpareB(n) != 0; }
bool IsBase(const Held& n) { return !InNoChain(n) && SpareB(n) == 0; }
// The number of the repeating note whose chain the note is part of; 0 for
// none.
uint32_t ChainBase(const Held& n) { return IsBase(n) ? n.number : IsInstance(n) ? SpareB(n) : 0; }

// An item's kind, owner and item number: what two copies of one item share.
bool SameItem(const Held& a, const Held& b) {
  const auto identity = [](const Held& i) {
    return std::make_tuple(sys::LoadU16(i.bytes.data() + olm::kItemItemIdOffset),
                           sys::LoadU32(i.bytes.data() + olm::kItemOwnerIdOffset),
                           sys::LoadU16(i.bytes.data() + olm::kItemItemNumberOffset));
  };
  return identity(a) == identity(b);
}
bool IsMemoText(const Held& item) {
  return static_cast<int16_t>(sys::LoadU16(item.bytes.data() + olm::kItemItemIdOffset)) == olm::kItemMemoText;
}

bool SameApartFromStamps(const Held& a, const Held& b, const RecordLayout& layout) {
  if (a.bytes.size() != b.bytes.size()) return false;
  std::vector<uint8_t> x = a.bytes;
  std::vector<uint8_t> y = b.bytes;
  for (size_t offset : layout.keeperStamps) {
    if (offset + 4 > x.size()) continue;
    std::fill_n(x.begin() + static_cast<std::ptrdiff_t>(offset), 4, 0);
    std::fill_n(y.begin() + static_cast<std::ptrdiff_t>(offset), 4, 0);
  }
  return x == y;
}

// Whether `grown` is the copy an item took when it was rewritten longer
// than the place of `old` held: an older keeper then wrote the grown copy
// in a new place, stamped no earlier than the old one.
bool GrownCopyOf(const Held& grown, const Held& old) {
  return SameItem(grown, old) && grown.length > old.room && grown.stamp >= old.stamp;
}
bool Newer(const Held& a, const Held& b) {
  if (a.stamp != b.stamp) return a.stamp > b.stamp;
  return a.position > b.position;
}
bool StoredEarlier(const Held& a, const Held& b) {
  if (a.stamp != b.stamp) return a.stamp < b.stamp;
  return a.position < b.position;
}

// One change of the mend, in the order they are made.
struct Step {
  enum Kind { kRemoveCopy, kRemoveOlder, kRelink, kRenumber } kind;
  uint32_t shared;      // the number held twice
  uint32_t position;    // of the record changed
  size_t offset = 0;    // of the field written
  uint32_t value = 0;   // written there
  uint32_t linked = 0;  // the number of the note whose link is rewritten
};

class Mend {
 public:
  Mend(const RecordLayout& layout, std::vector<Held> records, std::set<uint32_t> memoNames)
      : layout_(layout), records_(std::move(records)), memoNames_(std::move(memoNames)) {
    for (size_t i = 0; i < records_.size(); ++i) {
      byNumber_.emplace(records_[i].number, i);
      highest_ = std::max(highest_, records_[i].number);
      if (layout_.notes && !InNoChain(records_[i]) && SpareA(records_[i]) != 0) {
        bySpareA_.emplace(SpareA(records_[i]), i);
      }
    }
  }

  std::vector<Step> Plan() {
    std::vector<Step> steps;
    for (auto it = byNumber_.begin(); it != byNumber_.end(); it = byNumber_.upper_bound(it->first)) {
      if (byNumber_.count(it->first) > 1) PlanNumber(it->first, &steps);
    }
    return steps;
  }

 private:
  void PlanNumber(uint32_t shared, std::vector<Step>* steps) {
    // 1. Copies: one record.
    std::vector<size_t> distinct;
    for (auto [it, end] = byNumber_.equal_range(shared); it != end; ++it) {
      const size_t i = it->second;
      auto same = std::find_if(distinct.begin(), distinct.end(),
                               [&](size_t d) { return SameApartFromStamps(records_[d], records_[i], layout_); });
      if (same == distinct.end()) {
        distinct.push_back(i);
        continue;
      }
      size_t gone = i;
      if (Newer(records_[i], records_[*same])) std::swap(gone, *same);
      steps->push_back({Step::kRemoveCopy, shared, records_[gone].position});
    }
    if (distinct.size() < 2) return;

    // 2. The one that keeps the number.
    std::vector<size_t> referred;
    for (size_t d : distinct) {
      if (Referred(records_[d])) referred.push_back(d);
    }
    const std::vector<size_t>& pool = referred.size() > 1 ? referred : distinct;
    size_t keeper = referred.size() == 1 ? referred[0] : pool[0];
    bool grown = false;
    if (referred.size() != 1) {
      // The grown copy of every other record of the pool, when there is one.
      for (size_t g : pool) {
        grown = !layout_.notes && std::all_of(pool.begin(), pool.end(), [&](size_t p) {
          return p == g || GrownCopyOf(records_[g], records_[p]);
        });
        if (grown) {
          keeper = g;
          break;
        }
      }
      if (!grown) {
        for (size_t p : pool) {
          if (StoredEarlier(records_[p], records_[keeper])) keeper = p;
        }
      }
    }

    // 3. The others.
    for (size_t d : distinct) {
      if (d == keeper) continue;
      if (grown && std::find(pool.begin(), pool.end(), d) != pool.end()) {
        steps->push_back({Step::kRemoveOlder, shared, records_[d].position});
        continue;
      }
      if (highest_ == UINT32_MAX) return;  // no number left above: they stay as they are
      const uint32_t fresh = ++highest_;
      if (layout_.notes) PlanRelinks(shared, records_[d], records_[keeper], fresh, steps);
      steps->push_back({Step::kRenumber, shared, records_[d].position, layout_.number, fresh});
    }
  }

  // Whether the rest of the database leads to this very record by its
  // number (see the header).
  bool Referred(const Held& r) const {
    if (!layout_.notes) return memoNames_.count(r.number) != 0 && IsMemoText(r);
    if (IsBase(r) && SpareA(r) != 0) {
      for (auto [it, end] = byNumber_.equal_range(SpareA(r)); it != end; ++it) {
        const Held& first = records_[it->second];
        if (IsInstance(first) && SpareB(first) == r.number) return true;
      }
    }
    if (IsInstance(r)) {
      for (auto [it, end] = bySpareA_.equal_range(r.number); it != end; ++it) {
        const Held& before = records_[it->second];
        if (before.position != r.position && ChainBase(before) == SpareB(r)) return true;
      }
    }
    return false;
  }

  // The instances the chain of `base` reaches, which name `shared` (or
  // `fresh`, when a run stopped halfway had them follow already) as their
  // base; the walk ends where the next link is not one such record.
  std::vector<size_t> ChainOf(const Held& base, uint32_t shared, uint32_t fresh = 0) const {
    std::vector<size_t> chain;
    std::set<size_t> seen;
    for (uint32_t next = IsBase(base) ? SpareA(base) : 0; next != 0;) {
      size_t found = records_.size();
      for (auto [it, end] = byNumber_.equal_range(next); it != end; ++it) {
        const Held& n = records_[it->second];
        if (!IsInstance(n) || (SpareB(n) != shared && (fresh == 0 || SpareB(n) != fresh))) continue;
        if (found != records_.size()) return chain;  // two candidates: the link leads nowhere sure
        found = it->second;
      }
      if (found == records_.size() || !seen.insert(found).second) break;
      chain.push_back(found);
      next = SpareA(records_[found]);
    }
    return chain;
  }

  // The links that follow a note from `shared` to `fresh`: the instances
  // its chain reaches (not those the keeper's chain reaches too), or the
  // link of its own chain that names it.
  void PlanRelinks(uint32_t shared, const Held& moved, const Held& keeper, uint32_t fresh,
                   std::vector<Step>* steps) const {
    if (IsBase(moved)) {
      const std::vector<size_t> kept = ChainOf(keeper, shared);
      for (size_t i : ChainOf(moved, shared, fresh)) {
        if (std::find(kept.begin(), kept.end(), i) != kept.end()) break;
        if (SpareB(records_[i]) == fresh) continue;
        steps->push_back({Step::kRelink, shared, records_[i].position, olm::kNoteSpareBOffset, fresh,
                          records_[i].number});
      }
      return;
    }
    if (!IsInstance(moved) || (IsInstance(keeper) && SpareB(keeper) == SpareB(moved))) return;
    const Held* before = nullptr;
    for (auto [it, end] = bySpareA_.equal_range(shared); it != end; ++it) {
      const Held& n = records_[it->second];
      if (n.position == moved.position || ChainBase(n) != SpareB(moved)) continue;
      if (before != nullptr) return;  // two links name it: which one is its own is unsure
      before = &n;
    }
    if (before != nullptr) {
      steps->push_back({Step::kRelink, shared, before->position, olm::kNoteSpareAOffset, fresh, before->number});
    }
  }

  RecordLayout layout_;
  std::vector<Held> records_;
  std::set<uint32_t> memoNames_;
  std::multimap<uint32_t, size_t> byNumber_;
  std::multimap<uint32_t, size_t> bySpareA_;
  uint32_t highest_ = 0;
};

int Apply(isam::FileControlBlock* file, const Step& step) {
  switch (step.kind) {
    case Step::kRemoveCopy:
    case Step::kRemoveOlder: {
      const int rc = file->header.FileType == isam::kVariableDataFile
                         ? isam::ReleaseVariableSpace(file->number, step.position)
                         : isam::ReleaseDataRecord(file->number, step.position);
      if (rc != 0) return rc;
      olm::LogMessage(step.kind == Step::kRemoveCopy ? "...a copy of the record removed\n"
                                                     : "...the older copy of the item removed\n");
      return 0;
    }
    case Step::kRelink:
    case Step::kRenumber: {
      uint8_t bytes[4];
      sys::StoreU32(bytes, step.value);
      if (isam::ReadWriteAt(file, step.position + static_cast<uint32_t>(step.offset), bytes, sizeof bytes, true)) {
        return isam::EngineError();
      }
      if (step.kind == Step::kRelink) {
        olm::LogWithUnsigned("...its link follows it to its new number, in note: %u\n", step.linked);
      } else {
        olm::LogWithUnsigned("...a record renumbered: %u\n", step.value);
      }
      return 0;
    }
  }
  return 0;
}

}  // namespace

int MendSharedControlNumbers(const DataFileParameters& data, const std::string& noteFile) {
  RecordLayout layout;
  if (!LayoutOf(data.number, &layout)) return 0;
  std::vector<Held> records;
  if (const int rc = OpenFileForReading(data.number, data.path)) return SetBuildError(rc);
  int rc = CollectRecords(isam::FileSlot(data.number), layout, &records);
  if (const int closed = isam::CloseIsamFile(data.number, data.mode); rc == 0) rc = closed;
  if (rc != 0) return SetBuildError(rc);
  std::set<uint32_t> memoNames;
  if (!layout.notes && (rc = CollectMemoNames(noteFile, &memoNames)) != 0) return SetBuildError(rc);
  const std::vector<Step> steps = Mend(layout, std::move(records), std::move(memoNames)).Plan();
  if (steps.empty()) return 0;

  if (const int opened = OpenDataFileUnchecked(data.number, data.path)) return SetBuildError(opened);
  isam::FileControlBlock* file = isam::FileSlot(data.number);
  // Marked first: a run that stops halfway leaves indexes to rebuild and
  // the rest to mend to the next run.
  file->header.UpdateFlag = isam::kUpdateCompacted;
  if (isam::WriteFileHeaders(file) != 0 || isam::GetIsamFileLayer()->Flush(file->handle) != 0) {
    CloseWithUpdateFlag(data.number, isam::kUpdateCompacted);
    return SetBuildError(isam::kWriteFailed);
  }
  uint32_t logged = 0;
  for (const Step& step : steps) {
    if (step.shared != logged) olm::LogWithUnsigned("Control number held twice: %u\n", step.shared);
    logged = step.shared;
    if (const int failed = Apply(file, step)) {
      CloseWithUpdateFlag(data.number, isam::kUpdateCompacted);
      return SetBuildError(failed);
    }
  }
  BuildState& b = TheBuild();
  b.indexesMustBeRebuilt = true;
  b.membersMustBeRebuilt = true;
  return SetBuildError(CloseWithUpdateFlag(data.number, isam::kUpdateCompacted));
}

}  // namespace builder
