// Repeating notes: a base note and the chain of instance records that
// stands for its next occurrences.
//
// The base note's `instance` says how many occurrences the chain holds
// ahead, its spareA names the first instance; each instance names its base
// in spareB and the next instance in spareA (0 at the end). Every time the
// base is scheduled, closed, deferred or reset, the chain is rebuilt:
// passed occurrences are removed, the base takes over the occurrence that
// has become current, changed instances are rewritten, surplus ones dropped
// and missing ones created from the repeat rule (foundation's
// NextInstanceTD). An instance edited on its own (specialFlags 0x4000,
// detached) keeps its data; a killed occurrence stays in the chain with
// status 12 while its time still fits the rule.
//
// What one rebuild does is bounded: the chain holds at most
// kMostInstancesKept instances, and the repeats end (the chain's last
// record a killed placeholder) at the repeat-until time or where the rule
// no longer moves forward within the valid times; a repeat-until check
// logs its first few occurrences, not every one.
//
// Instance control numbers are derived from the base's number (below the
// numbers the service issues) and never collide with a note that exists.
// An instance that carries its base's memo number never takes the base's
// memo item with it when it is deleted. Every instance write of one
// rebuild runs with commit-per-write off; the keeper flushes afterwards.
// Views are marked and the service told through keeper_notices.h.
//
// A chain is whole after a keeper stopped at any write: instances are
// written before the base that names them, and the records a change drops
// from a chain are deleted only after the base (ChainRemovals), a killed
// base before its instances. What a stop leaves (instances without a base,
// or outside their base's chain) the builder removes. Records of the
// stored chain are rewritten in place (new times, links, data) only after
// the stored base is marked as being rewritten: a stop before the new base
// is stored leaves the mark, and the builder rebuilds the chain from the
// stored base's rule, so that the chain holds no mix of old and new times.
#ifndef NOTEDB_REPEATING_NOTES_H_
#define NOTEDB_REPEATING_NOTES_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/note_record.h"

namespace notedb {

// The most instances a chain holds ahead: what the repeat dialog takes (four
// digits). A larger count (only a damaged or hostile request carries one)
// is reduced to it, so that one change of a note writes, and logs, no more.
constexpr uint16_t kMostInstancesKept = 9999;

// specialFlags 0x4000 clear on an instance (spareB set).
bool IsAttachedInstance(const olm::NoteRecord& note);
// Status 12: a killed occurrence kept in its chain.
bool IsKilledInstance(const olm::NoteRecord& note);
// Status 10, 12 or 13: never counted, pushed or activated.
bool IsHiddenNote(const olm::NoteRecord& note);
// Status 13: a dead record whose control number may be reused.
bool IsDeadNote(const olm::NoteRecord& note);

// A free control number for instance `index` of base number `baseNumber`
// (owner `ownerId`), never `exclude`. A dead record of the same owner and
// without a memo of its own may be reused: it is deleted first.
uint32_t PickInstanceControlNumber(uint32_t baseNumber, int index, uint32_t ownerId, uint32_t exclude);

// Instance records dropped from a chain, deleted (with their memo items
// unless kept) when Apply is called or the object goes: the caller stores
// the base that no longer names them first.
//
// It also carries the stored base as it was when a rebuild marked it
// before changing records of its chain (kSpecialRewriteInstances stored:
// "this chain is being rewritten"). The caller then stores the base
// whatever else changed, which ends the mark; a stop before that leaves
// the mark for the builder, which rebuilds the chain from the stored rule.
class ChainRemovals {
 public:
  ChainRemovals() = default;
  ~ChainRemovals() { Apply(); }
  ChainRemovals(const ChainRemovals&) = delete;
  ChainRemovals& operator=(const ChainRemovals&) = delete;

  void Add(const olm::NoteRecord& instance, bool keepMemo) { pending_.emplace_back(instance, keepMemo); }
  // Deletes them, in the order they were added.
  void Apply();
  // Forgets them: they stay (the change they belonged to failed), and a
  // marked base is stored again as it was (best effort: else the builder
  // finds the mark at its next run).
  void Discard();

  void BaseMarked(const olm::NoteRecord& unmarked) {
    unmarked_ = unmarked;
    baseMarked_ = true;
  }
  bool HasMarkedBase() const { return baseMarked_; }

 private:
  std::vector<std::pair<olm::NoteRecord, bool>> pending_;
  olm::NoteRecord unmarked_;
  bool baseMarked_ = false;
};

// For ScheduleNote: when the note repeats, rebuilds its chain (a full
// rewrite when specialFlags has 0x8000). The instances it drops go to
// `removals` (deleted at the end of the rebuild when null).
int ExpandIfRepeating(olm::NoteRecord* note, ChainRemovals* removals = nullptr);

// Rebuilds the chain of the note about to be stored (or, for an instance,
// settles its links). The note may be changed; its control number is set
// to 0 when the caller must not store it. keepIndividual keeps detached
// instances and killed occurrences; isClose is set for CloseNote; expand
// asks the service to list the base anew. The instances it drops go to
// `removals`, for the caller to delete once the note is stored (deleted at
// the end of the rebuild when null). 0, or the result of a send to the
// service for an orphaned instance.
int ExpandNoteInstances(olm::NoteRecord* note, bool keepIndividual, bool isClose, bool expand,
                        ChainRemovals* removals = nullptr);

// Kills the stored note's instances: an instance becomes a killed
// occurrence (status 12) and its base's chain is rebuilt (the note's
// control number is then set to 0: nothing more is to be deleted); for a
// base every instance goes to `removals` (deleted at once when null), for
// the caller to delete after the base. *killed tells whether any instance
// was killed.
int KillNoteInstances(olm::NoteRecord* note, bool* killed, ChainRemovals* removals = nullptr);

// An attached instance takes its base's data, keeping its own times,
// links, granularity, absolute time and status; without shared memo
// (0x0100) its memoNumber becomes 0. 0 when the base was read, else -1.
int MergeInstanceWithBase(olm::NoteRecord* note);

// 1 when the stored copy of this instance is a killed occurrence; with
// `apply` that copy then takes the note's status and is stored. Else 0.
int UpdateKilledInstance(const olm::NoteRecord& note, bool apply);

}  // namespace notedb

#endif  // NOTEDB_REPEATING_NOTES_H_
