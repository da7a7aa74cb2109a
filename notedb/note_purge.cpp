/*
 * Deletes the notes of a time range by walking the whole time index under the database lock.
 * IsPurgeable picks the candidates, and a caller's decision function can then spare single notes.
 * The walk depends on the engine's current record, so whatever moves it must restore it before the
 * next step.
 */
#include "notedb/note_purge.h"

#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/note_store.h"

namespace notedb {
namespace {

bool InRange(uint32_t t, uint32_t from, uint32_t to) { return t >= from && t <= to; }

}  // namespace

bool IsPurgeable(uint32_t from, uint32_t to, const olm::NoteRecord& note) {
  if (note.startTime == olm::kPhoneBookStartTime) return false;
  // All three times must lie within the range, bounds included: for 1000 to 2000, a note that
  // starts at 1500 and ends at 2100 stays.
  if (!InRange(note.startTime, from, to) || !InRange(note.endTime, from, to) || !InRange(note.absolute, from, to)) {
    return false;
  }
  const bool undated = note.startTime < olm::kFirstValidTime && note.endTime < olm::kFirstValidTime &&
                       note.absolute < olm::kFirstValidTime;
  if (!undated) return true;
  // An undated note is judged by its posting time, or by its control number when that is 0, and
  // goes only if closed or killed.
  const uint32_t stamp = note.postingTime != 0 ? note.postingTime : note.controlNumber;
  return InRange(stamp, from, to) && (note.status == olm::kStatusClosed || note.status == olm::kStatusKilled);
}

int DBPurgeNoteRange(uint32_t from, uint32_t to, PurgeDecision decide) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  int result = 0;
  uint8_t bytes[olm::kNoteRecordSize];
  // The engine's current record leads the walk: a deletion leaves it on the
  // deleted note, so the next step continues after it.
  int rc = isam::GetFirstRecord(kNoteTimeIndex, bytes);
  while (rc == 0) {
    olm::NoteRecord note = olm::DecodeNoteRecord(bytes);
    bool purge = IsPurgeable(from, to, note);
    // PurgeCallback would agree to everything, so it is recognised by its address and treated like
    // null, without a call.
    if (purge && decide != nullptr && decide != PurgeCallback) {
      purge = decide(from, to, note) != 0;
      // The decision may have read other notes: stand on this one again.
      uint8_t key[kMaxKeyBytes];
      EncodeControlKey(note.controlNumber, key);
      // Only a spared note needs this lookup; for the others DeleteNote sets the position.
      if (!purge && isam::GetRecordByKey(kNoteControlIndex, key, bytes) != 0) break;
    }
    if (purge) {
      const int deleted = DeleteNote(&note, 0);
      if (deleted != 0) {
        olm::LogMessage("Can't delete Note during purge: %d\n", deleted);
        // The first failure ends the purge; notes already deleted stay deleted.
        return deleted;
      }
      result = deleted;
    }
    rc = isam::GetNextRecord(kNoteTimeIndex, bytes);
  }
  // Running off the end of the index is the normal way out.
  if (rc != 0 && rc != isam::kEndOfFile) {
    olm::LogMessage("ISAM Error getting record in DBPurgeNoteRange: %d\n", rc);
    return -1;
  }
  return result;
}

int PurgeCallback(uint32_t from, uint32_t to, const olm::NoteRecord& note) {
  (void)from;
  (void)to;
  (void)note;
  return 1;
}

int PurgeNoteRange(uint32_t from, uint32_t to) { return DBPurgeNoteRange(from, to, nullptr); }

}  // namespace notedb
