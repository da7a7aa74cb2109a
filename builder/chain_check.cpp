#include "builder/chain_check.h"

#include <map>
#include <set>
#include <vector>

#include "builder/database_layout.h"
#include "builder/definition_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/repeat_engine.h"
#include "foundation/time_arithmetic.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/isam/record_operations.h"
#include "platform/system/byte_codec.h"

namespace builder {
namespace {

using olm::NoteRecord;

// A chain never holds more records than the 16-bit count allows and its
// killed occurrences; a longer walk means the links form a loop.
constexpr size_t kMaxChainLength = 2 * 65536;
constexpr uint16_t kTimesInSpares = olm::kSpecialFromInSpareA | olm::kSpecialUntilInSpareB;

using Notes = std::map<uint32_t, NoteRecord>;

bool IsDead(const NoteRecord& n) { return n.status == olm::kStatusDead; }
bool HasTimesInSpares(const NoteRecord& n) { return (n.specialFlags & kTimesInSpares) != 0; }
bool IsInstance(const NoteRecord& n) { return n.spareB != 0 && !IsDead(n) && !HasTimesInSpares(n); }
bool IsBase(const NoteRecord& n) { return n.spareB == 0 && !IsDead(n) && !HasTimesInSpares(n); }

int ReadAllNotes(Notes* notes) {
  uint8_t raw[olm::kNoteRecordSize];
  int rc = isam::GetFirstRecord(kNoteControlKey, raw);
  for (; rc == 0; rc = isam::GetNextRecord(kNoteControlKey, raw)) {
    const NoteRecord note = olm::DecodeNoteRecord(raw);
    (*notes)[note.controlNumber] = note;
  }
  return rc == isam::kEndOfFile ? 0 : rc;
}

int Position(int key, uint32_t controlNumber, uint8_t* record) {
  uint8_t raw[4];
  sys::StoreU32(raw, controlNumber);
  return isam::GetRecordByKey(key, raw, record);
}

// The check's changes to the note file, with the notes as they now stand.
class ChainMender {
 public:
  explicit ChainMender(Notes* notes) : notes_(*notes) {}

  int Remove(uint32_t controlNumber) {
    auto it = notes_.find(controlNumber);
    if (it == notes_.end()) return 0;
    const uint32_t memo = it->second.memoNumber;
    uint8_t raw[olm::kNoteRecordSize];
    if (const int rc = Position(kNoteControlKey, controlNumber, raw)) return rc;
    if (const int rc = isam::DeleteRecord(kNoteFileNumber)) return rc;
    notes_.erase(it);
    if (memo != 0 && !MemoNamed(memo)) RemoveMemo(memo);
    return 0;
  }

  int Store(const NoteRecord& note) {
    uint8_t raw[olm::kNoteRecordSize];
    uint8_t stored[olm::kNoteRecordSize];
    olm::EncodeNoteRecord(note, raw);
    int rc;
    if (notes_.count(note.controlNumber) != 0) {
      rc = Position(kNoteControlKey, note.controlNumber, stored);
      if (rc == 0) rc = isam::RewriteRecord(kNoteFileNumber, raw);
    } else {
      rc = isam::AddRecord(kNoteFileNumber, raw);
    }
    if (rc == 0) notes_[note.controlNumber] = note;
    return rc;
  }

  // A number no note has, for instance `index` of `base`: the instance's
  // candidate, else the first free number above it.
  uint32_t FreeNumber(uint32_t base, int index) const {
    for (uint32_t n = olm::InstanceNumberCandidate(base, index); n != 0; ++n) {
      if (notes_.count(n) == 0) return n;
    }
    return 0;
  }

 private:
  bool MemoNamed(uint32_t memo) const {
    for (const auto& [number, note] : notes_) {
      if (note.memoNumber == memo) return true;
    }
    return false;
  }

  // A memo that cannot be found or removed stays: it costs space only.
  void RemoveMemo(uint32_t memo) {
    std::vector<uint8_t> buffer(olm::kNoteRecordSize);
    uint8_t raw[4];
    sys::StoreU32(raw, memo);
    if (isam::GetRecordByKey(kItemControlKey, raw, buffer.data()) != 0) return;
    isam::DeleteVariableRecord(kItemFileNumber);
  }

