// The note operations the Choose Note dialog and the client window share:
// a new note from the current view, looking notes up to act on them, and
// erasing a note. The note entry dialogs themselves live beside the views;
// the program registers them with the toolkit (note_review.h).
#include <vector>

#include "client/core/phone_book_entry.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_returns.h"
#include "client/toolkit/note_review.h"
#include "client/toolkit/note_undo.h"
#include "client/views/choose_note.h"
#include "client/views/client_views.h"
#include "client/views/summary_list.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

// entryMode of the note entry dialog.
constexpr int32_t kModeRevise = 2;
constexpr int32_t kModeSeries = 7;
constexpr int32_t kModeMarkDone = 9;

constexpr uint8_t kCancelled = 'C';
constexpr int16_t kNoteToDoType = 7;
constexpr int kAnyType = 9;
// Tested in specialFlags after a store: a note with this bit gets an undo kind without a saved
// copy of the note.
constexpr uint16_t kAllRepetitions = 0x8000;
constexpr uint16_t kSeriesMember = 0x0008;

// The last note stored while going through the whole summary: the notes
// after the first of a series change take its owner and originator.
NoteRecord g_lastStoredNote;

// Reads state without a check, so callers test state for null first. The owner window's anchor
// block is the fallback when state holds none.
HAB Hab(HWND owner, const ClientState* state) {
  return state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(owner);
}

// An editNote that is already set is kept; otherwise it is pointed at the record inside state and
// stays there. The add, look-up and erase paths all overwrite this one record.
NoteRecord* EditNote(ClientState* state) {
  if (!state->editNote) state->editNote = &state->note;
  return state->editNote;
}

// False too when no isOpen callback is registered.
bool NoteDialogOpen() {
  const NoteEntryCalls& calls = GetNoteEntryCalls();
  return calls.isOpen && calls.isOpen();
}

// Runs the note entry dialog (the phone book entry dialog for an entry)
// on editNote; it leaves in storeCode how to store the note.
void RunEntryDialog(HWND owner, ClientState* state, bool phoneBook) {
  state->storeCode = kCancelled;  // a dialog that is not there stores nothing
  const PFNWP proc = GetNoteEntryDialog(phoneBook);
  const ULONG id = phoneBook ? kPhoneBookEntryDialogId : kNoteEntryDialogId;
  if (!proc) {
    LogWithValue("No note entry dialog: %d\n", static_cast<int32_t>(id));
    return;
  }
  WinDlgBox(HWND_DESKTOP, owner, proc, 0, id, state);
}

// Accepts 1 to 5 and 7; a 6 or a 9 (any type) is refused.
bool IsTypeOfLookup(int type) { return (type >= 1 && type <= 5) || type == kNoteToDoType; }

}  // namespace

