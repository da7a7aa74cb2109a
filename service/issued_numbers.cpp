#include "service/issued_numbers.h"

namespace olm {

void IssuedNumbers::Issue(uint32_t number) {
  if (!numbers_.insert(number).second) return;
  order_.push_back(number);
  // Taken numbers leave the set but stay in the order until they come to
  // its front; both are bounded by the same count.
  while (order_.size() > kMostIssuedNumbers) {
    numbers_.erase(order_.front());
    order_.pop_front();
  }
}

bool IssuedNumbers::Take(uint32_t number) { return numbers_.erase(number) != 0; }

uint32_t NextUnissuedNumber(uint32_t* counter, const IssuedNumbers& issued) {
  while (issued.IsIssued(*counter)) ++*counter;
  return (*counter)++;
}

}  // namespace olm
