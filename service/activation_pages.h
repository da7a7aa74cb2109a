// The keeper's activations come in pages. A page is asked for with a
// GetActiveNotes for a period and a most (kMostActivatedAtOnce); the keeper
// walks its notes of the period in the order of their times, activates
// (ActivateNote) at most that many, and gives the request's buffer back
// saying how many it activated and the due time of the last one. A page
// that came full may have left notes of its period unlisted after its last
// one: the timer asks for the next page, from the time of that last note,
// once the list holds few notes of that period.
//
// Each activation walks two periods, from the moment it was asked (the
// boundary): the notes already due (from the first time there is up to the
// boundary) and the notes coming (from the boundary to the horizon). So a
// reminder of the coming day is listed at once however many notes long
// past due lie before it, and a database of a million of them is listed a
// few hundred at a time: the list (and the service's memory) stays small,
// and the keeper answers every other request within a page's walk.
//
// A page the keeper had to cut short (a buffer of its notes could not be
// sent: kActivationPageCutShort) ends at the last note sent, and is asked
// again from there like a full one, never taken for the walk's last.
//
// Invariants:
//  - A walk goes on only from what the keeper said of the walk's own last
//    page: ActivateNotes the keeper sends of its own accord (a repeating
//    note answered or changed) or for another page move nothing. So every
//    note of a walk's period due before ContinueFrom() that the keeper
//    holds was activated (or failed to be sent): the keeper walks in the
//    order of the notes' times, and a page ends at its last note.
//  - A walk has at most one page asked and not answered; an answer to a
//    page asked before the last Began, or before the walk's last page, is
//    not taken for the walk's.
//
// Asked by the timer thread; answered on the request loop's thread.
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

// What the keeper said of a page in the buffer it gave back (the page's
// template): specialFlags = the notes activated, absolute = the due time of
// the last note it walked.
struct ActivationPageAnswer {
  uint32_t activated = 0;
  uint32_t last = 0;
  bool cutShort = false;  // generalFlags kActivationPageCutShort
};

class ActivationPages {
 public:
  // The first pages of both walks are to be asked for, split at `boundary`
  // (MoreToAsk, from the start of each period); pages asked before are no
  // longer the walks'.
  void Began(uint32_t boundary);
  // A page of `walk` is asked for: its number, for its answer.
  uint64_t Asked(ActivationWalk walk);
  // The page could not be asked after all.
  void NotAsked(ActivationWalk walk, uint64_t page);
  // The keeper's answer to page `page` of `walk`.
  void Answered(ActivationWalk walk, uint64_t page, const ActivationPageAnswer& answer);

  // Whether the walk's last page came full (or cut short) and was
  // answered: its notes due from ContinueFrom(walk) on may not be listed
  // yet.
  bool MoreToAsk(ActivationWalk walk) const;
  // The time of the last note of the walk's last page: where its next
  // page begins.
  uint32_t ContinueFrom(ActivationWalk walk) const;
  // Where the two walks' periods meet.
  uint32_t Boundary() const;

 private:
  struct Walk {
    uint64_t asked = 0;  // the page asked and not answered (0: none)
    bool full = false;   // the last page answered came full or cut short
    uint32_t last = 0;   // the time of that page's last note
  };
  Walk& Of(ActivationWalk walk) { return walks_[static_cast<int>(walk)]; }
  const Walk& Of(ActivationWalk walk) const { return walks_[static_cast<int>(walk)]; }

  mutable std::mutex mutex_;
  uint32_t boundary_ = 0;
  uint64_t lastPage_ = 0;
  Walk walks_[2];
};

}  // namespace olm

#endif  // SERVICE_ACTIVATION_PAGES_H_
