/*
 * Stores an imported note, after showing it in an entry dialog if asked. StoreImportedNote tidies
 * the note, links it to a memo already stored under its control number, and then either lets the
 * person decide through ReviewNoteInDialog or stores the memo itself, before the note goes to the
 * service. The dialog and its caller talk through the ClientState: note and memo go in, and the
 * edited note and storeCode come out. The dialog procedures have to be registered beforehand;
 * without one a review counts as cancelled.
 */
#include "client/toolkit/note_review.h"

#include <algorithm>
#include <new>
#include <utility>

#include "client/core/note_rules.h"
#include "client/core/phone_book_entry.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_returns.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

// Null until SetNoteEntryDialogs registers them, which keeps this code free of a direct link to
// the dialogs.
PFNWP g_noteEntryProc = nullptr;
PFNWP g_phoneBookEntryProc = nullptr;
NoteEntryCalls g_noteEntryCalls;

constexpr int32_t kContinueImportQuestion = -673;
constexpr int16_t kChimeOwnTune = 2;
constexpr int16_t kChimeByStatus = 1;

}  // namespace

void SetNoteEntryDialogs(PFNWP noteEntry, PFNWP phoneBookEntry) {
  g_noteEntryProc = noteEntry;
  g_phoneBookEntryProc = phoneBookEntry;
}

PFNWP GetNoteEntryDialog(bool phoneBookEntry) { return phoneBookEntry ? g_phoneBookEntryProc : g_noteEntryProc; }

void SetNoteEntryCalls(const NoteEntryCalls& calls) { g_noteEntryCalls = calls; }
const NoteEntryCalls& GetNoteEntryCalls() { return g_noteEntryCalls; }

// Lends `state` to the dialog for one note. Returns 1 with the edited note copied back, or 0 with
// the caller's note unchanged. The caller reads state->storeCode afterwards to learn how to store.
int ReviewNoteInDialog(NoteRecord* note, ClientState* state, bool preview, bool viewOnly,
                       const std::vector<uint8_t>* memo) {
  state->entryMode = viewOnly ? kEntryViewOnly : preview ? kEntryPreviewImport : kEntryRevise;
  // The state may belong to a dialog that is still open, so its own edit pointer is put back at
  // the end.
  NoteRecord* const saved = state->editNote;
  state->editNote = &state->note;
  state->note = *note;
  if (memo) {
    state->memoItem = *memo;
  } else {
    state->memoItem.clear();
  }
  // A dialog that ends without saying how to store counts as cancelled.
  state->storeCode = kStoreNothing;
  // Decided once from the note as passed in, so that the procedure and the dialog id always match.
  const bool phoneBook = IsPhoneBookEntry(*note);
  const PFNWP proc = phoneBook ? g_phoneBookEntryProc : g_noteEntryProc;
  if (proc) {
    // Runs modally, so storeCode is final once this returns.
    WinDlgBox(HWND_DESKTOP, GetClientWindow(), proc, 0, phoneBook ? kPhoneBookEntryDialogId : kNoteEntryDialogId,
              state);
  } else {
    LogMessage("No note entry dialog to review the note: %d", phoneBook ? kPhoneBookEntryDialogId : kNoteEntryDialogId);
  }
  int result = 0;
  if (state->storeCode != kStoreNothing) {
    *note = state->note;
    result = 1;
  }
  state->editNote = saved;
  return result;
}

int GetMemoNumber(uint32_t controlNumber, uint32_t* memoNumber) {
  *memoNumber = 0;
  // The probe is both question and answer: it goes out with just the control number set, and a
  // found note comes back in it.
  NoteRecord probe;
  InitNoteRecord(&probe);
  probe.controlNumber = controlNumber;
  int found = 0;
  const int rc = RequestNote(kFetchNote, &found, &probe);
  if (rc != 0) {
    LogMessage("Note retrieval error (checking memonumber): %d", rc);
    return rc;
  }
  // A failed request and an unknown note both leave 0 in the result; only the return code tells
  // them apart.
  if (found) *memoNumber = probe.memoNumber;
  return 0;
}

