#include "notedb/isam/file_header.h"

#include <cstring>

#include "notedb/isam/little_endian.h"

namespace isam {

void EncodeFileHeader(const FileHeader& h, uint8_t out[kFileHeaderSize]) {
  using namespace header_offsets;
  StoreI16(out + kVersion, h.Version);
  StoreU16(out + kNodeSize, h.NodeSize);
  StoreU16(out + kRecordLength, h.RecordLength);
  StoreU16(out + kExtensionSize, h.ExtensionSize);
  StoreU16(out + kFileMode, h.FileMode);
  StoreI16(out + kFileType, h.FileType);
  std::memcpy(out + kReserved12, h.reserved12, sizeof h.reserved12);
  out[kUpdateFlag] = h.UpdateFlag;
  out[kKeyType] = h.KeyType;
  out[kDuplicateFlag] = h.DuplicateFlag;
  out[kReserved19] = h.reserved19;
  StoreU32(out + kActiveCount, h.ActiveCount);
  StoreU32(out + kDeletedHead, h.DeletedHead);
  StoreU32(out + kNUMREC, h.NUMREC);
  StoreU32(out + kPhysicalEnd, h.PhysicalEnd);
  std::memcpy(out + kReserved36, h.reserved36, sizeof h.reserved36);
  StoreU32(out + kRootNode, h.RootNode);
  std::memcpy(out + kReserved44, h.reserved44, sizeof h.reserved44);
  StoreU16(out + kLeafMaxBytes, h.LeafMaxBytes);
  StoreU16(out + kBranchMaxBytes, h.BranchMaxBytes);
  StoreI16(out + kLeafMaxEntries, h.LeafMaxEntries);
  StoreI16(out + kBranchMaxEntries, h.BranchMaxEntries);
  StoreI16(out + kKeyLength, h.KeyLength);
  StoreI16(out + kMemberCount, h.MemberCount);
  StoreI16(out + kMemberNumber, h.MemberNumber);
}

FileHeader DecodeFileHeader(const uint8_t in[kFileHeaderSize]) {
  using namespace header_offsets;
  FileHeader h;
  h.Version = LoadI16(in + kVersion);
  h.NodeSize = LoadU16(in + kNodeSize);
  h.RecordLength = LoadU16(in + kRecordLength);
  h.ExtensionSize = LoadU16(in + kExtensionSize);
  h.FileMode = LoadU16(in + kFileMode);
  h.FileType = LoadI16(in + kFileType);
  std::memcpy(h.reserved12, in + kReserved12, sizeof h.reserved12);
  h.UpdateFlag = in[kUpdateFlag];
  h.KeyType = in[kKeyType];
  h.DuplicateFlag = in[kDuplicateFlag];
  h.reserved19 = in[kReserved19];
  h.ActiveCount = LoadU32(in + kActiveCount);
  h.DeletedHead = LoadU32(in + kDeletedHead);
  h.NUMREC = LoadU32(in + kNUMREC);
  h.PhysicalEnd = LoadU32(in + kPhysicalEnd);
  std::memcpy(h.reserved36, in + kReserved36, sizeof h.reserved36);
  h.RootNode = LoadU32(in + kRootNode);
  std::memcpy(h.reserved44, in + kReserved44, sizeof h.reserved44);
  h.LeafMaxBytes = LoadU16(in + kLeafMaxBytes);
  h.BranchMaxBytes = LoadU16(in + kBranchMaxBytes);
  h.LeafMaxEntries = LoadI16(in + kLeafMaxEntries);
  h.BranchMaxEntries = LoadI16(in + kBranchMaxEntries);
  h.KeyLength = LoadI16(in + kKeyLength);
  h.MemberCount = LoadI16(in + kMemberCount);
  h.MemberNumber = LoadI16(in + kMemberNumber);
  return h;
}

void EncodeNodeHeader(const NodeHeader& h, uint8_t out[kNodeHeaderSize]) {
  using namespace node_offsets;
  StoreU32(out + kRightSibling, h.RightSibling);
  StoreU32(out + kLeftSibling, h.LeftSibling);
  StoreI16(out + kEntryCount, h.EntryCount);
  StoreU16(out + kBytesUsed, h.BytesUsed);
  out[kLeafFlag] = h.LeafFlag;
  out[kNodeMember] = h.NodeMember;
}

NodeHeader DecodeNodeHeader(const uint8_t in[kNodeHeaderSize]) {
  using namespace node_offsets;
  NodeHeader h;
  h.RightSibling = LoadU32(in + kRightSibling);
  h.LeftSibling = LoadU32(in + kLeftSibling);
  h.EntryCount = LoadI16(in + kEntryCount);
  h.BytesUsed = LoadU16(in + kBytesUsed);
  h.LeafFlag = in[kLeafFlag];
  h.NodeMember = in[kNodeMember];
  return h;
}

void EncodeSlotHeader(const SlotHeader& h, uint8_t out[kSlotHeaderSize]) {
  using namespace slot_offsets;
  StoreU16(out + kSlotMark, h.SlotMark);
  StoreU16(out + kSlotLength, h.SlotLength);
  StoreU16(out + kDataLength, h.DataLength);
}

SlotHeader DecodeSlotHeader(const uint8_t in[kSlotHeaderSize]) {
  using namespace slot_offsets;
  SlotHeader h;
  h.SlotMark = LoadU16(in + kSlotMark);
  h.SlotLength = LoadU16(in + kSlotLength);
  h.DataLength = LoadU16(in + kDataLength);
  return h;
}

}  // namespace isam
