/*
 * Translates between field structs and the byte keys of the indexes, placing each field at a fixed
 * offset with the lowest-ranking field first. The type-qualified forms append their fields after
 * the shorter layout, so these rank highest. Each Encode and Decode pair must use the same
 * offsets, and the caller's buffer must hold the returned length.
 */
#include "notedb/note_keys.h"

#include <cstring>

#include "platform/system/byte_codec.h"

namespace notedb {

size_t EncodeControlKey(uint32_t controlNumber, uint8_t* key) {
  sys::StoreU32(key, controlNumber);
  return kControlKeyLength;
}

uint32_t DecodeControlKey(const uint8_t* key) { return sys::LoadU32(key); }

// Start time ranks before end time: start 99, end 900 sorts before start 100, end 50.
size_t EncodeTimeKey(const TimeKey& f, bool typeQualified, uint8_t* key) {
  sys::StoreU32(key, f.controlNumber);
  sys::StoreU32(key + 4, f.groupId);
  sys::StoreU32(key + 8, f.endTime);
  sys::StoreU32(key + 12, f.startTime);
  if (!typeQualified) return kTimeKeyLength;
  // A negative value ranks above the positive ones, since -1 is stored as 0xFFFF.
  sys::StoreI16(key + 16, f.priority);
  sys::StoreI16(key + 18, f.type);
  return kTypeTimeKeyLength;
}

TimeKey DecodeTimeKey(const uint8_t* key, bool typeQualified) {
  TimeKey f;
  f.controlNumber = sys::LoadU32(key);
  f.groupId = sys::LoadU32(key + 4);
  f.endTime = sys::LoadU32(key + 8);
  f.startTime = sys::LoadU32(key + 12);
  // The 16-byte key ends before these fields; they stay 0 when it is decoded.
  if (typeQualified) {
    f.priority = sys::LoadI16(key + 16);
    f.type = sys::LoadI16(key + 18);
  }
  return f;
}

size_t EncodeDueKey(const DueKey& f, bool typeQualified, uint8_t* key) {
  sys::StoreU32(key, f.controlNumber);
  sys::StoreU32(key + 4, f.groupId);
  sys::StoreI16(key + 8, f.status);
  // The two-byte status puts this field at offset 10, with no padding.
  sys::StoreU32(key + 10, f.absolute);
  if (!typeQualified) return kDueKeyLength;
  sys::StoreI16(key + 14, f.type);
  return kTypeDueKeyLength;
}

DueKey DecodeDueKey(const uint8_t* key, bool typeQualified) {
  DueKey f;
  f.controlNumber = sys::LoadU32(key);
  f.groupId = sys::LoadU32(key + 4);
  f.status = sys::LoadI16(key + 8);
  f.absolute = sys::LoadU32(key + 10);
  if (typeQualified) f.type = sys::LoadI16(key + 14);
  return f;
}

size_t EncodeStatusKey(const StatusKey& f, uint8_t* key) {
  sys::StoreU32(key, f.controlNumber);
  sys::StoreU32(key + 4, f.groupId);
  // DecodeStatusKey skips these bytes, so decoding a found key and encoding it again may not
  // reproduce it.
  std::memset(key + 8, 0, 8);
  sys::StoreI16(key + 16, f.status);
  return kStatusKeyLength;
}

StatusKey DecodeStatusKey(const uint8_t* key) {
  StatusKey f;
  f.controlNumber = sys::LoadU32(key);
  f.groupId = sys::LoadU32(key + 4);
  f.status = sys::LoadI16(key + 16);
  return f;
}

size_t EncodeItemMatchKey(const ItemMatchKey& f, uint8_t* key) {
  sys::StoreU32(key, f.controlNumber);
  sys::StoreI16(key + 4, f.itemNumber);
  sys::StoreI16(key + 6, f.itemId);
  return kItemMatchKeyLength;
}

ItemMatchKey DecodeItemMatchKey(const uint8_t* key) {
  ItemMatchKey f;
  f.controlNumber = sys::LoadU32(key);
  f.itemNumber = sys::LoadI16(key + 4);
  f.itemId = sys::LoadI16(key + 6);
  return f;
}

bool IncrementKey(uint8_t* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // A byte that becomes 0 carries into the next: FF 00 becomes 00 01, which is 255 to 256.
    if (++key[i] != 0) return true;
  }
  return false;  // wrapped: every byte was 0xFF
}

bool DecrementKey(uint8_t* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Tests the value before the decrement: a 0 byte becomes FF and borrows from the next, so 00
    // 01 becomes FF 00.
    if (key[i]-- != 0) return true;
  }
  return false;
}

}  // namespace notedb
