#include "notedb/repeating_notes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "foundation/diagnostic_log.h"
#include "foundation/repeat_engine.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/time_arithmetic.h"
#include "notedb/instance_number_picker.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_notices.h"
#include "notedb/note_store.h"

namespace notedb {
namespace {

using olm::NoteRecord;

constexpr olm::RequestId kStampAsReset = olm::kResetNote;
// A chain never holds more instances than the 16-bit count allows; a
// longer walk means the links form a loop.
constexpr int kMaxChainSteps = 65536 + 2;
// The first occurrences of a repeat-until check are logged, not every one.
constexpr uint16_t kInstanceTimesLogged = 10;

bool IsDetached(const NoteRecord& note) { return (note.specialFlags & olm::kSpecialOwnData) != 0; }

// Reads the stored note of a control number; false when there is none.
bool ReadStored(uint32_t controlNumber, NoteRecord* note) {
  if (controlNumber == 0) return false;
  note->controlNumber = controlNumber;
  return GetNoteByControlNumber(note) == 0;
}

bool ReadLive(uint32_t controlNumber, NoteRecord* note) {
  return ReadStored(controlNumber, note) && !IsDeadNote(*note);
}

void StoreInstance(NoteRecord* instance) {
  StampNoteTimes(kStampAsReset, instance);
  UpdateNoteIfPresent(*instance);
}

// Deletes an instance record. Its memo goes with it unless it is shared
// (the base's flag), the instance is detached, or the number is the base's
// own memo: an instance made from its base carries the base's memo number,
// and the base's memo must outlive every instance.
void DeleteInstanceRecord(ChainRemovals* removals, const NoteRecord& instance, bool shareMemo,
                          uint32_t baseMemoNumber) {
  const bool keepMemo = shareMemo || IsDetached(instance) ||
                        (instance.memoNumber != 0 && instance.memoNumber == baseMemoNumber);
  removals->Add(instance, keepMemo);
}

bool SameTexts(const NoteRecord& a, const NoteRecord& b) {
  return std::memcmp(a.who, b.who, sizeof a.who) == 0 && std::memcmp(a.what, b.what, sizeof a.what) == 0 &&
         std::memcmp(a.where, b.where, sizeof a.where) == 0 &&
         std::memcmp(a.comment, b.comment, sizeof a.comment) == 0;
}

void CopyTexts(NoteRecord* to, const NoteRecord& from) {
  std::memcpy(to->who, from.who, sizeof to->who);
  std::memcpy(to->what, from.what, sizeof to->what);
  std::memcpy(to->where, from.where, sizeof to->where);
  std::memcpy(to->comment, from.comment, sizeof to->comment);
}

uint32_t PickNumber(uint32_t base, int index, uint32_t ownerId, std::initializer_list<uint32_t> excluded) {
  return InstanceNumberPicker(base, ownerId).Pick(index, excluded);
}

void SendNote(olm::RequestId id, const NoteRecord& note) { SendNoteToService(id, note); }

// The base note takes the occurrence `r` over: it becomes a copy of it that
// keeps the base's identity, due time, status and stamps.
void BaseTakesOver(NoteRecord* n, const NoteRecord& r, bool* expand) {
  SendNote(olm::kDeactivateNote, *n);
  const NoteRecord old = *n;
  *n = r;
  n->controlNumber = old.controlNumber;
  n->absolute = old.absolute;
  n->status = old.status;
  n->postingTime = old.postingTime;
  n->networkStamp = old.networkStamp;
  n->spareB = 0;
  n->spareA = r.spareA;
  n->granularity = std::min(old.granularity, r.granularity);
  if (n->status < olm::kStatusClosed) {
    n->specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
    SendNote(olm::kResetNote, *n);
  }
  *expand = false;
}

// The occurrence after `t`, or 0 when the repeats have ended: past the
// repeat-until time, or a rule that no longer moves forward within the
// valid times (one stuck at the end of the range would give the same time
// again and again).
uint32_t NextOccurrence(uint32_t t, const NoteRecord& n) {
  const uint32_t next = olm::NextInstanceTD(t, n, t);
  return next >= olm::kFirstValidTime && next < olm::kLastValidTime && next > t ? next : 0;
}

// The count is kept within what a repeating note can ask for, and with a
// repeat-until time it shrinks to the occurrences left before the cutoff.
void ApplyRepeatCutoff(NoteRecord* n) {
  if (!olm::NoteRepeats(*n)) {
    n->instance = 0;
    return;
  }
  if (n->instance > kMostInstancesKept) {
    // No dialog asks for more; a damaged or hostile request would make
    // every change of the note write and log tens of thousands.
    olm::LogWithUnsigned("Instance count above the most kept: %ld\n", n->instance);
    n->instance = kMostInstancesKept;
  }
  if (n->periodCutoff <= olm::kFirstValidTime || n->instance == 0) return;
  olm::LogWithUnsigned("Checking repeat until cutoff: %ld\n", n->periodCutoff);
  uint32_t t = n->startTime;
  for (uint16_t found = 0; found < n->instance; ++found) {
    t = NextOccurrence(t, *n);
    if (found < kInstanceTimesLogged) olm::LogWithUnsigned("... instance time: %ld\n", t);
    if (t == 0) {
      n->instance = found;
      olm::LogWithUnsigned("Cutoff applied, instance count reduced to: %ld\n", found);
      return;
    }
  }
}

// Instance times: a start that differs from the occurrence's nominal time
// keeps that time in instanceTime.
void ApplyBaseTimeRule(NoteRecord* n, const NoteRecord& stored) {
  const uint32_t baseTime = olm::GetRepeatBaseTime(stored);
  if (n->startTime == baseTime) {
    n->specialFlags &= static_cast<uint16_t>(~olm::kSpecialRepeatFromInstance);
  } else {
    n->instanceTime = baseTime;
    n->specialFlags |= olm::kSpecialRepeatFromInstance;
  }
}

int ExpandInstance(NoteRecord* n, bool isClose) {
  NoteRecord stored;
  if (ReadLive(n->controlNumber, &stored)) {
    n->spareA = stored.spareA;
    n->spareB = stored.spareB;
    ApplyBaseTimeRule(n, stored);
    return 0;
  }
  NoteRecord base;
  if (!ReadLive(n->spareB, &base)) {
    // An orphan: the service numbers it anew and sends it back as a plain
    // note.
    n->period = 0;
    n->instance = 0;
    n->periodFlags = 0;
    n->periodMask = 0;
    n->spareA = 0;
    n->spareB = 0;
    n->instanceTime = 0;
    n->specialFlags = 0;
    n->controlNumber = 0;
    return SendNoteToService(olm::kResetNote, *n);
  }
  if (n->spareA == base.spareA) {
    // The base's own occurrence: the service resets the base and sends it
    // back to be stored.
    n->controlNumber = base.controlNumber;
    n->spareA = base.spareA;
    n->spareB = base.spareB;
    if (n->status < olm::kStatusClosed) {
      n->specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
      ApplyBaseTimeRule(n, base);
      if (n->startTime > CurrentTime()) {
        SendNote(olm::kResetNote, *n);
      } else if (isClose) {
        SendNote(olm::kCloseNote, *n);
      } else if (KeeperRole() == olm::kRoleKeeper) {
        SendNote(olm::kDeactivateNote, *n);
        SendNote(olm::kActivateNote, *n);
      }
    }
    n->controlNumber = 0;
    return 0;
  }
  ApplyBaseTimeRule(n, base);
  return 0;
}

// Saves the engine's commit mode, turns commit-per-write off, and puts it
// back when it goes.
class DeferredCommitScope {
 public:
  DeferredCommitScope() {
    GetDeferredCommit(&saved_);
    SetDeferredCommit(true);
  }
  ~DeferredCommitScope() { SetDeferredCommit(saved_ != 0); }
  DeferredCommitScope(const DeferredCommitScope&) = delete;
  DeferredCommitScope& operator=(const DeferredCommitScope&) = delete;

