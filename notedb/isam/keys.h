// Building keys from records and comparing them.
//
// A key is made of up to three segments of a record (raw, reversed,
// upper-cased, or a zero-terminated text behind the fixed part padded with
// blanks); in a duplicates index the record position follows, most
// significant byte first. Key types decide the comparison: 0, 4, 8, 12
// (and 16 to 28, which compare through a table of byte weights; the engine
// supplies one weight per byte value, so they order like the type 16 less)
// compare forwards as unsigned bytes; type 1 (also 17) compares from the
// last byte to the first, so a key of little-endian fields orders by its
// last field first.
#ifndef NOTEDB_ISAM_KEYS_H_
#define NOTEDB_ISAM_KEYS_H_

#include <cstddef>
#include <cstdint>

namespace isam {

// Builds the key of `index` from a record of `recordLength` bytes (no byte
// beyond it is read; text segments stop at its end). Returns the key
// length (segment lengths, + 4 with duplicates), or 0 for a null key, which
// is not indexed. `key` must hold the index's KeyLength bytes.
int BuildKey(int index, const void* record, size_t recordLength, uint8_t* key, uint32_t position);

// 0 when equal; forward types: +p or -p with p the 1-based position of the
// first differing byte, positive when a is greater; type 1: the difference
// of the first differing bytes found from the end.
int CompareKeys(const uint8_t* a, const uint8_t* b, int index);
// The same for a key length and key type.
int CompareKeyBytes(const uint8_t* a, const uint8_t* b, int keyLength, uint8_t keyType);

// Whether an index may have `keyType`: exactly the types CompareKeyBytes
// compares (0, 4, 8, 12, 16, 20, 24, 28, 1 and 17). The parameter file,
// the creation of an index or member and the open of one refuse any other
// with 52, so that a file creation makes always opens, and no comparison
// meets a type it does not know.
bool IsUsableKeyType(int keyType);

// Writes the position into the key's last 4 bytes, most significant first.
void AppendRecordPosition(uint8_t* key, int index, uint32_t position);

// Applies the index's reversals and upper-casing to a key value laid out
// segment after segment (text modes act as 0 and 2).
void TransformKeyValue(int index, uint8_t* value);

}  // namespace isam

#endif  // NOTEDB_ISAM_KEYS_H_
