// Watching over the keeper.
//
// The keeper owns the database, and nearly every note and item request is
// forwarded to it. A keeper that fails in order says so (KeeperFailed) and
// the service shuts down; one that is killed or crashes says nothing. The
// guard follows the keeper's process instance (by its kernel handle, so a
// later process with the same 16-bit id is never mistaken for it), tells
// the request loop when it has ended, and starts a new keeper through the
// service connection.
//
// Promises:
//  - HasEnded is a cheap look at the followed instance; it is false while
//    no keeper is followed (a keeper that could not be watched is taken to
//    be alive: its end then shows as a failed forward, as before).
//  - A keeper that keeps failing is not started again and again: after
//    kMostKeeperRestarts failing keepers in a row, Restart refuses and the
//    service shuts down instead. A keeper fails when it ends with work in
//    hand that it never answered (it cannot start, or dies on a request);
//    one that is killed while idle, or after answering, does not count,
//    so the organizer outlives any number of kills.
//  - Used by the request loop's thread only.
#ifndef SERVICE_KEEPER_GUARD_H_
#define SERVICE_KEEPER_GUARD_H_

#include <cstdint>

#include "platform/system/process_id.h"

namespace olm {

constexpr int kMostKeeperRestarts = 3;

// The result of Restart when the restarts within the window are spent.
constexpr int kKeeperRestartsSpent = -1;

class KeeperGuard {
 public:
  // Follows the keeper whose queue the connection holds now.
  void Follow();

  bool HasEnded() const { return watch_.IsWatching() && watch_.HasEnded(); }
  uint16_t Pid() const { return watch_.WatchedId(); }
  int32_t RealPid() const { return watch_.WatchedRealPid(); }

  // Starts a new keeper (the service connection opens its queue afresh)
  // and follows it; `failed` tells whether the keeper that ended failed.
  // Result 0, kKeeperRestartsSpent, or the error of opening the keeper's
  // queue.
  int Restart(bool failed);

 private:
  sys::ProcessWatch watch_;
  int failedInARow_ = 0;
};

}  // namespace olm

#endif  // SERVICE_KEEPER_GUARD_H_
