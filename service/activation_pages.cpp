#include "service/activation_pages.h"

namespace olm {

void ActivationPages::Asked() {
  std::lock_guard<std::mutex> hold(mutex_);
  arrived_ = 0;
}

void ActivationPages::Arrived(uint32_t absolute) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++arrived_;
  last_ = absolute;
}

bool ActivationPages::MoreToAsk() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return arrived_ >= kMostActivatedAtOnce;
}

uint32_t ActivationPages::ContinueFrom() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return last_;
}

}  // namespace olm
