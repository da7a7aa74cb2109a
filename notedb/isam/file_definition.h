// What the definition of a file must hold for the engine to make, open and
// use the file: the one set of limits that the parameter file's reader,
// the creation of a data file, index or member, and the open of one all
// ask. A definition the reader accepts is therefore one that creation
// makes and the open takes; none passes one and fails another.
//
// Each check returns 0 or the engine error naming the first limit broken.
#ifndef NOTEDB_ISAM_FILE_DEFINITION_H_
#define NOTEDB_ISAM_FILE_DEFINITION_H_

namespace isam {

// A record length a data file may have: a fixed-length record holds at
// least the deleted mark and the 4-byte link of the deleted chain (5
// bytes), a variable-length record's fixed part at least one byte, and a
// record fits a 16-bit length. 21 otherwise.
int CheckRecordLength(int recordLength, bool variable);

// A data file of `recordLength`-byte records (for a variable-length file,
// the length of its fixed part) in `mode`: its record length (above); a
// variable-length file keeps an index of its free space in nodes of
// `nodeSize` bytes, which must hold three keys (20).
int CheckDataFileDefinition(int recordLength, int mode, int nodeSize);

// An index or member of keys of `keyLength` bytes and `keyType`, with
// duplicates when `duplicates` is 1, in nodes of `nodeSize` bytes: a
// non-leaf node holds at least three keys (20); a key is 1 to 64 bytes, and
// at least its 4-byte record position with duplicates (45); the key type
// is one an index may have (keys.h, 52).
int CheckKeyDefinition(int keyLength, int keyType, int duplicates, int nodeSize);

// The bytes a key of `keyLength` and `keyType` takes in a node: the key and
// one byte for each compression the key type turns on (4 and 8).
int IndexEntryLength(int keyLength, int keyType);
// The entries a non-leaf node of `nodeSize` bytes holds, each a key of
// `entryLength` bytes and a 4-byte node position.
int BranchEntries(int nodeSize, int entryLength);

// The number of additional members of an index file: 0 to 31 (23).
int CheckMemberCount(int members);

// A key segment of a data file of `recordLength`-byte records (the fixed
// part of a variable-length one): its mode is one key building knows, 0
// to 3 for bytes of the record, 4 and 5 for a text behind the fixed part
// (119 otherwise); its offset and length are not negative, and the bytes
// of a segment of modes 0 to 3 lie inside the record (116).
int CheckKeySegment(int offset, int length, int mode, int recordLength);

}  // namespace isam

#endif  // NOTEDB_ISAM_FILE_DEFINITION_H_
