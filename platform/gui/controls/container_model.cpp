// The records and columns of a container.
#include "platform/gui/controls/container_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {
namespace {

// Bounds of one allocation: the platform counts records in 16 bits, and a
// record's own data beyond a megabyte is a caller's mistake, not a need.
constexpr ULONG kMaxRecordsPerAllocation = 0xFFFF;
constexpr ULONG kMaxOwnDataBytes = 1u << 20;
// Texts are the program's zero-terminated strings; a string without its
// terminator is cut here rather than read without end.
constexpr size_t kMaxCellText = 0x10000;

std::string SafeString(PCSZ p) {
  if (!p) return std::string();
  return std::string(p, strnlen(p, kMaxCellText));
}

// Copies a value out of a record's memory if it lies wholly inside. Comparing the remaining bytes
// avoids an overflow of offset plus size: 4 bytes at offset 98 of 100 leave 2 and are refused. The
// copy also allows offsets that are not aligned for T.
template <class T>
bool ReadAt(const void* record, size_t bytes, ULONG offset, T* out) {
  if (offset > bytes || bytes - offset < sizeof(T)) return false;
  std::memcpy(out, static_cast<const char*>(record) + offset, sizeof(T));
  return true;
}

// Folds the ASCII letters alone; other bytes must match exactly.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool TextMatches(const std::string& hay, const std::string& needle, bool prefix, bool case_sensitive) {
  if (needle.empty()) return true;
  // The prefix comparison below reads as many characters from hay as needle has, so a shorter hay
  // must be turned away first.
  if (hay.size() < needle.size()) return false;
  auto eq = [case_sensitive](char a, char b) { return case_sensitive ? a == b : Fold(a) == Fold(b); };
  if (prefix) return std::equal(needle.begin(), needle.end(), hay.begin(), eq);
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), eq) != hay.end();
}

}  // namespace

// Markers are small numbers passed in place of a pointer, so the value is compared and nothing is
// dereferenced.
bool IsCnrMarker(const void* p, USHORT marker) { return reinterpret_cast<uintptr_t>(p) == marker; }

// slots_ holds the records taken out or not yet inserted as well as the inserted ones, so going
// through it frees them all. The texts they point to are left alone.
ContainerModel::~ContainerModel() {
  for (auto& [record, slot] : slots_) std::free(record);
  for (PFIELDINFO f : field_slots_) delete f;
}

// Makes all the records or none. Each gets its own block, so that the program can later free them
// one by one, and a slot noting its size, its form and that it is not inserted.
PRECORDCORE ContainerModel::Allocate(ULONG extra_bytes, ULONG count, bool mini) {
  if (count == 0 || count > kMaxRecordsPerAllocation || extra_bytes > kMaxOwnDataBytes) return nullptr;
  const size_t header = mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
  const size_t bytes = header + extra_bytes;
  std::vector<PRECORDCORE> made;
  made.reserve(count);
  for (ULONG i = 0; i < count; ++i) {
    void* p = std::calloc(1, bytes);
    if (!p) {
      // The slots go together with the memory; a slot left behind would make a dead pointer look
      // like a record.
      for (PRECORDCORE r : made) {
        slots_.erase(r);
        std::free(r);
      }
      return nullptr;
    }
    auto* r = static_cast<PRECORDCORE>(p);
    // cb covers the header alone. The full size, including the program's own data, is kept in the
    // slot, and Cell checks its reads against that.
    r->cb = static_cast<ULONG>(header);
    slots_[r] = Slot{bytes, mini, false};
    made.push_back(r);
  }
  // Both header forms begin alike up to and including preccNextRecord.
  for (size_t i = 0; i + 1 < made.size(); ++i) made[i]->preccNextRecord = made[i + 1];
  return made.front();
}

// Looks the pointer up by value without touching its target, so it can be asked about a pointer
// that is no record.
bool ContainerModel::IsInserted(PRECORDCORE record) const {
  auto it = slots_.find(record);
  return it != slots_.end() && it->second.inserted;
}

// The caller must have taken the record out of order_ beforehand, since nothing here does.
void ContainerModel::FreeRecordMemory(PRECORDCORE record) {
  slots_.erase(record);
  std::free(record);
}

// Checks the whole array before freeing anything, so a refusal leaves the records untouched.
// Inserted records are refused, and so are duplicates, which would be freed twice.
bool ContainerModel::Free(PRECORDCORE const* records, size_t count) {
  if (!records || count == 0) return false;
  std::unordered_set<PRECORDCORE> seen;
  for (size_t i = 0; i < count; ++i) {
    auto it = slots_.find(records[i]);
    if (it == slots_.end() || it->second.inserted || !seen.insert(records[i]).second) return false;
  }
  for (size_t i = 0; i < count; ++i) FreeRecordMemory(records[i]);
  return true;
}