// `action` is the request to store with, and kStoreNothing shows a reviewed note view-only.
// Returns 0 when the import may go on, the service's code when storing the note failed, and -1
// when there is no record to review with or the person stops the import.
int StoreImportedNote(ClientState* state, NoteRecord* note, std::vector<uint8_t>* memoItem, bool review,
                      int action) {
  NormalizeNote(note);
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  // An unstored note whose start time has already passed would otherwise come in as new, so it is
  // closed.
  if (note->status == kStatusNew && IsValidTime(note->startTime) && note->startTime <= now) {
    note->status = kStatusClosed;
  }

  uint32_t existingMemo = 0;
  GetMemoNumber(note->controlNumber, &existingMemo);
  // A note that brings no memo number keeps the memo it already has.
  if (note->memoNumber == 0 && existingMemo != 0) note->memoNumber = existingMemo;

  // The memo goes in as a new item, or over the memo the note already has.
  const bool hasMemo = memoItem && memoItem->size() > kItemFixedPartSize;
  // hasMemo guarantees more bytes than the fixed part, so decoding stays inside the buffer. Taking
  // over the existing number makes the later update hit that memo.
  if (hasMemo && existingMemo != 0) {
    ItemFixedPart fixed = DecodeItemFixedPart(memoItem->data());
    fixed.controlNumber = existingMemo;
    EncodeItemFixedPart(fixed, memoItem->data());
  }

  bool confirmed = true;
  int storeAction = action;
  ClientState* record = state;
  if (review) {
    if (!record) {
      const HWND client = GetClientWindow();
      if (client) {
        // Without a state from the caller, the client window is asked for the active dialog's
        // record. Sending rather than posting is needed for the answer.
        record = static_cast<ClientState*>(PVOIDFROMMR(WinSendMsg(client, UM_QUERYACTIVEDIALOG, nullptr, nullptr)));
      }
    }
    if (!record) {
      LogMessage("No client record to review the import: %d", 0);
      return -1;
    }
    std::vector<uint8_t> memoCopy;
    if (hasMemo) {
      try {
        memoCopy.assign(memoItem->begin(), memoItem->end());
        // The dialog gets its own copy, grown to the full plain length; the imported item keeps
        // its size.
        if (memoCopy.size() < kItemPlainMaxLength) memoCopy.resize(kItemPlainMaxLength);
      } catch (const std::bad_alloc&) {
        LogMessage("No memory to copy memo (import): %d", static_cast<int32_t>(memoItem->size()));
        // The review then goes on without a memo.
        memoCopy.clear();
      }
    }
    confirmed = ReviewNoteInDialog(note, record, true, action == kStoreNothing, hasMemo ? &memoCopy : nullptr) == 1;
    // ScheduleNote from the dialog leaves a more specific action given by
    // the caller (an update, a reset) in force.
    if (confirmed && !(record->storeCode == kScheduleNote && action != kScheduleNote)) {
      storeAction = record->storeCode;
    }
  } else {
    if (hasMemo) {
      ItemFixedPart fixed = DecodeItemFixedPart(memoItem->data());
      // A new number is drawn only when there is no memo to replace, since that one's number was
      // set above.
      if (existingMemo == 0) fixed.controlNumber = NextItemControlNumber(true, false);
      EncodeItemFixedPart(fixed, memoItem->data());
      // Sent as an update: the keeper adds an item it does not find, and an
      // existing memo takes the imported text.
      const int rc = SendItemSized(kUpdateItem, memoItem->data(), memoItem->size());
      if (rc != 0) {
        LogMessage("Memo storage error (import): %d", rc);
      } else {
        // Linked only after the memo was stored, so a failure leaves no reference to a missing
        // item. The note itself is still stored.
        note->memoNumber = fixed.controlNumber;
      }
    }
    // A note with a tone of its own is marked to use it; an empty tone leaves the chime to the
    // status.
    note->chimeKind = FieldText(note->chimeTone).empty() ? kChimeByStatus : kChimeOwnTune;
  }

  // Both codes count: the caller's can forbid storing altogether, whatever the dialog chose.
  if (confirmed && action != kStoreNothing && storeAction != kStoreNothing) {
    if (storeAction == kResetNote) {
      // The defer time is looked at first, so a closed note can still be deferred. With an alarm
      // at 1000, a defer time of 1300 gives kDeferNote; one of 900 on a closed note gives
      // kCloseNote, and on any other note the reset stays.
      if (IsValidTime(note->deferTime) && note->deferTime > NoteAlarmTime(*note)) {
        storeAction = kDeferNote;
      } else if (note->status == kStatusClosed) {
        storeAction = kCloseNote;
      }
    }
    int rc;
    // The items wait in the record, so without a record the note goes out alone.
    if (note->ownerId == kOwnerWithItems && record) {
      // Moved out and cleared, so that the next import does not send the same items again.
      const std::vector<uint8_t> items = std::move(record->forwardItems);
      record->forwardItems.clear();
      rc = ForwardNoteAndItems(static_cast<RequestId>(storeAction), 1, *note, items.empty() ? nullptr : items.data(),
                               items.size(), nullptr, 0, 0, kRoleNone, 0, 0);
    } else {
      rc = SendNotes(static_cast<RequestId>(storeAction), 1, note);
    }
    if (rc != 0) {
      LogMessage("Note storage error (import): %d", rc);
      return rc;
    }
  }
  // Reached only when a review was cancelled. Yes skips this note and lets the import continue,
  // and automatic confirmation answers the same at once.
  if (!confirmed && action != kStoreNothing) {
    const HWND client = GetClientWindow();
    HAB hab = record ? record->anchorBlock : 0;
    // The question's text is loaded by id, which needs an anchor block; the client window supplies
    // one when the record has none.
    if (!hab && client) hab = WinQueryAnchorBlock(client);
    return AskQuestion(hab, client, 0, kContinueImportQuestion, nullptr) == kAnswerYes ? 0 : -1;
  }
  return 0;
}

}  // namespace olm
