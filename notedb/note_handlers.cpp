#include "notedb/note_handlers.h"

#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "notedb/context_handlers.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_notices.h"
#include "notedb/monitor_table.h"
#include "notedb/note_purge.h"
#include "notedb/note_state_copies.h"
#include "notedb/note_store.h"
#include "notedb/repeating_notes.h"
#include "platform/system/critical_section.h"

namespace notedb {
namespace {

constexpr uint16_t kClearDefer = olm::kSpecialClearDeferOnPost;
constexpr uint16_t kRewrite = olm::kSpecialRewriteInstances;

void ClearDeferOnce(olm::NoteRecord* n) {
  if (n->specialFlags & kClearDefer) {
    n->deferTime = 0;
    n->specialFlags &= static_cast<uint16_t>(~kClearDefer);
  }
}

// The first step of CloseNote for a repeating note that is not an
// instance. *sent: a closed copy of the occurrence went to the service.
// True when the request ends here (the repeat has ended: the service is
// told to kill the note, and nothing is stored).
bool CloseRepeatingBase(const olm::NoteRecord& n, bool* sent) {
  if (n.specialFlags & olm::kSpecialFileClosedCopy) {
    if (n.specialFlags & kClearDefer) {
      SendNoteState(n, 0, olm::kStatusClosed, sent, true, true);
    } else {
      SendNoteStateByNumber(n.controlNumber, 0, olm::kStatusClosed, sent, true, true);
    }
  }
  if (n.status == olm::kStatusClosed && n.absolute == 0) {
    SendNoteToService(olm::kKillNote, n);
    return true;
  }
  return false;
}

// Whether `n`, scheduled under a number the database holds, is that
// stored note again rather than another note that came by the number: a
// revision carries the posting time of the note it revises (the keeper
// stamps every store), and a change sent again after a keeper ended reads
// as the stored note does. Anything else is another note.
bool IsStoredNoteAgain(const olm::NoteRecord& n, const olm::NoteRecord& stored) {
  if (n.postingTime == stored.postingTime) return true;
  const auto sameText = [](const char* a, const char* b, size_t size) {
    return olm::FieldText(a, size) == olm::FieldText(b, size);
  };
  return n.type == stored.type && n.startTime == stored.startTime && n.endTime == stored.endTime &&
         sameText(n.who, stored.who, sizeof n.who) && sameText(n.what, stored.what, sizeof n.what) &&
         sameText(n.where, stored.where, sizeof n.where) && sameText(n.comment, stored.comment, sizeof n.comment);
}

}  // namespace

int HandleScheduleNote(olm::NoteRecord* n, RequestFlags* flags) {
  flags->returnBuffer = true;
  if (n->controlNumber != 0) {
    olm::NoteRecord stored;
    stored.controlNumber = n->controlNumber;
    if (GetNoteByControlNumber(&stored) == 0 && !IsStoredNoteAgain(*n, stored)) {
      // Numbered from a counter that did not know the database: stored, it
      // would replace the note that holds the number.
      olm::LogWithUnsigned("Note refused, its number is another note's: %lu\n", n->controlNumber);
      RefuseNote(*n, "its number belongs to another stored note");
      return -1;
    }
  }
  ClearDeferOnce(n);
  ChainRemovals dropped;
  ExpandIfRepeating(n, &dropped);
  n->specialFlags &= static_cast<uint16_t>(~kRewrite);
  StampNoteTimes(olm::kScheduleNote, n, Keeper().role);
  // A note whose chain settled it elsewhere (an instance the service will
  // send back) comes without a control number: there is nothing to store.
  const int rc = n->controlNumber != 0 ? AddNote(*n) : 0;
  // The instances the base no longer names go after it; when it was not
  // stored, the stored one still names them.
  if (rc != 0) dropped.Discard();
  dropped.Apply();
  NotifyUnlessHold(flags);
  FlushAfterRequest();
  flags->noteToMark = *n;
  flags->returnBuffer = true;
  return rc;
}

int HandleNoteChange(olm::RequestId id, olm::NoteRecord* n, RequestFlags* flags) {
  flags->returnBuffer = true;
  const bool isClose = id == olm::kCloseNote;
  bool sent = false;
  if (isClose && olm::NoteRepeats(*n) && !olm::IsNoteInstance(*n) && CloseRepeatingBase(*n, &sent)) return 0;

  olm::NoteRecord stored;
  stored.controlNumber = n->controlNumber;
  if (GetNoteByControlNumber(&stored) == 0) {
    MarkMonitorsForNote(&stored, false);
    n->networkStamp = stored.networkStamp;
  }
  if (n->status == olm::kStatusKilledInstance) n->status = olm::kStatusKilled;
  ClearDeferOnce(n);
  if (olm::IsNoteInstance(*n)) {
    if (const int rc = SendNoteToService(olm::kDeactivateNote, *n)) {
      olm::LogMessage("Can't deactivate note instance: %d\n", rc);
    }
    if (id == olm::kResetNote && UpdateKilledInstance(*n, true) == 1) {
      n->controlNumber = 0;
      NotifyUnlessHold(flags);
    }
  }
  const bool keepIndividual = (n->specialFlags & kRewrite) == 0;
  const bool expand = isClose && olm::NoteRepeats(*n) && !olm::IsNoteInstance(*n);
  n->specialFlags &= static_cast<uint16_t>(~kRewrite);
  int rc = 0;
  if (n->controlNumber != 0) {
    NotifyUnlessHold(flags);
    // The instances the base no longer names go after it is stored.
    ChainRemovals dropped;
    ExpandNoteInstances(n, keepIndividual, isClose, expand, &dropped);
    if (n->controlNumber != 0) {
      StampNoteTimes(id, n, Keeper().role);
      rc = UpdateNote(*n);
      if (rc != 0) dropped.Discard();
      dropped.Apply();
      olm::NoteRecord now;
      now.controlNumber = n->controlNumber;
      if (GetNoteByControlNumber(&now) == 0 && now.status == olm::kStatusKilledInstance) {
        // The base has taken over an occurrence that was closed: the
        // service closes it in turn.
        n->status = olm::kStatusStartPosted;
        SendNoteToService(olm::kCloseNote, *n);
        flags->notify = false;
      }
    }
  }
  if (isClose && sent) flags->notify = false;
  FlushAfterRequest();
  flags->noteToMark = *n;
  return rc;
}

int HandleKillNote(olm::NoteRecord* n, RequestFlags* flags) {
  bool killed = false;
  // A base goes before its instances: a keeper stopped in between leaves
  // instances without a base, which the builder removes, never a base
  // whose chain names a missing instance.
  ChainRemovals instances;
  KillNoteInstances(n, &killed, &instances);
  if (killed) {
    flags->skipMark = true;
    NotifyUnlessHold(flags);
  }
  int rc = 0;
  if (n->controlNumber != 0) {
    rc = DeleteNote(n, kDeleteReturnsRecord);
    if (rc == 0) {
      flags->noteToMark = *n;
      NotifyUnlessHold(flags);
    } else {
      instances.Discard();  // the base stays, and its chain with it
    }
  }
  instances.Apply();
  FlushAfterRequest();
  flags->returnBuffer = true;
  return rc;
}

int HandleKillNoteRange(const olm::NoteRecord& n, RequestFlags* flags) {
  const int rc = DBPurgeNoteRange(n.startTime, n.endTime, PurgeCallback);
  if (n.startTime > olm::kFirstValidTime) {
    flags->notify = true;  // every view, whatever the hold
  } else {
    // The service's automatic purge: the context remembers it.
    olm::ContextRecord copy;
    {
      sys::CriticalSection section;
      copy = olm::ProcessContext();
    }
    copy.lastPurge = CurrentTime();
    copy.lastPurgeFrom = n.startTime;
    copy.lastPurgeCutoff = n.endTime;
    ForwardContextToService(copy);
  }
  FlushAfterRequest();
  flags->returnBuffer = true;
  return rc;
}

int HandleFetchNote(KeeperRequest& request) {
  olm::NoteRecord n;
  ReadRequestNote(request, 0, &n);
  if (GetNoteByControlNumber(&n) == 0) {
    request.header.count = 1;
    MergeInstanceWithBase(&n);
    WriteRequestNote(request, 0, n);
  } else {
    request.header.count = 0;
  }
  WriteRequestHeader(request);
  const int rc = SendKeeperReply(olm::kNoteReply, request.buffer);
  request.buffer = {};
  if (rc != 0) olm::LogMessage("Note forwarding error: %d\n", rc);
  return rc;
}

}  // namespace notedb
