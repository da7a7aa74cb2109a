/*
 * Converts the file, node and slot headers between structs and their byte images, with one encoder
 * and one decoder for each. The functions keep no state and check no values: the encoders store
 * what the struct holds, and the decoders accept whatever the bytes say, so judging a header is
 * left to the caller. Both halves of a pair must use the same offset, width and signedness for a
 * field, or a header would change when read and written back.
 */
#include "notedb/isam/file_header.h"

#include <cstring>

#include "platform/system/byte_codec.h"

namespace isam {

// Stores field by field instead of copying the struct, so host byte order and struct padding never
// reach the disk: Version 97 becomes the bytes 0x61 0x00. The offsets cover all 64 bytes without a
// gap, so `out` need not be cleared first.
void EncodeFileHeader(const FileHeader& h, uint8_t out[kFileHeaderSize]) {
  using namespace header_offsets;
  sys::StoreI16(out + kVersion, h.Version);
  sys::StoreU16(out + kNodeSize, h.NodeSize);
  sys::StoreU16(out + kRecordLength, h.RecordLength);
  sys::StoreU16(out + kExtensionSize, h.ExtensionSize);
  sys::StoreU16(out + kFileMode, h.FileMode);
  sys::StoreI16(out + kFileType, h.FileType);
  std::memcpy(out + kReserved12, h.reserved12, sizeof h.reserved12);
  out[kUpdateFlag] = h.UpdateFlag;
  out[kKeyType] = h.KeyType;
  out[kDuplicateFlag] = h.DuplicateFlag;
  out[kReserved19] = h.reserved19;
  sys::StoreU32(out + kActiveCount, h.ActiveCount);
  sys::StoreU32(out + kDeletedHead, h.DeletedHead);
  sys::StoreU32(out + kNUMREC, h.NUMREC);
  sys::StoreU32(out + kPhysicalEnd, h.PhysicalEnd);
  std::memcpy(out + kReserved36, h.reserved36, sizeof h.reserved36);
  sys::StoreU32(out + kRootNode, h.RootNode);
  std::memcpy(out + kReserved44, h.reserved44, sizeof h.reserved44);
  sys::StoreU16(out + kLeafMaxBytes, h.LeafMaxBytes);
  sys::StoreU16(out + kBranchMaxBytes, h.BranchMaxBytes);
  sys::StoreI16(out + kLeafMaxEntries, h.LeafMaxEntries);
  sys::StoreI16(out + kBranchMaxEntries, h.BranchMaxEntries);
  sys::StoreI16(out + kKeyLength, h.KeyLength);
  sys::StoreI16(out + kMemberCount, h.MemberCount);
  sys::StoreI16(out + kMemberNumber, h.MemberNumber);
}

// Signedness matters for damaged headers: the bytes FF FF give 65535 as NodeSize but -1 as
// KeyLength. A NodeSize of 0 also passes through, so a caller must test it before dividing by it.
FileHeader DecodeFileHeader(const uint8_t in[kFileHeaderSize]) {
  using namespace header_offsets;
  FileHeader h;
  h.Version = sys::LoadI16(in + kVersion);
  h.NodeSize = sys::LoadU16(in + kNodeSize);
  h.RecordLength = sys::LoadU16(in + kRecordLength);
  h.ExtensionSize = sys::LoadU16(in + kExtensionSize);
  h.FileMode = sys::LoadU16(in + kFileMode);
  h.FileType = sys::LoadI16(in + kFileType);
  std::memcpy(h.reserved12, in + kReserved12, sizeof h.reserved12);
  h.UpdateFlag = in[kUpdateFlag];
  h.KeyType = in[kKeyType];
  h.DuplicateFlag = in[kDuplicateFlag];
  h.reserved19 = in[kReserved19];
  h.ActiveCount = sys::LoadU32(in + kActiveCount);
  h.DeletedHead = sys::LoadU32(in + kDeletedHead);
  h.NUMREC = sys::LoadU32(in + kNUMREC);
  h.PhysicalEnd = sys::LoadU32(in + kPhysicalEnd);
  std::memcpy(h.reserved36, in + kReserved36, sizeof h.reserved36);
  h.RootNode = sys::LoadU32(in + kRootNode);
  std::memcpy(h.reserved44, in + kReserved44, sizeof h.reserved44);
  h.LeafMaxBytes = sys::LoadU16(in + kLeafMaxBytes);
  h.BranchMaxBytes = sys::LoadU16(in + kBranchMaxBytes);
  h.LeafMaxEntries = sys::LoadI16(in + kLeafMaxEntries);
  h.BranchMaxEntries = sys::LoadI16(in + kBranchMaxEntries);
  h.KeyLength = sys::LoadI16(in + kKeyLength);
  h.MemberCount = sys::LoadI16(in + kMemberCount);
  h.MemberNumber = sys::LoadI16(in + kMemberNumber);
  return h;
}

// Writes just the 14 header bytes; the entries behind them in the node are untouched.
void EncodeNodeHeader(const NodeHeader& h, uint8_t out[kNodeHeaderSize]) {
  using namespace node_offsets;
  sys::StoreU32(out + kRightSibling, h.RightSibling);
  sys::StoreU32(out + kLeftSibling, h.LeftSibling);
  sys::StoreI16(out + kEntryCount, h.EntryCount);
  sys::StoreU16(out + kBytesUsed, h.BytesUsed);
  out[kLeafFlag] = h.LeafFlag;
  out[kNodeMember] = h.NodeMember;
}

// EntryCount is signed, so a reader has to reject counts below zero as well as counts that are too
// large.
NodeHeader DecodeNodeHeader(const uint8_t in[kNodeHeaderSize]) {
  using namespace node_offsets;
  NodeHeader h;
  h.RightSibling = sys::LoadU32(in + kRightSibling);
  h.LeftSibling = sys::LoadU32(in + kLeftSibling);
  h.EntryCount = sys::LoadI16(in + kEntryCount);
  h.BytesUsed = sys::LoadU16(in + kBytesUsed);
  h.LeafFlag = in[kLeafFlag];
  h.NodeMember = in[kNodeMember];
  return h;
}

// The marks repeat one byte (0xFAFA, 0xFDFD, 0xFBFB), so they read the same in either byte order;
// the two lengths do not.
void EncodeSlotHeader(const SlotHeader& h, uint8_t out[kSlotHeaderSize]) {
  using namespace slot_offsets;
  sys::StoreU16(out + kSlotMark, h.SlotMark);
  sys::StoreU16(out + kSlotLength, h.SlotLength);
  sys::StoreU16(out + kDataLength, h.DataLength);
}

// The mark is returned unchecked; compare it with the SlotMark values before relying on the
// lengths.
SlotHeader DecodeSlotHeader(const uint8_t in[kSlotHeaderSize]) {
  using namespace slot_offsets;
  SlotHeader h;
  h.SlotMark = sys::LoadU16(in + kSlotMark);
  h.SlotLength = sys::LoadU16(in + kSlotLength);
  h.DataLength = sys::LoadU16(in + kDataLength);
  return h;
}

}  // namespace isam
