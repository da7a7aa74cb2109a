// The parameter file "OLM.DEF": opening and closing a whole database.
//
// The file is read item by item; items are separated by blanks or line
// ends, which carry no meaning. Numbers are signed 16-bit decimals; a file
// name is one item of at most 63 characters. The items are: a header
// (node buffers, index file numbers, node sectors, data files); for each
// data file a line of six items (number, name, record length, extension
// size, mode, index numbers including members); for each of its indexes a
// line of eleven items (number, name, key length, key type, duplicates
// flag, members, extension size, mode, null-key flag, empty character,
// segments) followed by one line per segment (offset, length, mode) and by
// its member lines (number, key length, key type, duplicates flag, null-key
// flag, empty character, segments) each with its segment lines.
//
// The files it names lie beside it: a name that would lead elsewhere (a
// path separator or "..") is refused with 12 for that file. A file the
// engine could not make or open as the file describes it (a record length,
// key, key type, count of members or key segment beyond the engine's
// limits, file_definition.h) is refused with that limit's error for it,
// as is a number that a member's slot already takes (46) and a name that
// another file has (105): every parameter file
// that reads describes files that can be created and opened.
#ifndef NOTEDB_ISAM_PARAMETER_FILE_H_
#define NOTEDB_ISAM_PARAMETER_FILE_H_

#include <string>

#include "notedb/isam/engine.h"

namespace isam {

// Initialises the engine from the parameter file and opens every file it
// names, each as `access` says (engine.h). 0, or the ISAM error with
// IsamErrorFile naming the file concerned (and LastOpenFailure the
// platform's reason when a file would not open); after a failure every
// file is closed and the engine uninitialised.
int OpenIsamDatabase(const std::string& parameterFile, FileAccess access = FileAccess::kReadWrite);
// Closes every file and frees the engine. 0 or the first error met.
int CloseAllIsamFiles();

// One data file, index or member as the parameter file describes it.
struct DataFileLine {
  int number = 0;
  std::string name;  // as written in the parameter file
  std::string path;  // the file beside the parameter file
  int recordLength = 0;
  unsigned extensionSize = 0;
  int mode = 0;
  int indexNumbers = 0;
};

struct IndexLine {
  int number = 0;
  std::string name;
  std::string path;
  int keyLength = 0;
  int keyType = 0;
  int duplicates = 0;
  int members = 0;
  unsigned extensionSize = 0;
  int mode = 0;
};

struct MemberLine {
  int hostNumber = 0;
  int memberNumber = 0;  // 1 ... members
  int keyLength = 0;
  int keyType = 0;
  int duplicates = 0;
};

// What to do with each file the parameter file names, in its order. Each
// returns 0 or an engine error (which stops the reading; IsamError takes it
// with the file's number).
class DatabaseFileVisitor {
 public:
  virtual ~DatabaseFileVisitor() = default;
  virtual int DataFile(const DataFileLine& line) = 0;
  virtual int Index(const IndexLine& line) = 0;
  virtual int Member(const MemberLine& line) = 0;
};

// Reads the parameter file, initialises the engine from its header, fills
// the key description tables and hands every file to the visitor. On a
// failure it closes every file reserved so far and frees the engine.
// `nodeBuffers` above 0 replaces the header's count of node buffers (the
// builder's check runs with its own count whatever the file says).
// Returns 0 or the ISAM error.
int ReadParameterFile(const std::string& parameterFile, DatabaseFileVisitor* visitor, int nodeBuffers = 0);

}  // namespace isam

#endif  // NOTEDB_ISAM_PARAMETER_FILE_H_
