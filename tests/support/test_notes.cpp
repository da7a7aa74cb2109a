/*
 * Builds a scheduled note in memory and fetches stored ones by number; building sends nothing to
 * the service.
 */
#include "tests/support/test_notes.h"

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"

namespace olm::testing {

NoteRecord ScheduledTestNote(int type, uint32_t start, uint32_t length, const std::string& who,
                             const std::string& what) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.type = static_cast<int16_t>(type);
  note.startTime = start;
  note.endTime = start + length;
  note.duration = length;
  note.granularity = kUnitMinute;
  note.postType = kPostNever;
  SetFieldText(note.who, who);
  SetFieldText(note.what, what);
  return note;
}

bool FetchStoredNote(uint32_t id, NoteRecord* note) {
  // The record carries the number out and the answer back, so the caller's earlier contents are
  // gone even when the fetch fails.
  InitNoteRecord(note);
  note->controlNumber = id;
  int found = 0;
  return RequestNote(kFetchNote, &found, note) == 0 && found == 1;
}

}  // namespace olm::testing
