// Records whose bytes show damage, taken out of their data file and kept
// beside it.
//
// While a data file's free space is rebuilt, every active record of the
// note file and the item file is looked at (olm::StoredNoteDamage,
// olm::StoredItemDamage): a record that no program of the system stores
// so (a text without its end, an item not as long as it says) is never
// served as if it were sound. Its bytes are appended, as they were, to
// "<data file>.BAD" beside the data file ("NOTE.OLM.BAD"), flushed, and
// only then is the record deleted from the data file (a fixed-length
// record) or its slot made free: a run stopped in between keeps the record
// in the data file, marked for the next run, which sets it aside again.
// So are a fixed-length record that reads as deleted although no delete
// left it (its first byte damaged into the deleted mark), and one that
// the end of the file cuts short (as far as it goes, the rest of its
// length zeros), and, of a variable-length file, each stretch that the
// walk through its slots passes over (a damaged slot header and what
// follows it up to the next sound slot, or a record the end of the file
// cuts, as far as it goes): what such a stretch held is not known, so all
// of it is kept before it is made free space or left behind the file's
// new end.
//
// The file of records set aside holds, one after the other, each record
// as its data file holds it: a fixed-length record whole, a
// variable-length record behind a slot header of 6 bytes (the active mark
// 0xFAFA, then its length twice), a stretch likewise, in pieces no longer
// than a slot. It is for a person to look at; nothing reads it back.
#ifndef BUILDER_RECORDS_ASIDE_H_
#define BUILDER_RECORDS_ASIDE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace isam {
struct FileControlBlock;
}

namespace builder {

// What is wrong with a record's bytes; nullptr when nothing shows.
using RecordDamageCheck = const char* (*)(const uint8_t* record, size_t length);

// The check of the records of data file `number` as the parameter file
// describes it: the note file's (when its records are 480 bytes long) and
// the item file's (when its records are of variable length); nullptr for
// a file whose records the builder does not know.
RecordDamageCheck RecordCheckFor(int number, int recordLength, bool variableLength);

// The name of the file that keeps the damaged records of `dataFile`.
std::string AsideFileFor(const std::string& dataFile);

// Appends the record (behind a slot header when `slotted`) to the file
// kept beside `dataFile` and flushes it; logs and notes it for the
// summary. 0, or the platform's error (the record must then stay).
int SetRecordAside(const std::string& dataFile, const uint8_t* record, size_t length, bool slotted,
                   const char* damage);

// Appends the `length` bytes of `file` from `from` on, as a stretch, to
// the file kept beside it and flushes it; logs and notes it for the
// summary. 0, or the error that kept it from being kept.
int SetStretchAside(isam::FileControlBlock* file, uint64_t from, uint64_t length, const char* damage);

}  // namespace builder

#endif  // BUILDER_RECORDS_ASIDE_H_
