// Item records: the database's variable-length records (memo texts, groups,
// distribution lists, profiles, print headers) as they travel behind a note
// in a buffer and lie in the item file.
//
// An item is a 20-byte fixed part (version 84) followed at offset 20 by its
// value: either a text ending in a zero byte, or a 24-byte ItemValueHeader
// and a typed value at offset 44. The value is typed exactly when its first
// bytes are FF 00 xx CB. Items are handled as bytes because they are of
// variable length; the fixed part and the value header have decoded forms
// with exact layouts checked at compile time.
//
// Every function takes the item's bytes with their real size and never
// reads past it: a text without its zero byte ends at the end of the
// bytes, and a typed value whose header is cut off is reported by the
// size it has.
#ifndef FOUNDATION_ITEM_RECORD_H_
#define FOUNDATION_ITEM_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr int16_t kItemRecordVersion = 84;
constexpr size_t kItemFixedPartSize = 20;
constexpr size_t kItemValueOffset = 20;        // text or value header
constexpr size_t kItemValueHeaderSize = 24;
constexpr size_t kItemTypedValueOffset = 44;   // typed value behind its header
// Items whose stored length is above this travel in a buffer of their own.
constexpr size_t kItemPlainMaxLength = 480;

// Item kinds (itemId) that this library knows; the modules that store other
// kinds (named lists, profiles) number their own.
enum ItemKind : int16_t {
  kItemGroup = 4,
  kItemMemoText = 13,
  kItemPrintHeader = 14,
  kItemDistributionList = 20,
};

struct ItemFixedPart {
  int16_t version = 0;
  uint16_t generalFlags = 0;
  uint32_t controlNumber = 0;  // a memo's is the note's memoNumber
  int16_t itemNumber = 0;
  int16_t itemId = 0;          // ItemKind
  uint32_t ownerId = 0;
  uint32_t serverStamp = 0;    // set by the keeper when it stores the item
};

enum ItemFixedPartOffset : size_t {
  kItemVersionOffset = 0,
  kItemGeneralFlagsOffset = 2,
  kItemControlNumberOffset = 4,
  kItemItemNumberOffset = 8,
  kItemItemIdOffset = 10,
  kItemOwnerIdOffset = 12,
  kItemServerStampOffset = 16,
};

static_assert(kItemGeneralFlagsOffset == kItemVersionOffset + 2);
static_assert(kItemControlNumberOffset == kItemGeneralFlagsOffset + 2);
static_assert(kItemItemNumberOffset == kItemControlNumberOffset + 4);
static_assert(kItemItemIdOffset == kItemItemNumberOffset + 2);
static_assert(kItemOwnerIdOffset == kItemItemIdOffset + 2);
static_assert(kItemServerStampOffset == kItemOwnerIdOffset + 4);
static_assert(kItemServerStampOffset + 4 == kItemFixedPartSize);

// The header of a typed value. The marker bytes (FF 00 at 0 and 1, CB at 3)
// are written by the encoder and are not part of the decoded form.
struct ItemValueHeader {
  uint8_t valueType = 0;
  uint16_t valueCode = 0;  // the writer's code (24 as initialised)
  uint16_t word6 = 0;
  uint16_t word8 = 0;
  uint16_t word10 = 0;
  uint32_t valueStamp = 0;  // a time, in the kinds that carry one
  uint32_t word16 = 0;
  uint32_t valueLength = 0;  // bytes of the value behind the header
};

enum ItemValueHeaderOffset : size_t {
  kValueMarkerOffset = 0,      // FF
  kValueMarker2Offset = 1,     // 00
  kValueTypeOffset = 2,
  kValueMarker3Offset = 3,     // CB
  kValueCodeOffset = 4,
  kValueWord6Offset = 6,
  kValueWord8Offset = 8,
  kValueWord10Offset = 10,
  kValueStampOffset = 12,
  kValueWord16Offset = 16,
  kValueLengthOffset = 20,
};

static_assert(kValueMarker2Offset == kValueMarkerOffset + 1);
static_assert(kValueTypeOffset == kValueMarker2Offset + 1);
static_assert(kValueMarker3Offset == kValueTypeOffset + 1);
static_assert(kValueCodeOffset == kValueMarker3Offset + 1);
static_assert(kValueWord6Offset == kValueCodeOffset + 2);
static_assert(kValueWord8Offset == kValueWord6Offset + 2);
static_assert(kValueWord10Offset == kValueWord8Offset + 2);
static_assert(kValueStampOffset == kValueWord10Offset + 2);
static_assert(kValueWord16Offset == kValueStampOffset + 4);
static_assert(kValueLengthOffset == kValueWord16Offset + 4);
static_assert(kValueLengthOffset + 4 == kItemValueHeaderSize);
static_assert(kItemValueOffset + kItemValueHeaderSize == kItemTypedValueOffset);

constexpr uint8_t kValueMarker = 0xFF;
constexpr uint8_t kValueMarker2 = 0x00;
constexpr uint8_t kValueMarker3 = 0xCB;

// The 20-byte fixed part (the caller has checked that the bytes exist).
void EncodeItemFixedPart(const ItemFixedPart& fixed, uint8_t* out);
ItemFixedPart DecodeItemFixedPart(const uint8_t* in);

// The 24-byte value header, markers included.
void EncodeItemValueHeader(const ItemValueHeader& header, uint8_t* out);
ItemValueHeader DecodeItemValueHeader(const uint8_t* in);

// Fills the fixed part (version 84, controlNumber = now, all else 0) and a
// zero byte at offset 20: an empty text item. Result 0, or -1 when `size`
// is below 21.
int InitItemRecord(uint8_t* item, size_t size);

// Fills a value header (FF 00 00 CB, valueCode 24, valueLength 1, all else
// 0) and one zero byte behind it: a one-byte empty value. `header` points
// at the header (item offset 20). Result 0, or -1 when `size` is below 25.
int InitItemValueHeader(uint8_t* header, size_t size);

// True when the item's value is typed (FF 00 xx CB at offset 20).
bool IsTypedItem(const uint8_t* item, size_t size);

// The stored length of an item: valueLength + 44 for a typed value; the
// text length (up to its zero byte) + 21 for a text. A text without a zero
// byte in `size` bytes, or a typed value whose header is cut off, gives
// `size` (what there is). A typed length can exceed `size`: it is the
// length the item claims, for callers that size a buffer for it.
size_t ItemLength(const uint8_t* item, size_t size);

// Why `length` bytes read from the item file cannot be an item as the
// keeper stores one; nullptr when they can. The keeper stores exactly an
// item's stored length, and refuses a text without its zero byte: a text
// item ends in its only zero byte, a typed item is valueLength + 44 bytes,
// and either holds its fixed part and at least one byte more.
const char* StoredItemDamage(const uint8_t* item, size_t length);

}  // namespace olm

#endif  // FOUNDATION_ITEM_RECORD_H_
