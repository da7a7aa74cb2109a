// A walk through one index in key order that survives changes between its
// steps.
//
// The engine keeps one cursor per index, and adding, rewriting or deleting
// records (or another walk through the same index) may move it. A KeyWalk
// remembers the last key it returned; its next step follows the cursor
// while nothing has changed since (the generation counter of the data
// file, keeper_database.h) and otherwise finds the first key after the
// remembered one.
#ifndef NOTEDB_KEY_WALK_H_
#define NOTEDB_KEY_WALK_H_

#include <cstddef>
#include <cstdint>

#include "notedb/note_keys.h"

namespace notedb {

class KeyWalk {
 public:
  using Generation = uint64_t (*)();

  explicit KeyWalk(Generation generation) : generation_(generation) {}

  // Positions at the first key at or after `start`; the record position,
  // or 0 at the end (an engine failure leaves EngineError set).
  uint32_t Start(int index, const uint8_t* start, size_t keyLength, uint8_t* found);
  // The key after the last one returned; 0 at the end.
  uint32_t Next(uint8_t* found);
  // Whether a walk through `index` is under way.
  bool ActiveOn(int index) const { return active_ && index_ == index; }
  void End() { active_ = false; }

 private:
  uint32_t Took(uint32_t position, const uint8_t* found);

  Generation generation_;
  bool active_ = false;
  int index_ = -1;
  size_t keyLength_ = 0;
  uint64_t seen_ = 0;
  uint8_t last_[kMaxKeyBytes] = {};
};

}  // namespace notedb

#endif  // NOTEDB_KEY_WALK_H_
