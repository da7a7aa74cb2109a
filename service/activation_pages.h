// The keeper's activations come in pages. A page is asked for with a
// GetActiveNotes for a period and a most (kMostActivatedAtOnce); the keeper
// walks its notes of the period in the order of their times and stops after
// that many. A page that came full may have left notes of its period
// unlisted after its last one: the timer asks for the next page, from the
// time of that last note, once the list holds few notes of that period.
//
// Each activation walks two periods, from the moment it was asked (the
// boundary): the notes already due (from the first time there is up to the
// boundary) and the notes coming (from the boundary to the horizon). So a
// reminder of the coming day is listed at once however many notes long
// past due lie before it, and a database of a million of them is listed a
// few hundred at a time: the list (and the service's memory) stays small,
// and the keeper answers every other request within a page's walk.
//
// Invariants:
//  - Every note of a walk's period due before ContinueFrom() that the
//    keeper holds was activated (or failed to be sent): the keeper walks
//    in the order of the notes' times, and a page ends at its last note.
//  - A page counts as full when at least kMostActivatedAtOnce notes of its
//    period came since it was asked. Pages asked while one is still
//    arriving may count each other's notes: that may ask a page too many
//    (the keeper then sends again what is listed, which the list takes
//    once), never one too few.
//
// Written by the request loop (arrivals) and the timer thread (asks).
#ifndef SERVICE_ACTIVATION_PAGES_H_
#define SERVICE_ACTIVATION_PAGES_H_

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace olm {

constexpr uint16_t kMostActivatedAtOnce = 256;
// A walk's next page is asked for when no more of its notes are listed.
constexpr size_t kActivationResumeAtListed = kMostActivatedAtOnce / 4;

enum class ActivationWalk { kPastDue = 0, kComing = 1 };

class ActivationPages {
 public:
  // The first pages of both walks are asked for, split at `boundary`.
  void Began(uint32_t boundary);
  // A further page of `walk` is asked for.
  void Asked(ActivationWalk walk);
  // An ActivateNote came, for a note due at `absolute`.
  void Arrived(uint32_t absolute);

  // Whether the last page of `walk` came full: its notes due from
  // ContinueFrom(walk) on may not be listed yet.
  bool MoreToAsk(ActivationWalk walk) const;
  // The time of the last note of `walk` activated: where its next page
  // begins.
  uint32_t ContinueFrom(ActivationWalk walk) const;
  // Where the two walks' periods meet.
  uint32_t Boundary() const;

 private:
  struct Walk {
    uint32_t arrived = 0;  // since its last page was asked
    uint32_t last = 0;     // the time of its note that came last
  };
  Walk& Of(ActivationWalk walk) { return walks_[static_cast<int>(walk)]; }
  const Walk& Of(ActivationWalk walk) const { return walks_[static_cast<int>(walk)]; }

  mutable std::mutex mutex_;
  uint32_t boundary_ = 0;
  Walk walks_[2];
};

}  // namespace olm

#endif  // SERVICE_ACTIVATION_PAGES_H_
