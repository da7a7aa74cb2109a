#include "builder/database_layout.h"

#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"

namespace builder {
namespace {

// Collects the files as the parameter file lists them; opens nothing.
class LayoutCollector : public isam::DatabaseFileVisitor {
 public:
  explicit LayoutCollector(DatabaseLayout* layout) : layout_(layout) {}
  int DataFile(const isam::DataFileLine& line) override {
    DataFileEntry entry;
    entry.number = line.number;
    entry.name = line.name;
    entry.recordLength = line.recordLength;
    entry.mode = line.mode;
    entry.headerArea = (line.mode & isam::kModeVariable) != 0
                           ? isam::EngineNodeSize()
                           : isam::FirstRecordPosition(static_cast<uint32_t>(line.recordLength));
    layout_->dataFiles.push_back(entry);
    return 0;
  }
  int Index(const isam::IndexLine& line) override {
    // An index joins the data file added last, so its data file must have been visited first;
    // back() on an empty vector is undefined.
    layout_->dataFiles.back().indexes.push_back(IndexFileEntry{line.number, line.name, line.members, line.keyLength});
    return 0;
  }
  int Member(const isam::MemberLine&) override { return 0; }

 private:
  // Borrowed and filled in place: the layout must outlive the collector.
  DatabaseLayout* layout_;
};

}  // namespace

// The pointer leads into dataFiles, so adding entries or reassigning the layout can invalidate it.
// With duplicate numbers the first entry wins.
const DataFileEntry* DatabaseLayout::DataFile(int number) const {
  for (const DataFileEntry& entry : dataFiles) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

std::string DatabaseLayout::DataFileName(int number, const std::string& fallback) const {
  const DataFileEntry* entry = DataFile(number);
  return entry != nullptr ? entry->name : fallback;
}

std::vector<std::string> DatabaseLayout::IndexFileNames(int number) const {
  std::vector<std::string> names;
  if (const DataFileEntry* entry = DataFile(number)) {
    for (const IndexFileEntry& index : entry->indexes) names.push_back(index.name);
  }
  return names;
}

DatabaseLayout DefaultDatabaseLayout() {
  // The note file holds whole notes; an item's fixed part is its header.
  constexpr int kNoteRecordLength = static_cast<int>(olm::kNoteRecordSize);
  constexpr int kItemFixedPart = static_cast<int>(olm::kItemFixedPartSize);
  DatabaseLayout layout;
  // The values follow the member order of DataFileEntry: here record length, mode 2, header area
  // 480, then the indexes. The 0 in each index is its member count, which CheckDatabaseLayout does
  // not compare.
  layout.dataFiles.push_back(DataFileEntry{0,
                                           "NOTE.OLM",
                                           kNoteRecordLength,
                                           2,
                                           480,
                                           {{2, "NCONTROL.OLM", 0, 4},
                                            {3, "NMATCH.OLM", 0, 16},
                                            {4, "NXMATCH.OLM", 0, 20},
                                            {5, "NAS.OLM", 0, 14},
                                            {6, "NXAS.OLM", 0, 16}}});
  layout.dataFiles.push_back(
      DataFileEntry{1, "ITEM.OLM", kItemFixedPart, 6, 512, {{7, "ICONTROL.OLM", 0, 4}, {8, "IMATCH.OLM", 0, 8}}});
  return layout;
}

// *file is set ahead of each test, so an early return leaves the right number there: with index 3
// missing, the result is 303 and *file is 3.
int CheckDatabaseLayout(const DatabaseLayout& layout, int* file) {
  const DatabaseLayout expected = DefaultDatabaseLayout();
  for (const DataFileEntry& want : expected.dataFiles) {
    *file = want.number;
    const int fault = want.number == kNoteFileNumber ? kNotTheNoteFile : kNotTheItemFile;
    const DataFileEntry* have = layout.DataFile(want.number);
    if (have == nullptr) return fault;
    // Fixed-length records are read and written whole, a variable-length
    // item's fixed part is its header: both are the keeper's lengths.
    if (((have->mode ^ want.mode) & isam::kModeVariable) != 0 || have->recordLength != want.recordLength) return fault;
    for (const IndexFileEntry& wantIndex : want.indexes) {
      *file = wantIndex.number;
      bool found = false;
      for (const IndexFileEntry& index : have->indexes) {
        // Number and key length must both fit: index 2 with 8-byte keys instead of 4 leaves found
        // false.
        if (index.number == wantIndex.number) found = index.keyLength == wantIndex.keyLength;
      }
      if (!found) return kNotTheKeeperIndex;
    }
  }
  *file = 0;
  return 0;
}

DatabaseLayout ReadDatabaseLayout(const std::string& parameterFile) {
  DatabaseLayout layout;
  LayoutCollector collector(&layout);
  int rc = isam::ReadParameterFile(parameterFile, &collector);
  // Fetched before the close, so that closing cannot affect the number reported.
  int file = isam::IsamErrorFile();
  isam::CloseAllIsamFiles();
  if (rc == 0) rc = CheckDatabaseLayout(layout, &file);
  if (rc != 0) {
    // Drops whatever was collected before the failure. The error fields are set afterwards because
    // this assignment resets them to 0.
    layout = DefaultDatabaseLayout();
    layout.parameterFileError = rc;
    layout.parameterFileErrorFile = file;
    return layout;
  }
  layout.fromParameterFile = true;
  return layout;
}

}  // namespace builder