// The index is rebuilt on the first lookup after a change, so a series of changes without lookups
// costs one rebuild.
void ContainerModel::ReindexIfNeeded() {
  if (index_valid_) return;
  index_of_.clear();
  index_of_.reserve(order_.size());
  for (size_t i = 0; i < order_.size(); ++i) index_of_[order_[i]] = i;
  index_valid_ = true;
}

// SIZE_MAX stands for a record that is not inserted, whether it is merely allocated or unknown.
size_t ContainerModel::IndexOf(PRECORDCORE record) {
  ReindexIfNeeded();
  auto it = index_of_.find(record);
  return it == index_of_.end() ? SIZE_MAX : it->second;
}

// Follows the caller's chain for count records, finds the position, and changes the model only
// after both have succeeded.
bool ContainerModel::Insert(PRECORDCORE first, size_t count, PRECORDCORE order) {
  if (!first || count == 0) return false;
  std::vector<PRECORDCORE> list;
  list.reserve(count);
  std::unordered_set<PRECORDCORE> seen;
  PRECORDCORE r = first;
  for (size_t i = 0; i < count; ++i) {
    auto it = slots_.find(r);
    // The pointer must be known before its link is read on the next lines. The seen set refuses a
    // chain that comes back to an earlier record.
    if (it == slots_.end() || it->second.inserted || !seen.insert(r).second) return false;
    list.push_back(r);
    r = r->preccNextRecord;
  }
  size_t at;
  if (IsCnrMarker(order, CMA_END)) {
    at = order_.size();
  } else if (IsCnrMarker(order, CMA_FIRST)) {
    at = 0;
  } else {
    // The reference must already be inserted; a record from the list being inserted does not
    // qualify.
    const size_t i = IndexOf(order);
    if (i == SIZE_MAX) return false;
    at = i + 1;
  }
  for (PRECORDCORE rec : list) slots_[rec].inserted = true;
  // With a sort function the position found above is not used, though a bad reference has still
  // been refused.
  if (sort_) {
    // Each record goes after the last one that does not sort after it, so
    // equal records keep the order they came in.
    for (PRECORDCORE rec : list) {
      // The binary search needs order_ to be sorted by sort_; SetSortFunction sorts the existing
      // records for that reason.
      auto pos = std::upper_bound(order_.begin(), order_.end(), rec,
                                  [this](PRECORDCORE a, PRECORDCORE b) { return sort_(a, b, nullptr) < 0; });
      order_.insert(pos, rec);
    }
    index_valid_ = false;
    return true;
  }
  const bool append = at == order_.size();
  // order_ alone defines the sequence from here on; the preccNextRecord links are not rewritten to
  // match it.
  order_.insert(order_.begin() + static_cast<ptrdiff_t>(at), list.begin(), list.end());
  // Appending moves no record, so a valid index is extended instead of rebuilt: with 1000 records
  // present, adding two writes entries 1000 and 1001.
  if (append && index_valid_) {
    for (size_t i = at; i < order_.size(); ++i) index_of_[order_[i]] = i;
  } else {
    index_valid_ = false;
  }
  return true;
}

// A count of zero means every inserted record. A record named twice is taken once, but one that is
// not inserted refuses the whole call before anything changes.
bool ContainerModel::Remove(PRECORDCORE const* records, size_t count, bool free_them) {
  std::vector<PRECORDCORE> doomed;
  if (count == 0) {
    doomed = order_;
  } else {
    if (!records) return false;
    std::unordered_set<PRECORDCORE> seen;
    for (size_t i = 0; i < count; ++i) {
      if (!IsInserted(records[i])) return false;
      if (seen.insert(records[i]).second) doomed.push_back(records[i]);
    }
  }
  // The doomed records are distinct and inserted, so equal sizes mean that nothing remains.
  if (doomed.size() == order_.size()) {
    order_.clear();
  } else {
    const std::unordered_set<PRECORDCORE> gone(doomed.begin(), doomed.end());
    std::erase_if(order_, [&gone](PRECORDCORE r) { return gone.count(r) != 0; });
  }
  index_of_.clear();
  // An empty index is right for an empty list; otherwise the next lookup rebuilds it.
  index_valid_ = order_.empty();
  for (PRECORDCORE r : doomed) {
    slots_[r].inserted = false;
    // A removed record keeps no emphasis that belongs to the view.
    r->flRecordAttr &= ~(CRA_CURSORED | CRA_TARGET | CRA_SOURCE | CRA_INUSE);
    r->preccNextRecord = nullptr;
    // Must be the last step for this record. One that is not freed keeps its slot and can be
    // inserted again or passed to Free.
    if (free_them) FreeRecordMemory(r);
  }
  return true;
}

