// The database's files as the parameter file names them: for each data
// file its number, name, record length and mode, and the index files that
// belong to it.
//
// The builder names files itself only through this layout (the note file
// is data file 0, the item file data file 1), so a parameter file that
// spells its files in another case works on a case-sensitive file system.
// When the parameter file cannot be read, the layout of the default
// parameter file stands in.
#ifndef BUILDER_DATABASE_LAYOUT_H_
#define BUILDER_DATABASE_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace builder {

constexpr int kNoteFileNumber = 0;
constexpr int kItemFileNumber = 1;
// The keys the keeper finds notes and items by (their numbers in every
// parameter file the keeper opens).
constexpr int kNoteControlKey = 2;
constexpr int kItemControlKey = 7;

struct IndexFileEntry {
  int number = 0;
  std::string name;
  int members = 0;
};

struct DataFileEntry {
  int number = 0;
  std::string name;
  int recordLength = 0;
  int mode = 0;
  // The bytes in front of the first record: a file no longer than this
  // holds no record.
  uint32_t headerArea = 0;
  std::vector<IndexFileEntry> indexes;
};

struct DatabaseLayout {
  std::vector<DataFileEntry> dataFiles;
  bool fromParameterFile = false;
  // Why the parameter file could not be read (the engine's error, and the
  // number of the file it concerns), 0 when it was read.
  int parameterFileError = 0;
  int parameterFileErrorFile = 0;

  // Null when the layout has no data file of that number.
  const DataFileEntry* DataFile(int number) const;
  // The data file's name, or `fallback` when the layout does not name it.
  std::string DataFileName(int number, const std::string& fallback) const;
  // The names of the data file's index files, in the parameter file's order.
  std::vector<std::string> IndexFileNames(int number) const;
  std::string NoteFileName() const { return DataFileName(kNoteFileNumber, "NOTE.OLM"); }
  std::string ItemFileName() const { return DataFileName(kItemFileNumber, "ITEM.OLM"); }
};

// The layout of the default parameter file.
DatabaseLayout DefaultDatabaseLayout();

// Reads the layout from the parameter file; the default layout when it
// cannot be read. The engine must be uninitialised; it is again afterwards.
DatabaseLayout ReadDatabaseLayout(const std::string& parameterFile);

}  // namespace builder

#endif  // BUILDER_DATABASE_LAYOUT_H_