 private:
  int saved_ = 0;
};

}  // namespace

void ChainRemovals::Apply() {
  baseMarked_ = false;
  if (pending_.empty()) return;
  DatabaseLock lock(DatabaseMutex());
  for (auto& [instance, keepMemo] : pending_) DeleteNote(&instance, keepMemo ? kDeleteKeepsMemo : 0);
  pending_.clear();
}

void ChainRemovals::Discard() {
  pending_.clear();
  if (!baseMarked_) return;
  baseMarked_ = false;
  DatabaseLock lock(DatabaseMutex());
  if (UpdateNote(unmarked_) != 0) olm::LogWithUnsigned("Can't unmark repeating note: %lu\n", unmarked_.controlNumber);
}

bool IsAttachedInstance(const NoteRecord& note) { return note.spareB != 0 && !IsDetached(note); }
bool IsKilledInstance(const NoteRecord& note) { return note.status == olm::kStatusKilledInstance; }
bool IsDeadNote(const NoteRecord& note) { return note.status == olm::kStatusDead; }
bool IsHiddenNote(const NoteRecord& note) {
  return note.status == olm::kStatusKilled || note.status == olm::kStatusKilledInstance ||
         note.status == olm::kStatusDead;
}

uint32_t PickInstanceControlNumber(uint32_t baseNumber, int index, uint32_t ownerId, uint32_t exclude) {
  DatabaseLock lock(DatabaseMutex());
  return PickNumber(baseNumber, index, ownerId, {exclude});
}

int ExpandIfRepeating(NoteRecord* note, ChainRemovals* removals) {
  if (!olm::NoteRepeats(*note)) return 0;
  return ExpandNoteInstances(note, false, false, (note->specialFlags & olm::kSpecialRewriteInstances) != 0,
                             removals);
}

int ExpandNoteInstances(NoteRecord* n, bool keepIndividual, bool isClose, bool expand, ChainRemovals* removals) {
  DatabaseLock lock(DatabaseMutex());
  ChainRemovals atTheEnd;
  if (removals == nullptr) removals = &atTheEnd;
  if (n->status == 0) return 0;
  if (n->spareB != 0) return ExpandInstance(n, isClose);
  ApplyRepeatCutoff(n);

  const int count = n->instance;
  int i = 1;
  const bool shareMemo = (n->specialFlags & olm::kSpecialSharedMemo) != 0;
  // O: the template of new and refreshed instances.
  NoteRecord o = *n;
  if (IsDetached(*n)) o.controlNumber = 0;
  bool useTemplate = false;
  uint32_t exclude = 0;
  uint32_t baseMemo = n->memoNumber;

  uint32_t next;
  bool storedHadInstances = false;
  NoteRecord stored;
  const bool haveStored = ReadLive(n->controlNumber, &stored);
  if (haveStored) {
    next = stored.spareA;
    storedHadInstances = stored.spareA != 0 || stored.instance != 0;
    if (stored.memoNumber != 0 && baseMemo == 0) baseMemo = stored.memoNumber;
    if (o.controlNumber == 0 && !IsDetached(stored)) {
      o = stored;
      useTemplate = true;
    }
    if (!isClose && keepIndividual && count != 0 && IsDetached(*n)) {
      const uint32_t storedTime = olm::GetRepeatBaseTime(stored);
      if (n->startTime != storedTime) {
        n->instanceTime = storedTime;
        n->specialFlags |= olm::kSpecialRepeatFromInstance;
        expand = true;
      }
    } else {
      n->specialFlags &= static_cast<uint16_t>(~olm::kSpecialRepeatFromInstance);
    }
  } else {
    next = n->spareA;
  }
  if (!expand && count == 0 && !storedHadInstances) return 0;

  MarkViewsForNote(nullptr);
  DeferredCommitScope deferred;

  if (count > 0) {
    if (next == 0) next = PickNumber(n->controlNumber, 1, n->ownerId, {exclude});
    n->spareA = next;
  } else {
    n->spareA = 0;
  }

  // Before the first record of the stored chain changes, the stored base
  // says the chain is being rewritten (see the header).
  const NoteRecord unmarked = stored;
  auto storeChainRecord = [&](NoteRecord* record) {
    if (haveStored && !removals->HasMarkedBase() && unmarked.spareA != 0) {
      NoteRecord marked = unmarked;
      marked.specialFlags |= olm::kSpecialRewriteInstances;
      if (UpdateNote(marked) == 0) removals->BaseMarked(unmarked);
    }
    StoreInstance(record);
  };

  // Walk the existing chain.
  uint32_t t = olm::GetRepeatBaseTime(*n);
  bool lookingForCurrent = true;
  bool ended = false;  // the repeats ended within the stored chain
  NoteRecord s;
  for (int steps = 0; next != 0 && steps < kMaxChainSteps && ReadLive(next, &s); ++steps) {
    if (o.controlNumber == 0 && !IsDetached(s)) o = s;
    if (lookingForCurrent) {
      const uint32_t nowish = std::min(n->startTime, CurrentTime());
      const uint32_t sTime = olm::GetRepeatBaseTime(s);
      if (sTime < nowish) {
        // A passed occurrence.
        n->spareA = s.spareA;
        exclude = s.controlNumber;
        DeleteInstanceRecord(removals, s, shareMemo, baseMemo);
        next = s.spareA;
        continue;
      }
      lookingForCurrent = false;
      if (sTime == olm::GetRepeatBaseTime(*n)) {
        // The base's own occurrence.
        n->spareA = s.spareA;
        if (s.status >= olm::kStatusClosed) {
          n->status = s.status == olm::kStatusClosed ? static_cast<int16_t>(olm::kStatusKilledInstance) : s.status;
        }
        if (IsDetached(s) || IsDetached(*n)) {
          if (!IsDetached(s) && useTemplate) {
            const NoteRecord keep = s;
            s = o;
            s.startTime = keep.startTime;
            s.endTime = keep.endTime;
            s.duration = keep.duration;
            s.deferTime = keep.deferTime;
            s.controlNumber = keep.controlNumber;
            // Its links stay: the base takes over its successor.
            s.spareA = keep.spareA;
            s.spareB = keep.spareB;
            o.controlNumber = keep.controlNumber;
            s.specialFlags &= static_cast<uint16_t>(~olm::kSpecialOwnData);
          }
          if (IsDetached(s) && !IsDetached(*n)) useTemplate = true;
          if (IsDetached(*n) && n->memoNumber != 0 && !shareMemo && s.memoNumber != n->memoNumber) {
            DeleteItemByNumber(n->memoNumber);
          }
          BaseTakesOver(n, s, &expand);
        }
        // After a takeover the base may name the occurrence's memo.
        DeleteInstanceRecord(removals, s, shareMemo || (s.memoNumber != 0 && s.memoNumber == n->memoNumber), baseMemo);
        exclude = s.controlNumber;
        next = s.spareA;
        continue;
      }
    }

    next = s.spareA;
    if (i > count || ended) {
      DeleteInstanceRecord(removals, s, shareMemo, baseMemo);
      ++i;
      continue;
    }
    t = NextOccurrence(t, *n);
    if (t == 0) {
      // The repeats end before this occurrence: it stays as the chain's
      // last record, a killed placeholder, as a chain made anew ends, and
      // whatever follows it goes.
      ended = true;
      if (s.status != olm::kStatusKilledInstance || s.spareA != 0) {
        s.status = olm::kStatusKilledInstance;
        s.spareA = 0;
        storeChainRecord(&s);
      }
      ++i;
      continue;
    }
    const bool keptKill = keepIndividual && IsKilledInstance(s) && t == olm::GetRepeatBaseTime(s);
    bool changed = false;
    if (i == count && s.spareA != 0 && !keptKill) {
      s.spareA = 0;
      changed = true;
    }
    if (s.spareA == 0 && (i < count || keptKill)) {
      next = PickNumber(n->controlNumber, i, n->ownerId, {exclude, s.controlNumber});
      s.spareA = next;
      changed = true;
    }
    if (keptKill) {
      // The killed occurrence keeps its place in time without counting.
      if (changed) storeChainRecord(&s);
      continue;
    }

    const bool refreshFromTemplate = useTemplate && o.controlNumber != 0 && (!keepIndividual || IsAttachedInstance(s));
    const bool needsRewrite =
        !keepIndividual || t != olm::GetRepeatBaseTime(s) || n->duration != s.duration || n->backoff != s.backoff ||
        refreshFromTemplate ||
        (keepIndividual && IsAttachedInstance(s) &&
         (n->groupId != s.groupId || n->ownerId != s.ownerId || !SameTexts(*n, s)));
    if (needsRewrite) {
      bool timesChanged = false;
      if (refreshFromTemplate) {
        if (s.memoNumber != 0 && s.memoNumber != o.memoNumber && s.memoNumber != baseMemo) {
          DeleteItemByNumber(s.memoNumber);
        }
        const NoteRecord keep = s;
        s = o;
        s.controlNumber = keep.controlNumber;
        s.spareA = keep.spareA;
        s.spareB = keep.spareB;
        s.postingTime = keep.postingTime;
        s.networkStamp = keep.networkStamp;
        s.specialFlags &= static_cast<uint16_t>(~olm::kSpecialOwnData);
        s.deferTime = 0;
      }
      if (IsDetached(s) && keepIndividual && s.startTime != t) {
        s.instanceTime = t;
        s.specialFlags |= olm::kSpecialRepeatFromInstance;
      } else {
        if (s.startTime != t) {
          s.startTime = t;
          s.endTime = s.duration + t;
          timesChanged = true;
        }
        s.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRepeatFromInstance);
      }
      if (!keepIndividual) {
        if (s.duration != n->duration) {
          s.duration = n->duration;
          s.endTime = s.startTime + s.duration;
          timesChanged = true;
        }
        if (s.backoff != n->backoff) {
          s.backoff = n->backoff;
          timesChanged = true;
        }
        s.groupId = n->groupId;
        s.ownerId = n->ownerId;
        CopyTexts(&s, *n);
        s.specialFlags &= static_cast<uint16_t>(~olm::kSpecialOwnData);
        if (s.memoNumber != 0 && s.memoNumber != n->memoNumber) {
          if (s.memoNumber != baseMemo) DeleteItemByNumber(s.memoNumber);
          s.memoNumber = n->memoNumber;
        }
      }
      if (timesChanged) {
        s.granularity = static_cast<int16_t>(olm::GetTimeGranularityUpTo(n->granularity, s.startTime));
        s.status = s.backoff != 0 ? olm::kStatusAlarmPending : olm::kStatusStartPending;
      }
      storeChainRecord(&s);
    } else if (changed) {
      storeChainRecord(&s);
    }
    ++i;
  }

