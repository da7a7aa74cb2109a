// Adding, rewriting, deleting and reading records, with every index of the
// data file kept in step.
//
// Each data file has a current record: set by every successful read, add
// and rewrite, kept by a delete (so the next GetNextRecord continues after
// the deleted record). The engine keeps its own copy of the current
// record; callers' buffers are only read during the call, and a rewrite
// may pass the same buffer the record was read into.
//
// A failed add, rewrite or delete is rolled back: keys already changed are
// restored and record space is given back; errors during the rollback are
// ignored and the first error is the one reported.
//
// A variable-length record rewritten longer than its slot (and the free
// slot behind it) holds is first moved, unchanged, to a larger slot and
// then rewritten there in place; a rewrite that fails after the move
// leaves the record unchanged in its new place. A process stopped at any
// write of a rewrite leaves the record with its old bytes or its new ones,
// never two different records in the file: at most, during the move, the
// same bytes in both slots, which a rebuild takes for one record. Results are 0 or the
// ISAM error, with IsamErrorFile naming the data file (record space) or
// the index (key changes) concerned. Every change ends with
// FlushAfterWrite; when that flush fails, the result is 37 for the data
// file even though the change was made.
//
// Fixed-length record buffers hold the data file's RecordLength bytes;
// a record whose first byte is 0xFF would read back as deleted and is
// refused (114).
#ifndef NOTEDB_ISAM_RECORD_OPERATIONS_H_
#define NOTEDB_ISAM_RECORD_OPERATIONS_H_

#include <cstddef>
#include <cstdint>

namespace isam {

int AddRecord(int dataFile, const void* record);
int RewriteRecord(int dataFile, const void* newRecord);
int DeleteRecord(int dataFile);

int GetRecordByKey(int index, const uint8_t* key, void* record);
int GetRecordAtOrAfter(int index, const uint8_t* key, void* record);
int GetRecordAtOrBefore(int index, const uint8_t* key, void* record);
// In key order through an index, or in physical order through a data file.
int GetFirstRecord(int file, void* record);
int GetLastRecord(int index, void* record);
int GetNextRecord(int file, void* record);
int GetPreviousRecord(int index, void* record);
int RereadCurrentRecord(int dataFile, void* record);
uint32_t GetCurrentPosition(int dataFile);

int AddVariableRecord(int dataFile, const void* record, uint32_t length);
int RewriteVariableRecord(int dataFile, const void* record, uint32_t length);
int DeleteVariableRecord(int dataFile);
uint32_t CurrentVariableLength(int dataFile);
int ReadCurrentVariableRecord(int dataFile, void* buffer, size_t bufferSize);
uint32_t GetCurrentVariablePosition(int dataFile);

}  // namespace isam

#endif  // NOTEDB_ISAM_RECORD_OPERATIONS_H_
