// Opening, closing and marking database files the way the builder's steps
// need them, beside the engine's own open and close.
//
// The builder examines files whose headers the engine would refuse (old
// versions, UpdateFlag 99 or 255, headers that disagree with the parameter
// file), and it keeps a data file's UpdateFlag at 99 ("its indexes must be
// rebuilt") on disk for as long as its indexes are being rebuilt, so that
// an interrupted run never leaves a data file that opens cleanly beside
// indexes that do not match it. The functions here open files past the
// engine's header checks and close them leaving a chosen UpdateFlag.
//
// Every transfer goes through the engine's file layer, so the crash tests
// see these writes like any other.
#ifndef BUILDER_FILE_ACCESS_H_
#define BUILDER_FILE_ACCESS_H_

#include <cstdint>
#include <string>

#include "notedb/isam/file_header.h"

namespace builder {

// Opens `path` exclusively into the free engine slot `slot` and reads its
// header, and for an index file the headers of its members, without the
// engine's checks. The member slots are marked reserved for members, so
// that CreateIndexMember can make each of them anew. 0, or 26 (slot not
// free), 46 (a member slot not free), 12 (the file does not open) or the
// engine error of the header read.
int OpenFileUnchecked(int slot, const std::string& path);

// OpenFileUnchecked for a data file, which has no members whatever its
// header says: no member headers are read and no member slot is taken.
int OpenDataFileUnchecked(int slot, const std::string& path);

// For a file that is only read: OpenFileUnchecked, with the UpdateFlag
// forgotten in memory, so that closing the file writes nothing to it and
// leaves its flag on disk as it was.
int OpenFileForReading(int slot, const std::string& path);

// Writes the file's changed nodes and makes them durable, then writes its
// headers with UpdateFlag `flag`, makes them durable and closes the file.
// When any write to the file failed since it was opened, the headers are
// not written (the flag on disk stays as the run left it) and the result
// is 37. Otherwise 0 or the first failure.
int CloseWithUpdateFlag(int slot, uint8_t flag);

// Reads the 64-byte header of a file that is not open in the engine.
int ReadHeaderOfFile(const std::string& path, isam::FileHeader* header);

// Sets the UpdateFlag of a file that is not open in the engine, durably,
// when its flag is `expected` (any flag when `expected` is negative).
// 0 (also when the flag was something else), or the failure.
int ReplaceUpdateFlag(const std::string& path, int expected, uint8_t flag);

}  // namespace builder

#endif  // BUILDER_FILE_ACCESS_H_
