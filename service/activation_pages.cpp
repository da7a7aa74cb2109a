/*
 * Keeps for each walk the page awaiting its answer, whether more is to be asked, and from what
 * time. Asked numbers a page, and Answered or NotAsked settles it only while that number is still
 * the walk's current one.
 */
#include "service/activation_pages.h"

namespace olm {

void ActivationPages::Began(uint32_t boundary) {
  std::lock_guard<std::mutex> hold(mutex_);
  boundary_ = boundary;
  // Both walks have everything to ask, from the start of their periods.
  Of(ActivationWalk::kPastDue) = Walk{.asked = 0, .full = true, .last = 0};
  Of(ActivationWalk::kComing) = Walk{.asked = 0, .full = true, .last = boundary};
}

uint64_t ActivationPages::Asked(ActivationWalk walk) {
  std::lock_guard<std::mutex> hold(mutex_);
  Walk& w = Of(walk);
  // Began does not reset the counter, so a late answer from before it matches no newer page;
  // counting from 1 keeps 0 free for none.
  w.asked = ++lastPage_;
  w.full = false;
  return w.asked;
}

void ActivationPages::NotAsked(ActivationWalk walk, uint64_t page) {
  std::lock_guard<std::mutex> hold(mutex_);
  Walk& w = Of(walk);
  // Asked again by the next check.
  if (w.asked == page) {
    w.asked = 0;
    w.full = true;
  }
}

void ActivationPages::Answered(ActivationWalk walk, uint64_t page, const ActivationPageAnswer& answer) {
  std::lock_guard<std::mutex> hold(mutex_);
  Walk& w = Of(walk);
  if (w.asked != page) return;
  w.asked = 0;
  // 256 activated means more may follow; 255 ends the walk unless the page was cut short.
  w.full = answer.activated >= kMostActivatedAtOnce || answer.cutShort;
  // An empty page names no last note, so the walk keeps its place.
  if (answer.activated > 0) w.last = answer.last;
}

bool ActivationPages::MoreToAsk(ActivationWalk walk) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Of(walk).asked == 0 && Of(walk).full;
}

uint32_t ActivationPages::ContinueFrom(ActivationWalk walk) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Of(walk).last;
}

uint32_t ActivationPages::Boundary() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return boundary_;
}

}  // namespace olm
