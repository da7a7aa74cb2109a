#include "service/activation_pages.h"

namespace olm {

void ActivationPages::Began(uint32_t boundary) {
  std::lock_guard<std::mutex> hold(mutex_);
  boundary_ = boundary;
  walks_[0] = Walk{};
  walks_[1] = Walk{};
}

void ActivationPages::Asked(ActivationWalk walk) {
  std::lock_guard<std::mutex> hold(mutex_);
  Of(walk).arrived = 0;
}

void ActivationPages::Arrived(uint32_t absolute) {
  std::lock_guard<std::mutex> hold(mutex_);
  Walk& w = Of(absolute < boundary_ ? ActivationWalk::kPastDue : ActivationWalk::kComing);
  ++w.arrived;
  w.last = absolute;
}

bool ActivationPages::MoreToAsk(ActivationWalk walk) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return Of(walk).arrived >= kMostActivatedAtOnce;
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