  Notes& notes_;
};

// The records of the base's chain, in order; false when the chain is not
// whole.
bool WalkChain(const Notes& notes, const NoteRecord& base, std::vector<uint32_t>* chain) {
  std::set<uint32_t> seen;
  for (uint32_t next = base.spareA; next != 0;) {
    auto it = notes.find(next);
    if (it == notes.end() || !IsInstance(it->second) || it->second.spareB != base.controlNumber) return false;
    if (!seen.insert(next).second || chain->size() >= kMaxChainLength) return false;
    chain->push_back(next);
    next = it->second.spareA;
  }
  return true;
}

// A new instance of `base` at time `t`, as the keeper makes one.
NoteRecord MakeInstance(const NoteRecord& base, uint32_t t, uint32_t controlNumber) {
  NoteRecord s = base;
  s.specialFlags &= static_cast<uint16_t>(
      ~(olm::kSpecialOwnData | olm::kSpecialRepeatFromInstance | olm::kSpecialRewriteInstances));
  s.instanceTime = 0;
  s.startTime = t;
  s.endTime = s.duration + t;
  s.controlNumber = controlNumber;
  s.spareA = 0;
  s.spareB = base.controlNumber;
  s.granularity = static_cast<int16_t>(olm::GetTimeGranularityUpTo(base.granularity, t));
  if (s.status < olm::kStatusClosed) {
    s.status = s.backoff != 0 ? olm::kStatusAlarmPending : olm::kStatusStartPending;
  }
  s.networkStamp = 0;
  return s;
}

// Rebuilds the chain of `base` from its rule (see the header); a base
// marked as being rewritten is stored without its mark.
int RebuildChain(ChainMender* mender, const Notes& notes, NoteRecord base) {
  const bool marked = (base.specialFlags & olm::kSpecialRewriteInstances) != 0;
  base.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
  std::map<uint32_t, uint32_t> byTime;  // nominal time -> instance, the first met
  std::vector<uint32_t> others;
  for (const auto& [number, note] : notes) {
    if (!IsInstance(note) || note.spareB != base.controlNumber) continue;
    if (!byTime.emplace(olm::GetRepeatBaseTime(note), number).second) others.push_back(number);
  }
  std::vector<NoteRecord> chain;
  const int count = olm::NoteRepeats(base) ? base.instance : 0;
  uint32_t t = olm::GetRepeatBaseTime(base);
  for (int counted = 0; counted < count && chain.size() < kMaxChainLength;) {
    t = olm::NextInstanceTD(t, base, t);
    if (t < olm::kFirstValidTime) break;  // the repeat has ended
    auto kept = byTime.find(t);
    if (kept != byTime.end()) {
      chain.push_back(notes.at(kept->second));
      byTime.erase(kept);
      if (chain.back().status == olm::kStatusKilledInstance) continue;  // takes its place, not a count
    } else {
      const uint32_t number = mender->FreeNumber(base.controlNumber, counted + 1);
      if (number == 0) break;
      chain.push_back(MakeInstance(base, t, number));
      // Stored at once, so that the next free number is another.
      if (const int rc = mender->Store(chain.back())) return rc;
    }
    ++counted;
  }
  for (const auto& [time, number] : byTime) others.push_back(number);

  // Linked from the last to the first, so that every link names a record
  // that is there; the base last.
  uint32_t next = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->spareA != next || notes.count(it->controlNumber) == 0) {
      it->spareA = next;
      if (const int rc = mender->Store(*it)) return rc;
    }
    next = it->controlNumber;
  }
  if (base.spareA != next || marked) {
    base.spareA = next;
    if (const int rc = mender->Store(base)) return rc;
  }
  for (uint32_t number : others) {
    if (const int rc = mender->Remove(number)) return rc;
  }
  olm::LogWithUnsigned("Chain of repeating note rebuilt from its rule: %lu\n", base.controlNumber);
  return 0;
}

int MendChains(Notes* notes) {
  ChainMender mender(notes);
  // Instances whose base is gone.
  std::vector<uint32_t> orphans;
  for (const auto& [number, note] : *notes) {
    if (!IsInstance(note)) continue;
    auto base = notes->find(note.spareB);
    if (base == notes->end() || !IsBase(base->second)) orphans.push_back(number);
  }
  for (uint32_t number : orphans) {
    if (const int rc = mender.Remove(number)) return rc;
    olm::LogWithUnsigned("Instance without its repeating note removed: %lu\n", number);
  }

  // Every base, and the instances that name each: gathered in one pass, so
  // that the check costs one walk of the notes and not one per base (a
  // note that does not repeat counts as a base with an empty chain). What
  // is mended below for one base touches no other base's instances, so
  // the lists hold for each base when its turn comes.
  std::vector<uint32_t> bases;
  std::map<uint32_t, std::vector<uint32_t>> instancesOf;
  for (const auto& [number, note] : *notes) {
    if (IsBase(note)) bases.push_back(number);
    if (IsInstance(note)) instancesOf[note.spareB].push_back(number);
  }
  for (uint32_t number : bases) {
    const NoteRecord base = notes->at(number);
    std::vector<uint32_t> chain;
    // A keeper stopped while it rewrote the chain in place left the base
    // as it was, marked: the chain may mix old and new times.
    if ((base.specialFlags & olm::kSpecialRewriteInstances) != 0) {
      olm::LogWithUnsigned("Repeating note stopped in a change of its chain: %lu\n", number);
      if (const int rc = RebuildChain(&mender, Notes(*notes), base)) return rc;
      continue;
    }
    if (!WalkChain(*notes, base, &chain)) {
      if (const int rc = RebuildChain(&mender, Notes(*notes), base)) return rc;
      continue;
    }
    // Instances the chain no longer reaches.
    const std::set<uint32_t> reached(chain.begin(), chain.end());
    std::vector<uint32_t> left;
    if (auto instances = instancesOf.find(number); instances != instancesOf.end()) {
      for (uint32_t other : instances->second) {
        if (reached.count(other) == 0) left.push_back(other);
      }
    }
    for (uint32_t other : left) {
      if (const int rc = mender.Remove(other)) return rc;
      olm::LogWithUnsigned("Instance outside its repeating note's chain removed: %lu\n", other);
    }
  }
  return 0;
}

}  // namespace

int CheckRepeatingChains() {
  olm::LogMessage("Checking repeating note chains...\n");
  if (const int rc = isam::OpenIsamDatabase(kDefinitionFileName)) {
    olm::LogMessage("Can't open the database to check its chains: %d\n", rc);
    isam::CloseAllIsamFiles();
    return rc;
  }
  Notes notes;
  int rc = ReadAllNotes(&notes);
  if (rc == 0) rc = MendChains(&notes);
  if (rc != 0) olm::LogMessage("Repeating note chain check failed: %d\n", rc);
  const int closed = isam::CloseAllIsamFiles();
  if (rc == 0 && closed != 0) {
    olm::LogMessage("ISAM close error after chain check: %d\n", isam::IsamError());
    rc = isam::IsamError();
  }
  return rc;
}

}  // namespace builder
