#include "service/active_note_list.h"

#include <chrono>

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

bool ActiveNoteList::FindActiveNote(uint32_t controlNumber) {
  NoteListLock lock(*this);
  if (!lock.ok()) return false;
  for (const ActiveNoteEntry& e : entries_) {
    if (e.note.controlNumber == controlNumber) return true;
  }
  return false;
}

bool ActiveNoteList::CopyActiveNote(uint32_t controlNumber, NoteRecord* note) {
  NoteListLock lock(*this);
  if (!lock.ok()) return false;
  for (const ActiveNoteEntry& e : entries_) {
    if (e.note.controlNumber == controlNumber) {
      *note = e.note;
      return true;
    }
  }
  return false;
}

int ActiveNoteList::InsertActiveNote(const NoteRecord& note) {
  ActiveNoteEntry entry;
  entry.note = note;
  entry.note.specialFlags &= static_cast<uint16_t>(~kSpecialRewriteInstances);
  {
    NoteListLock lock(*this);
    if (!lock.ok()) return -1;
    entry.serial = nextSerial_++;
    // Later than every entry (the keeper activates notes in the order of
    // their times): at the end, without a walk.
    auto at = entries_.end();
    if (!entries_.empty() && entries_.back().note.absolute >= entry.note.absolute) {
      at = entries_.begin();
      while (at != entries_.end() && at->note.absolute < entry.note.absolute) ++at;
    }
    entries_.insert(at, entry);
  }
  if (onInsert_) onInsert_();
  return 0;
}

int ActiveNoteList::RemoveActiveNote(uint32_t controlNumber) {
  NoteListLock lock(*this);
  if (!lock.ok()) return lock.result();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->note.controlNumber == controlNumber) {
      entries_.erase(it);
      return 0;
    }
  }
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
        continue;
    }
    note.postingTime = 0;
    ++unposted;
  }
  return unposted;
}

void ActiveNoteList::DumpActiveNotes() {
  if (!IsLogOpen()) return;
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

}  // namespace olm
