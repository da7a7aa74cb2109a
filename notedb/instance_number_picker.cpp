#include "notedb/instance_number_picker.h"

#include <vector>

#include "foundation/note_record.h"
#include "notedb/note_store.h"

namespace notedb {

namespace {

// Memo items of unused numbers carry this generalFlags bit when they may
// go with a reused dead record.
constexpr uint16_t kDeadRecordWithoutOwnMemo = 0x0200;

bool Excluded(uint32_t number, std::initializer_list<uint32_t> excluded) {
  for (const uint32_t e : excluded) {
    if (e != 0 && e == number) return true;
  }
  return number == 0;
}

}  // namespace

InstanceNumberPicker::InstanceNumberPicker(uint32_t baseNumber, uint32_t ownerId)
    : base_(baseNumber), owner_(ownerId) {}

uint32_t InstanceNumberPicker::Candidate(int k) const { return olm::InstanceNumberCandidate(base_, k); }

InstanceNumberPicker::Slot InstanceNumberPicker::Look(uint32_t number) {
  if (taken_.count(number) != 0) return Slot::kTaken;
  olm::NoteRecord stored;
  stored.controlNumber = number;
  if (GetNoteByControlNumber(&stored) != 0) return Slot::kFree;
  if (stored.status == olm::kStatusDead && stored.ownerId == owner_ &&
      (stored.memoNumber == 0 || (stored.generalFlags & kDeadRecordWithoutOwnMemo) != 0) &&
      owner_ != static_cast<uint32_t>(-1)) {
    return Slot::kReusable;
  }
  taken_.insert(number);
  return Slot::kTaken;
}

uint32_t InstanceNumberPicker::GiveOut(uint32_t number) {
  taken_.insert(number);
  return number;
}

uint32_t InstanceNumberPicker::Pick(int index, std::initializer_list<uint32_t> excluded) {
  // 1. The instance's own candidate, when nobody has it (a dead record is
  // not reused here).
  uint32_t c = Candidate(index);
  if (Excluded(c, excluded)) ++c;
  if (!Excluded(c, excluded) && Look(c) == Slot::kFree) return GiveOut(c);

  // A reusable record is deleted before its number is given out; a failed
  // delete leaves it where it is and the scan goes on.
  auto take = [&](uint32_t n) {
    const Slot slot = Look(n);
    if (slot == Slot::kFree) return true;
    if (slot != Slot::kReusable) return false;
    olm::NoteRecord stored;
    stored.controlNumber = n;
    return GetNoteByControlNumber(&stored) == 0 && DeleteNote(&stored, 0) == 0;
  };

  // 2. The candidates from k = 1, past those known taken.
  while (firstOpenK_ <= index + 1 && taken_.count(Candidate(firstOpenK_)) != 0) ++firstOpenK_;
  for (int k = firstOpenK_; k <= index + 1; ++k) {
    if (k == index) continue;
    const uint32_t n = Candidate(k);
    if (Excluded(n, excluded)) continue;
    if (take(n)) return GiveOut(n);
  }

  // 3. Upwards from the instance's candidate, over runs known taken.
  std::vector<uint32_t> passed;
  uint32_t found = 0;
  for (uint32_t n = Candidate(index); n != 0;) {
    auto skip = skip_.find(n);
    if (skip != skip_.end()) {
      passed.push_back(n);
      n = skip->second;
      continue;
    }
    if (!Excluded(n, excluded)) {
      if (take(n)) {
        found = n;
        break;
      }
    }
    passed.push_back(n);
    ++n;
  }
  // A run of numbers known taken is skipped next time. A number passed only
  // because this pick excluded it ends a run: another pick may not.
  if (found != 0) {
    uint32_t runEnd = found;
    for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
      if (taken_.count(*it) != 0) {
        skip_[*it] = runEnd;
      } else {
        runEnd = *it;
      }
    }
  }
  return found == 0 ? 0 : GiveOut(found);
}

}  // namespace notedb