// Fills editNote in layers, each overriding the one before: defaults, then the current view, then
// unit, start, end and type. The registered callback then gets the result through state. A return
// of 0 also covers a null state, a dialog already open and a callback that is not registered.
int AddNoteFromView(HWND owner, ClientState* state, int useView, int unit, uint32_t start, uint32_t end, int type) {
  if (!state) return 0;
  const HAB hab = Hab(owner, state);
  // The open dialog and this call would share editNote, so this test must come before
  // InitNoteRecord wipes it.
  if (NoteDialogOpen()) {
    ShowErrorMessage(hab, owner, 0, -514, nullptr);
    return 0;
  }
  NoteRecord* note = EditNote(state);
  InitNoteRecord(note);
  note->granularity = kUnitMinute;
  bool phoneBook = false;
  if (useView) {
    SummaryRequest request;
    SummaryKind kind = 0;
    GetSummaryRequest(&request, &kind);
    switch (kind) {
      case 1:
        note->startTime = request.startTime;
        note->granularity = request.granularity;
        break;
      case 2:
        note->startTime = request.startTime;
        // Month and week requests keep their unit; a finer one, such as minutes, becomes a day.
        note->granularity =
            (request.granularity == kUnitMonth || request.granularity == kUnitWeek) ? request.granularity : kUnitDay;
        break;
      case 3:
        note->type = kNoteToDoType;
        break;
      case 4:
        note->granularity = kUnitDay;
        note->startTime = TruncateToUnit(kUnitDay, request.startTime);
        if (IsTypeOfLookup(request.type)) note->type = request.type;
        break;
      case 9:
        phoneBook = true;
        break;
      default:
        break;
    }
  }
  if (unit) note->granularity = static_cast<int16_t>(unit);
  if (start) {
    // With a start time of midnight from the view, a start of 34200 becomes 09:30 on that day.
    // Values from 86400 up are taken as full times.
    if (start < 86400) start += note->startTime;  // a time of day on the view's day
    if (unit) {
      note->startTime = TruncateToUnit(unit, start);
    } else {
      // Without a unit, the granularity set so far is passed in with the start; the end below then
      // works from the result.
      note->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(note->granularity, start));
      note->startTime = start;
    }
  }
  if (end) {
    if (unit) {
      end = TruncateToUnit(unit, end);
    } else {
      note->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(note->granularity, end));
    }
    // An end before the start is dropped. An end 3600 seconds after the start gives a duration of
    // 3600, and an equal end gives 0.
    if (note->startTime <= end) {
      note->endTime = end;
      note->duration = end - note->startTime;
    }
  }
  bool askType = true;
  // A definite type wins over the view, even over the phone book view, and askType goes out as
  // false. Both 0 and 9 leave the view's choice in place.
  if (type && type != kAnyType) {
    note->type = static_cast<int16_t>(type);
    phoneBook = false;
    askType = false;
  }
  const NoteEntryCalls& calls = GetNoteEntryCalls();
  if (phoneBook) return calls.addPhoneBookEntry ? calls.addPhoneBookEntry(owner, state, 0) : 0;
  return calls.addNote ? calls.addNote(owner, state, 0, 0, askType) : 0;
}

int AddNoteFromCurrentView(HWND owner, ClientState* state) {
  return AddNoteFromView(owner, state, 1, 0, 0, 0, kAnyType);
}

