/*
 * Fetches the service's information record through a shared buffer and hands out control numbers
 * from it or from the clock. GetServerInfo works on a local copy and fills the caller's record
 * only once every fetch has succeeded; a version of 0 therefore marks an empty record, and
 * NextControlNumber relies on that instead of the result code. The last note and item numbers are
 * kept apart but share one mutex.
 */
#include "foundation/server_info.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

std::atomic<bool> g_server_present{false};

std::mutex g_numbers_mutex;
uint32_t g_last_note_number = 0;
uint32_t g_last_item_number = 0;

// infoLevel from which a record can be refreshed with request 102.
constexpr uint16_t kRefreshableInfoLevel = 102;

// `last` picks the series, note or item, and `counter_offset` the matching counter in the record.
uint32_t NextControlNumber(bool use_server, bool keep_counters, size_t counter_offset, uint32_t* last) {
  uint32_t candidate = 0;
  if (use_server) {
    uint8_t record[kServerInfoRecordSize] = {};
    GetServerInfo(record, keep_counters ? kServerInfoKeepCounters : kServerInfoPlain);
    // A counter of 0 counts as no number and leads to the clock as well.
    if (sys::LoadU16(record + kServerInfoVersionOffset) != 0) candidate = sys::LoadU32(record + counter_offset);
  }
  // Taken only after the service has answered, so a slow reply does not block other threads that
  // need a number.
  std::lock_guard<std::mutex> hold(g_numbers_mutex);
  if (candidate == 0) {
    candidate = static_cast<uint32_t>(sys::Now());
    // With 1000 issued last and the clock still at 1000, this gives 1001, then 1002.
    if (*last >= candidate) candidate = *last + 1;
  }
  *last = candidate;
  return candidate;
}

}  // namespace

void SetServerPresent(bool present) { g_server_present = present; }
bool GetServerPresent() { return g_server_present; }

int GetServerInfo(uint8_t* record, int mode) {
  // Done before anything can fail, so each early return leaves a record that reads as empty.
  sys::StoreU16(record + kServerInfoVersionOffset, 0);
  if (!g_server_present) return 0;
  const bool keep_counters = mode == kServerInfoKeepCounters;
  if (keep_counters) mode = kServerInfoRefresh;

  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kServerInfo, &buffer, &length);
  uint32_t kept_note = 0;
  uint32_t kept_item = 0;
  uint8_t received[kServerInfoRecordSize] = {};
  if (rc == 0 && CopyFromPayload(buffer, 0, received, sizeof received) != 0) {
    LogWithValue("Service buffer too small: %d", static_cast<int32_t>(length));
    ReturnServiceBuffer(buffer, length);
    buffer = nullptr;
    rc = -1;
  }
  if (rc == 0 && mode != kServerInfoPlain && sys::LoadU16(received + kServerInfoLevelOffset) >= kRefreshableInfoLevel) {
    // The counters must be saved now: the refresh request gives this buffer away.
    if (keep_counters) {
      kept_note = sys::LoadU32(received + kServerInfoNextNoteOffset);
      kept_item = sys::LoadU32(received + kServerInfoNextItemOffset);
    }
    const uint32_t tag = NewRequestTag();
    rc = SendBufferToService(kRefreshServerInfo, buffer, length, {.tag = tag});
    buffer = nullptr;
    if (rc == 0) {
      ReceivedElement reply;
      rc = ReadReplyTagged(tag, &reply);
      if (rc == 0) {
        buffer = reply.buffer;
        length = reply.length;
        // A reply without a buffer ends up here too, since a null address has an empty payload.
        if (CopyFromPayload(buffer, 0, received, sizeof received) != 0) {
          LogWithValue("Unexpected reply ID: %d", reply.id);
          if (buffer != nullptr) ReturnServiceBuffer(buffer, length);
          buffer = nullptr;
          rc = -1;
        }
      }
    }
  }
  if (rc != 0) {
    LogWithValue("Can't get server info block: %d", rc);
    return rc;
  }
  if (keep_counters) {
    // Kept 500 against a refreshed 480 stays 500; without a refresh the kept values are 0 and
    // change nothing.
    sys::StoreU32(received + kServerInfoNextNoteOffset, std::max(sys::LoadU32(received + kServerInfoNextNoteOffset), kept_note));
    sys::StoreU32(received + kServerInfoNextItemOffset, std::max(sys::LoadU32(received + kServerInfoNextItemOffset), kept_item));
  }
  std::memcpy(record, received, sizeof received);
  int release = ReturnServiceBuffer(buffer, length);
  if (release != 0) LogWithValue("Can't release info block: %d", release);
  // rc is 0 here, so a failed release alone makes the result non-zero, with the record already
  // filled.
  return rc | release;
}

int GetServerInfoBlock(uint8_t* record) { return GetServerInfo(record, kServerInfoPlain); }

uint32_t NextNoteControlNumber(bool use_server, bool keep_counters) {
  return NextControlNumber(use_server, keep_counters, kServerInfoNextNoteOffset, &g_last_note_number);
}

uint32_t NextItemControlNumber(bool use_server, bool keep_counters) {
  return NextControlNumber(use_server, keep_counters, kServerInfoNextItemOffset, &g_last_item_number);
}

}  // namespace olm
