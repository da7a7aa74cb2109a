/*
 * Remembers which views of which processes lost a piece, so that the rest of a broken delivery is
 * held back. An entry is made by the first loss and goes when a later delivery ends unbroken; a
 * view without an entry may pass freely.
 */
#include "service/view_deliveries.h"

namespace olm {

bool ViewDeliveries::MayPass(uint16_t pid, uint16_t view, bool first) {
  auto it = views_.find({pid, view});
  if (it == views_.end()) return true;
  // Only broken is cleared; told stays, so another loss does not repeat the notice.
  if (first) it->second.broken = false;
  return !it->second.broken;
}

bool ViewDeliveries::Lost(uint16_t pid, uint16_t view) {
  State& state = views_[{pid, view}];
  state.broken = true;
  if (state.told) return false;
  state.told = true;
  return true;
}

void ViewDeliveries::Passed(uint16_t pid, uint16_t view, bool last) {
  auto it = views_.find({pid, view});
  // A whole delivery reached it: the view is current again.
  if (it != views_.end() && last && !it->second.broken) views_.erase(it);
}

void ViewDeliveries::Untold(uint16_t pid, uint16_t view) {
  auto it = views_.find({pid, view});
  if (it != views_.end()) it->second.told = false;
}

void ViewDeliveries::Asked(uint16_t pid) {
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->first.first != pid) {
      ++it;
    } else if (it->second.broken) {
      it->second.told = false;
      ++it;
    } else {
      // An unbroken entry holds only told, so erasing it resets that too.
      it = views_.erase(it);
    }
  }
}

void ViewDeliveries::Forget(uint16_t pid) {
  for (auto it = views_.begin(); it != views_.end();) {
    it = it->first.first == pid ? views_.erase(it) : std::next(it);
  }
}

}  // namespace olm
