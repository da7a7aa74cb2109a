// The keeper's activations come in pages. GetActiveNotes asks for at most
// kMostActivatedAtOnce notes, from a given time on; the keeper walks its
// notes in the order of their times and stops after that many. A page
// that came full may have left notes unlisted after its last one: the
// timer asks for the next page, from the time of that last note, once the
// list has drained to kActivationResumeAtListed entries.
//
// So a database of a million past-due notes is listed a page at a time:
// the list (and the service's memory) holds a few hundred of them, and the
// keeper answers every other request within a page's walk.
//
// Invariants:
//  - Every note due before ContinueFrom() that the keeper holds was
//    activated (or failed to be sent, as before pages): the keeper walks
//    in the order of the notes' times, and a page ends at its last note.
//  - A page counts as full when at least kMostActivatedAtOnce notes came
//    since it was asked. Pages asked while one is still arriving may count
//    each other's notes: that may ask a page too many (the keeper then
//    sends again what is listed, which the list takes once), never one too
//    few.
//
// Written by the request loop (arrivals) and the timer thread (asks).
#ifndef SERVICE_ACTIVATION_PAGES_H_
#define SERVICE_ACTIVATION_PAGES_H_

#include <cstdint>
#include <mutex>

namespace olm {

constexpr uint16_t kMostActivatedAtOnce = 256;
constexpr size_t kActivationResumeAtListed = kMostActivatedAtOnce / 4;

class ActivationPages {
 public:
  // A page was asked for.
  void Asked();
  // An ActivateNote came, for a note due at `absolute`.
  void Arrived(uint32_t absolute);
  // Whether the last page came full: notes due from ContinueFrom() on may
  // not be listed yet.
  bool MoreToAsk() const;
  // The time of the last note activated: where the next page begins.
  uint32_t ContinueFrom() const;

 private:
  mutable std::mutex mutex_;
  uint32_t arrived_ = 0;  // since the last ask
  uint32_t last_ = 0;     // the time of the note that came last
};

}  // namespace olm

#endif  // SERVICE_ACTIVATION_PAGES_H_
