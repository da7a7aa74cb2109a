#include "notedb/note_store.h"

#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_state.h"
#include "notedb/note_keys.h"
#include "notedb/note_span.h"
#include "platform/system/clock.h"

namespace notedb {
namespace {

constexpr olm::RequestId kStampKeepsNetworkStamp = 72;

// A write of `note` failed with the engine's `error`: the request loop
// tells the person, naming the first note of the request that failed.
void NoteNotStored(const olm::NoteRecord& note, int error) {
  KeeperState& k = Keeper();
  k.storeError = error;
  if (!k.noteNotStored) k.noteNotStored = note;
}

struct NoteBytes {
  uint8_t bytes[olm::kNoteRecordSize];
};

NoteBytes Encode(const olm::NoteRecord& note) {
  NoteBytes out;
  olm::EncodeNoteRecord(note, out.bytes);
  return out;
}

// Reads the stored note of `controlNumber` through key 2, which makes it the
// note file's current record. 0, or the ISAM error (101 when there is none).
int FetchStoredNote(uint32_t controlNumber, NoteBytes* stored) {
  uint8_t key[kMaxKeyBytes];
  EncodeControlKey(controlNumber, key);
  return isam::GetRecordByKey(kNoteControlIndex, key, stored->bytes);
}

int UpdateNoteOnce(const olm::NoteRecord& note, bool addWhenMissing);

// False (logged, the request refused) for bytes that the keeper's walk and
// the builder would take for damage (olm::StoredNoteDamage): a note is
// never stored only to be removed by the next walk.
bool SoundToStore(const olm::NoteRecord& note, const NoteBytes& bytes) {
  const char* damage = olm::StoredNoteDamage(bytes.bytes, sizeof bytes.bytes);
  if (damage == nullptr) return true;
  olm::LogPair("Note refused:", damage);
  RefuseNote(note, "a text of the note runs to the end of its field");
  return false;
}

}  // namespace

void RefuseNote(const olm::NoteRecord& note, const char* why) {
  KeeperState& k = Keeper();
  k.storeRefusal = why;
  if (!k.noteNotStored) k.noteNotStored = note;
}

namespace {

// The database is closed (it could not be opened again): the note is not
// stored, and the request loop names it with the cause it knows.
int NotOpen(const olm::NoteRecord& note) {
  KeeperState& k = Keeper();
  if (!k.noteNotStored) k.noteNotStored = note;
  return -1;
}

int AddNoteOnce(const olm::NoteRecord& note, bool updateWhenPresent) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return NotOpen(note);
  // A note that is stored already is rewritten in place. Added, its record
  // would be written in a new place before its control number is refused
  // and the add undone: a keeper stopped in between leaves the note twice
  // in the file, and the builder cannot tell which one holds.
  if (updateWhenPresent) {
    NoteBytes stored;
    if (FetchStoredNote(note.controlNumber, &stored) == 0) return UpdateNoteOnce(note, false);
  }
  const NoteBytes bytes = Encode(note);
  if (!SoundToStore(note, bytes)) return -1;
  RaiseNoteSpan(note);
  const int rc = isam::AddRecord(kNoteFile, bytes.bytes);
  NoteFileChanged();
  if (rc != 0 && rc != isam::kKeyPresent) NoteNotStored(note, rc);
  switch (rc) {
    case 0:
      SetDatabaseChanged();
      return 0;
    case isam::kKeyPresent:
      // The control number exists: the note replaces the stored one.
      if (updateWhenPresent) return UpdateNoteOnce(note, false);
      olm::LogMessage("ISAM Error adding record: %d\n", rc);
      return -1;
    case isam::kDeletedChainBroken:
      olm::LogMessage("ISAM record re-use Error adding record: %d\n", rc);
      return -1;
    case isam::kNoRecordBuffer:
      olm::LogMessage("ISAM Null record error adding record: %d\n", rc);
      return -1;
    case isam::kWriteFailed:
      olm::LogMessage("ISAM disk write/full error during add: %d\n", rc);
      return -1;
    case isam::kWrongFileKind:
      olm::LogMessage("Attempt to add fixed record to variable file: %d\n", rc);
      return -1;
    default:
      // Whatever else the engine reports, the note was not stored.
      olm::LogMessage("ISAM Error adding record: %d\n", rc);
      return -1;
  }
}

int UpdateNoteOnce(const olm::NoteRecord& note, bool addWhenMissing) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return NotOpen(note);
  NoteBytes stored;
  const int found = FetchStoredNote(note.controlNumber, &stored);
  if (found == isam::kEndOfFile) {
    if (addWhenMissing) return AddNoteOnce(note, false);
    olm::LogMessage("ISAM Error Updating Record: %d\n", found);
    return -1;
  }
  if (found != 0) {
    olm::LogMessage("ISAM Error Updating Record: %d\n", found);
    return -1;
  }
  const NoteBytes bytes = Encode(note);
  if (!SoundToStore(note, bytes)) return -1;
  RaiseNoteSpan(note);
  const int rc = isam::RewriteRecord(kNoteFile, bytes.bytes);
  NoteFileChanged();
  if (rc != 0) {
    NoteNotStored(note, rc);
    olm::LogMessage("ISAM Error Updating Record: %d\n", rc);
    return -1;
  }
  SetDatabaseChanged();
  return 0;
}

}  // namespace

