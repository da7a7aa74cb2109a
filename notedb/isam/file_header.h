// The on-disk structures every engine file shares: the 64-byte file header,
// the 14-byte node header of index nodes and the 6-byte slot header of
// variable-length data files.
//
// Each is a plain struct with explicit little-endian encoding; the field
// offsets are fixed by the k...Offset constants below and the encoders
// write exactly those bytes. Reserved bytes are kept as read, so a header
// read and written back is unchanged byte for byte.
#ifndef NOTEDB_ISAM_FILE_HEADER_H_
#define NOTEDB_ISAM_FILE_HEADER_H_

#include <cstddef>
#include <cstdint>

namespace isam {

constexpr int16_t kHeaderVersion = 97;
constexpr size_t kFileHeaderSize = 64;
constexpr size_t kNodeHeaderSize = 14;
constexpr size_t kSlotHeaderSize = 6;
constexpr int kMaxKeyLength = 64;
constexpr int kMaxMembers = 31;

// FileType values.
enum : int16_t { kFixedDataFile = 0, kIndexFile = 1, kVariableDataFile = 2 };
// FileMode bits.
enum : uint16_t { kModeShared = 1, kModePermanent = 2, kModeVariable = 4 };
// UpdateFlag values with a meaning.
enum : uint8_t { kUpdateClean = 0, kUpdateCompacted = 99, kUpdateBuilderChanging = 255 };
// KeyType bits.
enum : uint8_t { kKeyTypeLeadCompression = 4, kKeyTypeTrailCompression = 8, kKeyTypeWeights = 16 };
// SlotMark values.
enum : uint16_t { kSlotActive = 0xFAFA, kSlotFree = 0xFDFD, kSlotNode = 0xFBFB };

struct FileHeader {
  int16_t Version = 0;
  uint16_t NodeSize = 0;
  uint16_t RecordLength = 0;
  uint16_t ExtensionSize = 0;
  uint16_t FileMode = 0;
  int16_t FileType = 0;
  uint8_t reserved12[4] = {};
  uint8_t UpdateFlag = 0;
  uint8_t KeyType = 0;
  uint8_t DuplicateFlag = 0;
  uint8_t reserved19 = 0;
  uint32_t ActiveCount = 0;
  uint32_t DeletedHead = 0;
  uint32_t NUMREC = 0;
  uint32_t PhysicalEnd = 0;
  uint8_t reserved36[4] = {};
  uint32_t RootNode = 0;
  uint8_t reserved44[6] = {};
  uint16_t LeafMaxBytes = 0;
  uint16_t BranchMaxBytes = 0;
  int16_t LeafMaxEntries = 0;
  int16_t BranchMaxEntries = 0;
  int16_t KeyLength = 0;
  int16_t MemberCount = 0;
  int16_t MemberNumber = 0;
};

namespace header_offsets {
constexpr size_t kVersion = 0, kNodeSize = 2, kRecordLength = 4, kExtensionSize = 6, kFileMode = 8, kFileType = 10,
                 kReserved12 = 12, kUpdateFlag = 16, kKeyType = 17, kDuplicateFlag = 18, kReserved19 = 19,
                 kActiveCount = 20, kDeletedHead = 24, kNUMREC = 28, kPhysicalEnd = 32, kReserved36 = 36,
                 kRootNode = 40, kReserved44 = 44, kLeafMaxBytes = 50, kBranchMaxBytes = 52, kLeafMaxEntries = 54,
                 kBranchMaxEntries = 56, kKeyLength = 58, kMemberCount = 60, kMemberNumber = 62;
static_assert(kReserved12 + 4 == kUpdateFlag && kReserved36 + 4 == kRootNode && kReserved44 + 6 == kLeafMaxBytes);
static_assert(kMemberNumber + 2 == kFileHeaderSize);
}  // namespace header_offsets

void EncodeFileHeader(const FileHeader& header, uint8_t out[kFileHeaderSize]);
FileHeader DecodeFileHeader(const uint8_t in[kFileHeaderSize]);

// The first 14 bytes of every index node.
struct NodeHeader {
  uint32_t RightSibling = 0;
  uint32_t LeftSibling = 0;
  int16_t EntryCount = 0;
  uint16_t BytesUsed = 0;
  uint8_t LeafFlag = 0;
  uint8_t NodeMember = 0;
};

namespace node_offsets {
constexpr size_t kRightSibling = 0, kLeftSibling = 4, kEntryCount = 8, kBytesUsed = 10, kLeafFlag = 12,
                 kNodeMember = 13;
static_assert(kNodeMember + 1 == kNodeHeaderSize);
}  // namespace node_offsets

void EncodeNodeHeader(const NodeHeader& header, uint8_t out[kNodeHeaderSize]);
NodeHeader DecodeNodeHeader(const uint8_t in[kNodeHeaderSize]);

// The header in front of every slot of a variable-length data file.
struct SlotHeader {
  uint16_t SlotMark = 0;
  uint16_t SlotLength = 0;
  uint16_t DataLength = 0;
};

namespace slot_offsets {
constexpr size_t kSlotMark = 0, kSlotLength = 2, kDataLength = 4;
static_assert(kDataLength + 2 == kSlotHeaderSize);
}  // namespace slot_offsets

void EncodeSlotHeader(const SlotHeader& header, uint8_t out[kSlotHeaderSize]);
SlotHeader DecodeSlotHeader(const uint8_t in[kSlotHeaderSize]);

// The first record position of a fixed-length file: the smallest multiple
// of the record length that is at least 128.
inline uint32_t FirstRecordPosition(uint32_t recordLength) {
  return recordLength == 0 ? 0 : ((recordLength + 127) / recordLength) * recordLength;
}

}  // namespace isam

#endif  // NOTEDB_ISAM_FILE_HEADER_H_
