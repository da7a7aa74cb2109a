/*
 * Lays a record's fields out at fixed offsets in the caller's buffer, which must have room for
 * kServerInfoRecordSize bytes.
 */
#include "service/server_info_record.h"

#include <cstring>

#include "platform/system/byte_codec.h"

namespace olm {

void EncodeServerInfoRecord(const ServerInfoRecord& record, uint8_t* out) {
  // Must come before the stores: they fill only 20 bytes (four of 2, three of 4).
  std::memset(out, 0, kServerInfoRecordSize);
  sys::StoreU16(out + kServerInfoVersionOffset, record.version);
  sys::StoreU16(out + kServerInfoServiceLevelOffset, record.serviceLevel);
  sys::StoreU16(out + kServerInfoLevelOffset, record.infoLevel);
  sys::StoreU16(out + kServerInfoFlagsOffset, record.flags);
  sys::StoreU32(out + kServerInfoNextNoteOffset, record.nextNoteNumber);
  sys::StoreU32(out + kServerInfoNextItemOffset, record.nextItemNumber);
  sys::StoreU32(out + kServerInfoStartTimeOffset, record.startTime);
}

}  // namespace olm
