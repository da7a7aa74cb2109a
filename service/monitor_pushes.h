// What the service hands on to a process that is held to its share of the
// pool (buffer_pool.h): the pieces of its views' pushes (MonitorNotes 30
// and 31) on their way from the keeper, and the keeper's answers to its
// own requests.
//
// The pieces of a view take at most the part of the share that pushes may
// hold (BufferPool::PushShareOf); the rest is kept for the process's own
// requests and their answers, which a window waits for on the thread that
// reads no pushes meanwhile. A piece for a process that has no room for it:
//  - waits here while the process reads (it gave a buffer back, or
//    registered a view, within kReadingMs), and goes to it, in order, as it
//    gives buffers back. Meanwhile the keeper holds back its pushes to
//    that process (the request loop tells it which processes are
//    WaitedFor), so a push is paced by its own reader instead of outrunning
//    it: a large view reaches a viewer that lags behind whole, and the
//    pushes to every other process go on. The keeper is never made to
//    wait for a buffer instead: it would read no request meanwhile.
//  - is dropped when the process reads nothing (stopped, hung, swapped
//    out), and so is what waits here for it once it has read nothing for
//    kReadingMs, or at once when the kernel holds it stopped (a stop
//    signal, a debugger): the keeper's pushes to it, held back while the
//    piece waits, then go on (and are dropped here). Its view is then
//    made up for whole (view_deliveries.h): the process is told once
//    (kAskViewAgain) to ask for it again.
// So what is on its way to one process never holds more of the pool than
// its share and the few pieces the keeper sent before it was told to hold
// them back; the pool as a whole stays bounded, each process being held
// to its fifth.
//
// A message for the person (kReporterMessage: a change the process sent
// could not be stored) goes into the same part of the share as the pieces.
// One for a process that has no room for it now is kept, as bytes (it
// holds no buffer of the pool and does not hold the keeper back), and goes
// as the process gives buffers back, in order, however long it reads
// nothing: it is never dropped for that, only when the process ends or
// leaves (nobody is left to tell). At most kMessagesKept are kept for one
// process; those beyond are merged into one line that says how many more
// changes could not be stored, so a process that never reads costs the
// service a bounded few kilobytes.
//
// An answer is never dropped for the share: one that finds the process at
// its whole share (it has more requests under way than the reserve holds)
// waits here, ahead of every piece, and goes as soon as the process gives
// a buffer back. Only an answer its asker can no longer be waiting for
// (kAnswerWaitMs, as a buffer request) is given up, or one for a process
// that ended or left.
//
// Promises:
//  - The pieces for one process reach it in the order they came, and so
//    do its answers and its messages; a waiting answer goes before any
//    message or piece.
//  - A waiting piece's or answer's buffer is the service's own: no end of
//    its sender or its process frees it under the wait.
//  - Used by the request loop's thread alone.
#ifndef SERVICE_MONITOR_PUSHES_H_
#define SERVICE_MONITOR_PUSHES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "service/buffer_grants.h"
#include "service/buffer_pool.h"
#include "service/view_deliveries.h"

namespace olm {

// How long a process that holds its share counts as reading after it last
// gave a buffer back or registered a view.
constexpr int64_t kReadingMs = 2000;
// How long an answer waits for room in its process's share: as long as a
// request for a buffer waits, less than the asker's default response wait.
constexpr int64_t kAnswerWaitMs = kGrantWaitMs;
// How many messages for the person are kept for one process that has no
// room for them; those beyond are told as one line.
constexpr size_t kMessagesKept = 32;

// One piece (or answer), as the request loop accepted it.
struct PushPiece {
  RequestId id = 0;      // kMonitorNotes or kMonitorNotesMore (or the answer's id)
  uint32_t tag = 0;
  int number = -1;       // its pool entry
  void* buffer = nullptr;
  size_t size = 0;
  uint16_t pid = 0;      // the view's process (returneePid)
  Role role = 0;         // and its role (returneeRole)
  uint16_t view = 0;     // the view's number (requestParam)
  bool last = false;     // the last piece of its delivery (spare word 0)
  // An answer: to the process's response queue (else its request queue).
  bool toResponseQueue = false;
  int64_t since = 0;     // an answer: when it began to wait
};

class MonitorPushes {
 public:
  // Whether process `pid` is held stopped by the kernel (tests put their
  // own answer here).
  using StoppedCheck = std::function<bool(uint16_t pid)>;

