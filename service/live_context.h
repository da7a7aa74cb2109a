// The service's live copy of the system-wide settings (ContextRecord).
//
// The request loop replaces it (SetContext, request 19); the timer thread
// reads the hold-until time and the purge settings. Its word at offset 2
// (the service level) stays 0 here; copies sent to processes other than the
// keeper carry 222 there.
//
// Promises:
//  - Get and Replace are whole-record operations under a lock of the
//    record's own; HoldUntil is a plain atomic read for the timer.
//  - A record offered from outside is checked as a file read checks it:
//    versions 87 to 218 are upgraded, 219 to 299 taken as they are, any
//    other version is refused and the live copy stays unchanged.
#ifndef SERVICE_LIVE_CONTEXT_H_
#define SERVICE_LIVE_CONTEXT_H_

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/context_record.h"

namespace olm {

// The service level every copy the service sends carries (but the keeper's).
constexpr uint16_t kServiceLevel = 222;

class LiveContext {
 public:
  LiveContext();

  // Reads "OLMSERVE.INI" in the current directory (the defaults when it is
  // missing or unusable, as the context file promises). Result 0.
  int Load();

  ContextRecord Get() const;
  uint32_t HoldUntil() const { return holdUntil_.load(); }

  // Stores `record` as the live settings, its service level cleared.
  void Replace(const ContextRecord& record);

  // Checks a record received in a buffer (`bytes` holds `size` bytes) and
  // stores it. Result 0, or -1 when it is too short or of a version no
  // reader accepts (the live copy is then unchanged); `version` receives
  // the record's version word.
  int ReplaceFromBytes(const uint8_t* bytes, size_t size, int16_t* version);

 private:
  mutable std::mutex mutex_;
  ContextRecord record_;
  std::atomic<uint32_t> holdUntil_{0};
};

}  // namespace olm

#endif  // SERVICE_LIVE_CONTEXT_H_
