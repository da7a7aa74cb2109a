/*
 * Keeps one note and its memo, tagged with undo kinds, and turns them back into service requests
 * on undo. SaveNoteForUndo fetches the stored note first, KeepUndoNote takes one in hand; both
 * fill the record through SetUndoNote and SetUndoItem. UndoLastChange picks a request by the note
 * kind, sends the note, then leaves the memo to UndoItemChange. Note and memo carry kinds of their
 * own, so the memo can be dropped while the note is still undone.
 */
#include "client/toolkit/note_undo.h"

#include <algorithm>

#include "client/toolkit/menu_item_states.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr int16_t kClosedStatus = 9;
constexpr size_t kMemoRecordSize = 480;

// Window-thread state: the one change that can be undone.
struct UndoRecord {
  int noteKind = kUndoNothing;
  int itemKind = kUndoNothing;
  NoteRecord note;
  std::optional<std::vector<uint8_t>> item;
};

UndoRecord& Undo() {
  static UndoRecord record;
  return record;
}

// Kinds whose undo deletes the note, so its control number is enough and no fetch is needed.
bool IsAddKind(int kind) { return kind == kUndoPaste || kind == kUndoAdd || kind == kUndoDropAdd; }

RequestId ChooseRequest(const UndoRecord& u, int serviceLevel, HAB hab) {
  RequestId request = 0;
  switch (u.noteKind) {
    case kUndoPaste:
    case kUndoAdd:
    case kUndoDropAdd:
      return kKillNote;
    case kUndoCut:
    case kUndoDelete:
    case kUndoErase:
      // Service level 105 takes kResetNote and goes on to the status checks below; 104 takes
      // kScheduleNote and skips them.
      request = serviceLevel > 104 ? kResetNote : kScheduleNote;
      if (u.noteKind == kUndoCut) EmptyClipboard(hab);
      break;
    case kUndoRevise:
    case kUndoMove:
      request = kResetNote;
      break;
    default:
      return 0;
  }
  if (request == kResetNote) {
    // A closed note goes back as closed even when its defer time is still ahead, because the
    // status is tested first.
    if (u.note.status == kClosedStatus) {
      request = kCloseNote;
    } else if (static_cast<int64_t>(u.note.deferTime) > sys::Now()) {
      request = kDeferNote;
    }
  }
  return request;
}

uint32_t ItemControlNumber(const std::vector<uint8_t>& item) {
  return item.size() >= kItemFixedPartSize ? DecodeItemFixedPart(item.data()).controlNumber : 0;
}

}  // namespace

int GetUndoKind() { return Undo().noteKind; }

void SetUndoKind(int kind) {
  Undo().noteKind = kind;
  Undo().itemKind = kind;
}

const NoteRecord& GetUndoNote() { return Undo().note; }
int GetUndoItemKind() { return Undo().itemKind; }
const std::optional<std::vector<uint8_t>>& GetUndoItem() { return Undo().item; }

int SaveNoteForUndo(HAB hab, int kind, uint32_t controlNumber) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = controlNumber;
  if (!IsAddKind(kind) && kind != kUndoNothing) {
    int found = 0;
    const int rc = RequestNote(kFetchNote, &found, &note);
    if (rc != 0) {
      LogMessage("Note retrieval error: %d\n", rc);
      return rc;
    }
    if (!found) return -1;
  }
  KeepUndoNote(hab, kind, note);
  return 0;
}

void KeepUndoNote(HAB hab, int kind, const NoteRecord& note) {
  SetUndoNote(hab, kind, note);
  SaveMemoForUndo(hab, kind, note.memoNumber);
}

void SetUndoNote(HAB, int kind, const NoteRecord& note) {
  Undo().noteKind = kind;
  if (kind != kUndoNothing) Undo().note = note;
}

void SaveMemoForUndo(HAB, int kind, uint32_t memoNumber) {
  if (memoNumber == 0) {
    SetUndoItem(kind, std::nullopt);
    return;
  }
  std::vector<uint8_t> item(kMemoRecordSize, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.itemNumber = 0;
  fixed.controlNumber = memoNumber;
  EncodeItemFixedPart(fixed, item.data());
  if (!IsAddKind(kind) && kind != kUndoNothing) {
    int found = 0;
    std::vector<uint8_t> whole;
    const int rc = RequestItemExtended(kReadItem, &found, item.data(), item.size(), &whole);
    if (rc != 0 || !found) {
      SetUndoItem(kind, std::nullopt);  // a memo that cannot be read is not part of the undo
      return;
    }
    // A memo longer than the 480-byte buffer is kept from the extended copy, so that undo does not
    // store it back cut off.
    if (whole.size() > item.size()) item = std::move(whole);
  }
  SetUndoItem(kind, std::move(item));
}

void SetUndoItem(int kind, std::optional<std::vector<uint8_t>> item) {
  Undo().itemKind = kind;
  Undo().item = kind == kUndoNothing ? std::nullopt : std::move(item);
}

int UndoLastChange(HAB hab, int serviceLevel) {
  UndoRecord& u = Undo();
  const RequestId request = ChooseRequest(u, serviceLevel, hab);
  int rc = 0;
  if (request != 0) {
    rc = SendNotes(request, 1, &u.note);
    if (rc != 0) LogMessage("Note storage error during Undo: %d\n", rc);
  }
  u.noteKind = kUndoNothing;
  // Clearing the kind leaves u.note in place, so its memo number can still be compared: a note
  // with memo 12 does not bring back a kept item numbered 15. Without a match the item kind is
  // cleared, and UndoItemChange then drops the item unsent.
  const bool restoreMemo = request != kKillNote && u.item &&
                           (u.note.memoNumber == 0 || u.note.memoNumber == ItemControlNumber(*u.item));
  if (!restoreMemo) u.itemKind = kUndoNothing;
  // The results are ORed, so 4 and 3 give 7: test for nonzero rather than for a given error.
  return rc | UndoItemChange(hab);
}

int UndoItemChange(HAB) {
  UndoRecord& u = Undo();
  if (!u.item) return 0;
  int rc = 0;
  const int kind = u.itemKind;
  // The range relies on the enum values: 5712 to 5715 are cut, delete, revise and erase, while
  // move, 5724, is tested apart.
  if ((kind >= kUndoCut && kind <= kUndoErase) || kind == kUndoMove) {
    const size_t length = std::min(ItemLength(u.item->data(), u.item->size()), u.item->size());
    rc = SendItemSized(kUpdateItem, u.item->data(), length);
    if (rc != 0) LogMessage("Item storage error during Undo: %d\n", rc);
  }
  u.itemKind = kUndoNothing;
  u.item.reset();
  return rc;
}

}  // namespace olm
