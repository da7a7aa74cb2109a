// The 40-byte header that opens every shared buffer of the service.
//
// A ServiceBuffer is one block of shared memory that only the service
// allocates: this header, then the payload (one 480-byte record, a run of
// 480-byte notes, or one long item). The header travels between processes
// as bytes, so it is a plain struct with explicit little-endian encoding;
// nothing ever casts a pointer over buffer bytes.
//
// Who writes what: the service's pool fills the header when it allocates a
// buffer and stamps the holder fields when it gives it away; every write of
// a buffer to a queue stamps the sender fields; the service sets the
// returnee fields before forwarding a request whose answer must reach the
// asker.
#ifndef FOUNDATION_SERVICE_BUFFER_HEADER_H_
#define FOUNDATION_SERVICE_BUFFER_HEADER_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kServiceBufferHeaderSize = 40;
constexpr uint16_t kServiceBufferVersion = 84;
constexpr size_t kBufferRecordSize = 480;  // one record of a payload
// A buffer that holds exactly one record: the header and 480 bytes.
constexpr size_t kOneNoteBufferSize = kServiceBufferHeaderSize + kBufferRecordSize;

// bufferType values the pool assigns.
constexpr uint16_t kBufferTypeNote = 1;      // request 8, posts, keeper purges
constexpr uint16_t kBufferTypeNotes = 2;     // requests 9, 41, 65, 66
constexpr uint16_t kBufferTypeContext = 3;   // requests 18, 19
constexpr uint16_t kBufferTypeRecord = 5;    // requests 6, 7, 60, 26, 28

// `count` holds at most this; a larger want goes into `largeSize`.
constexpr uint32_t kMaxHeaderCount = 32000;
// The largest buffer the service makes (one for as many notes as a header
// can count). The programs' queues take no larger one.
constexpr size_t kLargestServiceBufferSize = kServiceBufferHeaderSize + kBufferRecordSize * kMaxHeaderCount;

struct ServiceBufferHeader {
  uint16_t version = kServiceBufferVersion;
  uint16_t bufferNumber = 0;   // slot in the service's pool
  uint16_t bufferType = 0;
  uint32_t bufferSize = 0;     // the whole buffer, header included
  uint16_t holderPid = 0;      // process the service gave the buffer to
  uint16_t holderSelector = 0;
  uint32_t timeGiven = 0;
  uint16_t senderPid = 0;      // process that last wrote the buffer to a queue
  uint16_t senderRole = 9;
  uint16_t returneePid = 0;    // process a reply or push goes to
  uint16_t returneeRole = 9;
  uint16_t spare = 0;          // piece number of a multi-part answer
  uint16_t requestParam = 0;
  uint32_t requestValue = 0;
  uint32_t largeSize = 0;
  int16_t count = 0;           // records in the payload (read signed)
};

// Byte offsets of the fields in the encoded header.
enum ServiceBufferHeaderOffset : size_t {
  kHeaderVersionOffset = 0,
  kHeaderBufferNumberOffset = 2,
  kHeaderBufferTypeOffset = 4,
  kHeaderBufferSizeOffset = 6,
  kHeaderHolderPidOffset = 10,
  kHeaderHolderSelectorOffset = 12,
  kHeaderTimeGivenOffset = 14,
  kHeaderSenderPidOffset = 18,
  kHeaderSenderRoleOffset = 20,
  kHeaderReturneePidOffset = 22,
  kHeaderReturneeRoleOffset = 24,
  kHeaderSpareOffset = 26,
  kHeaderRequestParamOffset = 28,
  kHeaderRequestValueOffset = 30,
  kHeaderLargeSizeOffset = 34,
  kHeaderCountOffset = 38,
};

// The fields follow each other without gaps and fill exactly 40 bytes.
static_assert(kHeaderBufferNumberOffset == kHeaderVersionOffset + 2);
static_assert(kHeaderBufferTypeOffset == kHeaderBufferNumberOffset + 2);
static_assert(kHeaderBufferSizeOffset == kHeaderBufferTypeOffset + 2);
static_assert(kHeaderHolderPidOffset == kHeaderBufferSizeOffset + 4);
static_assert(kHeaderHolderSelectorOffset == kHeaderHolderPidOffset + 2);
static_assert(kHeaderTimeGivenOffset == kHeaderHolderSelectorOffset + 2);
static_assert(kHeaderSenderPidOffset == kHeaderTimeGivenOffset + 4);
static_assert(kHeaderSenderRoleOffset == kHeaderSenderPidOffset + 2);
static_assert(kHeaderReturneePidOffset == kHeaderSenderRoleOffset + 2);
static_assert(kHeaderReturneeRoleOffset == kHeaderReturneePidOffset + 2);
static_assert(kHeaderSpareOffset == kHeaderReturneeRoleOffset + 2);
static_assert(kHeaderRequestParamOffset == kHeaderSpareOffset + 2);
static_assert(kHeaderRequestValueOffset == kHeaderRequestParamOffset + 2);
static_assert(kHeaderLargeSizeOffset == kHeaderRequestValueOffset + 4);
static_assert(kHeaderCountOffset == kHeaderLargeSizeOffset + 4);
static_assert(kHeaderCountOffset + 2 == kServiceBufferHeaderSize);

// Writes the 40 encoded bytes to `out`.
void EncodeServiceBufferHeader(const ServiceBufferHeader& header, uint8_t* out);
// Reads 40 encoded bytes; the caller has checked that they exist.
ServiceBufferHeader DecodeServiceBufferHeader(const uint8_t* in);

// The header the service's pool writes into a fresh buffer: version 84,
// the slot, type and size, sender and returnee role 9, the given count,
// every other field 0.
ServiceBufferHeader MakeFreshServiceBufferHeader(uint16_t buffer_number, uint16_t buffer_type,
                                                 uint32_t buffer_size, int16_t count);

// Sets `count` (and `largeSize`) for a request that wants `wanted` notes or
// bytes: up to 32000 go into `count` and leave `largeSize` alone; more put
// 32000 into `count` and the full value into `largeSize`.
void SetWantedCount(ServiceBufferHeader* header, uint32_t wanted);

// The number of records a reply's header announces that the buffer of
// `buffer_size` real bytes can hold: `count` read as signed, 0 when it is
// negative, and never more than fit behind the header.
int CountRecordsThatFit(const ServiceBufferHeader& header, size_t buffer_size);

}  // namespace olm

#endif  // FOUNDATION_SERVICE_BUFFER_HEADER_H_
