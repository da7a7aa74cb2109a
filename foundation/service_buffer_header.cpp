/*
 * Converts the buffer header between struct and bytes, and keeps its record count within bounds on
 * both sides. The fields are stored one by one at fixed offsets, since the compiler may pad the
 * struct while the encoded form has no gaps. SetWantedCount limits what a request asks for, and
 * CountRecordsThatFit limits what a reply can claim.
 */
#include "foundation/service_buffer_header.h"

#include "platform/system/byte_codec.h"

namespace olm {

// Checks no size: `out` must have room for 40 bytes, which WriteServiceBufferHeader tests first. A
// new field needs its line both here and in the decoder.
void EncodeServiceBufferHeader(const ServiceBufferHeader& h, uint8_t* out) {
  sys::StoreU16(out + kHeaderVersionOffset, h.version);
  sys::StoreU16(out + kHeaderBufferNumberOffset, h.bufferNumber);
  sys::StoreU16(out + kHeaderBufferTypeOffset, h.bufferType);
  sys::StoreU32(out + kHeaderBufferSizeOffset, h.bufferSize);
  sys::StoreU16(out + kHeaderHolderPidOffset, h.holderPid);
  sys::StoreU16(out + kHeaderHolderSelectorOffset, h.holderSelector);
  sys::StoreU32(out + kHeaderTimeGivenOffset, h.timeGiven);
  sys::StoreU16(out + kHeaderSenderPidOffset, h.senderPid);
  sys::StoreU16(out + kHeaderSenderRoleOffset, h.senderRole);
  sys::StoreU16(out + kHeaderReturneePidOffset, h.returneePid);
  sys::StoreU16(out + kHeaderReturneeRoleOffset, h.returneeRole);
  sys::StoreU16(out + kHeaderSpareOffset, h.spare);
  sys::StoreU16(out + kHeaderRequestParamOffset, h.requestParam);
  sys::StoreU32(out + kHeaderRequestValueOffset, h.requestValue);
  sys::StoreU32(out + kHeaderLargeSizeOffset, h.largeSize);
  sys::StoreU16(out + kHeaderCountOffset, static_cast<uint16_t>(h.count));
}

ServiceBufferHeader DecodeServiceBufferHeader(const uint8_t* in) {
  ServiceBufferHeader h;
  h.version = sys::LoadU16(in + kHeaderVersionOffset);
  h.bufferNumber = sys::LoadU16(in + kHeaderBufferNumberOffset);
  h.bufferType = sys::LoadU16(in + kHeaderBufferTypeOffset);
  h.bufferSize = sys::LoadU32(in + kHeaderBufferSizeOffset);
  h.holderPid = sys::LoadU16(in + kHeaderHolderPidOffset);
  h.holderSelector = sys::LoadU16(in + kHeaderHolderSelectorOffset);
  h.timeGiven = sys::LoadU32(in + kHeaderTimeGivenOffset);
  h.senderPid = sys::LoadU16(in + kHeaderSenderPidOffset);
  h.senderRole = sys::LoadU16(in + kHeaderSenderRoleOffset);
  h.returneePid = sys::LoadU16(in + kHeaderReturneePidOffset);
  h.returneeRole = sys::LoadU16(in + kHeaderReturneeRoleOffset);
  h.spare = sys::LoadU16(in + kHeaderSpareOffset);
  h.requestParam = sys::LoadU16(in + kHeaderRequestParamOffset);
  h.requestValue = sys::LoadU32(in + kHeaderRequestValueOffset);
  h.largeSize = sys::LoadU32(in + kHeaderLargeSizeOffset);
  // The cast restores the sign that the unsigned store dropped: bytes FF FF read as -1.
  h.count = static_cast<int16_t>(sys::LoadU16(in + kHeaderCountOffset));
  return h;
}

ServiceBufferHeader MakeFreshServiceBufferHeader(uint16_t buffer_number, uint16_t buffer_type,
                                                 uint32_t buffer_size, int16_t count) {
  ServiceBufferHeader h;  // defaults: version 84, roles 9, the rest 0
  h.bufferNumber = buffer_number;
  h.bufferType = buffer_type;
  h.bufferSize = buffer_size;
  h.count = count;
  return h;
}

// A want of 500 gives count 500; 40000 gives count 32000 and largeSize 40000, as a signed 16-bit
// count could not hold it.
void SetWantedCount(ServiceBufferHeader* header, uint32_t wanted) {
  if (wanted > kMaxHeaderCount) {
    header->count = static_cast<int16_t>(kMaxHeaderCount);
    header->largeSize = wanted;
  } else {
    header->count = static_cast<int16_t>(wanted);
  }
}

int CountRecordsThatFit(const ServiceBufferHeader& header, size_t buffer_size) {
  // Both tests must come before the arithmetic: a short buffer would wrap the subtraction, and a
  // negative count would turn into a huge size_t.
  if (header.count <= 0 || buffer_size <= kServiceBufferHeaderSize) return 0;
  // Division drops a partial record: 1000 bytes leave 960 behind the header, room for 2, so a
  // count of 5 gives 2; 519 bytes have room for none.
  size_t room = (buffer_size - kServiceBufferHeaderSize) / kBufferRecordSize;
  return static_cast<size_t>(header.count) < room ? header.count : static_cast<int>(room);
}

}  // namespace olm
