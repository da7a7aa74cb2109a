#include "service/server_info_record.h"

#include <cstring>

#include "foundation/little_endian.h"

namespace olm {

void EncodeServerInfoRecord(const ServerInfoRecord& record, uint8_t* out) {
  std::memset(out, 0, kServerInfoRecordSize);
  StoreU16(out, kServerInfoVersionOffset, record.version);
  StoreU16(out, kServerInfoServiceLevelOffset, record.serviceLevel);
  StoreU16(out, kServerInfoLevelOffset, record.infoLevel);
  StoreU16(out, kServerInfoFlagsOffset, record.flags);
  StoreU32(out, kServerInfoNextNoteOffset, record.nextNoteNumber);
  StoreU32(out, kServerInfoNextItemOffset, record.nextItemNumber);
  StoreU32(out, kServerInfoStartTimeOffset, record.startTime);
}

}  // namespace olm
