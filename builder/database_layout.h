// The database's files as the parameter file names them: for each data
// file its number, name, record length and mode, and the index files that
// belong to it.
//
// The builder names files itself only through this layout (the note file
// is data file 0, the item file data file 1), so a parameter file that
// spells its files in another case works on a case-sensitive file system.
// When the parameter file cannot be read, or describes files the
// organizer cannot keep its notes in (DatabaseLayoutFault), the layout of
// the default parameter file stands in.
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
  int keyLength = 0;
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

// Why a parameter file the engine reads still describes no database the
// organizer can keep its notes in; numbers above the engine's own.
enum DatabaseLayoutFault : int {
  // The note file is not fixed-length with records of a note's size:
  // the keeper reads and writes whole records through note-sized buffers.
  kNotTheNoteFile = 301,
  // The item file is not variable-length behind the items' fixed part.
  kNotTheItemFile = 302,
  // An index the keeper finds notes or items by is missing, indexes
  // another data file, or has keys of another length.
  kNotTheKeeperIndex = 303,
};

// 0 when `layout` keeps the data files and indexes of the default layout
// as the keeper uses them (more indexes may be there); otherwise the fault,
// with the number of the data file or index concerned in `*file`.
int CheckDatabaseLayout(const DatabaseLayout& layout, int* file);

// Reads the layout from the parameter file; the default layout when it
// cannot be read or CheckDatabaseLayout refuses it (the reason in
// parameterFileError, as an engine error would be). The engine must be uninitialised; it is again afterwards.
DatabaseLayout ReadDatabaseLayout(const std::string& parameterFile);

}  // namespace builder

#endif  // BUILDER_DATABASE_LAYOUT_H_
