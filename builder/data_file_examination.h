// Examining and rebuilding data files during the full check.
//
// Each data file of the parameter file is opened past the engine's header
// checks, its header upgraded from older versions and brought into line
// with the parameter file, and, when needed (always during a full check),
// its free space rebuilt from its records: the chain of deleted records of
// a fixed-length file, or the free slots and the free-space index of a
// variable-length file. A damaged stretch of a variable-length file is
// passed over and turned into free space, never taken as the end of the
// file, so no active record behind it is lost; a record whose bytes show
// damage is set aside (records_aside.h). The examination decides whether
// the file's indexes must be rebuilt (build_state.h), and notes for the
// summary a file cut short, the records it set aside and what it could
// not read.
//
// While a file's free space is rebuilt its UpdateFlag is 255 on disk; when
// its indexes are to be rebuilt next, the examination leaves it at 99 (the
// keeper's open refuses both) until the last of them is done.
#ifndef BUILDER_DATA_FILE_EXAMINATION_H_
#define BUILDER_DATA_FILE_EXAMINATION_H_

#include <cstdint>
#include <string>

#include "builder/records_aside.h"
#include "notedb/isam/file_header.h"

namespace builder {

struct DataFileParameters {
  int number = 0;
  std::string path;
  int recordLength = 0;
  unsigned extensionSize = 0;
  int mode = 0;
  // The parameter file lists indexes of this file (they are examined
  // right after it).
  bool hasIndexes = false;
  // Looks at each active record while the free space is rebuilt: one
  // whose bytes show damage is set aside (records_aside.h). Null: every
  // record stays as it is.
  RecordDamageCheck recordCheck = nullptr;
};

// 0 or an error code; BuildError is set from every result. *rebuilt is set
// (never cleared) when the file's free space was rebuilt.
int ExamineDataFile(const DataFileParameters& file, bool* rebuilt);

// 1 when the field equals the parameter value; otherwise the field takes
// the parameter value and the result is 0.
int CheckHeaderShort(uint16_t* field, int value, const char* label);
int CheckHeaderShort(int16_t* field, int value, const char* label);
int CheckHeaderByte(uint8_t* field, int value, const char* label);

// Rebuilds the free space of the data file open in `slot`, setting aside
// the records `check` finds damaged; 0 or the engine error (also left in
// EngineError).
int RebuildDataFile(int slot, RecordDamageCheck check = nullptr);

// The node capacities of an index from its NodeSize and KeyLength. A node
// that cannot hold three keys ends the program ("FATAL error: key length
// to long.\n", exit code -99).
void ComputeNodeCapacity(isam::FileHeader* header);

}  // namespace builder

#endif  // BUILDER_DATA_FILE_EXAMINATION_H_
