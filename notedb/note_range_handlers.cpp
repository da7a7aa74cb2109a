#include "notedb/note_range_handlers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_notices.h"
#include "notedb/keeper_state.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/repeating_notes.h"
#include "notedb/template_walk.h"

namespace notedb {
namespace {

// An owner id that range changes read as "no owner".
constexpr uint32_t kNoOwnerMarker = 1000;
// A template status that asks for no status change.
constexpr int16_t kKeepStatus = 16;
// Flags of the change record.
constexpr uint16_t kChangeDeletes = 0x2000;
constexpr uint16_t kChangeListFilter = 0x0400;

constexpr int kUnlimitedRetrieval = 32767;

// Applies the change record to a note; true when anything changed.
bool ApplyChange(const olm::NoteRecord& t, const olm::NoteRecord& k, olm::NoteRecord* note) {
  bool changed = false;
  if (t.groupId != 0 && k.groupId != t.groupId && k.groupId != note->groupId) {
    note->groupId = k.groupId;
    changed = true;
  }
  if (t.ownerId != 0 && k.ownerId != t.ownerId && k.ownerId != note->ownerId) {
    note->ownerId = k.ownerId;
    changed = true;
  }
  if (t.status != kKeepStatus && t.status != olm::kStatusNew && k.status != t.status && k.status != note->status) {
    note->status = k.status;
    changed = true;
  }
  const auto comment = [](const olm::NoteRecord& n) { return olm::FieldText(n.comment); };
  if (comment(k) != comment(t) && comment(k) != comment(*note)) {
    std::memcpy(note->comment, k.comment, sizeof note->comment);
    changed = true;
  }
  return changed;
}

}  // namespace

int HandleChangeNoteRange(olm::NoteRecord t, const olm::NoteRecord& changeRecord) {
  olm::NoteRecord k = changeRecord;
  const uint32_t from = t.startTime;
  const uint32_t to = TemplateEnd(t.startTime, t.endTime, t.duration);
  unsigned flags = t.generalFlags & ~static_cast<unsigned>(kSearchContinue);
  const bool deleteMode = (k.generalFlags & kChangeDeletes) != 0;
  const bool listFilter = (k.generalFlags & kChangeListFilter) != 0;
  if (t.ownerId == kNoOwnerMarker) t.ownerId = 0;
  if (k.ownerId == kNoOwnerMarker) k.ownerId = 0;

  std::optional<olm::NoteRecord> toDelete;
  olm::NoteRecord note;
  int rc;
  while ((rc = FindNoteOverlapRange(from, to, flags, &note, &t)) == 0) {
    // The walk goes on from the key at which the note was found. A new
    // group moves the note in the time index, and a search placed behind
    // its new key would pass over the notes that shared its times; the
    // moved note itself has left the template's group and is not met again.
    flags |= kSearchContinue;
    if (deleteMode) {
      // Deleted one step later, once the walk has moved on from it.
      if (toDelete) DeleteNote(&*toDelete, 0);
      toDelete = note;
      continue;
    }
    if (listFilter && t.distributionListId != 0 && t.distributionListId != note.distributionListId) continue;
    if (ApplyChange(t, k, &note)) {
      StampNoteTimes(olm::kResetNote, &note, Keeper().role);
      UpdateNote(note);
    }
  }
  if (toDelete) DeleteNote(&*toDelete, 0);
  return rc;
}

int HandleRetrieveNotes(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t requestParam,
                        const olm::NoteRecord& t) {
  TemplateWalk walk(t, false);
  const int maxCount = t.specialFlags != 0 ? t.specialFlags : kUnlimitedRetrieval;
  const bool resuming = (t.generalFlags & kSearchAfterTemplateNote) != 0;
  if (resuming && walk.PeriodCount() == 2) {
    olm::NoteRecord last;
    last.controlNumber = t.controlNumber;
    if (GetNoteByControlNumber(&last) == 0) {
      TemplatePeriod& first = walk.Period(0);
      TemplatePeriod& second = walk.Period(1);
      if (NoteOverlapsRange(second.from, second.to, last.startTime, last.endTime)) {
        // The first period is done: an empty period stands in for it.
        first.from = olm::kFirstValidTime - 2;
        first.to = olm::kFirstValidTime - 1;
      } else if (NoteOverlapsRange(first.from, first.to, last.startTime, last.endTime)) {
        second.positionFlags = 0;  // the second period is still to come whole
      }
    }
  }

  if (resuming) olm::LogMessage("Count: resuming from control number: %d\n", static_cast<int32_t>(t.controlNumber));
  int count = 0;
  olm::NoteRecord note;
  int period = 0;
  while (count < maxCount && walk.Next(&note, &period) == 0) {
    if (!IsHiddenNote(note)) ++count;
  }
  const int n = std::min(count, kMaxRetrievedNotes);

  olm::BufferView buffer;
  int rc = RequestKeeperBuffer(olm::kGetNoteBuffer, static_cast<uint32_t>(std::max(n, 1)), &buffer);
  if (rc == 0 && olm::PayloadSize(buffer) < static_cast<size_t>(n) * olm::kNoteRecordSize) {
    ReturnKeeperBuffer(buffer);
    rc = -1;
  }
  if (rc != 0) {
    olm::LogMessage("NNote Buffer request error: %d\n", rc);
    return rc;
  }
  const std::vector<uint8_t> zeros(olm::PayloadSize(buffer), 0);
  olm::CopyToPayload(buffer, 0, zeros.data(), zeros.size());

  walk.Restart();
  if (resuming) olm::LogMessage("Retrieve: resuming from control number: %d\n", static_cast<int32_t>(t.controlNumber));
  int copied = 0;
  while (copied < n) {
    if (walk.Next(&note, &period) != 0) {
      olm::LogMessage("Error in find for copy to notify buffer: %d\n", -1);
      break;
    }
    if (IsHiddenNote(note)) continue;
    MergeInstanceWithBase(&note);
    uint8_t bytes[olm::kNoteRecordSize];
    olm::EncodeNoteRecord(note, bytes);
    olm::CopyToPayload(buffer, static_cast<size_t>(copied) * olm::kNoteRecordSize, bytes, sizeof bytes);
    ++copied;
  }

  olm::ServiceBufferHeader h;
  olm::ReadServiceBufferHeader(buffer, &h);
  h.count = static_cast<int16_t>(copied);  // the notes the buffer really holds
  h.returneePid = static_cast<uint16_t>(pid);
  h.returneeRole = role;
  h.requestValue = requestValue;
  h.requestParam = static_cast<uint16_t>(requestParam);
  olm::WriteServiceBufferHeader(buffer, h);
  rc = SendKeeperReply(olm::kNoteReply, buffer);
  if (rc != 0) olm::LogMessage("Can't send match note result: %d\n", rc);
  return rc;
}

int HandleGetActiveNotes(olm::NoteRecord* n) {
  const uint32_t end = TemplateEnd(n->startTime, n->endTime, n->duration);
  n->endTime = end;
  const unsigned flags = n->generalFlags & kSearchTypeQualified;
  // specialFlags, when not 0, is the most notes to send: the service asks
  // for the rest a page at a time, from the time of the last one sent.
  const size_t most = n->specialFlags;
  size_t sent = 0;
  // The due time of the last note sent: the walk moves only over notes the
  // service took, so that the asker, going on from there, misses none.
  uint32_t last = n->startTime;
  bool cutShort = false;
  std::vector<olm::NoteRecord> batch;
  batch.reserve(kActivatedNotesPerBuffer);
  // Sends what the batch holds; false when the walk is to end here. A
  // batch that could not be sent ends a page after the last note sent (the
  // asker asks again from there); a walk without a most, which nobody
  // resumes, goes on past it while a service is there to list the rest.
  auto send = [&] {
    if (batch.empty()) return true;
    const int rc = SendNotesToService(olm::kActivateNote, batch.data(), batch.size());
    if (rc == 0) {
      sent += batch.size();
      last = batch.back().absolute;
      batch.clear();
      return true;
    }
    batch.clear();
    olm::LogMessage("Can't activate note: %d\n", rc);
    cutShort = true;
    if (!olm::ServiceHasEnded()) return most == 0;
    olm::LogMessage("Activation ends: the service has ended\n");
    return false;
  };
  olm::NoteRecord found;
  bool first = true;
  while ((most == 0 || sent + batch.size() < most) &&
         FindOverlapAbsolute(n->startTime, end, first ? flags : flags | kSearchContinue, &found, nullptr, 0,
                             olm::kStatusDeferredPosted) == 0) {
    first = false;
    if (olm::IsNoteInstance(found) || IsHiddenNote(found) || found.status >= olm::kStatusClosed) continue;
    batch.push_back(found);
    if (batch.size() == kActivatedNotesPerBuffer && !send()) break;
  }
  if (most == 0 || !cutShort) send();
  // What the asker goes on from.
  n->specialFlags = static_cast<uint16_t>(std::min<size_t>(sent, 0xFFFF));
  if (cutShort) n->generalFlags |= olm::kActivationPageCutShort;
  n->absolute = last;
  return 0;
}

}  // namespace notedb