// Sets found to 1 only once a note has been stored, so a cancelled dialog returns 0 with found
// still 0. A fetch that fails or finds nothing ends the loop at once, while a failed store lets
// the remaining notes go on and its code is returned at the end.
int LookUpNote(HWND owner, uint32_t noteId, int* found, ClientState* state) {
  int ignored = 0;
  if (!found) found = &ignored;
  *found = 0;
  if (!state) return 0;
  const HAB hab = Hab(owner, state);
  if (NoteDialogOpen()) {
    ShowErrorMessage(hab, owner, 0, -514, nullptr);
    return 0;
  }
  // An entryMode of 0 means revise. A noteId of 0 means every note in the summary.
  const int32_t mode = state->entryMode == 0 ? kModeRevise : state->entryMode;
  const bool wholeSummary = noteId == 0;
  std::vector<uint32_t> ids;
  if (wholeSummary) {
    const std::vector<uint8_t> list = CollectSummaryNoteIds();
    const int count = ValueListCount(list.data(), list.size());
    LogWithValue("Note count in LookUpNote: %d\n", count);
    // Rows without a note (free periods) have id 0: there is nothing to
    // look up there, and an empty summary looks up nothing.
    for (int i = 0; i < count; ++i) {
      if (const uint32_t id = GetValueListId(i, list.data(), list.size())) ids.push_back(id);
    }
  } else {
    ids.push_back(noteId);
  }

  NoteRecord* note = EditNote(state);
  std::vector<uint8_t> forwardItems;
  bool itemsTaken = false;
  int lastError = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    InitNoteRecord(note);
    note->controlNumber = ids[i];
    int fetched = 0;
    const int rc = RequestNote(kFetchNote, &fetched, note);
    if (rc != 0) {
      LogWithValue("Retrieval error (LookUpNote): %d\n", rc);
      ShowErrorMessage(hab, owner, IsHelpEnabled() ? 0 : kBoxNoHelp, -508, nullptr);
      return rc;
    }
    if (!fetched) {
      ShowErrorMessage(hab, owner, 0, -701, nullptr);
      return 0;
    }
    // Must be copied before the status change or the dialog below, since both write to the same
    // record.
    const NoteRecord kept = *note;  // for undo

    if (mode == kModeMarkDone) {
      state->storeCode = kResetNote;
      // Works as a toggle: a closed note goes back to scheduled, deferred if its deferTime is
      // still ahead, and others are closed. A status of -1 is left as it is and sent with
      // kResetNote.
      if (note->status == kStatusClosed) {
        note->status = kStatusScheduled;
        if (note->deferTime > static_cast<uint32_t>(sys::Now())) state->storeCode = kDeferNote;
      } else if (note->status != -1) {
        state->storeCode = kCloseNote;
        note->status = kStatusStartPosted;
      }
    } else if (i == 0 || mode != kModeSeries) {
      state->entryMode = mode;
      state->memoItem.clear();
      RunEntryDialog(owner, state, IsPhoneBookEntry(*note));
    } else {
      // The rest of a series takes the change of the first note.
      note->specialFlags |= kSeriesMember;
      // No dialog runs here, so storeCode still holds the first note's answer: cancelling the
      // first leaves the rest unstored.
      note->ownerId = g_lastStoredNote.ownerId;
      note->originatorStamp = g_lastStoredNote.originatorStamp;
      note->originatorId = g_lastStoredNote.originatorId;
    }

    if (state->storeCode != kCancelled) {
      // The note was fetched, so it already exists and goes out as a reset rather than a new
      // schedule.
      if (state->storeCode == kScheduleNote) state->storeCode = kResetNote;
      const RequestId request = static_cast<RequestId>(state->storeCode);
      int stored;
      if (note->ownerId == kOwnerWithItems) {
        // The items are moved out of state once and kept for the whole loop, so later notes with
        // this owner are sent with the same items.
        if (!itemsTaken) {
          forwardItems = std::move(state->forwardItems);
          state->forwardItems.clear();
          itemsTaken = true;
        }
        stored = ForwardNoteAndItems(request, 1, *note, forwardItems.empty() ? nullptr : forwardItems.data(),
                                     forwardItems.size(), nullptr, 0, 0, kRoleNone, 0, 0);
      } else {
        stored = SendNotes(request, 1, note);
      }
      if (stored != 0) {
        LogWithValue("Storage error (LookupNote): %d\n", stored);
        lastError = stored;
      } else {
        *found = 1;
        // The signed cast lets an owner id of 0xFFFFFFFF match -1.
        const int32_t owner32 = static_cast<int32_t>(note->ownerId);
        if ((note->specialFlags & kAllRepetitions) || owner32 == -1 || owner32 == -2 || owner32 == -3) {
          SetUndoKind(5719);
        } else {
          SetUndoNote(hab, 5714, kept);
        }
        if (wholeSummary) g_lastStoredNote = *note;
      }
    }
  }
  // The change the user made is not stored: say so once.
  if (lastError != 0) ShowErrorMessage(hab, owner, 0, -504, nullptr);
  return lastError;
}

int LookUpNoteToRevise(HWND owner, uint32_t noteId, int* found, ClientState* state) {
  if (!state) return 0;
  // LookUpNote writes its mode back to state, so without this reset an earlier series or other
  // mode would be used again.
  state->entryMode = 0;
  return LookUpNote(owner, noteId, found, state);
}

// Drops the found result: a return of 0 does not tell a stored change from a cancelled one.
int ReviseNoteById(HWND owner, ClientState* state, uint32_t noteId) {
  int found = 0;
  const int rc = LookUpNoteToRevise(owner, noteId, &found, state);
  if (rc != 0) LogWithValue("Lookup error (revise): %d\n", rc);
  return rc;
}

int EraseNote(uint32_t noteId, ClientState* state) {
  if (!state) return 0;
  NoteRecord* note = EditNote(state);
  InitNoteRecord(note);
  note->controlNumber = noteId;
  // Comes before the kill request because it is given only the id, not the note's contents.
  SaveNoteForUndo(state->anchorBlock, 5715, noteId);
  const int rc = SendNotes(kKillNote, 1, note);
  if (rc != 0) LogWithValue("Storage error (EraseNote): %d\n", rc);
  return rc;
}

}  // namespace olm
