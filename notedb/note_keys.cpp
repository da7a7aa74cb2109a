#include "notedb/note_keys.h"

#include <cstring>

#include "foundation/little_endian.h"

namespace notedb {

using olm::LoadI16;
using olm::LoadU32;
using olm::StoreI16;
using olm::StoreU32;

size_t EncodeControlKey(uint32_t controlNumber, uint8_t* key) {
  StoreU32(key, 0, controlNumber);
  return kControlKeyLength;
}

size_t EncodeTimeKey(const TimeKey& f, bool typeQualified, uint8_t* key) {
  StoreU32(key, 0, f.controlNumber);
  StoreU32(key, 4, f.groupId);
  StoreU32(key, 8, f.endTime);
  StoreU32(key, 12, f.startTime);
  if (!typeQualified) return kTimeKeyLength;
  StoreI16(key, 16, f.priority);
  StoreI16(key, 18, f.type);
  return kTypeTimeKeyLength;
}

TimeKey DecodeTimeKey(const uint8_t* key, bool typeQualified) {
  TimeKey f;
  f.controlNumber = LoadU32(key, 0);
  f.groupId = LoadU32(key, 4);
  f.endTime = LoadU32(key, 8);
  f.startTime = LoadU32(key, 12);
  if (typeQualified) {
    f.priority = LoadI16(key, 16);
    f.type = LoadI16(key, 18);
  }
  return f;
}

size_t EncodeDueKey(const DueKey& f, bool typeQualified, uint8_t* key) {
  StoreU32(key, 0, f.controlNumber);
  StoreU32(key, 4, f.groupId);
  StoreI16(key, 8, f.status);
  StoreU32(key, 10, f.absolute);
  if (!typeQualified) return kDueKeyLength;
  StoreI16(key, 14, f.type);
  return kTypeDueKeyLength;
}

DueKey DecodeDueKey(const uint8_t* key, bool typeQualified) {
  DueKey f;
  f.controlNumber = LoadU32(key, 0);
  f.groupId = LoadU32(key, 4);
  f.status = LoadI16(key, 8);
  f.absolute = LoadU32(key, 10);
  if (typeQualified) f.type = LoadI16(key, 14);
  return f;
}

size_t EncodeStatusKey(const StatusKey& f, uint8_t* key) {
  StoreU32(key, 0, f.controlNumber);
  StoreU32(key, 4, f.groupId);
  std::memset(key + 8, 0, 8);
  StoreI16(key, 16, f.status);
  return kStatusKeyLength;
}

StatusKey DecodeStatusKey(const uint8_t* key) {
  StatusKey f;
  f.controlNumber = LoadU32(key, 0);
  f.groupId = LoadU32(key, 4);
  f.status = LoadI16(key, 16);
  return f;
}

size_t EncodeItemMatchKey(const ItemMatchKey& f, uint8_t* key) {
  StoreU32(key, 0, f.controlNumber);
  StoreI16(key, 4, f.itemNumber);
  StoreI16(key, 6, f.itemId);
  return kItemMatchKeyLength;
}

ItemMatchKey DecodeItemMatchKey(const uint8_t* key) {
  ItemMatchKey f;
  f.controlNumber = LoadU32(key, 0);
  f.itemNumber = LoadI16(key, 4);
  f.itemId = LoadI16(key, 6);
  return f;
}

bool IncrementKey(uint8_t* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (++key[i] != 0) return true;
  }
  return false;  // wrapped: every byte was 0xFF
}

bool DecrementKey(uint8_t* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (key[i]-- != 0) return true;
  }
  return false;
}

}  // namespace notedb
