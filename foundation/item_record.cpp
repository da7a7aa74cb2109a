/*
 * Builds, reads and measures item records held as raw bytes. The encode and decode pairs work at
 * fixed offsets and take no size, so the caller vouches for the buffer; the other functions are
 * given a size and test it before they touch the bytes. IsTypedItem decides which of the two value
 * forms is present, ItemLength measures the item by that form, and StoredItemDamage compares the
 * measured length with the real one.
 */
#include "foundation/item_record.h"

#include <cstring>

#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace olm {

void EncodeItemFixedPart(const ItemFixedPart& f, uint8_t* out) {
  sys::StoreI16(out + kItemVersionOffset, f.version);
  sys::StoreU16(out + kItemGeneralFlagsOffset, f.generalFlags);
  sys::StoreU32(out + kItemControlNumberOffset, f.controlNumber);
  sys::StoreI16(out + kItemItemNumberOffset, f.itemNumber);
  sys::StoreI16(out + kItemItemIdOffset, f.itemId);
  sys::StoreU32(out + kItemOwnerIdOffset, f.ownerId);
  sys::StoreU32(out + kItemServerStampOffset, f.serverStamp);
}

ItemFixedPart DecodeItemFixedPart(const uint8_t* in) {
  ItemFixedPart f;
  f.version = sys::LoadI16(in + kItemVersionOffset);
  f.generalFlags = sys::LoadU16(in + kItemGeneralFlagsOffset);
  f.controlNumber = sys::LoadU32(in + kItemControlNumberOffset);
  f.itemNumber = sys::LoadI16(in + kItemItemNumberOffset);
  f.itemId = sys::LoadI16(in + kItemItemIdOffset);
  f.ownerId = sys::LoadU32(in + kItemOwnerIdOffset);
  f.serverStamp = sys::LoadU32(in + kItemServerStampOffset);
  return f;
}

void EncodeItemValueHeader(const ItemValueHeader& h, uint8_t* out) {
  out[kValueMarkerOffset] = kValueMarker;
  out[kValueMarker2Offset] = kValueMarker2;
  out[kValueTypeOffset] = h.valueType;
  out[kValueMarker3Offset] = kValueMarker3;
  sys::StoreU16(out + kValueCodeOffset, h.valueCode);
  sys::StoreU16(out + kValueWord6Offset, h.word6);
  sys::StoreU16(out + kValueWord8Offset, h.word8);
  sys::StoreU16(out + kValueWord10Offset, h.word10);
  sys::StoreU32(out + kValueStampOffset, h.valueStamp);
  sys::StoreU32(out + kValueWord16Offset, h.word16);
  sys::StoreU32(out + kValueLengthOffset, h.valueLength);
}

// The three marker bytes are skipped, not checked: bytes that are no typed value still decode into
// some header, so ask IsTypedItem first.
ItemValueHeader DecodeItemValueHeader(const uint8_t* in) {
  ItemValueHeader h;
  h.valueType = in[kValueTypeOffset];
  h.valueCode = sys::LoadU16(in + kValueCodeOffset);
  h.word6 = sys::LoadU16(in + kValueWord6Offset);
  h.word8 = sys::LoadU16(in + kValueWord8Offset);
  h.word10 = sys::LoadU16(in + kValueWord10Offset);
  h.valueStamp = sys::LoadU32(in + kValueStampOffset);
  h.word16 = sys::LoadU32(in + kValueWord16Offset);
  h.valueLength = sys::LoadU32(in + kValueLengthOffset);
  return h;
}

int InitItemRecord(uint8_t* item, size_t size) {
  // The extra byte is for the zero at offset 20. A buffer that is too small is left untouched.
  if (size < kItemFixedPartSize + 1) return -1;
  ItemFixedPart fixed;
  fixed.version = kItemRecordVersion;
  fixed.controlNumber = static_cast<uint32_t>(sys::Now());
  EncodeItemFixedPart(fixed, item);
  item[kItemValueOffset] = 0;
  return 0;
}

int InitItemValueHeader(uint8_t* header, size_t size) {
  if (size < kItemValueHeaderSize + 1) return -1;
  ItemValueHeader h;
  h.valueCode = 24;
  h.valueLength = 1;
  // The encoder writes all 24 header bytes, so nothing the buffer held before remains in them.
  EncodeItemValueHeader(h, header);
  header[kItemValueHeaderSize] = 0;
  return 0;
}

bool IsTypedItem(const uint8_t* item, size_t size) {
  // The last marker lies at 20 + 3, so 24 bytes are the fewest that can show a typed value;
  // anything shorter is handled as text.
  if (size < kItemValueOffset + kValueMarker3Offset + 1) return false;
  const uint8_t* value = item + kItemValueOffset;
  return value[kValueMarkerOffset] == kValueMarker && value[kValueMarker2Offset] == kValueMarker2 &&
         value[kValueMarker3Offset] == kValueMarker3;
}

size_t ItemLength(const uint8_t* item, size_t size) {
  if (size <= kItemValueOffset) return size;
  if (IsTypedItem(item, size)) {
    // The markers can be seen from 24 bytes on, but the length field fills offsets 40 to 43, so it
    // may be read only when all 44 bytes are there.
    if (size < kItemTypedValueOffset) return size;
    return static_cast<size_t>(sys::LoadU32(item + kItemValueOffset + kValueLengthOffset)) + kItemTypedValueOffset;
  }
  const void* end = std::memchr(item + kItemValueOffset, 0, size - kItemValueOffset);
  if (end == nullptr) return size;
  // The zero byte counts: the text "abc" has its zero at offset 23 and gives a length of 24.
  return static_cast<size_t>(static_cast<const uint8_t*>(end) - item) + 1;
}

const char* StoredItemDamage(const uint8_t* item, size_t length) {
  if (length <= kItemValueOffset) return "it is shorter than an item";
  if (IsTypedItem(item, length)) {
    return ItemLength(item, length) == length ? nullptr : "its value is not as long as it says";
  }
  // ItemLength gives the full size both for a text without a zero byte and for one that ends in
  // its last byte, so the last byte has to be tested first.
  if (item[length - 1] != 0) return "its text has no end";
  // A zero inside the text shows up here: "ab", zero, "c", zero makes 25 bytes, but ItemLength
  // stops at 23.
  return ItemLength(item, length) == length ? nullptr : "its text ends before the record does";
}

}  // namespace olm
