// A walk through one index in key order that survives changes between its
// steps.
//
// The engine keeps one cursor per index, and adding, rewriting or deleting
// records (or another walk through the same index) may move it. A KeyWalk
// remembers the last key it returned; its next step follows the cursor
// while nothing has changed since (the generation counter of the data
// file, keeper_database.h) and no other walk has stepped through the index
// since, and otherwise finds the first key after the remembered one. So
// several walks may go on through one index at once, each at its own pace
// (a view's push goes on between requests that walk the same index).
// Whoever moves a cursor without a KeyWalk between a walk's steps calls
// ForgetCursor on that walk first.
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
  KeyWalk(const KeyWalk&) = delete;
  KeyWalk& operator=(const KeyWalk&) = delete;

  // Positions at the first key at or after `start`; the record position,
  // or 0 at the end (an engine failure leaves EngineError set).
  uint32_t Start(int index, const uint8_t* start, size_t keyLength, uint8_t* found);
  // The key after the last one returned; 0 at the end.
  uint32_t Next(uint8_t* found);
  // Whether a walk through `index` is under way.
  bool ActiveOn(int index) const { return active_ && index_ == index; }
  void End() { active_ = false; }
  // The next step finds its place by the last key, not by the cursor.
  void ForgetCursor() { follows_ = false; }

 private:
  uint32_t Took(uint32_t position, const uint8_t* found);

  Generation generation_;
  bool active_ = false;
  int index_ = -1;
  size_t keyLength_ = 0;
  uint64_t seen_ = 0;
  uint64_t step_ = 0;     // the index's step count after this walk's last step
  bool follows_ = false;  // the cursor may stand where this walk left it
  uint8_t last_[kMaxKeyBytes] = {};
};

}  // namespace notedb

#endif  // NOTEDB_KEY_WALK_H_
