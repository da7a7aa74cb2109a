// The monitor list: the processes that hold views, as the keeper tells the
// service (SetMonitorList, 62) whenever views come or go in the local
// role. The service sends every listed process ShutServer at shutdown and
// NotifyListed when asked.
//
// Wire format (the payload of a one-note buffer, little-endian):
//   0  byte  0 (spare)
//   1  byte  kind: 1
//   2  u16   count of entries
//   4 + 8i   u16 process id, u16 role, u32 0 (reserved)
// One entry per used view, in table order, so a process with several
// views is listed once per view. The 480-byte payload holds 59 entries;
// when there are more views, each process is listed once, and processes
// that still do not fit are left out (and logged), never written past the
// payload.
#ifndef NOTEDB_MONITOR_LIST_H_
#define NOTEDB_MONITOR_LIST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace notedb {

constexpr size_t kMonitorListHeaderSize = 4;
constexpr size_t kMonitorListEntrySize = 8;
constexpr size_t kMonitorListBytes = 480;
constexpr int kMonitorListCapacity =
    static_cast<int>((kMonitorListBytes - kMonitorListHeaderSize) / kMonitorListEntrySize);
constexpr uint8_t kMonitorListKind = 1;

enum MonitorListOffset : size_t {
  kMonitorListSpareOffset = 0,
  kMonitorListKindOffset = 1,
  kMonitorListCountOffset = 2,
  kMonitorListEntriesOffset = 4,
  kMonitorListEntryPidOffset = 0,
  kMonitorListEntryRoleOffset = 2,
  kMonitorListEntryReservedOffset = 4,
};
static_assert(kMonitorListEntriesOffset == kMonitorListHeaderSize);
static_assert(kMonitorListEntryReservedOffset + 4 == kMonitorListEntrySize);
static_assert(kMonitorListHeaderSize + kMonitorListCapacity * kMonitorListEntrySize <= kMonitorListBytes);

struct MonitorListEntry {
  uint16_t pid = 0;
  uint16_t role = 0;
};

// count x 8 + 4 for kinds 0 and 1; 0 for any other kind.
size_t MonitorListSize(int count, int kind);
// Spare 0, kind 1, count 0 and a zeroed first entry (the list holds at
// least kMonitorListBytes bytes).
void InitMonitorList(uint8_t* list);
void InitMonitorListEntry(uint8_t* entry);

// The entries for the current table, bounded to what the list holds.
std::vector<MonitorListEntry> CollectMonitorListEntries();
// Encodes the entries into a kMonitorListBytes list (at most the
// capacity; the caller has bounded them).
void EncodeMonitorList(const std::vector<MonitorListEntry>& entries, uint8_t* list);
std::vector<MonitorListEntry> DecodeMonitorList(const uint8_t* list, size_t size);

// Sends the list of the current table to the service (62). 0 or the
// failure (logged).
int SendMonitorList();

}  // namespace notedb

#endif  // NOTEDB_MONITOR_LIST_H_
