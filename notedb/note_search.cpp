/*
 * Steps through the stored notes, one match per call. The three index searches share one shape:
 * take the database lock, resume the walk or encode a start key, test each decoded key, and read
 * the full record only for a key that passes. The record then has to match the template as well.
 * FindOverlapRange follows the note file's own record order instead and has to guard its place
 * there itself. Between calls the place is kept in the walk objects, not in the arguments, so the
 * caller passes the same range and template each time.
 */
#include "notedb/note_search.h"

#include "foundation/diagnostic_log.h"
#include "notedb/isam/data_files.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/keeper_database.h"
#include "notedb/key_walk.h"
#include "notedb/note_keys.h"
#include "notedb/note_span.h"
#include "notedb/note_templates.h"

namespace notedb {
namespace {

constexpr uint8_t kDeletedRecordMark = 0xFF;

// These serve callers that bring no walk of their own; a call without kSearchContinue repositions
// the shared one, whoever was using it.
KeyWalk g_timeWalk(NoteFileGeneration);
KeyWalk g_dueWalk(NoteFileGeneration);
KeyWalk g_statusWalk(NoteFileGeneration);

// The physical walk of FindOverlapRange: where it stands.
struct PhysicalWalk {
  bool active = false;
  // The key by which the last record read is found again if the file's current record has moved.
  uint32_t controlNumber = 0;
  uint32_t position = 0;
};
PhysicalWalk g_physicalWalk;

// The conditions a walk takes from its template.
struct WalkTemplate {
  // The values below stay 0 without a template, and 0 switches off the matching key test.
  bool useTemplate = false;
  int firstType = 0;
  int16_t priority = 0;
  uint32_t groupId = 0;
};

WalkTemplate TemplateOfWalk(const olm::NoteRecord* templ, unsigned flags) {
  WalkTemplate w;
  w.useTemplate = templ != nullptr && (flags & kSearchNoTemplate) == 0;
  if (w.useTemplate) {
    w.firstType = olm::FirstTypeOfSet(templ->type);
    w.priority = templ->priority;
    w.groupId = templ->groupId;
  }
  return w;
}

// Looks at the flags and the pointer only: with kSearchNoTemplate the template no longer filters,
// yet its control number can still position the walk.
bool StartsAtTemplateNote(unsigned flags, const olm::NoteRecord* templ) {
  return templ != nullptr && (flags & (kSearchAfterTemplateNote | kSearchAtTemplateNote)) != 0;
}

// The first note whose control number is at or above the template's (the
// start of a positioned walk). 0, or the ISAM error.
int ReadPositioningNote(const olm::NoteRecord& templ, olm::NoteRecord* note) {
  uint8_t key[kMaxKeyBytes];
  EncodeControlKey(templ.controlNumber, key);
  uint8_t bytes[olm::kNoteRecordSize];
  const int rc = isam::GetRecordAtOrAfter(kNoteControlIndex, key, bytes);
  if (rc == 0) *note = olm::DecodeNoteRecord(bytes);
  return rc;
}

// Reads the note a key led to. 0, or the engine error (114 for a slot that
// holds a deleted record: the index is out of step with the file).
int ReadNoteAt(uint32_t position, olm::NoteRecord* note) {
  uint8_t bytes[olm::kNoteRecordSize];
  if (const int rc = isam::ReadDataRecord(kNoteFile, position, bytes)) return rc;
  if (bytes[0] == kDeletedRecordMark) return isam::kDeletedRecord;
  *note = olm::DecodeNoteRecord(bytes);
  return 0;
}

// Ends a walk that ran out of keys: -1, logged when the engine failed.
int EndOfWalk(KeyWalk* walk, const char* keyErrorText) {
  // keyErrorText serves as the format string itself, so it must hold exactly one %d for the
  // engine's error number.
  walk->End();
  if (isam::EngineError() != 0) olm::LogMessage(keyErrorText, isam::EngineError());
  return -1;
}

}  // namespace

int FindNoteOverlapRange(uint32_t from, uint32_t to, unsigned flags, olm::NoteRecord* found,
                         const olm::NoteRecord* templ, KeyWalk* ownWalk) {
  static const char kKeyError[] = "MORVANE Error reading key in FindNoteOverlapRange: %d\n";
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const bool typed = (flags & kSearchTypeQualified) != 0;
  const int index = typed ? kNoteTypeTimeIndex : kNoteTimeIndex;
  const size_t keyLength = typed ? kTypeTimeKeyLength : kTimeKeyLength;
  const WalkTemplate w = TemplateOfWalk(templ, flags);
  KeyWalk& walk = ownWalk != nullptr ? *ownWalk : g_timeWalk;
  uint8_t key[kMaxKeyBytes];
  uint32_t position;
  // A continued call whose flags now select the other index does not resume: the key held belongs
  // to a different order, so the walk is positioned afresh.
  if ((flags & kSearchContinue) && walk.ActiveOn(index)) {
    position = walk.Next(key);
  } else {
    TimeKey start;
    // The start key is built from the stored note, not from the template's fields, because it must
    // equal that note's key in the index for the walk to begin there.
    if (StartsAtTemplateNote(flags, templ)) {
      olm::NoteRecord at;
      if (ReadPositioningNote(*templ, &at) != 0) {
        walk.End();
        return -1;
      }
      start = {at.controlNumber, at.groupId, at.endTime, at.startTime, at.priority, at.type};
    } else {
      // With from 1000 and a longest span of 300 the walk starts at 700, so a note running from
      // 750 to 1050 is still met.
      start.groupId = w.groupId;
      // No note that starts before TimeWalkStart overlaps the range.
      start.startTime = (flags & kSearchFromRangeStart) ? from : TimeWalkStart(from);
      start.priority = w.priority;
      start.type = static_cast<int16_t>(w.firstType);
    }
    uint8_t startKey[kMaxKeyBytes];
    EncodeTimeKey(start, typed, startKey);
    // Raising the encoded key by one places the start just behind the note's own key; when it
    // cannot be raised, the walk ends here.
    if ((flags & kSearchAfterTemplateNote) && StartsAtTemplateNote(flags, templ) &&
        !IncrementKey(startKey, keyLength)) {
      walk.End();
      return -1;
    }
    position = walk.Start(index, startKey, keyLength, key);
  }
  for (; position != 0; position = walk.Next(key)) {
    const TimeKey k = DecodeTimeKey(key, typed);
    if (typed) {
      // The typed index leads with the type, so the first key outside the set ends the walk; a
      // firstType of 0 sets no such limit.
      if (w.firstType != 0 && !olm::NoteTypeMatches(w.firstType, k.type)) break;
      if (w.priority != 0 && k.priority != w.priority) continue;
    }
    // Untyped keys come in start-time order, so with to at 500 a key at 500 ends the walk. Typed
    // keys begin again at early times under the next type, so a late key there is only passed
    // over.
    if (k.startTime >= to) {
      if (typed) continue;
      break;
    }
    if (!NoteOverlapsRange(from, to, k.startTime, k.endTime)) continue;
    if (w.groupId != 0 && k.groupId != w.groupId) continue;
    olm::NoteRecord note;
    // An unreadable record ends the walk rather than being skipped, so the caller gets -1 and not
    // a list with a silent gap.
    if (const int rc = ReadNoteAt(position, &note)) {
      olm::LogMessage("MORVANE Error reading record in FindOverlapRange: %d\n", rc);
      walk.End();
      return -1;
    }
    if (w.useTemplate && !NoteMatchesTemplate(*templ, note, flags)) continue;
    *found = note;
    return 0;
  }
  // A position other than 0 means the loop was left by a break, at a valid key beyond the search:
  // a normal end, with no engine error to look at.
  if (position != 0) {
    walk.End();
    return -1;
  }
  return EndOfWalk(&walk, kKeyError);
}

// Built like FindNoteOverlapRange, but always on the shared due-time walk, so two loops over due
// times cannot be interleaved.
int FindOverlapAbsolute(uint32_t from, uint32_t to, unsigned flags, olm::NoteRecord* found,
                        const olm::NoteRecord* templ, int statusLow, int statusHigh) {
  static const char kKeyError[] = "ISAM Error getting record in FindOverlapAbsolute: %d\n";
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const bool typed = (flags & kSearchTypeQualified) != 0;
  const int index = typed ? kNoteTypeDueIndex : kNoteDueIndex;
  const size_t keyLength = typed ? kTypeDueKeyLength : kDueKeyLength;
  const WalkTemplate w = TemplateOfWalk(templ, flags);
  KeyWalk& walk = g_dueWalk;
  uint8_t key[kMaxKeyBytes];
  uint32_t position;
  if ((flags & kSearchContinue) && walk.ActiveOn(index)) {
    position = walk.Next(key);
  } else {
    DueKey start;
    if (StartsAtTemplateNote(flags, templ)) {
      olm::NoteRecord at;
      if (ReadPositioningNote(*templ, &at) != 0) {
        walk.End();
        return -1;
      }
      start = {at.controlNumber, at.groupId, at.status, at.absolute, at.type};
    } else {
      start.groupId = w.groupId;
      start.status = static_cast<int16_t>(statusLow);
      // A due time is a single point, so the start needs no allowance for a span as the time walk
      // does.
      start.absolute = from;
      start.type = static_cast<int16_t>(w.firstType);
    }
    uint8_t startKey[kMaxKeyBytes];
    EncodeDueKey(start, typed, startKey);
    if ((flags & kSearchAfterTemplateNote) && StartsAtTemplateNote(flags, templ) &&
        !IncrementKey(startKey, keyLength)) {
      walk.End();
      return -1;
    }
    position = walk.Start(index, startKey, keyLength, key);
  }
  for (; position != 0; position = walk.Next(key)) {
    const DueKey k = DecodeDueKey(key, typed);
    if (typed && w.firstType != 0 && !olm::NoteTypeMatches(w.firstType, k.type)) break;
    if (k.absolute >= to) {
      if (typed) continue;
      break;
    }
    // Needed where the start key does not keep early times out: a typed walk that passes into a
    // further type meets its lowest times first, and a template note may itself be due before the
    // range.
    if (k.absolute < from) continue;
    // Status does not order this index, so a note outside the bounds is passed over and the walk
    // goes on. Bounds of 0 and 5 drop only the notes with a status above 5.
    if (statusLow != 0 && k.status < statusLow) continue;
    if (statusHigh != 0 && k.status > statusHigh) continue;
    if (w.groupId != 0 && k.groupId != w.groupId) continue;
    olm::NoteRecord note;
    if (const int rc = ReadNoteAt(position, &note)) {
      olm::LogMessage("MORVANE Error reading record in FindOverlapAbsolute: %d\n", rc);
      walk.End();
      return -1;
    }
    if (w.useTemplate && !NoteMatchesTemplate(*templ, note, flags)) continue;
    *found = note;
    return 0;
  }
  if (position != 0) {
    walk.End();
    return -1;
  }
  return EndOfWalk(&walk, kKeyError);
}

int FindTimestamp(int statusLow, int statusHigh, unsigned flags, olm::NoteRecord* found,
                  const olm::NoteRecord* templ, KeyWalk* ownWalk) {
  static const char kKeyError[] = "ISAM Error getting record in FindTimestamp: %d\n";
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const WalkTemplate w = TemplateOfWalk(templ, flags);
  KeyWalk& walk = ownWalk != nullptr ? *ownWalk : g_statusWalk;
  uint8_t key[kMaxKeyBytes];
  uint32_t position;
  if ((flags & kSearchContinue) && walk.ActiveOn(kNoteStatusIndex)) {
    position = walk.Next(key);
  } else {
    StatusKey start;
    if (StartsAtTemplateNote(flags, templ)) {
      olm::NoteRecord at;
      if (ReadPositioningNote(*templ, &at) != 0) {
        walk.End();
        return -1;
      }
      start = {at.controlNumber, at.groupId, at.status};
    } else {
      start.groupId = w.groupId;
      // Without a template note, the low bound is kept by this start key alone; the loop tests
      // only the high one.
      start.status = static_cast<int16_t>(statusLow);
    }
    uint8_t startKey[kMaxKeyBytes];
    EncodeStatusKey(start, startKey);
    if ((flags & kSearchAfterTemplateNote) && StartsAtTemplateNote(flags, templ) &&
        !IncrementKey(startKey, kStatusKeyLength)) {
      walk.End();
      return -1;
    }
    position = walk.Start(kNoteStatusIndex, startKey, kStatusKeyLength, key);
  }
  for (; position != 0; position = walk.Next(key)) {
    const StatusKey k = DecodeStatusKey(key);
    // Keys come in status order: with bounds 3 and 5 the first key of status 6 ends the walk. A
    // high bound of 0 is not open here, unlike in FindOverlapAbsolute.
    if (k.status > statusHigh) break;
    if (w.groupId != 0 && k.groupId != w.groupId) continue;
    olm::NoteRecord note;
    if (const int rc = ReadNoteAt(position, &note)) {
      olm::LogMessage("MORVANE Error reading record in FindTimestamp: %d\n", rc);
      walk.End();
      return -1;
    }
    if (w.useTemplate && !NoteMatchesTemplate(*templ, note, flags)) continue;
    *found = note;
    return 0;
  }
  if (position != 0) {
    walk.End();
    return -1;
  }
  return EndOfWalk(&walk, kKeyError);
}

// Uses no index, and ignores the flags that position at a template note: a fresh walk begins at
// the first record of the file.
int FindOverlapRange(unsigned flags, olm::NoteRecord* found, const olm::NoteRecord* templ) {
  DatabaseLock lock(DatabaseMutex());
  if (!IsDatabaseOpen()) return -1;
  const bool useTemplate = templ != nullptr && (flags & kSearchNoTemplate) == 0;
  PhysicalWalk& walk = g_physicalWalk;
  uint8_t bytes[olm::kNoteRecordSize];
  int rc;
  if ((flags & kSearchContinue) && walk.active) {
    // The note file's current record leads the walk; stand on the last note
    // again when something else moved it.
    if (isam::GetCurrentPosition(kNoteFile) != walk.position) {
      uint8_t key[kMaxKeyBytes];
      EncodeControlKey(walk.controlNumber, key);
      // Reading the note by its control number makes it the current record again, which
      // GetNextRecord needs. If the note is gone or now lies at another position, the place is
      // lost and the walk ends.
      if (isam::GetRecordByKey(kNoteControlIndex, key, bytes) != 0 ||
          isam::GetCurrentPosition(kNoteFile) != walk.position) {
        walk.active = false;
        return -1;
      }
    }
    rc = isam::GetNextRecord(kNoteFile, bytes);
  } else {
    // Also reached by a kSearchContinue call when no walk is active, so a caller that keeps
    // calling after -1 starts over from the first record.
    rc = isam::GetFirstRecord(kNoteFile, bytes);
  }
  for (; rc == 0; rc = isam::GetNextRecord(kNoteFile, bytes)) {
    const olm::NoteRecord note = olm::DecodeNoteRecord(bytes);
    // Noted for rejected records too, so that the saved place matches the file's current record
    // whenever a note is returned.
    walk.active = true;
    walk.controlNumber = note.controlNumber;
    walk.position = isam::GetCurrentPosition(kNoteFile);
    if (useTemplate && !NoteMatchesTemplate(*templ, note, flags)) continue;
    *found = note;
    return 0;
  }
  walk.active = false;
  // Running out of records is the normal end and is not logged; either way the caller sees -1.
  if (rc != isam::kEndOfFile) olm::LogMessage("ISAM Error getting record in FindOverlapRange: %d\n", rc);
  return -1;
}

}  // namespace notedb
