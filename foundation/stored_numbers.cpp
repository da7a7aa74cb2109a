/*
 * Converts the two highest control numbers to and from their stored bytes, using the same offsets
 * both ways.
 */
#include "foundation/stored_numbers.h"

#include "platform/system/byte_codec.h"

namespace olm {

// No length is passed, so `out` must have room for kStoredNumbersSize bytes.
void EncodeStoredNumbers(const StoredNumbers& numbers, uint8_t* out) {
  sys::StoreU32(out + kStoredNoteNumberOffset, numbers.highestNote);
  sys::StoreU32(out + kStoredItemNumberOffset, numbers.highestItem);
}

StoredNumbers DecodeStoredNumbers(const uint8_t* in) {
  StoredNumbers numbers;
  numbers.highestNote = sys::LoadU32(in + kStoredNoteNumberOffset);
  numbers.highestItem = sys::LoadU32(in + kStoredItemNumberOffset);
  return numbers;
}

}  // namespace olm
