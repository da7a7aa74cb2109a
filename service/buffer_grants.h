// Requests for buffers that wait for the pool.
//
// A process asks the service for a buffer (requests 6 to 9, 41, 65, 66)
// and waits on its response queue for the answer. When the pool cannot
// lend one at once, the request waits here and is granted as soon as a
// buffer comes back, so that a burst (a client storing notes faster than
// the keeper writes them, a keeper pushing a large view faster than its
// viewer reads it) slows its sender down instead of failing it.
//
// Part of the pool is kept for the keeper: another process is granted a
// buffer only while more than a fifth of the pool is free. The keeper
// answers every request and pushes every view; if the buffers of the
// requests waiting in its own queue could take the whole pool, it would
// wait for a buffer that only its own progress can free.
//
// A process that holds its share of the pool (buffer_pool.h) waits until
// it gives one back, without holding up the requests behind its own.
//
// Promises:
//  - Waiting requests are granted in the order they came, the keeper's
//    before anyone else's, each only while its asker may be lent one.
//  - A request that waited kGrantWaitMs is given up (Expire): its asker
//    stops waiting after its response wait (12 s unless set otherwise),
//    and an answer it no longer reads would hold a buffer for nothing.
//  - Used by the request loop's thread alone.
#ifndef SERVICE_BUFFER_GRANTS_H_
#define SERVICE_BUFFER_GRANTS_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/request_ids.h"

namespace olm {

// How long a request waits for a buffer: less than the default response
// wait, so that an asker with the default wait reads every grant made.
constexpr int64_t kGrantWaitMs = 10000;

struct WaitingGrant {
  RequestId id = 0;      // the id the grant is answered with
  uint16_t pid = 0;      // the asker
  int64_t count = 1;     // records the buffer is made for
  int64_t since = 0;     // monotonic milliseconds of the request
  bool forKeeper = false;
  uint32_t tag = 0;      // the request's, for its answer
  uint64_t serial = 0;   // set by Add: the grant's place in the order of requests
};

class BufferGrants {
 public:
  // The entries of a pool of `capacity` that only the keeper may be lent.
  static int KeeperReserve(int capacity) { return capacity / 5; }

  // Adds the request at the end; its serial.
  uint64_t Add(WaitingGrant grant);
  bool IsWaiting(uint64_t serial) const;

  // Whether the asker `pid` may be lent a buffer now (its share is not
  // used).
  using MayLend = std::function<bool(uint16_t pid)>;

  // The next request that may be granted with `freeCount` of `capacity`
  // entries free, taken off the list; none when no waiting request may.
  std::optional<WaitingGrant> TakeNext(int freeCount, int capacity, const MayLend& mayLend);

  // Takes off and returns the requests that have waited kGrantWaitMs by
  // `now`.
  std::vector<WaitingGrant> Expire(int64_t now);

  // Drops every request of `pid` (it disconnected or ended).
  void Forget(uint16_t pid);

  size_t WaitingCount() const { return waiting_.size(); }

 private:
  std::deque<WaitingGrant> waiting_;
  uint64_t lastSerial_ = 0;
};

}  // namespace olm

#endif  // SERVICE_BUFFER_GRANTS_H_
