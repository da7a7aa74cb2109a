/*
 * Carries out drops that are already classified: a stored note is moved, copied or changed, a new
 * note is begun from a date, time or type, a command goes into the icon bar, or a text file
 * becomes a note. A stored note is fetched into a local record, altered there and sent back only
 * at the end, so giving up earlier leaves the stored one as it was. Notes begun from dates, times
 * or types are not stored here but posted to the client window. Where a note has a new memo, the
 * memo is sent first, and the note is kept for undo only once it has been stored.
 */
#include "client/views/drop_actions.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "client/core/note_rules.h"
#include "client/core/view_filters.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_review.h"
#include "client/toolkit/note_undo.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/file.h"

namespace olm {

namespace {

constexpr int32_t kPastNotDoneQuestion = -674;
constexpr int32_t kDoneInFutureQuestion = -675;

uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

// The new note goes to the client window, which opens the note entry
// dialog with its start and type.
int PostNewNote(const NoteRecord& note) {
  // The low half of the second parameter is 2 for a whole-day note, the high half is the type: a
  // day note of type 3 travels as 0x00030002.
  const ULONG low = note.granularity == kUnitDay ? 2 : 0;
  return PostToClient(UM_ADDNOTE, MPFROMLONG(note.startTime),
                      MPFROMLONG((static_cast<ULONG>(static_cast<uint16_t>(note.type)) << 16) | low))
             ? 0
             : -1;
}

// Looks the note up by its control number. A request that works but finds nothing gives -1, so 0
// means that the record is filled.
int FetchNote(uint32_t id, NoteRecord* note) {
  InitNoteRecord(note);
  note->controlNumber = id;
  int found = 0;
  const int rc = RequestNote(kFetchNote, &found, note);
  if (rc != 0) {
    LogWithValue("Note retrieval error: %d\n", rc);
    return rc;
  }
  return found ? 0 : -1;
}

// Start, end and granularity from a new start; a deferral not after the
// alarm time goes.
void ApplyNewStart(NoteRecord* r, uint32_t start) {
  r->startTime = start;
  // The duration is kept and the end follows: 3600 seconds moved to 14:00 end at 15:00.
  r->endTime = start + r->duration;
  r->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(r->granularity, start));
  // This must come after the new start is in the record, because the alarm time is worked out from
  // that record.
  if (static_cast<int64_t>(r->deferTime) <= NoteAlarmTime(*r)) r->deferTime = 0;
}

// MoveNoteOntoTarget takes its target as a record, so a bare day is wrapped in a whole-day note.
// It is used for the comparison only and is not stored.
NoteRecord DayNote(uint32_t day) {
  NoteRecord d;
  InitNoteRecord(&d);
  d.granularity = kUnitDay;
  d.startTime = day;
  d.endTime = day;
  d.type = 0;
  return d;
}

// The memo of `memoNumber` under a new item number; empty when it cannot
// be read (the copy then goes without its memo).
std::vector<uint8_t> CopyMemo(uint32_t memoNumber, uint32_t* newNumber) {
  std::vector<uint8_t> item(kItemPlainMaxLength, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = memoNumber;
  EncodeItemFixedPart(fixed, item.data());
  int found = 0;
  std::vector<uint8_t> whole;
  const int rc = RequestItemExtended(kReadItem, &found, item.data(), item.size(), &whole);
  if (rc != 0 || !found) {
    LogWithValue("Memo text retrieval error: %d\n", rc != 0 ? rc : -1);
    return {};
  }
  // The extended request hands back the item in whole when it fills that buffer; otherwise the
  // plain buffer holds the answer.
  std::vector<uint8_t> memo = whole.empty() ? item : whole;
  fixed = DecodeItemFixedPart(memo.data());
  // With a number of its own the copied memo is stored beside the source's memo instead of
  // replacing it.
  fixed.controlNumber = NextItemControlNumber(true, false);
  fixed.serverStamp = 0;
  EncodeItemFixedPart(fixed, memo.data());
  *newNumber = fixed.controlNumber;
  return memo;
}

// Moving a note across now asks whether its done mark should follow.
void AskAboutDoneMark(HAB hab, NoteRecord* r) {
  // A note without a valid time is neither past nor future, and one starting exactly now raises no
  // question either.
  if (!IsValidTime(r->startTime)) return;
  const uint32_t now = Now();
  const HWND client = GetClientWindow();
  if (r->status < kStatusClosed && r->startTime < now) {
    if (AskQuestion(hab, client, kBoxAlwaysAsk, kPastNotDoneQuestion, nullptr) == kAnswerYes) {
      r->status = kStatusClosed;
    }
  } else if (r->status == kStatusClosed && r->startTime > now) {
    if (AskQuestion(hab, client, kBoxAlwaysAsk, kDoneInFutureQuestion, nullptr) == kAnswerYes) {
      r->status = kStatusScheduled;
    }
  }
}

}  // namespace

// Applies the onto kinds O with value v to the item n of kinds I. The target blocks first gather a
// new start or alter the record, then the start is applied once, the copy is detached from its
// source, and the result is stored or posted. Returns 0 on success, else -1 or the error of the
// request that failed.
int DropNoteOnTarget(HAB hab, DragKind I, DragKind O, uint32_t n, uint32_t v) {
  if (O == 0) O = kDragNote;
  NoteRecord r;
  NoteRecord before;
  bool isNew = false;
  int undoKind = kUndoMove;
  // Ids 0 and -1 name no stored note (-1 stands for the view), so such a drop begins a new record.
  if ((I & kDragNote) && n != 0 && n != static_cast<uint32_t>(-1)) {
    const int rc = FetchNote(n, &r);
    if (rc != 0) return rc;
    // Undoing a move needs the note as it was, so it is saved before the first change.
    before = r;
  } else {
    InitNoteRecord(&r);
    isNew = true;
    undoKind = kUndoDropAdd;
  }
  bool changed = false;
  bool haveStart = false;
  uint32_t newStart = 0;

  // Onto a list line or a view: into the period of the current summary.
  if (O & (kDragNote | kDragView)) {
    SetDefaultGroup(&r);
    if (!(I & kDragBookEntry)) {
      SummaryRequest request;
      SummaryKind kind = 0;
      GetSummaryRequest(&request, &kind);
      MoveNoteOntoTarget(&r, request);
    }
    r.ownerId = 0;
    changed = true;
  }
  // Onto another note: its start, or its end when dropped below it.
  if (v != 0 && !(I & kDragBookEntryLow) && (O & kDragNote)) {
    NoteRecord other;
    if (FetchNote(v, &other) == 0) {
      // Dropped below a note that runs from 09:00 to 10:30, the item starts at 10:30; dropped on
      // it, at 09:00. If the other note cannot be fetched, the drop goes on without a new start.
      newStart = (O & kDragBetween) ? other.endTime : other.startTime;
      haveStart = true;
    }
  }
  // An item with the low phone book bit takes a date or time only as a copy. This matches
  // DragOverIndicator, which refuses the move.
  const bool timed = v != 0 && (!(I & kDragBookEntryLow) || (O & kDragCopy));
  if (timed && (O & kDragTimeAndDate)) {
    newStart = v;
    haveStart = true;
    if (isNew) r.type = 0;
  }
  if (timed && (O & kDragTime)) {
    // v counts seconds after midnight: 52200 puts the note at 14:30 on the day it already has.
    newStart = TruncateToUnit(kUnitDay, r.startTime) + v;
    haveStart = true;
    if (isNew) r.type = 0;
  }
  if (timed && (O & kDragDate)) {
    if (isNew) {
      newStart = v;
      haveStart = true;
      r.type = 0;
    } else {
      // A start past the last valid time has no time of day to carry over, so the note becomes a
      // whole-day one before it is moved to the day.
      if (r.startTime > kLastValidTime && r.granularity < kUnitDay) r.granularity = kUnitDay;
      MoveNoteOntoTarget(&r, DayNote(v));
      changed = true;
    }
  }
  if (v != 0 && (!(I & kDragBookEntryHigh) || (O & kDragCopy)) && (O & kDragNoteType)) {
    if (isNew) {
      r.startTime = r.endTime = r.duration = 0;
      r.type = static_cast<int16_t>(v);
    } else {
      ChangeNoteType(&r, static_cast<int>(v));
      changed = true;
    }
  }
  // Applied once, after all target blocks, so the last block that set a start decides.
  if (haveStart) {
    ApplyNewStart(&r, newStart);
    if (!isNew) changed = true;
  }
  const bool copy = (O & kDragCopy) != 0;
  if (!isNew && !copy && changed) AskAboutDoneMark(hab, &r);

  std::vector<uint8_t> memo;
  bool review = false;
  if (!isNew && copy) {
    // The new control number makes the copy a separate note; keeping the old one would overwrite
    // the source. The undo kind changes with it, so that undo concerns the added copy and not a
    // move.
    r.controlNumber = NextNoteControlNumber(true, false);
    undoKind = kUndoDropAdd;
    r.networkStamp = 0;
    r.postingTime = 0;
    r.noteId = 0;
    r.spareA = 0;
    r.instanceTime = 0;
    if (r.spareB != 0) {
      r.spareB = 0;
      r.instance = 0;
      r.period = 0;
      r.periodFlags = 0;
      r.periodMask = 0;
    }
    r.specialFlags &= static_cast<uint16_t>(~(kSpecialRepeatFromInstance | kSpecialOwnData));
    // A phone book entry serves as a template: its texts, memo and priority are dropped, though a
    // phone call keeps its where field. The result is shown to the user before it is stored.
    if ((I | O) & kDragBookEntry) {
      SetFieldText(r.what, "");
      if (r.type != kNotePhoneCall) SetFieldText(r.where, "");
      SetFieldText(r.comment, "");
      SetFieldText(r.chimeTone, "");
      r.memoNumber = 0;
      r.priority = -1;
      {
        sys::CriticalSection cs;
        r.postType = static_cast<int16_t>(ProcessContext().defaultPostType);
      }
      // A phone call without a valid time may stay so, unless a note type takes part in the drop;
      // other entries start now, to the minute.
      if (r.startTime > kLastValidTime && (r.type != kNotePhoneCall || ((I | O) & kDragNoteType))) {
        r.startTime = r.endTime = Now();
        r.duration = 0;
        r.granularity = kUnitMinute;
      }
      review = true;
    }
    if (r.memoNumber != 0) {
      uint32_t number = 0;
      memo = CopyMemo(r.memoNumber, &number);
      r.memoNumber = memo.empty() ? 0 : number;
    }
    changed = true;
  }
  if (review) {
    ClientState* state = QueryActiveClientState();
    // Without a client state, or with any dialog answer but 1, the drop ends before anything has
    // been sent.
    if (!state || ReviewNoteInDialog(&r, state, true, false, memo.empty() ? nullptr : &memo) != 1) return -1;
    memo.clear();  // the dialog stored the memo with the note
  }
  if (isNew) return PostNewNote(r);
  if (!changed) return -1;

  // The later test wins: a closed note goes out as closed even if its deferral still lies ahead.
  RequestId request = kResetNote;
  if (IsValidTime(r.deferTime) && r.deferTime > Now()) request = kDeferNote;
  if (r.status == kStatusClosed) request = kCloseNote;
  if (!memo.empty()) {
    const int rc = SendItemSized(kUpdateItem, memo.data(), memo.size());
    if (rc != 0) {
      LogWithValue("Memo storage error (DD): %d\n", rc);
    } else {
      SetUndoItem(undoKind, memo);
    }
  }
  const int rc = SendNotes(request, 1, &r);
  if (rc != 0) {
    LogWithValue("Note storage error (DD): %d\n", rc);
    return rc;
  }
  // A move keeps the earlier record, an added copy keeps the new one.
  KeepUndoNote(hab, undoKind, undoKind == kUndoMove ? before : r);
  return 0;
}

int DropDateTimeOrType(DragKind I, uint32_t a, DragKind O, uint32_t b) {
  if (I == 0) I = kDragNote;
  if (O == 0) O = kDragNote;
  if (I == O) return -1;
  NoteRecord r;
  InitNoteRecord(&r);
  r.type = 0;
  bool pending = false;
  uint32_t pendingStart = 0;
  bool dateSet = false;
  if (b != 0 && (O & kDragTimeAndDate)) pendingStart = b, pending = true;
  if (a != 0 && (I & kDragTimeAndDate)) pendingStart = a, pending = true;
  if (b != 0 && (O & kDragNote) && (O & kDragBetween)) {
    NoteRecord above;
    if (FetchNote(b, &above) == 0) pendingStart = above.endTime, pending = true;
  }
  const struct {
    uint32_t value;
    DragKind kinds;
  } sides[] = {{b, O}, {a, I}};
  // The target comes first in sides and the dropped item second, so where both give the same thing
  // the dropped one prevails.
  for (const auto& s : sides) {
    if (s.value == 0 || !(s.kinds & kDragDate)) continue;
    r.granularity = kUnitDay;
    // A start already known goes in before the move to the day, so that the record being moved
    // holds it.
    if (pending) {
      ApplyNewStart(&r, pendingStart);
      pending = false;
    }
    MoveNoteOntoTarget(&r, DayNote(s.value));
    dateSet = true;
  }
  for (const auto& s : sides) {
    if (s.value == 0 || !(s.kinds & kDragTime)) continue;
    if (dateSet) {
      pendingStart = TruncateToUnit(kUnitDay, r.startTime) + s.value;
      pending = true;
    } else {
      // With no date the bare seconds after midnight stand as the start, unless a pending start
      // replaces them below.
      r.startTime = s.value;
    }
  }
  for (const auto& s : sides) {
    if (s.value != 0 && (s.kinds & kDragNoteType)) r.type = static_cast<int16_t>(s.value);
  }
  if (pending) ApplyNewStart(&r, pendingStart);
  return PostNewNote(r);
}

int DropCommandOnIconBar(DragKind I, DragKind O, uint32_t command) {
  if (!(I & kDragCommand) || !(O & kDragCommand)) return -1;
  // The id packs two values: 0x00010005 is command 5 with spacer 1.
  return SetIconBarSlot(-1, static_cast<uint16_t>(command >> 16), static_cast<uint16_t>(command & 0xFFFF), 0);
}

// Makes a note of the file's first line that is not blank, with the full text as memo where
// needed. A rendered copy belongs to this function and is deleted whether or not it could be read;
// a file the user dropped is left alone.
int AddNoteFromDroppedFile(HAB hab, const std::string& fileName, bool renderedCopy) {
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(fileName, sys::kOpenRead, &file);
  if (rc != 0) {
    LogWithValue("Can't open dropped file: %d\n", rc);
    if (renderedCopy) sys::DeleteFile(fileName);
    return -1;
  }
  uint64_t size = 0;
  rc = sys::GetFileSize(file, &size);
  std::string text;
  // The size is checked before memory is taken, so an oversized file is never loaded; the test
  // after closing reports it.
  if (rc == 0 && size <= kDroppedFileMaxBytes) {
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    rc = size ? sys::Read(file, text.data(), text.size(), &done) : 0;
    text.resize(done);
  }
  sys::CloseFile(file);
  // A copy rendered for this drop has served once read.
  if (renderedCopy) sys::DeleteFile(fileName);
  if (rc != 0 || size > kDroppedFileMaxBytes) {
    LogWithValue("Dropped file too large or unreadable: %d\n", rc != 0 ? rc : static_cast<int32_t>(size));
    return -1;
  }
  // A file with zero bytes is no text; trailing line ends are not kept.
  if (text.find('\0') != std::string::npos) {
    LogWithValue("Dropped file holds no text: %d\n", 0);
    return -1;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Leading blanks and the line end are cut: from an empty line followed by "  Buy milk" the
  // result is "Buy milk".
  std::string first;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) {
      first = line.substr(start);
      break;
    }
    pos = end + 1;
  }
  if (first.empty()) {
    LogWithValue("Dropped file holds no text: %d\n", 0);
    return -1;
  }

  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = NextNoteControlNumber(true, false);
  note.type = kNoteNotation;
  note.status = kStatusScheduled;
  note.startTime = note.endTime = TruncateToUnit(kUnitMinute, Now());
  note.duration = 0;
  note.granularity = kUnitMinute;
  SetDefaultGroup(&note);
  SetFieldText(note.what, first);
  // The whole text as the memo, unless the first line is all of it.
  std::vector<uint8_t> memo;
  // "Buy milk" alone needs no memo, but "  Buy milk" is two characters longer than its first line
  // and gets one.
  if (text.size() > first.size()) {
    // The extra byte stays zero and ends the text, which holds no zero byte itself after the check
    // above.
    memo.assign(kItemFixedPartSize + text.size() + 1, 0);
    InitItemRecord(memo.data(), memo.size());
    ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
    fixed.itemId = kItemMemoText;
    fixed.controlNumber = NextItemControlNumber(true, false);
    EncodeItemFixedPart(fixed, memo.data());
    std::memcpy(memo.data() + kItemValueOffset, text.data(), text.size());
    // Stored before the note, and a failure ends the drop, so no note is sent that names a missing
    // memo.
    rc = SendItemSized(kUpdateItem, memo.data(), memo.size());
    if (rc != 0) {
      LogWithValue("Memo storage error (DD): %d\n", rc);
      return rc;
    }
    note.memoNumber = fixed.controlNumber;
  }
  rc = SendNotes(kScheduleNote, 1, &note);
  if (rc != 0) {
    LogWithValue("Note storage error (DD): %d\n", rc);
    // No note names the memo stored above: it goes again, or it would
    // stay in the item file for good.
    if (note.memoNumber != 0) {
      const int deleted = SendItemSized(kDeleteItem, memo.data(), memo.size());
      if (deleted != 0) LogWithValue("Memo delete error (DD): %d\n", deleted);
    }
    return rc;
  }
  KeepUndoNote(hab, kUndoDropAdd, note);
  return 0;
}

}  // namespace olm
