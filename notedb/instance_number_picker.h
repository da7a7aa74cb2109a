// Control numbers for the instances of a repeating note.
//
// An instance of base number P at position i takes the first free number
// of a fixed order of candidates: candidate(k) = P / (k + 1) + P % 256.
//  1. candidate(i), one higher when that is the excluded number, when no
//     note has it;
//  2. else candidate(k) for k = 1 to i + 1 (not i), skipping excluded
//     numbers: the first that no note has, or whose note is a reusable dead
//     record (same owner, no memo of its own, owner not -1), which is
//     deleted to free its number;
//  3. else the numbers upwards from candidate(i), the same way.
// 0 means no number was found.
//
// The candidates of two bases 256 apart coincide from k = 256 on, so a
// second long chain finds its first candidates taken and tries the earlier
// ones: asked afresh for every instance, that is a lookup of every earlier
// candidate per instance. A picker remembers, for one run of picks, which
// numbers it found taken and which numbers it gave out, and starts each
// scan past what it already knows: the same numbers, each looked up about
// once.
//
// Promises:
//  - Pick gives the number the order above gives against the database as
//    it is at that moment, provided that between picks of one picker no
//    note is deleted except by the picker itself, and each number it gave
//    out is stored (or stays excluded) before the next pick.
//  - Reads and deletes through the note store; the caller holds the
//    database lock.
#ifndef NOTEDB_INSTANCE_NUMBER_PICKER_H_
#define NOTEDB_INSTANCE_NUMBER_PICKER_H_

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

namespace notedb {

class InstanceNumberPicker {
 public:
  InstanceNumberPicker(uint32_t baseNumber, uint32_t ownerId);

  // The number for instance `index`, never one of `excluded` (0 entries
  // mean none) and never 0 unless none is free.
  uint32_t Pick(int index, std::initializer_list<uint32_t> excluded);

 private:
  enum class Slot { kFree, kReusable, kTaken };

  uint32_t Candidate(int k) const;
  // What the number holds now: remembered when it was found taken (or
  // given out), else looked up.
  Slot Look(uint32_t number);
  // A number found free, or a reusable record deleted to free it: it is
  // given out and from now on counts as taken.
  uint32_t GiveOut(uint32_t number);

  uint32_t base_;
  uint32_t owner_;
  std::unordered_set<uint32_t> taken_;
  // Step 2: every candidate(k) with 1 <= k < firstOpenK_ is known taken.
  int firstOpenK_ = 1;
  // Step 3: from a known taken number, the scan may go on at skip_[n]
  // (every number from n up to it is known taken).
  std::unordered_map<uint32_t, uint32_t> skip_;
};

}  // namespace notedb

#endif  // NOTEDB_INSTANCE_NUMBER_PICKER_H_
