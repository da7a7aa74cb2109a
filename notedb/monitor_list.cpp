/*
 * Gathers the processes that hold views from the monitor table, packs them into a fixed-size
 * payload and sends it to the service in a buffer obtained for the purpose. SendMonitorList runs
 * those steps in order and builds the list anew each time, so nothing is kept between sends.
 * DecodeMonitorList reads the same layout back.
 */
#include "notedb/monitor_list.h"

#include <algorithm>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/keeper_channel.h"
#include "notedb/monitor_table.h"
#include "platform/system/byte_codec.h"

namespace notedb {

size_t MonitorListSize(int count, int kind) {
  // Both kinds share one size: 59 entries take 59 x 8 + 4 = 476 bytes.
  if (kind != 0 && kind != 1) return 0;
  return static_cast<size_t>(count) * kMonitorListEntrySize + kMonitorListHeaderSize;
}

void InitMonitorListEntry(uint8_t* entry) { std::memset(entry, 0, kMonitorListEntrySize); }

void InitMonitorList(uint8_t* list) {
  list[kMonitorListSpareOffset] = 0;
  list[kMonitorListKindOffset] = kMonitorListKind;
  sys::StoreU16(list + kMonitorListCountOffset, 0);
  // Only the first entry is cleared here; EncodeMonitorList zeroes the whole payload beforehand.
  InitMonitorListEntry(list + kMonitorListEntriesOffset);
}

std::vector<MonitorListEntry> CollectMonitorListEntries() {
  std::vector<MonitorListEntry> entries;
  for (int i = 0; i < MonitorTableSize(); ++i) {
    const MonitorEntry& e = MonitorAt(i);
    if (IsViewEntry(e)) entries.push_back({static_cast<uint16_t>(e.viewerPid), e.viewerRole});
  }
  // Up to 59 entries go out with their repeats; from 60 on, repeats are dropped.
  if (entries.size() <= static_cast<size_t>(kMonitorListCapacity)) return entries;
  // Too many views for one list: every process once is what the service
  // needs to reach them all.
  std::vector<MonitorListEntry> once;
  for (const MonitorListEntry& e : entries) {
    // A process is the pair of pid and role, so one pid under two roles stays listed twice. The
    // first occurrence keeps its place, which preserves table order.
    const bool listed = std::any_of(once.begin(), once.end(),
                                    [&](const MonitorListEntry& o) { return o.pid == e.pid && o.role == e.role; });
    if (!listed) once.push_back(e);
  }
  if (once.size() > static_cast<size_t>(kMonitorListCapacity)) {
    // With 65 distinct pairs this logs 6, and the first 59 are kept.
    olm::LogMessage("Monitor list too long; processes left out: %d\n",
                    static_cast<int32_t>(once.size()) - kMonitorListCapacity);
    once.resize(kMonitorListCapacity);
  }
  return once;
}

void EncodeMonitorList(const std::vector<MonitorListEntry>& entries, uint8_t* list) {
  std::memset(list, 0, kMonitorListBytes);
  InitMonitorList(list);
  // Entries past the capacity are dropped without a log message, which keeps the writes inside the
  // payload.
  const size_t count = std::min(entries.size(), static_cast<size_t>(kMonitorListCapacity));
  // Replaces the 0 that InitMonitorList stored, so it must follow that call.
  sys::StoreU16(list + kMonitorListCountOffset, static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    uint8_t* entry = list + kMonitorListEntriesOffset + i * kMonitorListEntrySize;
    sys::StoreU16(entry + kMonitorListEntryPidOffset, entries[i].pid);
    sys::StoreU16(entry + kMonitorListEntryRoleOffset, entries[i].role);
  }
}

std::vector<MonitorListEntry> DecodeMonitorList(const uint8_t* list, size_t size) {
  std::vector<MonitorListEntry> entries;
  if (size < kMonitorListHeaderSize) return entries;
  const size_t count = sys::LoadU16(list + kMonitorListCountOffset);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kMonitorListEntriesOffset + i * kMonitorListEntrySize;
    // The stored count may claim more than size holds: a 20-byte list yields at most two entries,
    // at offsets 4 and 12.
    if (at + kMonitorListEntrySize > size) break;
    entries.push_back({sys::LoadU16(list + at + kMonitorListEntryPidOffset),
                       sys::LoadU16(list + at + kMonitorListEntryRoleOffset)});
  }
  return entries;
}

int SendMonitorList() {
  uint8_t list[kMonitorListBytes];
  EncodeMonitorList(CollectMonitorListEntries(), list);
  olm::BufferView buffer;
  int rc = RequestKeeperBuffer(olm::kGetBuffer, 1, &buffer);
  if (rc != 0) {
    olm::LogMessage("Buffer request error: %d\n", rc);
    return rc;
  }
  olm::ServiceBufferHeader header;
  if (olm::ReadServiceBufferHeader(buffer, &header) != 0 || olm::CopyToPayload(buffer, 0, list, sizeof list) != 0) {
    olm::LogMessage("Buffer request error: %d\n", -1);
    // The buffer was obtained but will not be sent, so it has to be given back before leaving.
    ReturnKeeperBuffer(buffer);
    return -1;
  }
  // Counts note records, not list entries: the whole list fills one record.
  header.count = 1;
  olm::WriteServiceBufferHeader(buffer, header);
  rc = SendKeeperBuffer(olm::kSetMonitorList, buffer);
  if (rc != 0) olm::LogMessage("Note storage error: %d\n", rc);
  return rc;
}

}  // namespace notedb
