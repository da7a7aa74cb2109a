// Cut, copy, paste and duplicate: a stored note to the clipboard, and a new
// note from it, through requests to the service.
#include <algorithm>
#include <vector>

#include "client/core/note_rules.h"
#include "client/core/view_filters.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/note_clipboard.h"
#include "client/views/summary_request.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

// Below this service level the service cannot take a pasted note's state
// (reset, deferral, closing) nor its memo: the note is scheduled afresh.
constexpr uint16_t kServiceLevelPasteState = 105;
constexpr uint16_t kDisplayDeferralCount = 0x0800;
constexpr uint16_t kSpecialRepeatMarks = 0x2000 | 0x4000;

// The memo item of `memoNumber` as the keeper has it; empty when it cannot
// be read (the note then goes without its memo).
std::vector<uint8_t> FetchMemoItem(uint32_t memoNumber) {
  std::vector<uint8_t> item(kNoteRecordSize, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.itemNumber = 0;
  fixed.controlNumber = memoNumber;
  EncodeItemFixedPart(fixed, item.data());
  int found = 0;
  std::vector<uint8_t> whole;
  const int rc = RequestItemExtended(kReadItem, &found, item.data(), item.size(), &whole);
  if (rc != 0 || found == 0) {
    LogMessage("Memo text retrieval error: %d\n", rc);
    return {};
  }
  if (whole.size() > item.size()) item = std::move(whole);
  return item;
}

int CopyNote(HAB hab, HWND owner, uint32_t* noteId, int* status) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = *noteId;
  int found = 0;
  const int rc = RequestNote(kFetchNote, &found, &note);
  if (rc != 0) {
    LogMessage("Note retrieval error: %d\n", rc);
    *noteId = 0;
    return rc;
  }
  if (found == 0) {
    ShowErrorMessage(hab, owner, 0, -701, nullptr);
    *noteId = 0;
    return 0;
  }
  std::vector<uint8_t> memo;
  if (note.memoNumber != 0) memo = FetchMemoItem(note.memoNumber);
  return PutNoteOnClipboard(hab, note, memo.empty() ? nullptr : &memo, status);
}

// A pasted note is a new note of this user, in the current view's period,
// without the state that belonged to the original.
void PrepareForPaste(HAB hab, HWND owner, NoteRecord* note) {
  note->controlNumber = NextNoteControlNumber(true, false);
  note->networkStamp = 0;
  note->postingTime = 0;
  SetDefaultGroup(note);
  MoveNoteOntoTarget(note, SnapshotSummaryRequest().request);
  note->noteId = 0;  // the deferral count
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  if (note->deferTime > now && AskQuestion(hab, owner, 0, -669, nullptr) != kAnswerYes) note->deferTime = 0;
  if (note->deferTime > now && note->deferTime > note->startTime &&
      (ClientContext().displayFlags & kDisplayDeferralCount)) {
    note->noteId = 1;
  }
  note->spareA = 0;
  if (note->spareB != 0) {
    // An instance of a repeating note becomes a note of its own.
    note->spareB = 0;
    note->instance = 0;
    note->period = 0;
    note->periodFlags = 0;
    note->periodMask = 0;
  }
  note->instanceTime = 0;
  note->specialFlags = static_cast<uint16_t>(note->specialFlags & ~kSpecialRepeatMarks);
  note->ownerId = 0;
}

int PasteNote(HAB hab, HWND owner, uint32_t* noteId, int* status) {
  NoteRecord note;
  std::vector<uint8_t> memo;
  const int got = GetNoteFromClipboard(hab, &note, &memo, status);
  if (got != 0 || *status != 0) return got;
  PrepareForPaste(hab, owner, &note);

  RequestId request = kScheduleNote;
  if (ClientContext().serviceLevel < kServiceLevelPasteState) {
    memo.clear();
  } else {
    request = kResetNote;
    if (note.deferTime > static_cast<uint32_t>(sys::Now())) request = kDeferNote;
    if (note.status == kStatusClosed) request = kCloseNote;
  }
  note.memoNumber = 0;
  if (!memo.empty()) {
    ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
    fixed.controlNumber = NextItemControlNumber(true, false);
    EncodeItemFixedPart(fixed, memo.data());
    note.memoNumber = fixed.controlNumber;
  }
  const int rc = SendNotes(request, 1, &note);
  if (rc != 0) {
    LogMessage("Note storage error (copy): %d\n", rc);
    *noteId = 0;
    return rc;
  }
  *noteId = note.controlNumber;
  if (!memo.empty()) {
    const size_t length = std::min(ItemLength(memo.data(), memo.size()), memo.size());
    const int stored = SendItemSized(kUpdateItem, memo.data(), length);
    if (stored != 0) LogMessage("Memo storage error (note copy): %d\n", stored);
  }
  return 0;
}

}  // namespace

int TransferNote(HAB hab, HWND owner, int operation, uint32_t* noteId) {
  int status = 0;
  int rc = 0;
  if (operation == kTransferCopy) {
    rc = CopyNote(hab, owner, noteId, &status);
  } else if (operation == kTransferPaste) {
    rc = PasteNote(hab, owner, noteId, &status);
  } else {
    *noteId = 0;
    return -1;
  }
  if (status == kClipboardNoNote) {
    ShowErrorMessage(hab, owner, 0, -613, nullptr);
    rc = -1;
  } else if (status == kClipboardNoteDamaged) {
    ShowErrorMessage(hab, owner, 0, -614, nullptr);
    rc = -1;
  } else if (rc != 0) {
    ShowErrorMessage(hab, owner, 0, -610, nullptr);
  }
  if (rc != 0) *noteId = 0;
  return rc;
}

}  // namespace olm
