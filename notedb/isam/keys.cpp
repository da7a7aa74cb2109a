/*
 * Builds index keys from records and compares them. BuildKey joins the segments of an index's key
 * description, adds the record position in a duplicates index and returns the length, or 0 for no
 * key. TransformKeyValue runs a caller's search value through the same code, so it gets the same
 * case and byte order as stored keys. Comparisons pick their byte order from the key type in the
 * index header.
 */
#include "notedb/isam/keys.h"

#include <cstdlib>
#include <cstring>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"

namespace isam {
namespace {

// Changes ASCII letters only, whatever the locale; bytes from 128 up pass through.
uint8_t UpperCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Appends one segment; returns the bytes appended (the segment length,
// bounded by the room left in a 64-byte key).
int AppendSegment(const KeySegment& segment, const uint8_t* record, size_t recordLength, size_t fixedPart,
                  uint8_t* out, int room) {
  const int length = segment.length < 0 ? 0 : (segment.length > room ? room : segment.length);
  // Bytes past the record's end read as 0, so a short record still fills the whole segment.
  auto byteAt = [&](size_t i) -> uint8_t { return i < recordLength ? record[i] : 0; };
  switch (segment.mode) {
    case 0:
    case 1:
    case 2:
    case 3: {
      const size_t offset = static_cast<size_t>(segment.offset);
      const bool reverse = segment.mode == 1 || segment.mode == 3;
      const bool upper = segment.mode >= 2;
      for (int i = 0; i < length; ++i) {
        // Reversal starts at the segment's own last byte, even when room cuts the length: offset
        // 10, length 4 and room 2 take bytes 13 and 12.
        uint8_t c = byteAt(reverse ? offset + static_cast<size_t>(segment.length) - 1 - i : offset + i);
        out[i] = upper ? UpperCase(c) : c;
      }
      return length;
    }
    case 4:
    case 5: {
      // Here the offset counts zero-terminated strings after the fixed part. With offset 1, length
      // 4 and "AB", 0, "CD", 0 there, the first string is skipped and the key gets "CD" and two
      // blanks.
      size_t at = fixedPart;
      for (int skip = 0; skip < segment.offset && at < recordLength; ++skip) {
        while (at < recordLength && record[at] != 0) ++at;
        if (at < recordLength) ++at;  // past the zero byte
      }
      int i = 0;
      for (; i < length && at < recordLength && record[at] != 0; ++i, ++at) {
        out[i] = segment.mode == 5 ? UpperCase(record[at]) : record[at];
      }
      // Blanks keep the segment at full width, so later segments start at the same place in every
      // key.
      for (; i < length; ++i) out[i] = ' ';
      return length;
    }
    default:
      EngineFatalError(kFatalBadSegmentMode);
  }
}

// The sign gives the order and the size is the 1-based place of the first difference: "AB" against
// "AC" gives -2.
int CompareForward(const uint8_t* a, const uint8_t* b, int keyLength) {
  for (int i = 0; i < keyLength; ++i) {
    if (a[i] != b[i]) return a[i] > b[i] ? i + 1 : -(i + 1);
  }
  return 0;
}

// The last byte weighs most, as in little-endian unsigned numbers: 00 01 ranks above FF 00.
int CompareBackward(const uint8_t* a, const uint8_t* b, int keyLength) {
  for (int i = keyLength - 1; i >= 0; --i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return 0;
}

using KeyComparison = int (*)(const uint8_t* a, const uint8_t* b, int keyLength);

// The comparison of each key type an index may have; nullptr for any other
// type. Both the comparison of keys and the check of a type ask here, so an
// index never has a type that no comparison knows.
KeyComparison ComparisonOfKeyType(int keyType) {
  switch (keyType) {
    case 0:
    case 4:
    case 8:
    case 12:
    // Types with bit 16 compare byte weights; the engine's table gives each
    // byte value its own weight, so they order as the type 16 less.
    case 16:
    case 20:
    case 24:
    case 28:
      return CompareForward;
    case 1:
    case 17:
      return CompareBackward;
    default:
      return nullptr;
  }
}

}  // namespace

int CompareKeyBytes(const uint8_t* a, const uint8_t* b, int keyLength, uint8_t keyType) {
  const KeyComparison compare = ComparisonOfKeyType(keyType);
  if (compare == nullptr) EngineFatalError(kFatalBadKeyType);
  return compare(a, b, keyLength);
}

bool IsUsableKeyType(int keyType) { return ComparisonOfKeyType(keyType) != nullptr; }

int CompareKeys(const uint8_t* a, const uint8_t* b, int index) {
  FileControlBlock* block = FileSlot(index);
  if (block == nullptr) EngineFatalError(kFatalBadKeyType);
  return CompareKeyBytes(a, b, block->header.KeyLength, block->header.KeyType);
}

void AppendRecordPosition(uint8_t* key, int index, uint32_t position) {
  FileControlBlock* block = FileSlot(index);
  if (block == nullptr || block->header.KeyLength < 4) return;
  // Big-endian order makes a forward byte comparison rank equal keys by ascending position.
  sys::StoreU32BigEndian(key + block->header.KeyLength - 4, position);
}

int BuildKey(int index, const void* record, size_t recordLength, uint8_t* key, uint32_t position) {
  const KeyDescription* description = GetKeyDescription(index);
  FileControlBlock* block = FileSlot(index);
  if (description == nullptr || block == nullptr) return 0;
  const FileControlBlock* data = FileSlot(description->dataFile);
  const size_t fixedPart = data != nullptr ? data->header.RecordLength : recordLength;
  const bool duplicates = block->header.DuplicateFlag == 1;
  // A duplicates index keeps 4 bytes back for the position, so segments are cut before they can
  // crowd it out.
  const int room = kMaxKeyLength - (duplicates ? 4 : 0);
  const auto* bytes = static_cast<const uint8_t*>(record);
  int length = 0;
  for (const KeySegment& segment : description->segments) {
    if (segment.offset == -1) break;
    length += AppendSegment(segment, bytes, recordLength, fixedPart, key + length, room - length);
  }
  const int segmentBytes = length;
  if (duplicates) {
    sys::StoreU32BigEndian(key + length, position);
    length += 4;
  }
  // Only segment bytes are tested, since the position would make an otherwise empty key look
  // filled. The result 0 tells the caller that this record has no key here.
  if (description->nullKeyFlag == 1) {
    bool allEmpty = true;
    for (int i = 0; i < segmentBytes && allEmpty; ++i) allEmpty = key[i] == description->emptyCharacter;
    if (allEmpty) return 0;
  }
  return length;
}

void TransformKeyValue(int index, uint8_t* value) {
  KeyDescription* description = GetKeyDescription(index);
  if (description == nullptr) return;
  // BuildKey reads the shared description, so it is changed in place for the call and put back at
  // the end.
  const KeyDescription saved = *description;
  int offset = 0;
  for (KeySegment& segment : description->segments) {
    if (segment.offset == -1) break;
    // The value holds its segments packed one after another, not at record offsets: lengths 4 and
    // 6 get offsets 0 and 4, and a total of 10.
    segment.offset = static_cast<int16_t>(offset);
    // The value's text sits at a fixed place, so string modes become their plain counterparts,
    // with upper-casing kept for mode 5.
    if (segment.mode == 4) segment.mode = 0;
    if (segment.mode == 5) segment.mode = 2;
    offset += segment.length > 0 ? segment.length : 0;
  }
  const int16_t nullKeyFlag = description->nullKeyFlag;
  description->nullKeyFlag = 0;
  uint8_t key[kMaxKeyLength];
  BuildKey(index, value, static_cast<size_t>(offset), key, 0);
  description->nullKeyFlag = nullKeyFlag;
  // The result overwrites the input, so value must be writable for the sum of the segment lengths,
  // up to kMaxKeyLength.
  std::memcpy(value, key, static_cast<size_t>(offset > kMaxKeyLength ? kMaxKeyLength : offset));
  *description = saved;
}

}  // namespace isam