// The error flag tells an invalid reference or relation from the plain end of the list, since both
// return null. The reference is ignored for CMA_FIRST and CMA_LAST.
PRECORDCORE ContainerModel::Query(PRECORDCORE ref, USHORT relation, bool* error) {
  *error = false;
  switch (relation) {
    case CMA_FIRST:
      return order_.empty() ? nullptr : order_.front();
    case CMA_LAST:
      return order_.empty() ? nullptr : order_.back();
    case CMA_NEXT:
    case CMA_PREV: {
      const size_t i = IndexOf(ref);
      if (i == SIZE_MAX) {
        *error = true;
        return nullptr;
      }
      if (relation == CMA_NEXT) return i + 1 < order_.size() ? order_[i + 1] : nullptr;
      return i > 0 ? order_[i - 1] : nullptr;
    }
    default:
      *error = true;
      return nullptr;
  }
}

// Changes emphasis bits and appends one entry for each record whose bits really changed, holding
// just those bits. On refusal nothing is changed or appended.
bool ContainerModel::SetEmphasis(PRECORDCORE record, bool on, ULONG bits, bool single_select,
                                 std::vector<EmphasisChange>* changes) {
  constexpr ULONG kSettable =
      CRA_SELECTED | CRA_TARGET | CRA_CURSORED | CRA_INUSE | CRA_SOURCE | CRA_PICKED | CRA_DISABLED;
  // One bit outside the settable set refuses the whole call, even when the others are fine.
  if (bits == 0 || (bits & ~kSettable)) return false;
  if (!record) {
    // The container as a whole only takes source emphasis.
    if (bits != CRA_SOURCE) return false;
    container_source_ = on;
    return true;
  }
  if (!IsInserted(record)) return false;
  auto clear_others = [&](ULONG bit) {
    for (PRECORDCORE r : order_) {
      if (r != record && (r->flRecordAttr & bit)) {
        r->flRecordAttr &= ~bit;
        changes->push_back({r, bit});
      }
    }
  };
  // At most one record has the cursor, and under single selection one is selected, so the others
  // give up the bit first. Their entries thus come before the record's own.
  if (on && (bits & CRA_CURSORED)) clear_others(CRA_CURSORED);
  if (on && (bits & CRA_SELECTED) && single_select) clear_others(CRA_SELECTED);
  const ULONG before = record->flRecordAttr;
  if (on) {
    record->flRecordAttr |= bits;
  } else {
    record->flRecordAttr &= ~bits;
  }
  // The exclusive or leaves the bits that flipped: setting cursor and selection on a record that
  // already has the cursor reports CRA_SELECTED alone.
  const ULONG changed = before ^ record->flRecordAttr;
  if (changed) changes->push_back({record, changed});
  return true;
}

// Finds the next record after the given one that has all bits of the mask; null or CMA_FIRST
// starts at the front. Feeding each result back in walks through the matches.
PRECORDCORE ContainerModel::QueryEmphasis(PRECORDCORE after, ULONG mask, bool* error) {
  *error = false;
  size_t start = 0;
  if (!IsCnrMarker(after, CMA_FIRST) && after) {
    const size_t i = IndexOf(after);
    if (i == SIZE_MAX) {
      *error = true;
      return nullptr;
    }
    start = i + 1;
  }
  for (size_t i = start; i < order_.size(); ++i) {
    if ((order_[i]->flRecordAttr & mask) == mask) return order_[i];
  }
  return nullptr;
}

// A search from the front has no reference that could be invalid, so the error flag is not looked
// at.
PRECORDCORE ContainerModel::Cursored() {
  bool error;
  return order_.empty() ? nullptr : QueryEmphasis(nullptr, CRA_CURSORED, &error);
}

// Sorts the present records at once, as the sorted insertion in Insert depends on it. A null
// function ends sorted insertion and leaves the order as it is.
void ContainerModel::SetSortFunction(PFNCNRCOMPARE fn) {
  sort_ = fn;
  if (fn) Sort(fn, nullptr);
}

// Sorts once and does not install fn for later insertions. The sort is stable, so records that
// compare equal keep their relative order; storage is handed through to fn.
void ContainerModel::Sort(PFNCNRCOMPARE fn, PVOID storage) {
  if (!fn) return;
  std::stable_sort(order_.begin(), order_.end(),
                   [fn, storage](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, storage) < 0; });
  index_valid_ = false;
}

