#include "notedb/key_walk.h"

#include <cstring>
#include <map>

#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"

namespace notedb {
namespace {

// The walk whose step last moved each index's cursor.
std::map<int, const KeyWalk*>& CursorOwners() {
  static std::map<int, const KeyWalk*> owners;
  return owners;
}

}  // namespace

KeyWalk::~KeyWalk() {
  auto it = CursorOwners().find(index_);
  if (it != CursorOwners().end() && it->second == this) CursorOwners().erase(it);
}

uint32_t KeyWalk::Start(int index, const uint8_t* start, size_t keyLength, uint8_t* found) {
  index_ = index;
  keyLength_ = keyLength;
  active_ = true;
  return Took(isam::FindKeyAtOrAfter(index, start, found), found);
}

uint32_t KeyWalk::Next(uint8_t* found) {
  if (!active_) return 0;
  const auto owner = CursorOwners().find(index_);
  if (follows_ && seen_ == generation_() && owner != CursorOwners().end() && owner->second == this) {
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
  CursorOwners()[index_] = this;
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
