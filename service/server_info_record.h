// The ServerInfoRecord: the 480-byte answer of the service to request 60,
// from which other processes learn the service's level, its start time and
// the counters their new notes and items are numbered from.
#ifndef SERVICE_SERVER_INFO_RECORD_H_
#define SERVICE_SERVER_INFO_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "foundation/server_info.h"

namespace olm {

constexpr uint16_t kServerInfoVersion = 206;
constexpr uint16_t kServerInfoServiceLevel = 222;
// This service's information level; a client asks for a refresh (102) only
// above 101, which never happens with 64.
constexpr uint16_t kServerInfoInfoLevel = 64;
constexpr uint16_t kServerInfoFlags = 2;

struct ServerInfoRecord {
  uint16_t version = kServerInfoVersion;
  uint16_t serviceLevel = kServerInfoServiceLevel;
  uint16_t infoLevel = kServerInfoInfoLevel;
  uint16_t flags = kServerInfoFlags;
  uint32_t nextNoteNumber = 0;
  uint32_t nextItemNumber = 0;
  uint32_t startTime = 0;  // when the service started
};

enum ServerInfoRecordOffset : size_t {
  kServerInfoServiceLevelOffset = 2,
  kServerInfoFlagsOffset = 6,
  kServerInfoStartTimeOffset = 36,
};

// The fields the readers of the record (foundation/server_info.h) rely on.
static_assert(kServerInfoVersionOffset == 0);
static_assert(kServerInfoServiceLevelOffset == kServerInfoVersionOffset + 2);
static_assert(kServerInfoLevelOffset == kServerInfoServiceLevelOffset + 2);
static_assert(kServerInfoFlagsOffset == kServerInfoLevelOffset + 2);
static_assert(kServerInfoNextNoteOffset == kServerInfoFlagsOffset + 2);
static_assert(kServerInfoNextItemOffset == kServerInfoNextNoteOffset + 4);
// 16 to 35 and 40 to 479 are reserved (zero).
static_assert(kServerInfoStartTimeOffset + 4 <= kServerInfoRecordSize);

// Writes the 480 encoded bytes (reserved bytes zero) to `out`.
void EncodeServerInfoRecord(const ServerInfoRecord& record, uint8_t* out);

}  // namespace olm

#endif  // SERVICE_SERVER_INFO_RECORD_H_