PFIELDINFO ContainerModel::AllocateFields(ULONG count) {
  if (count == 0 || count > kMaxRecordsPerAllocation) return nullptr;
  std::vector<PFIELDINFO> made;
  for (ULONG i = 0; i < count; ++i) {
    auto* f = new FIELDINFO{};
    f->cb = sizeof(FIELDINFO);
    field_slots_.insert(f);
    made.push_back(f);
  }
  for (size_t i = 0; i + 1 < made.size(); ++i) made[i]->pNextFieldInfo = made[i + 1];
  return made.front();
}

// Works like Insert, with a scan of the columns in place of an index and without sorting.
bool ContainerModel::InsertFields(PFIELDINFO first, size_t count, PFIELDINFO order) {
  if (!first || count == 0) return false;
  std::vector<PFIELDINFO> list;
  std::unordered_set<PFIELDINFO> seen;
  PFIELDINFO f = first;
  for (size_t i = 0; i < count; ++i) {
    // Ownership is tested first, before the link of the field is followed.
    if (!OwnsField(f) || std::find(fields_.begin(), fields_.end(), f) != fields_.end() || !seen.insert(f).second) {
      return false;
    }
    list.push_back(f);
    f = f->pNextFieldInfo;
  }
  size_t at;
  if (IsCnrMarker(order, CMA_END)) {
    at = fields_.size();
  } else if (IsCnrMarker(order, CMA_FIRST)) {
    at = 0;
  } else {
    auto it = std::find(fields_.begin(), fields_.end(), order);
    if (it == fields_.end()) return false;
    at = static_cast<size_t>(it - fields_.begin()) + 1;
  }
  fields_.insert(fields_.begin() + static_cast<ptrdiff_t>(at), list.begin(), list.end());
  // Unlike records, the columns are relinked as a whole, so pNextFieldInfo follows the column
  // order and the last one ends with null.
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->pNextFieldInfo = i + 1 < fields_.size() ? fields_[i + 1] : nullptr;
  return true;
}

// A count of zero takes out all columns. Columns that are not freed stay owned and can be inserted
// again.
bool ContainerModel::RemoveFields(PFIELDINFO const* fields, size_t count, bool free_them) {
  std::vector<PFIELDINFO> doomed;
  if (count == 0) {
    doomed = fields_;
  } else {
    if (!fields) return false;
    for (size_t i = 0; i < count; ++i) {
      if (std::find(fields_.begin(), fields_.end(), fields[i]) == fields_.end()) return false;
      // Repeated pointers are dropped here, because the loop at the end would otherwise delete the
      // same column twice.
      if (std::find(doomed.begin(), doomed.end(), fields[i]) == doomed.end()) doomed.push_back(fields[i]);
    }
  }
  std::erase_if(fields_, [&doomed](PFIELDINFO f) { return std::find(doomed.begin(), doomed.end(), f) != doomed.end(); });
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->pNextFieldInfo = i + 1 < fields_.size() ? fields_[i + 1] : nullptr;
  for (PFIELDINFO f : doomed) {
    f->pNextFieldInfo = nullptr;
    if (free_them) {
      field_slots_.erase(f);
      delete f;
    }
  }
  return true;
}

// Refuses the whole call when one column is still inserted or not owned.
bool ContainerModel::FreeFields(PFIELDINFO const* fields, size_t count) {
  if (!fields || count == 0) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!OwnsField(fields[i]) || std::find(fields_.begin(), fields_.end(), fields[i]) != fields_.end()) return false;
  }
  for (size_t i = 0; i < count; ++i) {
    // A pointer given twice passes the check above, but the second erase finds nothing, so it is
    // deleted once.
    if (field_slots_.erase(fields[i])) delete fields[i];
  }
  return true;
}

// Follows the same rules as Query: null without an error is the end of the columns.
PFIELDINFO ContainerModel::QueryField(PFIELDINFO ref, USHORT relation, bool* error) const {
  *error = false;
  switch (relation) {
    case CMA_FIRST:
      return fields_.empty() ? nullptr : fields_.front();
    case CMA_LAST:
      return fields_.empty() ? nullptr : fields_.back();
    case CMA_NEXT:
    case CMA_PREV: {
      auto it = std::find(fields_.begin(), fields_.end(), ref);
      if (it == fields_.end()) {
        *error = true;
        return nullptr;
      }
      if (relation == CMA_NEXT) return it + 1 == fields_.end() ? nullptr : *(it + 1);
      return it == fields_.begin() ? nullptr : *(it - 1);
    }
    default:
      *error = true;
      return nullptr;
  }
}

