// The service's information record and the process's control numbers.
//
// GetServerInfo fetches the 480-byte record the service answers request 60
// with. While the server-present flag is 0 (no service that answers 60 has
// been seen; the client sets it from the context it receives) nothing is
// asked and an empty record comes back.
//
// Control numbers of new notes and items are taken from the service's
// counters when asked to, else from the clock; either way a number issued
// from the clock is above the last one this process issued, so two notes
// made within one second get different numbers. A server counter is taken
// as the service gives it.
#ifndef FOUNDATION_SERVER_INFO_H_
#define FOUNDATION_SERVER_INFO_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kServerInfoRecordSize = 480;
// Fields of the record this module reads.
constexpr size_t kServerInfoVersionOffset = 0;      // u16, non-zero in a received record
constexpr size_t kServerInfoLevelOffset = 4;        // u16 infoLevel
constexpr size_t kServerInfoNextNoteOffset = 8;     // u32 nextNoteNumber
constexpr size_t kServerInfoNextItemOffset = 12;    // u32 nextItemNumber

// Modes of GetServerInfo.
constexpr int kServerInfoPlain = 0;
constexpr int kServerInfoRefresh = 1;
constexpr int kServerInfoKeepCounters = 100;  // mode 1, counters never go back

void SetServerPresent(bool present);
bool GetServerPresent();

// Fills `record` (480 bytes). Result 0 or the error of the failing step.
int GetServerInfo(uint8_t* record, int mode);
int GetServerInfoBlock(uint8_t* record);

uint32_t NextNoteControlNumber(bool use_server, bool keep_counters);
uint32_t NextItemControlNumber(bool use_server, bool keep_counters);

}  // namespace olm

#endif  // FOUNDATION_SERVER_INFO_H_
