// The pieces of views' pushes (MonitorNotes 30 and 31) on their way from
// the keeper to the processes that registered the views.
//
// A process is lent no more than its share of the pool (buffer_pool.h).
// A piece for a process that holds its share:
//  - waits here while the process reads (it gave a buffer back, or
//    registered a view, within kReadingMs), and goes to it, in order, as it
//    gives buffers back. Meanwhile the keeper is lent no buffer (the
//    request loop asks KeeperMayBorrow), so a push is paced by its slowest
//    reader instead of outrunning it: a large view reaches a viewer that
//    lags behind whole.
//  - is dropped when the process reads nothing (stopped, hung, swapped
//    out), and so is what waits here for it once it has read nothing for
//    kReadingMs. Its view is then made up for whole (view_deliveries.h):
//    the process is told once (kAskViewAgain) to ask for it again.
// So what is on its way to one process never holds more of the pool than
// its share and the few pieces the keeper had in hand.
//
// Promises:
//  - The pieces for one process reach it in the order they came.
//  - A waiting piece's buffer is the service's own: no end of its sender
//    or its process frees it under the wait.
//  - Used by the request loop's thread alone.
#ifndef SERVICE_MONITOR_PUSHES_H_
#define SERVICE_MONITOR_PUSHES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "service/buffer_pool.h"
#include "service/view_deliveries.h"

namespace olm {

// How long a process that holds its share counts as reading after it last
// gave a buffer back or registered a view.
constexpr int64_t kReadingMs = 2000;

// One piece, as the request loop accepted it.
struct PushPiece {
  RequestId id = 0;      // kMonitorNotes or kMonitorNotesMore
  uint32_t tag = 0;
  int number = -1;       // its pool entry
  void* buffer = nullptr;
  size_t size = 0;
  uint16_t pid = 0;      // the view's process (returneePid)
  Role role = 0;         // and its role (returneeRole)
  uint16_t view = 0;     // the view's number (requestParam)
  bool last = false;     // the last piece of its delivery (spare word 0)
};

class MonitorPushes {
 public:
  explicit MonitorPushes(BufferPool& pool, std::function<int64_t()> nowMs = nullptr);

  // A piece from the keeper: sent, kept, or dropped as above.
  void Push(const PushPiece& piece);

  // Process `pid` gave a buffer back, or registered a view (`registered`:
  // its views are asked for afresh): it reads. What waits for it goes as
  // far as its share allows.
  void HeardFrom(uint16_t pid, bool registered);

  // Sends what may go, and drops what waits for processes that stopped
  // reading.
  void Pump();

  // The process left or ended: what waits for it is dropped.
  void Forget(uint16_t pid);
  // The service shuts down: everything waiting is dropped.
  void Clear();

  bool HasWaiting() const { return !waiting_.empty(); }
  // Whether the keeper may be lent a buffer now: not while pieces wait for
  // a reader.
  bool KeeperMayBorrow() const { return waiting_.empty(); }

 private:
  bool Reads(uint16_t pid) const;
  // Gives and writes the piece; a piece its process cannot be lent after
  // all is lost.
  void Send(const PushPiece& piece);
  void Lose(const PushPiece& piece);
  void Release(const PushPiece& piece);
  void SendWhatMayGo(uint16_t pid);
  void DropWaiting(uint16_t pid);

  BufferPool& pool_;
  std::function<int64_t()> nowMs_;
  ViewDeliveries views_;
  std::map<uint16_t, std::deque<PushPiece>> waiting_;  // no empty deques
  std::map<uint16_t, int64_t> lastHeard_;
};

}  // namespace olm

#endif  // SERVICE_MONITOR_PUSHES_H_