  explicit MonitorPushes(BufferPool& pool, std::function<int64_t()> nowMs = nullptr, StoppedCheck stopped = nullptr);

  // A piece from the keeper: sent, kept, or dropped as above.
  void Push(const PushPiece& piece);
  // The keeper's answer to a request of process `answer.pid` (its header
  // set as it is to go): sent, or kept while the process's share is used.
  void Answer(const PushPiece& answer);

  // A message for the person to process (pid, role): `records` (`size`
  // bytes: a reporter message record, and the record of the note it names
  // when it names one). Sent, or kept while the process has no room for a
  // push (see above).
  void Tell(uint16_t pid, Role role, const uint8_t* records, size_t size);

  // Process `pid` gave a buffer back, or registered a view (`registered`:
  // its views are asked for afresh): it reads. What waits for it goes as
  // far as its share allows.
  void HeardFrom(uint16_t pid, bool registered);

  // Sends what may go, drops the pieces that wait for processes that
  // stopped reading, and gives up the answers that waited kAnswerWaitMs.
  void Pump();

  // The process left or ended: what waits for it is dropped.
  void Forget(uint16_t pid);
  // The service shuts down: everything waiting is dropped.
  void Clear();

  // Whether pieces or answers wait (the loop comes back to them within a
  // while). Kept messages wait for the process to give a buffer back.
  bool HasWaiting() const { return !waiting_.empty() || !answers_.empty(); }
  // The processes that pieces wait for: the keeper is to hold back its
  // pushes to them meanwhile.
  std::set<uint16_t> WaitedFor() const;
  // How many messages are kept for process `pid` (the merged line counts
  // as one).
  size_t MessagesKept(uint16_t pid) const;

 private:
  // Whether the process reads what it is sent: it gave a buffer back (or
  // registered) within kReadingMs, and is not stopped.
  bool Reads(uint16_t pid) const;
  // Gives and writes the piece; a piece its process cannot be lent after
  // all is lost.
  void Send(const PushPiece& piece);
  void Lose(const PushPiece& piece);
  void Release(const PushPiece& piece);
  // Gives and writes an answer; false (the buffer untouched) when its
  // process holds its whole share.
  bool SendAnswer(const PushPiece& answer);
  // A message kept for its process; `more` > 0: the line that stands for
  // that many messages beyond kMessagesKept, the last of them in `records`.
  struct KeptMessage {
    Role role = 0;
    std::vector<uint8_t> records;
    int more = 0;
  };
  // Lends a buffer to the message's process and writes the message; false
  // (nothing lent) when it has no room or its queue takes nothing now.
  bool SendMessage(uint16_t pid, const KeptMessage& message);
  void SendWhatMayGo(uint16_t pid);
  void DropWaiting(uint16_t pid);
  void ExpireAnswers();

  BufferPool& pool_;
  std::function<int64_t()> nowMs_;
  StoppedCheck stopped_;
  ViewDeliveries views_;
  std::map<uint16_t, std::deque<PushPiece>> waiting_;  // no empty deques
  std::map<uint16_t, std::deque<PushPiece>> answers_;  // no empty deques
  std::map<uint16_t, std::deque<KeptMessage>> messages_;  // no empty deques
  std::map<uint16_t, int64_t> lastHeard_;
};

}  // namespace olm

#endif  // SERVICE_MONITOR_PUSHES_H_
