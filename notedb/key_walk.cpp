#include "notedb/key_walk.h"

#include <cstdint>
#include <cstring>

#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"

namespace notedb {
namespace {

// The steps any walk made through each index (by index number): a walk
// follows the cursor only while no other step moved it. A plain array, so
// that walks that live as long as the process may step until its end.
constexpr int kTrackedIndexes = 256;
uint64_t g_steps[kTrackedIndexes] = {};

uint64_t* StepsOf(int index) { return index >= 0 && index < kTrackedIndexes ? &g_steps[index] : nullptr; }

}  // namespace

uint32_t KeyWalk::Start(int index, const uint8_t* start, size_t keyLength, uint8_t* found) {
  index_ = index;
  keyLength_ = keyLength;
  active_ = true;
  return Took(isam::FindKeyAtOrAfter(index, start, found), found);
}

uint32_t KeyWalk::Next(uint8_t* found) {
  if (!active_) return 0;
  const uint64_t* steps = StepsOf(index_);
  if (follows_ && seen_ == generation_() && steps != nullptr && *steps == step_) {
    return Took(isam::NextKey(index_, found), found);
  }
  // The index may have moved under the cursor: find the key after the last.
  uint8_t after[kMaxKeyBytes];
  std::memcpy(after, last_, keyLength_);
  if (!IncrementKey(after, keyLength_)) {
    isam::ClearEngineError();
    active_ = false;
    return 0;
  }
  return Took(isam::FindKeyAtOrAfter(index_, after, found), found);
}

uint32_t KeyWalk::Took(uint32_t position, const uint8_t* found) {
  // The step moved the cursor, whether or not it found a key.
  uint64_t* steps = StepsOf(index_);
  step_ = steps != nullptr ? ++*steps : 0;
  if (position == 0) {
    active_ = false;
    return 0;
  }
  std::memcpy(last_, found, keyLength_);
  seen_ = generation_();
  follows_ = true;
  return position;
}

}  // namespace notedb
