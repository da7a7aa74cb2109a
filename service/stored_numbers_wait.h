// The wait for the stored numbers, as the service starts.
//
// Control numbers are the identity of notes and memos, so the service's
// counters must begin above the highest numbers the database holds, which
// only the keeper knows. The service asks its keeper first (StoredNumbers,
// request 242, through the keeper exchange) and numbers nothing until the
// answer is in.
//
// What waits: an element that would number a note or item or reach the
// keeper (ServerInfo, and everything routed to the keeper); whatever its
// sender sends after it, so that a sender's elements keep their order; and
// a ShutServer that comes after anything that waits. Answers (the keeper's
// among them: it answers the question), buffer requests and returns, and
// the keeper's and the service's own notices never wait. The request loop
// checks an element's buffer as it arrives, before it is held, and again
// as it is released: one its sender gave back meanwhile is dropped.
//
// For how long: until the answer comes, and at most the span the wait
// began with (the request loop gives four start-up waits: as long as a
// starter waits for the keeper to open the database, the builder's repair
// included). After a ShutServer the wait ends within
// kStoredNumbersShutdownMs, so a stop is never held longer than that.
//
// What ends the wait: the answer of any keeper. The question goes again to
// the next keeper when the one asked ends (the exchange does that), and it
// is asked again of the keeper that runs when no answer came for a while
// (after kStoredNumbersAskAgainMs, then twice as long each time, but not
// once a ShutServer waits): a keeper busy with a repair answers each
// question in its turn, one that answered into a queue that had gone or
// refused the question answers the next.
// Or the span running out, for what numbers nothing: it goes on then. The
// counters are still those of the clock, which may lie below numbers the
// database holds, so what numbers a note or item (ServerInfo, ScheduleNote,
// CloseNote, ResetNote, DeferNote, AddItem, UpdateItem), and whatever its
// sender sends after it, waits on until an answer comes, the question
// asked again meanwhile (at most every kStoredNumbersAskAgainMs x 8, and
// never more than 8 questions without an answer, each holding a buffer); a
// ShutServer ends that wait too, within kStoredNumbersShutdownMs. Either
// way what waited goes on in its sender's order, once.
//
// A sender that ends meanwhile: what it sent goes on as though it lived
// (its changes are stored; an answer meant for it goes nowhere). The pool
// entries of its elements that wait are named to the caller, which makes
// them the service's before it frees what the sender held, so nothing
// that waits is freed or lent again under it; its views are dropped at the
// keeper only after its elements went on.
//
// Promises:
//  - Nothing is held while the wait is not under way (before Begin, after
//    the answer or a stop's end): Waits is false. Past the span, only what
//    numbers and what its sender sent after it is held.
//  - TakeReleased gives what waited exactly once, and only once it may go
//    on; nothing is handed out twice, and nothing is handed out while an
//    earlier release is being handled (it is taken whole).
//  - Used by the request loop's thread alone.
#ifndef SERVICE_STORED_NUMBERS_WAIT_H_
#define SERVICE_STORED_NUMBERS_WAIT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "foundation/request_ids.h"
#include "foundation/transport.h"
#include "service/holder_watch.h"

namespace olm {

// After a ShutServer, the most the wait goes on.
constexpr int64_t kStoredNumbersShutdownMs = 5000;
// The question is asked again after this long without an answer, then
// after twice as long as the time before.
constexpr int64_t kStoredNumbersAskAgainMs = 5000;

class StoredNumbersWait {
 public:
  // An element held back: as it was read, and its pool entry (-1 for a
  // bare code).
  struct Held {
    ReceivedElement received;
    int number = -1;
    // Its sender ended while it waited and its buffer became the
    // service's (SenderEnded): the service, not the sender, holds it now.
    bool takenOver = false;
  };
  // What goes on once the wait has ended, in the order it came, and the
  // senders that ended while it waited.
  struct Released {
    std::deque<Held> elements;
    std::vector<EndedHolder> ended;
  };
  // Sends the question afresh; gives its exchange number, or 0 when it
  // could not be sent.
  using Ask = std::function<uint32_t()>;

  // Asks, at `nowMs`, and waits at most `spanMs` for the answer. When the
  // question cannot be sent at all, nothing waits.
  void Begin(Ask ask, int64_t nowMs, int64_t spanMs);
  bool IsWaiting() const { return waiting_ || numbering_; }

  // Whether element `id` of process `sender` waits.
  bool Waits(RequestId id, uint16_t sender) const;
  // Keeps an element that waits; a ShutServer shortens the wait.
  void Hold(const Held& held, int64_t nowMs);
  bool HoldsFrom(uint16_t pid) const { return senders_.count(pid) != 0; }
  // Process instance `ended`, whose elements wait, has ended: gives the
  // pool entries of those elements that `stillLent` says the instance
  // still holds (all, without it), for the caller to make the service's,
  // marks them taken over, and keeps the end for TakeReleased.
  std::vector<int> SenderEnded(const EndedHolder& ended, const std::function<bool(int number)>& stillLent = {});

  // Whether exchange number `number` is a question not yet answered (also
  // after the wait ran out).
  bool IsQuestion(uint32_t number) const { return questions_.count(number) != 0; }
  // The answer is in: the wait ends, and no question is awaited any more.
  void Answered();

  // Asks again when it is time and ends the wait when its time is up (at
  // the span, for what numbers nothing); true when this call ended it so.
  bool Tick(int64_t nowMs);
  // Milliseconds until Tick has something to do; -1 while nothing waits.
  int64_t MsUntilTick(int64_t nowMs) const;

  // Whether something may go on now.
  bool HasReleased() const;
  // What may go on now, and the ends once nothing waits any more.
  Released TakeReleased();
  // Forgets everything held (the service is shutting down); gives it back
  // for the caller to free.
  std::deque<Held> Clear();

 private:
  // Past the span: what numbers nothing has gone on, the rest waits.
  void LeaveOnlyNumberingWaiting();

  Ask ask_;
  bool waiting_ = false;
  bool numbering_ = false;  // past the span, numbering waits
  bool stopping_ = false;  // a ShutServer waits
  int64_t deadlineMs_ = 0;
  int64_t nextAskMs_ = 0;
  int64_t askEveryMs_ = kStoredNumbersAskAgainMs;
  int64_t startedMs_ = 0;
  std::set<uint32_t> questions_;
  std::deque<Held> held_;
  std::deque<Held> released_;  // may go on, not yet taken
  std::set<uint16_t> senders_;  // ids with elements held
  std::vector<EndedHolder> ended_;
};

}  // namespace olm

#endif  // SERVICE_STORED_NUMBERS_WAIT_H_
