#include "foundation/service_buffer_header.h"

#include "foundation/little_endian.h"

namespace olm {

void EncodeServiceBufferHeader(const ServiceBufferHeader& h, uint8_t* out) {
  StoreU16(out, kHeaderVersionOffset, h.version);
  StoreU16(out, kHeaderBufferNumberOffset, h.bufferNumber);
  StoreU16(out, kHeaderBufferTypeOffset, h.bufferType);
  StoreU32(out, kHeaderBufferSizeOffset, h.bufferSize);
  StoreU16(out, kHeaderHolderPidOffset, h.holderPid);
  StoreU16(out, kHeaderHolderSelectorOffset, h.holderSelector);
  StoreU32(out, kHeaderTimeGivenOffset, h.timeGiven);
  StoreU16(out, kHeaderSenderPidOffset, h.senderPid);
  StoreU16(out, kHeaderSenderRoleOffset, h.senderRole);
  StoreU16(out, kHeaderReturneePidOffset, h.returneePid);
  StoreU16(out, kHeaderReturneeRoleOffset, h.returneeRole);
  StoreU16(out, kHeaderSpareOffset, h.spare);
  StoreU16(out, kHeaderRequestParamOffset, h.requestParam);
  StoreU32(out, kHeaderRequestValueOffset, h.requestValue);
  StoreU32(out, kHeaderLargeSizeOffset, h.largeSize);
  StoreU16(out, kHeaderCountOffset, static_cast<uint16_t>(h.count));
}

ServiceBufferHeader DecodeServiceBufferHeader(const uint8_t* in) {
  ServiceBufferHeader h;
  h.version = LoadU16(in, kHeaderVersionOffset);
  h.bufferNumber = LoadU16(in, kHeaderBufferNumberOffset);
  h.bufferType = LoadU16(in, kHeaderBufferTypeOffset);
  h.bufferSize = LoadU32(in, kHeaderBufferSizeOffset);
  h.holderPid = LoadU16(in, kHeaderHolderPidOffset);
  h.holderSelector = LoadU16(in, kHeaderHolderSelectorOffset);
  h.timeGiven = LoadU32(in, kHeaderTimeGivenOffset);
  h.senderPid = LoadU16(in, kHeaderSenderPidOffset);
  h.senderRole = LoadU16(in, kHeaderSenderRoleOffset);
  h.returneePid = LoadU16(in, kHeaderReturneePidOffset);
  h.returneeRole = LoadU16(in, kHeaderReturneeRoleOffset);
  h.spare = LoadU16(in, kHeaderSpareOffset);
  h.requestParam = LoadU16(in, kHeaderRequestParamOffset);
  h.requestValue = LoadU32(in, kHeaderRequestValueOffset);
  h.largeSize = LoadU32(in, kHeaderLargeSizeOffset);
  h.count = static_cast<int16_t>(LoadU16(in, kHeaderCountOffset));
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

void SetWantedCount(ServiceBufferHeader* header, uint32_t wanted) {
  if (wanted > kMaxHeaderCount) {
    header->count = static_cast<int16_t>(kMaxHeaderCount);
    header->largeSize = wanted;
  } else {
    header->count = static_cast<int16_t>(wanted);
  }
}

int CountRecordsThatFit(const ServiceBufferHeader& header, size_t buffer_size) {
  if (header.count <= 0 || buffer_size <= kServiceBufferHeaderSize) return 0;
  size_t room = (buffer_size - kServiceBufferHeaderSize) / kBufferRecordSize;
  return static_cast<size_t>(header.count) < room ? header.count : static_cast<int>(room);
}

}  // namespace olm