bool ContainerModel::IsMini(PRECORDCORE record) const {
  auto it = slots_.find(record);
  return it != slots_.end() && it->second.mini;
}

// Reads one column's value from the record at offStruct, counted from the start of the header. If
// several type flags are set, the first in the order icon, string, number, date, time decides. A
// read outside the record leaves the cell as constructed.
CellData ContainerModel::Cell(PRECORDCORE record, const FIELDINFO& field) const {
  CellData c;
  auto it = slots_.find(record);
  if (it == slots_.end()) return c;
  const size_t bytes = it->second.bytes;
  const ULONG off = field.offStruct;
  if (field.flData & CFA_BITMAPORICON) {
    HPOINTER h = 0;
    // A null handle counts as no icon, whereas a null string below still gives a text cell, with
    // empty text.
    if (ReadAt(record, bytes, off, &h) && h) {
      c.kind = CellData::Kind::kIcon;
      c.icon = h;
    }
  } else if (field.flData & CFA_STRING) {
    PCSZ p = nullptr;
    if (ReadAt(record, bytes, off, &p)) {
      c.kind = CellData::Kind::kText;
      c.text = SafeString(p);
    }
  } else if (field.flData & CFA_ULONG) {
    ULONG v = 0;
    if (ReadAt(record, bytes, off, &v)) {
      c.kind = CellData::Kind::kText;
      c.text = std::to_string(v);
    }
  } else if (field.flData & CFA_DATE) {
    CDATE d{};
    if (ReadAt(record, bytes, off, &d)) {
      char buf[16];
      // Month first and padded with zeros: 5 March 1999 becomes "03-05-1999".
      std::snprintf(buf, sizeof(buf), "%02u-%02u-%04u", d.month, d.day, d.year);
      c.kind = CellData::Kind::kText;
      c.text = buf;
    }
  } else if (field.flData & CFA_TIME) {
    CTIME t{};
    if (ReadAt(record, bytes, off, &t)) {
      char buf[16];
      std::snprintf(buf, sizeof(buf), "%02u:%02u:%02u", t.hours, t.minutes, t.seconds);
      c.kind = CellData::Kind::kText;
      c.text = buf;
    }
  }
  return c;
}

// The details view falls through to pszText, like the text view.
std::string ContainerModel::ViewText(PRECORDCORE record, ULONG view) const {
  auto it = slots_.find(record);
  if (it == slots_.end()) return std::string();
  // A mini record has no pszName or pszText, so its icon text serves in every view; reading the
  // others would go past its header.
  if (it->second.mini || (view & CV_ICON)) return SafeString(record->pszIcon);
  if (view & CV_NAME) return SafeString(record->pszName);
  return SafeString(record->pszText);
}

HPOINTER ContainerModel::Icon(PRECORDCORE record, bool mini) const {
  auto it = slots_.find(record);
  if (it == slots_.end()) return 0;
  // The mini form has no hptrMiniIcon field, which must be ruled out before the field is read.
  // Without a mini icon the normal one is returned.
  if (mini && !it->second.mini && record->hptrMiniIcon) return record->hptrMiniIcon;
  return record->hptrIcon;
}

bool ContainerModel::Matches(PRECORDCORE record, const std::string& text, bool prefix, bool case_sensitive,
                             ULONG view) const {
  // In details view one matching visible string column is enough; numbers, dates, times and icons
  // are not searched.
  if (view & CV_DETAIL) {
    for (PFIELDINFO f : fields_) {
      if ((f->flData & CFA_INVISIBLE) || !(f->flData & CFA_STRING)) continue;
      const CellData c = Cell(record, *f);
      if (c.kind == CellData::Kind::kText && TextMatches(c.text, text, prefix, case_sensitive)) return true;
    }
    return false;
  }
  return TextMatches(ViewText(record, view), text, prefix, case_sensitive);
}

// Searches from the record after the given one to the end and does not wrap round. A null result
// without an error means no match.
PRECORDCORE ContainerModel::Search(const std::string& text, bool prefix, bool case_sensitive, ULONG view,
                                   PRECORDCORE after, bool* error) {
  *error = false;
  size_t start = 0;
  if (after && !IsCnrMarker(after, CMA_FIRST)) {
    const size_t i = IndexOf(after);
    if (i == SIZE_MAX) {
      *error = true;
      return nullptr;
    }
    start = i + 1;
  }
  for (size_t i = start; i < order_.size(); ++i) {
    if (Matches(order_[i], text, prefix, case_sensitive, view)) return order_[i];
  }
  return nullptr;
}

}  // namespace gui