  if (lookingForCurrent && isClose && IsDetached(*n) && IsAttachedInstance(o)) BaseTakesOver(n, o, &expand);

  // Create the missing instances.
  s = o;
  s.specialFlags &= static_cast<uint16_t>(~olm::kSpecialOwnData);
  // Nothing is deleted from here on but by the picker, and every number it
  // gives out is stored before the next pick (or excluded from it): one
  // picker serves the whole run.
  InstanceNumberPicker picker(n->controlNumber, n->ownerId);
  if (next == 0 && i <= count && !ended) {
    next = picker.Pick(i, {exclude});
    if (n->spareA == 0) n->spareA = next;
  }
  while (i <= count && next != 0 && !ended) {
    t = NextOccurrence(t, *n);
    s.startTime = t;
    s.endTime = s.duration + t;
    s.controlNumber = next;
    const bool last = i >= count || t == 0;
    next = last ? 0 : picker.Pick(i + 1, {exclude, s.controlNumber});
    s.spareA = next;
    s.spareB = n->controlNumber;
    s.granularity = static_cast<int16_t>(olm::GetTimeGranularityUpTo(n->granularity, t));
    if (s.status < olm::kStatusClosed) {
      // No further occurrence: the chain ends in a killed placeholder.
      s.status = t == 0 ? olm::kStatusKilledInstance
                        : (s.backoff != 0 ? olm::kStatusAlarmPending : olm::kStatusStartPending);
    }
    s.networkStamp = 0;
    StoreInstance(&s);
    ++i;
    if (last) break;
  }

