// The highest control numbers the database holds, as the keeper reports
// them to the service (request StoredNumbers): the service's counters for
// new notes and items begin above them, so that no number it hands out
// names a note or memo stored already, whatever its clock says.
//
// The record is the first 8 bytes of the request's payload, little-endian:
// the highest note control number, then the highest item control number
// (0 when the file holds none).
#ifndef FOUNDATION_STORED_NUMBERS_H_
#define FOUNDATION_STORED_NUMBERS_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kStoredNumbersSize = 8;
constexpr size_t kStoredNoteNumberOffset = 0;
constexpr size_t kStoredItemNumberOffset = 4;

struct StoredNumbers {
  uint32_t highestNote = 0;
  uint32_t highestItem = 0;
};

void EncodeStoredNumbers(const StoredNumbers& numbers, uint8_t* out);
StoredNumbers DecodeStoredNumbers(const uint8_t* in);

}  // namespace olm

#endif  // FOUNDATION_STORED_NUMBERS_H_
