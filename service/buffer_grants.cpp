/*
 * Holds unanswered buffer requests in one deque in arrival order: Add appends, and an entry leaves
 * through TakeNext, Expire or Forget, after which IsWaiting no longer finds its serial.
 */
#include "service/buffer_grants.h"

#include <algorithm>

namespace olm {

uint64_t BufferGrants::Add(WaitingGrant grant) {
  // Pre-increment makes the first serial 1, so the default 0 never matches a waiting request.
  grant.serial = ++lastSerial_;
  waiting_.push_back(grant);
  return grant.serial;
}

bool BufferGrants::IsWaiting(uint64_t serial) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [serial](const WaitingGrant& g) { return g.serial == serial; });
}

std::optional<WaitingGrant> BufferGrants::TakeNext(int freeCount, int capacity, const MayLend& mayLend) {
  if (freeCount <= 0) return std::nullopt;
  auto pick = std::find_if(waiting_.begin(), waiting_.end(),
                           [&](const WaitingGrant& g) { return g.forKeeper && mayLend(g.pid); });
  // With a capacity of 64 the reserve is 12, so this branch needs at least 13 free entries.
  if (pick == waiting_.end()) {
    // Everyone else waits in order behind the first of them that may be
    // lent one.
    if (freeCount <= KeeperReserve(capacity)) return std::nullopt;
    pick = std::find_if(waiting_.begin(), waiting_.end(), [&](const WaitingGrant& g) { return mayLend(g.pid); });
    if (pick == waiting_.end()) return std::nullopt;
  }
  // Copied first, because erasing invalidates the iterator.
  const WaitingGrant grant = *pick;
  waiting_.erase(pick);
  return grant;
}

std::vector<WaitingGrant> BufferGrants::Expire(int64_t now) {
  std::vector<WaitingGrant> expired;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    // A request aged exactly kGrantWaitMs already expires; erase yields the next element, so only
    // the other branch advances.
    if (now - it->since >= kGrantWaitMs) {
      expired.push_back(*it);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

void BufferGrants::Forget(uint16_t pid) {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [pid](const WaitingGrant& g) { return g.pid == pid; }),
                 waiting_.end());
}

}  // namespace olm