  if (expand && n->status < olm::kStatusClosed) {
    if (KeeperRole() == olm::kRoleKeeper) SendNote(olm::kDeactivateNote, *n);
    n->specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
    if (KeeperRole() == olm::kRoleKeeper) SendNote(olm::kActivateNote, *n);
  }
  return 0;
}

int KillNoteInstances(NoteRecord* n, bool* killed, ChainRemovals* removals) {
  DatabaseLock lock(DatabaseMutex());
  ChainRemovals atOnce;
  if (removals == nullptr) removals = &atOnce;
  *killed = false;
  NoteRecord stored;
  if (!ReadLive(n->controlNumber, &stored)) return 0;
  if (stored.spareB != 0) {
    MarkViewsForNote(&stored);
    *killed = true;
    stored.status = olm::kStatusKilledInstance;
    StoreInstance(&stored);
    NoteRecord base;
    if (ReadLive(stored.spareB, &base)) {
      const NoteRecord before = base;
      // Dropped instances go after the base is stored.
      ChainRemovals dropped;
      ExpandNoteInstances(&base, true, false, false, &dropped);
      // The rebuild may have dropped passed instances: the stored base must
      // name the chain as it now stands.
      uint8_t a[olm::kNoteRecordSize];
      uint8_t b[olm::kNoteRecordSize];
      olm::EncodeNoteRecord(before, a);
      olm::EncodeNoteRecord(base, b);
      if (base.controlNumber != 0 && (dropped.HasMarkedBase() || std::memcmp(a, b, sizeof a) != 0)) {
        StoreInstance(&base);
      }
    }
    n->controlNumber = 0;
    return 0;
  }
  DeferredCommitScope deferred;
  const bool shareMemo = (stored.specialFlags & olm::kSpecialSharedMemo) != 0;
  uint32_t next = stored.spareA;
  NoteRecord s;
  for (int steps = 0; next != 0 && steps < kMaxChainSteps && ReadLive(next, &s); ++steps) {
    MarkViewsForNote(&s);
    *killed = true;
    SendNote(olm::kDeactivateNote, s);
    DeleteInstanceRecord(removals, s, shareMemo, stored.memoNumber);
    next = s.spareA;
  }
  return 0;
}

int MergeInstanceWithBase(NoteRecord* n) {
  if (!IsAttachedInstance(*n)) return 0;
  DatabaseLock lock(DatabaseMutex());
  NoteRecord base;
  const bool found = ReadStored(n->spareB, &base);
  if (found && !IsDeadNote(base) && !IsDetached(base)) {
    const NoteRecord own = *n;
    *n = base;
    n->controlNumber = own.controlNumber;
    n->startTime = own.startTime;
    n->endTime = own.endTime;
    n->duration = own.duration;
    n->spareB = own.spareB;
    n->spareA = own.spareA;
    n->granularity = own.granularity;
    n->absolute = own.absolute;
    n->status = own.status;
  }
  if ((n->specialFlags & olm::kSpecialSharedMemo) == 0) n->memoNumber = 0;
  return found ? 0 : -1;
}

int UpdateKilledInstance(const NoteRecord& n, bool apply) {
  if (n.spareB == 0) return 0;
  DatabaseLock lock(DatabaseMutex());
  NoteRecord stored;
  if (!ReadStored(n.controlNumber, &stored) || !IsKilledInstance(stored)) return 0;
  if (apply) {
    stored.status = n.status;
    StoreInstance(&stored);
  }
  return 1;
}

}  // namespace notedb
