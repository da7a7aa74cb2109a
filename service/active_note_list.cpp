/*
 * Keeps the active notes in the order of their due times, with an index from control number to
 * entry that spares a walk unless a number is listed more than once. Insertion and removal must
 * change both together. Waiting for the lock is bounded, and when it cannot be had the methods
 * give a failure or an empty result; a size or count of 0 may therefore also mean that the lock
 * was not obtained.
 */
#include "service/active_note_list.h"

#include <chrono>
#include <iterator>

#include "foundation/diagnostic_log.h"
#include "foundation/record_dumps.h"

namespace olm {

ActiveNoteList::ActiveNoteList(std::function<void()> onInsert) : onInsert_(std::move(onInsert)) {}

int ActiveNoteList::LockNoteList() {
  if (!mutex_.try_lock_for(std::chrono::milliseconds(kNoteListLockWaitMs))) return -1;
  return 0;
}

int ActiveNoteList::UnlockNoteList() {
  mutex_.unlock();
  return 0;
}

ActiveNoteList::Entries::iterator ActiveNoteList::FirstWithNumber(uint32_t controlNumber) {
  const auto [first, last] = byNumber_.equal_range(controlNumber);
  if (first == last) return entries_.end();
  // With several entries, the index's order among equal numbers need not be the list's, so the
  // list itself is walked.
  if (std::next(first) == last) return first->second;
  // Listed more than once: the one nearest the head counts.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->note.controlNumber == controlNumber) return it;
  }
  return entries_.end();
}

bool ActiveNoteList::FindActiveNote(uint32_t controlNumber) {
  NoteListLock lock(*this);
  return lock.ok() && FirstWithNumber(controlNumber) != entries_.end();
}

bool ActiveNoteList::CopyActiveNote(uint32_t controlNumber, NoteRecord* note) {
  NoteListLock lock(*this);
  if (!lock.ok()) return false;
  const auto it = FirstWithNumber(controlNumber);
  if (it == entries_.end()) return false;
  *note = it->note;
  return true;
}

int ActiveNoteList::InsertActiveNote(const NoteRecord& note) {
  ActiveNoteEntry entry;
  entry.note = note;
  entry.note.specialFlags &= static_cast<uint16_t>(~kSpecialRewriteInstances);
  {
    NoteListLock lock(*this);
    if (!lock.ok()) return -1;
    entry.serial = nextSerial_++;
    // Before the first entry whose time is equal or later, found from the
    // tail: the keeper activates notes in the order of their times, so the
    // place is at or near the end, even in a list of a million.
    auto at = entries_.end();
    while (at != entries_.begin() && std::prev(at)->note.absolute >= entry.note.absolute) --at;
    // With times 10, 20, 20, 30 a new 20 goes before both others, so among equal times the latest
    // inserted is nearest the head.
    byNumber_.emplace(entry.note.controlNumber, entries_.insert(at, entry));
  }
  // Called outside the lock's scope, so the callback may use the list itself and does not hold up
  // others.
  if (onInsert_) onInsert_();
  return 0;
}

int ActiveNoteList::RemoveActiveNote(uint32_t controlNumber) {
  NoteListLock lock(*this);
  if (!lock.ok()) return lock.result();
  const auto it = FirstWithNumber(controlNumber);
  if (it == entries_.end()) return 0;
  const auto [first, last] = byNumber_.equal_range(controlNumber);
  // Other entries may share the number, so only this entry's index element goes, and it goes
  // first, while the entry's iterator can still be compared.
  for (auto i = first; i != last; ++i) {
    if (i->second == it) {
      byNumber_.erase(i);
      break;
    }
  }
  entries_.erase(it);
  return 0;
}

int ActiveNoteList::UnpostAll() {
  NoteListLock lock(*this);
  if (!lock.ok()) return 0;
  int unposted = 0;
  for (ActiveNoteEntry& e : entries_) {
    NoteRecord& note = e.note;
    if (note.postingTime == 0 || note.type == kNoteInternal) continue;
    switch (note.status) {
      case kStatusAlarmPosted:
        note.status = kStatusAlarmPending;
        break;
      case kStatusStartPosted:
        note.status = kStatusStartPending;
        break;
      case kStatusDeferredPosted:
        note.status = kStatusDeferred;
        break;
      default:
        // Goes on with the next note, not just out of the switch: one in any other status keeps
        // its posting time and is not counted.
        continue;
    }
    note.postingTime = 0;
    ++unposted;
  }
  return unposted;
}

void ActiveNoteList::DumpActiveNotes() {
  if (!IsLogOpen()) return;
  // Works on a copy, so the lock is not held while the log is written.
  std::vector<NoteRecord> notes = Notes();
  for (const NoteRecord& note : notes) DumpNoteRecord(note);
}

std::vector<NoteRecord> ActiveNoteList::Notes() {
  std::vector<NoteRecord> notes;
  NoteListLock lock(*this);
  if (!lock.ok()) return notes;
  notes.reserve(entries_.size());
  for (const ActiveNoteEntry& e : entries_) notes.push_back(e.note);
  return notes;
}

size_t ActiveNoteList::Size() {
  NoteListLock lock(*this);
  return lock.ok() ? entries_.size() : 0;
}

size_t ActiveNoteList::CountDueBefore(uint32_t time) {
  NoteListLock lock(*this);
  if (!lock.ok()) return 0;
  size_t count = 0;
  // The time order lets the walk end at the first note due at `time` or later: 10, 20, 20, 30 with
  // `time` 20 counts 1.
  for (auto it = entries_.begin(); it != entries_.end() && it->note.absolute < time; ++it) ++count;
  return count;
}

}  // namespace olm
