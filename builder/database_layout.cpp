#include "builder/database_layout.h"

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
    layout_->dataFiles.back().indexes.push_back(IndexFileEntry{line.number, line.name, line.members});
    return 0;
  }
  int Member(const isam::MemberLine&) override { return 0; }

 private:
  DatabaseLayout* layout_;
};

}  // namespace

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
  DatabaseLayout layout;
  layout.dataFiles.push_back(DataFileEntry{0,
                                           "NOTE.OLM",
                                           480,
                                           2,
                                           480,
                                           {{2, "NCONTROL.OLM", 0},
                                            {3, "NMATCH.OLM", 0},
                                            {4, "NXMATCH.OLM", 0},
                                            {5, "NAS.OLM", 0},
                                            {6, "NXAS.OLM", 0}}});
  layout.dataFiles.push_back(DataFileEntry{1, "ITEM.OLM", 20, 6, 512, {{7, "ICONTROL.OLM", 0}, {8, "IMATCH.OLM", 0}}});
  return layout;
}

DatabaseLayout ReadDatabaseLayout(const std::string& parameterFile) {
  DatabaseLayout layout;
  LayoutCollector collector(&layout);
  const int rc = isam::ReadParameterFile(parameterFile, &collector);
  const int file = isam::IsamErrorFile();
  isam::CloseAllIsamFiles();
  if (rc != 0) {
    layout = DefaultDatabaseLayout();
    layout.parameterFileError = rc;
    layout.parameterFileErrorFile = file;
    return layout;
  }
  layout.fromParameterFile = true;
  return layout;
}

}  // namespace builder