uint32_t CurrentTime() { return static_cast<uint32_t>(sys::Now()); }

int GetNoteByControlNumber(olm::NoteRecord* note) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  NoteBytes stored;
  if (FetchStoredNote(note->controlNumber, &stored) != 0) return -1;
  *note = olm::DecodeNoteRecord(stored.bytes);
  return 0;
}

int AddNote(const olm::NoteRecord& note) { return AddNoteOnce(note, true); }

int UpdateNote(const olm::NoteRecord& note) { return UpdateNoteOnce(note, true); }

int DeleteNote(olm::NoteRecord* note, int flags) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return NotOpen(*note);
  NoteBytes stored;
  const int found = FetchStoredNote(note->controlNumber, &stored);
  if (found != 0) {
    olm::LogMessage("ISAM Error during fetch for DeleteNote: %d\n", found);
    return -1;
  }
  const olm::NoteRecord deleted = olm::DecodeNoteRecord(stored.bytes);
  if (flags & kDeleteReturnsRecord) *note = deleted;
  const int rc = isam::DeleteRecord(kNoteFile);
  NoteFileChanged();
  if (rc != 0) {
    NoteNotStored(deleted, rc);
    olm::LogMessage("ISAM Error during DeleteNote: %d\n", rc);
    return -1;
  }
  SetDatabaseChanged();
  if (deleted.memoNumber != 0 && (flags & kDeleteKeepsMemo) == 0) DeleteItemByNumber(deleted.memoNumber);
  return 0;
}

int DeleteNoteByNumber(uint32_t controlNumber) {
  olm::NoteRecord note;
  note.controlNumber = controlNumber;
  return DeleteNote(&note, 0);
}

uint32_t HighestNoteControlNumber() {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return 0;
  uint8_t key[kMaxKeyBytes] = {};
  // The control number key orders by number: the last key is the highest.
  if (isam::LastKey(kNoteControlIndex, key) == 0) return 0;
  return DecodeControlKey(key);
}

int DeleteNoteIfPresent(olm::NoteRecord* note, int flags) {
  if (note->controlNumber != 0) DeleteNote(note, flags);
  return 0;
}

int UpdateNoteIfPresent(const olm::NoteRecord& note) {
  if (note.controlNumber != 0) UpdateNote(note);
  return 0;
}

void StampNoteTimes(olm::RequestId requestId, olm::NoteRecord* note, int role) {
  note->postingTime = CurrentTime();
  if (requestId == kStampKeepsNetworkStamp) return;
  if (note->networkStamp != 0 || role == olm::kRoleNetKeeper) {
    note->networkStamp = note->networkStamp >= note->postingTime ? note->networkStamp + 1 : note->postingTime;
  }
}

void StampNoteTimes(olm::RequestId requestId, olm::NoteRecord* note) {
  StampNoteTimes(requestId, note, KeeperRole());
}

}  // namespace notedb
