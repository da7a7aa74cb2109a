// The records and columns of one container, without any window: allocation,
// the inserted order, emphasis, search, sorting and reading a column's data
// out of a record.
//
// Invariants:
// - Every record and column the model hands out was allocated by it and
//   stays owned by it until freed (by the program or when the model dies).
//   Pointers given back by the program are checked against that set before
//   they are used; nothing is read at a record offset beyond the bytes that
//   were allocated for that record.
// - order_ holds exactly the inserted records, each once; index_of_ (when
//   valid) maps each of them to its place in order_.
// - At most one record carries CRA_CURSORED; with single selection at most
//   one carries CRA_SELECTED.
//
// The model runs on the container's window thread only.
#ifndef PLATFORM_GUI_CONTROLS_CONTAINER_MODEL_H_
#define PLATFORM_GUI_CONTROLS_CONTAINER_MODEL_H_

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gui/controls/container_types.h"

namespace gui {

// One emphasis change, for CN_EMPHASIS.
struct EmphasisChange {
  PRECORDCORE record;
  ULONG mask;
};

// What a column shows for one record.
struct CellData {
  enum class Kind { kNone, kText, kIcon } kind = Kind::kNone;
  std::string text;
  HPOINTER icon = 0;
};

class ContainerModel {
 public:
  ContainerModel() = default;
  ~ContainerModel();
  ContainerModel(const ContainerModel&) = delete;
  ContainerModel& operator=(const ContainerModel&) = delete;

  // Records. `mini` makes MINIRECORDCORE headers. Null (and nothing made)
  // when count is 0 or the sizes are out of bounds.
  PRECORDCORE Allocate(ULONG extra_bytes, ULONG count, bool mini);
  bool Owns(const void* record) const { return slots_.count(static_cast<PRECORDCORE>(const_cast<void*>(record))); }
  bool IsInserted(PRECORDCORE record) const;
  // Frees records that are not inserted; false (nothing freed) when any of
  // them is unknown or inserted.
  bool Free(PRECORDCORE const* records, size_t count);
  // Inserts `count` records linked from `first`; false (nothing inserted)
  // when one is unknown, already inserted or repeated, or `order` is not a
  // marker or an inserted record.
  bool Insert(PRECORDCORE first, size_t count, PRECORDCORE order);
  // Removes records (count 0: all); false when one is unknown or not
  // inserted (nothing removed then). Freed with `free_them`.
  bool Remove(PRECORDCORE const* records, size_t count, bool free_them);
  size_t Count() const { return order_.size(); }
  PRECORDCORE At(size_t index) const { return order_[index]; }
  // Place of an inserted record; SIZE_MAX for others.
  size_t IndexOf(PRECORDCORE record);
  const std::vector<PRECORDCORE>& Order() const { return order_; }

  // CM_QUERYRECORD: relation CMA_FIRST, CMA_LAST, CMA_NEXT, CMA_PREV.
  // *error when `ref` is needed and not an inserted record.
  PRECORDCORE Query(PRECORDCORE ref, USHORT relation, bool* error);

  // Emphasis. `record` null addresses the container itself (CRA_SOURCE
  // only). Changes of other records that this causes (the previous
  // selection or cursor) are appended to *changes before the record's own.
  bool SetEmphasis(PRECORDCORE record, bool on, ULONG bits, bool single_select, std::vector<EmphasisChange>* changes);
  bool container_source() const { return container_source_; }
  // The first inserted record after `after` (a marker: from the first) whose
  // attributes hold every bit of `mask`; null when none; *error when
  // `after` is neither a marker nor inserted.
  PRECORDCORE QueryEmphasis(PRECORDCORE after, ULONG mask, bool* error);
  PRECORDCORE Cursored();

  // Sorting: the function used for inserts from now on (null: none); a
  // function also sorts the records inserted so far. Stable.
  void SetSortFunction(PFNCNRCOMPARE fn);
  PFNCNRCOMPARE sort_function() const { return sort_; }
  void Sort(PFNCNRCOMPARE fn, PVOID storage);

  // Columns.
  PFIELDINFO AllocateFields(ULONG count);
  bool OwnsField(const void* field) const { return field_slots_.count(static_cast<PFIELDINFO>(const_cast<void*>(field))); }
  // Inserts `count` columns linked from `first` after `order` (CMA_FIRST,
  // CMA_END or an inserted column); false (nothing inserted) on a bad one.
  bool InsertFields(PFIELDINFO first, size_t count, PFIELDINFO order);
  // count 0: all columns.
  bool RemoveFields(PFIELDINFO const* fields, size_t count, bool free_them);
  bool FreeFields(PFIELDINFO const* fields, size_t count);
  PFIELDINFO QueryField(PFIELDINFO ref, USHORT relation, bool* error) const;
  const std::vector<PFIELDINFO>& Fields() const { return fields_; }

  // The data of a column for a record, read within the record's bytes.
  CellData Cell(PRECORDCORE record, const FIELDINFO& field) const;
  // The text a view shows for a record (pszIcon, pszText, pszName); empty
  // for null pointers.
  std::string ViewText(PRECORDCORE record, ULONG view) const;
  HPOINTER Icon(PRECORDCORE record, bool mini) const;
  bool IsMini(PRECORDCORE record) const;

  // CM_SEARCHSTRING from after `after` (a marker: from the first record) to
  // the end; texts of `view` (details: every visible text column).
  PRECORDCORE Search(const std::string& text, bool prefix, bool case_sensitive, ULONG view, PRECORDCORE after,
                     bool* error);
  // Whether one of the record's texts of `view` matches.
  bool Matches(PRECORDCORE record, const std::string& text, bool prefix, bool case_sensitive, ULONG view) const;

 private:
  struct Slot {
    size_t bytes = 0;
    bool mini = false;
    bool inserted = false;
  };
  void ReindexIfNeeded();
  void FreeRecordMemory(PRECORDCORE record);

  std::unordered_map<PRECORDCORE, Slot> slots_;
  std::vector<PRECORDCORE> order_;
  std::unordered_map<PRECORDCORE, size_t> index_of_;
  bool index_valid_ = true;
  PFNCNRCOMPARE sort_ = nullptr;
  bool container_source_ = false;

  std::unordered_set<PFIELDINFO> field_slots_;
  std::vector<PFIELDINFO> fields_;
};

// True for the marker values CMA_FIRST and CMA_END given where a record or
// a column is expected (they are small numbers, never real addresses).
bool IsCnrMarker(const void* p, USHORT marker);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTAINER_MODEL_H_
