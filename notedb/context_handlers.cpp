/*
 * Takes in a new context and passes one on. A SetContext request is checked for size and version,
 * decoded, put in the process's record and the settings file, and forced on the view processes;
 * the settings before and after then decide whether views need a refresh. Forwarding goes the
 * other way and encodes a context into a service buffer. The process's record is shared, so it is
 * used here inside a critical section.
 */
#include "notedb/context_handlers.h"

#include <string>

#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/context_forcing.h"
#include "notedb/keeper_channel.h"
#include "notedb/person_message.h"
#include "platform/system/byte_codec.h"
#include "platform/system/critical_section.h"
#include "platform/system/result_codes.h"

namespace notedb {

// Both records are encoded and compared at fixed byte offsets, the 16-bit fields first and then
// the 32-bit ones. A difference at another offset is not reported.
bool ViewSettingsDiffer(const olm::ContextRecord& a, const olm::ContextRecord& b) {
  uint8_t x[olm::kContextRecordSize];
  uint8_t y[olm::kContextRecordSize];
  olm::EncodeContextRecord(a, x);
  olm::EncodeContextRecord(b, y);
  for (size_t offset : {4, 6, 8, 10, 12, 234, 464, 466}) {
    if (sys::LoadU16(x + offset) != sys::LoadU16(y + offset)) return true;
  }
  for (size_t offset : {16, 20, 400, 404}) {
    if (sys::LoadU32(x + offset) != sys::LoadU32(y + offset)) return true;
  }
  return false;
}

int HandleSetContext(const olm::ContextRecord& context) {
  int rc;
  {
    // Replacing, upgrading and writing share one section, so the file gets the context just set.
    // The section ends before the forcing below, which sends requests.
    sys::CriticalSection section;
    olm::ProcessContext() = context;
    if (context.version < olm::kContextRecordVersion) olm::UpgradeContextRecord();
    rc = olm::WriteContextFile();
  }
  // Done even when the write failed, as the new context already holds in memory.
  HandleForceContext();
  return rc;
}

namespace {

// A Setup change could not be written to the settings file: the person is
// told why and where (the change lasts only until the back end stops).
void TellSettingsNotStored(int rc) {
  std::string cause;
  if (rc == sys::kErrorAccessDenied) {
    cause = "it or the directory is read-only";
  } else if (rc == sys::kErrorDiskFull) {
    cause = "the disk is full";
  } else {
    cause = "error " + std::to_string(rc);
  }
  TellPerson("A Setup change could not be stored: " + std::string(olm::kContextFileName) + " in the database directory " +
             DatabaseDirectory() + " cannot be written (" + cause + "); the change holds until the organizer stops");
}

}  // namespace

int HandleSetContextRequest(const KeeperRequest& request, RequestFlags* flags) {
  flags->returnBuffer = true;
  uint8_t bytes[olm::kContextRecordSize];
  if (!HasBuffer(request) || olm::CopyFromPayload(request.buffer, 0, bytes, sizeof bytes) != 0) {
    olm::LogMessage("Request buffer too small, request: %d\n", request.id);
    return -1;
  }
  const int16_t version = sys::LoadI16(bytes + olm::kContextVersionOffset);
  if (version < olm::kContextOldestVersion || version > olm::kContextNewestVersion) {
    olm::LogMessage("Context version error: %d\n", version);
    return -1;
  }
  olm::ContextRecord kept;
  {
    // Copied before HandleSetContext overwrites it, since the comparison below needs the old
    // settings.
    sys::CriticalSection section;
    kept = olm::ProcessContext();
  }
  const int rc = HandleSetContext(olm::DecodeContextRecord(bytes));
  if (rc != 0) TellSettingsNotStored(rc);
  olm::ContextRecord now;
  {
    // Read back rather than taken from the request, because a context of an older version may have
    // been upgraded on the way in.
    sys::CriticalSection section;
    now = olm::ProcessContext();
  }
  if (ViewSettingsDiffer(kept, now)) {
    flags->notify = true;
    flags->fullRefresh = true;
  }
  return rc;
}

int ForwardContextToService(const olm::ContextRecord& context) {
  olm::BufferView buffer;
  int rc = RequestKeeperBuffer(olm::kGetBuffer, 1, &buffer);
  if (rc != 0) {
    olm::LogMessage("Can't get buffer to forward context: %d\n", rc);
    return rc;
  }
  uint8_t bytes[olm::kContextRecordSize];
  olm::EncodeContextRecord(context, bytes);
  if (olm::CopyToPayload(buffer, 0, bytes, sizeof bytes) != 0) {
    ReturnKeeperBuffer(buffer);
    olm::LogMessage("Can't get buffer to forward context: %d\n", -1);
    return -1;
  }
  rc = SendKeeperBuffer(olm::kSetContext, buffer);
  if (rc != 0) olm::LogMessage("Context buffer forward error: %d\n", rc);
  return rc;
}

}  // namespace notedb
