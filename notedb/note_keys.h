// The numbers of the note database's files and the layouts of the keys the
// keeper searches with.
//
// The parameter file "OLM.DEF" numbers the files; the keeper relies on the
// numbers and key layouts of the installed database (below). Keys of type 1
// compare from their last byte to their first, so a key made of
// little-endian fields orders by its last field first, and a whole key
// behaves as one little-endian unsigned number: "the key just after K" is
// K + 1 (IncrementKey), whatever fields it is made of.
//
// Search keys are built and found keys decoded here, field by field, with
// no casts over the bytes.
#ifndef NOTEDB_NOTE_KEYS_H_
#define NOTEDB_NOTE_KEYS_H_

#include <cstddef>
#include <cstdint>

namespace notedb {

// Data files.
constexpr int kNoteFile = 0;  // "NOTE.OLM", 480-byte NoteRecords
constexpr int kItemFile = 1;  // "ITEM.OLM", variable-length items

// Indexes.
constexpr int kNoteControlIndex = 2;    // "NCONTROL.OLM": controlNumber
constexpr int kNoteTimeIndex = 3;       // "NMATCH.OLM": start, end, group, control number
constexpr int kNoteTypeTimeIndex = 4;   // "NXMATCH.OLM": type, priority, then as key 3
constexpr int kNoteDueIndex = 5;        // "NAS.OLM": absolute, status, group, control number
constexpr int kNoteTypeDueIndex = 6;    // "NXAS.OLM": type, then as key 5
constexpr int kItemControlIndex = 7;    // "ICONTROL.OLM": controlNumber
constexpr int kItemMatchIndex = 8;      // "IMATCH.OLM": itemId, itemNumber, controlNumber
constexpr int kNoteStatusIndex = 10;    // optional "NSMATCH.OLM": status first

constexpr size_t kMaxKeyBytes = 64;

// Key lengths of the layouts below.
constexpr size_t kControlKeyLength = 4;
constexpr size_t kTimeKeyLength = 16;
constexpr size_t kTypeTimeKeyLength = 20;
constexpr size_t kDueKeyLength = 14;
constexpr size_t kTypeDueKeyLength = 16;
constexpr size_t kItemMatchKeyLength = 8;
constexpr size_t kStatusKeyLength = 18;

// Keys 3 and 4: controlNumber, groupId, endTime, startTime (+ priority, type).
struct TimeKey {
  uint32_t controlNumber = 0;
  uint32_t groupId = 0;
  uint32_t endTime = 0;
  uint32_t startTime = 0;
  int16_t priority = 0;  // key 4 only
  int16_t type = 0;      // key 4 only
};

// Keys 5 and 6: controlNumber, groupId, status, absolute (+ type).
struct DueKey {
  uint32_t controlNumber = 0;
  uint32_t groupId = 0;
  int16_t status = 0;
  uint32_t absolute = 0;
  int16_t type = 0;  // key 6 only
};

// Key 10: controlNumber, groupId, eight bytes this layer does not build
// (zero in a search key), status.
struct StatusKey {
  uint32_t controlNumber = 0;
  uint32_t groupId = 0;
  int16_t status = 0;
};

// Key 8: controlNumber, itemNumber, itemId.
struct ItemMatchKey {
  uint32_t controlNumber = 0;
  int16_t itemNumber = 0;
  int16_t itemId = 0;
};

// Each Encode writes the key's bytes (the length above for the index) and
// returns that length; each Decode reads them back.
size_t EncodeControlKey(uint32_t controlNumber, uint8_t* key);
uint32_t DecodeControlKey(const uint8_t* key);
size_t EncodeTimeKey(const TimeKey& fields, bool typeQualified, uint8_t* key);
TimeKey DecodeTimeKey(const uint8_t* key, bool typeQualified);
size_t EncodeDueKey(const DueKey& fields, bool typeQualified, uint8_t* key);
DueKey DecodeDueKey(const uint8_t* key, bool typeQualified);
size_t EncodeStatusKey(const StatusKey& fields, uint8_t* key);
StatusKey DecodeStatusKey(const uint8_t* key);
size_t EncodeItemMatchKey(const ItemMatchKey& fields, uint8_t* key);
ItemMatchKey DecodeItemMatchKey(const uint8_t* key);

// The key just after / just before `key` in type-1 order (the key read as
// one little-endian number, plus or minus one). False when there is none
// (all bytes 0xFF, or all 0x00).
bool IncrementKey(uint8_t* key, size_t length);
bool DecrementKey(uint8_t* key, size_t length);

}  // namespace notedb

#endif  // NOTEDB_NOTE_KEYS_H_
