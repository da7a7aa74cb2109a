// What the service sends its keeper, kept until the keeper has handled it.
//
// Every element for the keeper (a request forwarded from a client, or one
// the service makes itself) goes through the exchange. An element with a
// buffer gets an exchange number (1 to 2^24 - 1, wrapping), travels as
// the tag of its data word (transport.h), and is kept (a private copy of
// its bytes as they were forwarded) until the keeper answers it: the
// keeper gives the request's own buffer back (10), or hands it on as its
// reply, with the same tag, only once it has handled the request and made
// its change durable. A keeper that ends before answering loses nothing:
// every entry not answered goes to the next keeper, in order, in a fresh
// buffer filled from the copy; the keeper applies a change it applied
// already at most once (it remembers the last number it applied).
//
// The exchange never waits for the keeper: a write that finds no room in
// the keeper's queue (a stopped or busy keeper) or no queue at all leaves
// the element waiting, and Pump sends what waits, oldest first, when it is
// called again. The buffer of a waiting element stays lent to the service,
// so a keeper that takes nothing slows the askers down through the pool
// (a request for a buffer waits, then fails at the asker) instead of
// losing what they sent. A bare code (no buffer) keeps its place in the
// order but is not kept once written.
//
// Replies: the keeper's answer carries the exchange number; the exchange
// gives back the asker's own tag for it, so the answer reaches its asker
// as the answer to that request and no other. A request the service makes
// for itself may ask to see its answer (the request's own buffer, given
// back): the hook goes with the entry, so it sees the answer of whichever
// keeper handled the request, and only that one.
//
// Promises:
//  - Entries are written to the keeper in the order they were forwarded,
//    and after a keeper ended, every entry not answered is written again
//    in that order before anything forwarded later.
//  - An entry is forgotten only when its answer came, or at Clear.
//  - Thread-safe: the request loop and the timer thread forward at once.
#ifndef SERVICE_KEEPER_EXCHANGE_H_
#define SERVICE_KEEPER_EXCHANGE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/request_ids.h"
#include "service/buffer_pool.h"

namespace olm {

class KeeperExchange {
 public:
  // Writes one element to the keeper's queue without waiting for room:
  // `buffer` null for a bare code. Result 0 or the write's failure. Tests
  // put a writer of their own here.
  using Writer = int (*)(RequestId id, uint32_t number, void* buffer, size_t size);

  explicit KeeperExchange(BufferPool& pool);
  KeeperExchange(const KeeperExchange&) = delete;
  KeeperExchange& operator=(const KeeperExchange&) = delete;

  // The writer in force (null restores the transport's); returns the
  // previous one.
  Writer SetWriter(Writer writer);

  // Called, on the thread that takes the answer, with the buffer the
  // keeper gave back as its answer (still the pool's until that thread
  // has finished with it).
  using AnswerHook = std::function<void(const void* buffer)>;

  // Takes a buffer of the pool (entry `number`, whatever process holds it
  // now) for the keeper, `askerTag` being the tag its answer is to carry,
  // and sends what waits. From here on the buffer is the exchange's. Gives
  // the exchange number the request travels with (0: not taken).
  // `onAnswer`, when given, sees the keeper's answer.
  uint32_t ForwardBuffer(RequestId id, int number, uint32_t askerTag, uint16_t askerPid = 0,
                         AnswerHook onAnswer = nullptr);
  // A bare code for the keeper, in its turn, carrying `tag` as its
  // element's tag (what the code is about, where it says so).
  void ForwardCode(RequestId id, uint32_t tag = 0);

  // Writes what waits, oldest first, until a write fails.
  void Pump();
  // Pumps until nothing waits or `deadlineMs` (monotonic) has passed; true
  // when nothing waits.
  bool Drain(int64_t deadlineMs);
  bool HasWaiting() const;
  // Entries written to the keeper and not answered yet.
  size_t Unanswered() const;
  // Entries kept (waiting or unanswered).
  size_t Kept() const;

  // An element from the keeper tagged `number` carrying pool buffer
  // `slot` (-1 for none). Gives the asker's tag for a reply (0 when the
  // number is not kept); when the element carries the entry's own buffer,
  // that is the keeper's answer: the entry's hook sees it, and the entry
  // is forgotten.
  uint32_t TakeAnswer(uint32_t number, int slot);
  // The process that asked for request `number` (0 when it is not kept, or
  // the service asked).
  uint16_t AskerPid(uint32_t number) const;

  // The keeper ended; the pool has freed what it held. Every entry not
  // answered waits again for the next keeper. Gives true when the keeper
  // ended with work in hand and had answered nothing since it started
  // (it is failing rather than being killed now and then).
  bool KeeperEnded();
  // A new keeper runs: counted from here for KeeperEnded.
  void KeeperStarted();

  // Forgets everything kept, releasing the buffers still lent to the
  // service (the service is ending).
  void Clear();

 private:
  struct Entry {
    RequestId id = 0;
    uint32_t number = 0;          // 0 for a bare code
    uint32_t codeTag = 0;         // a bare code's tag
    std::vector<uint8_t> bytes;   // the buffer as forwarded
    int slot = -1;                // the pool entry carrying it now, or -1
    uint32_t askerTag = 0;
    uint16_t askerPid = 0;
    AnswerHook onAnswer;
    bool written = false;         // in the keeper's queue (or handled)
  };

  uint32_t NextNumber();
  // Makes sure a waiting entry has a buffer lent to the service; false
  // when the pool has none to lend now.
  bool HasBufferLocked(Entry& entry);
  // Writes one waiting entry; false when it could not go.
  bool WriteLocked(Entry& entry);
  void PumpLocked();

  BufferPool& pool_;
  Writer writer_ = nullptr;
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;  // oldest first: answered ones leave from anywhere
  uint32_t lastNumber_ = 0;
  uint64_t answersSinceStart_ = 0;
};

}  // namespace olm

#endif  // SERVICE_KEEPER_EXCHANGE_H_
