/*
 * Hands each outgoing element to the writer below and, when that reports a full queue, keeps it in
 * a map of deques keyed by kind, role and pid. While a key has a deque, later elements for it are
 * appended without trying the queue, which preserves their order. The pump writes from the front
 * and erases a deque once it is empty, so writes go directly again. One mutex guards the map and
 * stays held during these writes, so a pump and a new write can't overtake each other.
 */
#include "service/peer_outbox.h"

#include <deque>
#include <map>
#include <mutex>
#include <tuple>

#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

struct Kept {
  RequestId id = 0;
  void* buffer = nullptr;
  size_t length = 0;
  uint8_t priority = 0;
  ElementOptions options;
};

using QueueKey = std::tuple<int, int, int>;  // kind, role, pid

struct Outbox {
  std::mutex mutex;
  std::map<QueueKey, std::deque<Kept>> kept;  // no empty deques
  ElementWriter below = WriteElement;
};

Outbox& TheOutbox() {
  static Outbox outbox;
  return outbox;
}

// Between two pumps of a drain.
constexpr int64_t kDrainPauseMs = 20;

bool NoRoom(int rc) { return rc == sys::kErrorQueueNoMemory; }

int WriteKept(const Outbox& o, const QueueKey& key, const Kept& k) {
  return o.below(k.id, std::get<0>(key), k.buffer, k.length, static_cast<Role>(std::get<1>(key)), std::get<2>(key),
                 k.priority, k.options);
}

}  // namespace

int WriteWithoutWaiting(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                        const ElementOptions& options) {
  Outbox& o = TheOutbox();
  if (!options.waitForRoom || IsServiceRole(role)) {
    return o.below(id, kind, buffer, length, role, pid, priority, options);
  }
  Kept k{id, buffer, length, priority, options};
  // Cleared in the copy, so that neither this first try nor a later pump waits for room while the
  // mutex is held.
  k.options.waitForRoom = false;
  const QueueKey key{kind, role, pid};
  std::lock_guard<std::mutex> lock(o.mutex);
  auto waiting = o.kept.find(key);
  if (waiting == o.kept.end()) {
    const int rc = WriteKept(o, key, k);
    if (!NoRoom(rc)) return rc;
    o.kept[key].push_back(k);
    LogWithValue("Queue full, kept for later, PID: %d", pid);
    // The caller sees success although nothing has reached the queue yet; if the queue later
    // proves gone, only the log tells of it.
    return 0;
  }
  if (waiting->second.size() >= kMostKeptPerQueue) return sys::kErrorQueueNoMemory;
  waiting->second.push_back(k);
  return 0;
}

void SetPeerOutboxWriterForTesting(ElementWriter below) { TheOutbox().below = below != nullptr ? below : WriteElement; }

void PumpPeerOutbox() {
  Outbox& o = TheOutbox();
  std::lock_guard<std::mutex> lock(o.mutex);
  for (auto it = o.kept.begin(); it != o.kept.end();) {
    std::deque<Kept>& queue = it->second;
    while (!queue.empty()) {
      const int rc = WriteKept(o, it->first, queue.front());
      // The front element stays for the next pump, and the walk goes on to the next queue, so one
      // full queue doesn't hold up the others.
      if (NoRoom(rc)) break;
      if (rc != 0) {
        // Its owner has gone: the pool frees what was lent to it.
        LogWithValue("Queue gone, kept elements dropped, PID: %d", std::get<2>(it->first));
        queue.clear();
        break;
      }
      queue.pop_front();
    }
    // An empty deque must not stay: WriteWithoutWaiting would go on appending to it instead of
    // writing directly, and PeerOutboxHasWaiting would report elements that don't exist.
    it = queue.empty() ? o.kept.erase(it) : std::next(it);
  }
}

bool DrainPeerOutbox(int64_t deadlineMs) {
  for (;;) {
    PumpPeerOutbox();
    if (!PeerOutboxHasWaiting()) return true;
    // Checked after the pump, so even a deadline that has already passed allows one attempt.
    if (sys::MonotonicMilliseconds() >= deadlineMs) return false;
    sys::SleepMilliseconds(kDrainPauseMs);
  }
}

bool PeerOutboxHasWaiting() {
  Outbox& o = TheOutbox();
  std::lock_guard<std::mutex> lock(o.mutex);
  return !o.kept.empty();
}

void ForgetPeerOutbox(uint16_t pid) {
  Outbox& o = TheOutbox();
  std::lock_guard<std::mutex> lock(o.mutex);
  for (auto it = o.kept.begin(); it != o.kept.end();) {
    it = std::get<2>(it->first) == pid ? o.kept.erase(it) : std::next(it);
  }
}

size_t PeerOutboxKept(int kind, Role role, int pid) {
  Outbox& o = TheOutbox();
  std::lock_guard<std::mutex> lock(o.mutex);
  const auto it = o.kept.find(QueueKey{kind, role, pid});
  return it == o.kept.end() ? 0 : it->second.size();
}

}  // namespace olm
