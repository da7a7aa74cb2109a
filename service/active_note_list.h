// The service's list of active notes: every note whose next action (an
// alarm, a start, the end of a deferral) falls within the coming day,
// ordered by the time of that action, so that the timer thread only looks
// at the head.
//
// Invariants:
//  - Entries are ordered by the note's absolute time, ascending, compared
//    unsigned; a new entry goes before the first entry whose absolute time
//    is equal or later, so among equal times the newest comes first.
//  - An entry is found by its note's control number; the first match from
//    the head counts. An index by control number finds it without a walk
//    (a list of a million past-due notes is searched for every note the
//    keeper activates); it holds every entry of the list and nothing else.
//  - Every walk, insertion and removal happens under the note list lock, a
//    lock its holder may take again (the timer holds it across a whole
//    walk and calls the note handlers, which take it too). A request for
//    the lock waits at most 60 s.
//  - Each entry carries a serial number of its own, never reused, so that
//    a walk can tell whether the entry it meant to visit next is still the
//    same entry after a handler changed the list.
#ifndef SERVICE_ACTIVE_NOTE_LIST_H_
#define SERVICE_ACTIVE_NOTE_LIST_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/note_record.h"

namespace olm {

// How long a request for the note list lock waits.
constexpr int kNoteListLockWaitMs = 60000;

struct ActiveNoteEntry {
  NoteRecord note;
  uint64_t serial = 0;
};

class ActiveNoteList {
 public:
  // `onInsert` is called after every insertion, outside the lock (the
  // service wakes its timer there).
  explicit ActiveNoteList(std::function<void()> onInsert = {});
  ActiveNoteList(const ActiveNoteList&) = delete;
  ActiveNoteList& operator=(const ActiveNoteList&) = delete;

  // 0, or -1 when the lock was not granted within 60 s.
  int LockNoteList();
  int UnlockNoteList();

  // True when a note with this control number is listed (false also when
  // the lock fails).
  bool FindActiveNote(uint32_t controlNumber);
  // The listed note with this control number, copied; false when absent.
  bool CopyActiveNote(uint32_t controlNumber, NoteRecord* note);

  // Lists a copy of the note (bit 0x8000 of its specialFlags cleared).
  // Result 0, or -1 when the lock was not granted.
  int InsertActiveNote(const NoteRecord& note);

  // Unlinks the first entry with the note's control number. Result 0
  // (also when there was none), or the lock's error.
  int RemoveActiveNote(uint32_t controlNumber);

  // Request 2: every entry's note dumped to the log, head first, while
  // the log is open.
  void DumpActiveNotes();

  // The reporter the notes were posted to has gone without answering:
  // every posted note (internal notes aside) waits again in the status it
  // was posted from, to be posted to the next reporter. Gives how many.
  int UnpostAll();

  // The horizon: notes due later are left to the keeper's next
  // activation. 0 until the first GetActiveNotes.
  uint32_t TimeLimit() const { return timeLimit_.load(); }
  void SetTimeLimit(uint32_t limit) { timeLimit_.store(limit); }

  // A copy of the notes, head first (for tests and diagnostics).
  std::vector<NoteRecord> Notes();
  size_t Size();
  // How many entries are due before `time` (a walk from the head).
  size_t CountDueBefore(uint32_t time);

  // The entries, for a walk by the holder of the lock. Iterators of other
  // entries stay valid while entries are inserted and removed.
  std::list<ActiveNoteEntry>& EntriesWhileLocked() { return entries_; }

 private:
  std::recursive_timed_mutex mutex_;
  using Entries = std::list<ActiveNoteEntry>;
  // The first entry from the head with this control number, or end().
  // Called with the lock held.
  Entries::iterator FirstWithNumber(uint32_t controlNumber);

  Entries entries_;
  std::unordered_multimap<uint32_t, Entries::iterator> byNumber_;
  uint64_t nextSerial_ = 1;
  std::atomic<uint32_t> timeLimit_{0};
  std::function<void()> onInsert_;
};

// Holds the note list lock for a scope; `ok()` tells whether it was granted.
class NoteListLock {
 public:
  explicit NoteListLock(ActiveNoteList& list) : list_(list), rc_(list.LockNoteList()) {}
  ~NoteListLock() {
    if (rc_ == 0) list_.UnlockNoteList();
  }
  NoteListLock(const NoteListLock&) = delete;
  NoteListLock& operator=(const NoteListLock&) = delete;
  bool ok() const { return rc_ == 0; }
  int result() const { return rc_; }

 private:
  ActiveNoteList& list_;
  int rc_;
};

}  // namespace olm

#endif  // SERVICE_ACTIVE_NOTE_LIST_H_
