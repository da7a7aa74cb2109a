/*
 * Runs the dialog in which one note is added or edited, together with the memo that belongs to it.
 * Opening copies the note to g_entry.noteAtOpen and then edits the caller's note in place, so
 * Cancel can put the copy back and OK can tell what changed. OK reads and checks the fields, asks
 * its questions, waits for memo text still held by an open editor and then posts
 * UM_NOTEENTRY_FINISH, whose handler stores the memo and sets storeCode. The dialog does not store
 * the note itself: the code that ran it looks at storeCode and sends the note. g_entry serves a
 * single dialog at a time, which is why opening one for a new note is refused while another is
 * open.
 */
#include "client/dialogs/note_entry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "client/core/note_rules.h"
#include "client/core/period_normalize.h"
#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/memo_conversation.h"
#include "client/dialogs/memo_link.h"
#include "client/dialogs/note_dialog_frame.h"
#include "client/dialogs/note_options.h"
#include "client/dialogs/phone_book.h"
#include "client/dialogs/memo_session.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_returns.h"
#include "client/toolkit/note_review.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "foundation/alarm_lead.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/memory.h"
#include "foundation/server_info.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr ULONG kWhoField = 311;
constexpr ULONG kWhatField = 312;
constexpr ULONG kWhereField = 314;
constexpr ULONG kCommentField = 315;
constexpr ULONG kChimeField = 318;
constexpr ULONG kAddressField = 310;
constexpr ULONG kStartField = 301;
constexpr ULONG kEndField = 302;
constexpr ULONG kAlarmField = 303;
constexpr ULONG kPriorityField = 316;
constexpr ULONG kPriorityLabel = 366;
constexpr ULONG kDoneBox = 230;
constexpr ULONG kUpdatedLine = 309;
constexpr ULONG kMemoButton = 252;  // owner-drawn: painted in the dialog colours
constexpr ULONG kMemoButtonTextFlags = 0x0400;  // text centred vertically
constexpr ULONG kLookupButton = 10550;
constexpr USHORT kFeaturesButton = 220;
constexpr USHORT kOkFromKeys = 235;
// "This memo is too long for the memo editor ... another editor ...?"
constexpr int32_t kMemoTooLongQuestion = -633;
constexpr ULONG kMemoEditorSetupDialogId = 2705;

// Bits of the note's specialFlags. This one is set when a finished note is kept; it makes Finish
// put the defer time back after NormalizeNote.
constexpr uint16_t kClearDeferOnce = 0x0004;
// With this bit and equal start and end times, the dialog leaves the start field blank and shows
// the time as the end.
constexpr uint16_t kDueOnly = 0x0200;
// Both bits are set or cleared together on opening, from the context's setting; OnOk gives the
// note back the ones it came with.
constexpr uint16_t kMoveWithStart = 0x0400 | 0x0800;
// Says that instanceTime has been filled in; ConfirmRepetitions does not overwrite it once this is
// set.
constexpr uint16_t kBaseOnInstance = 0x2000;
// This bit and the next exclude each other: ConfirmRepetitions clears one whenever it sets the
// other.
constexpr uint16_t kThisOnly = 0x4000;
constexpr uint16_t kAllRepetitions = 0x8000;
// Context flag: moving the start moves neither the end nor the alarm.
constexpr uint16_t kContextStartMovesAlone = 0x0020;

// A start or alarm this much in the past is still "now".
constexpr uint32_t kGraceSeconds = 120;

// Codes kept in memoStoreCode and sent as the request when the memo is stored. kNothing serves for
// storeCode too, where it tells the caller that there is no note to send.
constexpr uint8_t kNothing = 'C';
constexpr uint8_t kMemoAdd = ' ';
constexpr uint8_t kMemoUpdate = '!';
constexpr uint8_t kMemoDelete = '"';

// The note's texts in the order the address field deals them out.
struct TextField {
  ULONG control;
  // Counts the terminator, so a field of width 80 takes 79 characters.
  size_t width;
  char* (*field)(NoteRecord*);
};
// The order matters: ShowNoteInDialog joins the texts that have no control of their own in this
// order, and ReadNoteFromDialog deals the address field out again in the same order.
const TextField kTextFields[] = {
    {kWhoField, 80, [](NoteRecord* n) { return n->who; }},
    {kWhatField, 80, [](NoteRecord* n) { return n->what; }},
    {kWhereField, 80, [](NoteRecord* n) { return n->where; }},
    {kCommentField, 80, [](NoteRecord* n) { return n->comment; }},
    {kChimeField, 40, [](NoteRecord* n) { return n->chimeTone; }},
};

// The one dialog's state.
struct EntryDialog {
  bool open = false;
  // Belongs to the caller, like the note below; both are set on WM_INITDLG and are used by the
  // functions here without being passed along.
  ClientState* state = nullptr;
  NoteRecord* note = nullptr;
  // The note before the dialog touched it: Cancel restores it, and OK compares with it to find out
  // whether anything changed.
  NoteRecord noteAtOpen;
  ULONG dialogId = 0;
  // An OK is waiting for the memo text, or the dialog was opened for the memo alone; MemoTextBack
  // then posts the finish.
  bool finishAfterMemo = false;
  bool chooserOpenAtStart = false;  // the Choose Note dialog was open when this one opened
};
EntryDialog g_entry;

bool Has(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id) != 0; }
uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

// Disables as well as hides: ReadNoteFromDialog skips disabled time and priority fields, so a
// hidden one leaves the note's value alone.
void Show(HWND dialog, ULONG id, bool show) {
  if (const HWND w = WinWindowFromID(dialog, id)) {
    WinShowWindow(w, show ? TRUE : FALSE);
    WinEnableWindow(w, show ? TRUE : FALSE);
  }
}

void Limit(HWND dialog, ULONG id, int limit) {
  if (const HWND w = WinWindowFromID(dialog, id)) {
    // The address field is a multi-line edit control, which has a limit message of its own.
    WinSendMsg(w, id == kAddressField ? MLM_SETTEXTLIMIT : EM_SETTEXTLIMIT, MPFROMLONG(limit), nullptr);
  }
}

std::string TimeText(int unit, uint32_t t) {
  char text[kTimeTextSize] = {};
  FormatTimeText(unit, t, ClientContext().dateFormat, text);
  return text;
}

// The alarm time a note's lead time gives, on the clock as the service
// posts it (foundation/alarm_lead.h). A positive lead time lies before the
// start; a negative one after a valid start, or, without a start, stands
// for the alarm time itself. (Reading a negative lead time as an absolute
// time even after a valid start would ring at a moment the user never
// typed.)
uint32_t AlarmOf(const NoteRecord& note) {
  // Stored unsigned but read as signed. Zero means no alarm, both here and in the result.
  const int32_t backoff = static_cast<int32_t>(note.backoff);
  if (backoff == 0) return 0;
  if (IsValidTime(note.startTime)) return AlarmForLead(note.startTime, backoff);
  if (backoff > 0) return 0;
  // Widened before the negation, since the negative of the lowest 32-bit value does not fit in 32
  // signed bits.
  const uint32_t alarm = static_cast<uint32_t>(-static_cast<int64_t>(backoff));
  return alarm < kFirstValidTime ? 0 : alarm;
}

// The lead time from the note's alarm time.
void BackoffFromAlarm(NoteRecord* note) {
  // The inverse of AlarmOf. It has to run again whenever the start may have moved, or the lead
  // time would put the alarm at another moment.
  const uint32_t a = note->alarmTime;
  if (a == 0) {
    note->backoff = 0;
  } else if (IsValidTime(note->startTime) && IsValidTime(a)) {
    note->backoff = static_cast<uint32_t>(LeadForAlarm(note->startTime, a));
  } else if (a <= note->startTime || IsValidTime(note->startTime)) {
    // Here at least one of the two times is not valid, so the plain difference is taken without
    // LeadForAlarm.
    note->backoff = note->startTime - a;
  } else {
    // Without a valid start the alarm time itself is kept, negated: start 0 and alarm 700000000
    // give -700000000, which AlarmOf turns back into 700000000 as long as that is not below
    // kFirstValidTime.
    note->backoff = static_cast<uint32_t>(-static_cast<int64_t>(a));
  }
}

// Compares the encoded records rather than the structs, so padding bytes cannot make equal notes
// differ.
bool SameNote(const NoteRecord& a, const NoteRecord& b) {
  uint8_t x[kNoteRecordSize], y[kNoteRecordSize];
  EncodeNoteRecord(a, x);
  EncodeNoteRecord(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

bool SameRepeatRule(const NoteRecord& a, const NoteRecord& b) {
  return a.period == b.period && a.periodFlags == b.periodFlags && a.periodMask == b.periodMask &&
         a.instance == b.instance;
}

int CheckAllFields(HWND dialog, ClientState*) {
  if (!g_entry.note) return 0;
  // Reads into a copy, so that a check in the middle of editing leaves the real note as it was.
  // Level 3 keeps the error box away.
  NoteRecord scratch = *g_entry.note;
  int error = 0;
  ReadNoteFromDialog(dialog, 3, &scratch, &error);
  return error;
}

HAB Hab(HWND dialog) {
  return g_entry.state && g_entry.state->anchorBlock ? g_entry.state->anchorBlock : WinQueryAnchorBlock(dialog);
}

// --- OK ---------------------------------------------------------------------------

// The questions before a note is stored; false when the user wants to go
// on editing (the note stays as read).
bool ConfirmNote(HWND dialog, NoteRecord* note) {
  // Expects a note just read at level 1, whose backoff already matches the alarm field. A closed
  // note is asked nothing. Each "no" ends the questions and returns to the dialog.
  const HAB hab = Hab(dialog);
  const int32_t mode = g_entry.state->entryMode;
  const uint32_t now = Now();
  const uint32_t holdUntil = ClientContext().holdUntil;
  const bool closed = note->status == kStatusClosed;
  const bool validStart = IsValidTime(note->startTime);
  const uint32_t alarm = AlarmOf(*note);
  const bool hasAlarm = note->backoff != 0;
  auto yes = [&](int32_t id) { return AskQuestion(hab, dialog, 0, id, nullptr) == kAnswerYes; };
  // One yes about the start covers the questions about hold time and alarm that follow, so the
  // user is not asked twice about the same early note. A yes to the alarm question -662 does not
  // set it.
  bool confirmed = false;
  if (closed) return true;
  // With now at 10000, a start of 9879 asks and one of 9880 does not, because the grace is 120
  // seconds.
  if (mode == kModeAdd && validStart && note->startTime < now - kGraceSeconds) {
    if (!yes(-661)) return false;
    confirmed = true;
  }
  if (!confirmed && mode != kModeSeries && holdUntil > now && validStart && note->startTime < holdUntil) {
    if (!yes(-667)) return false;
    confirmed = true;
  }
  if (mode == kModeAdd && !confirmed && hasAlarm && alarm < now - kGraceSeconds) {
    if (!yes(-662)) return false;
  }
  if (!confirmed && mode != kModeSeries && holdUntil > now && hasAlarm && alarm < holdUntil) {
    if (!yes(-668)) return false;
  }
  if (mode != kModeSeries && note->deferTime > now && note->postType != kPostNone) {
    if (!yes(-663)) return false;
  }
  // The alarm is set but the note is of the kind that posts nothing, and its start is still ahead.
  if (hasAlarm && mode != kModeSeries && note->postType == kPostNone && note->startTime > now) {
    if (!yes(-664)) return false;
  }
  return true;
}

// The question whether a change to a repeating note applies to all its
// repetitions; false when the user went back to the dialog.
bool ConfirmRepetitions(HWND dialog, NoteRecord* note, uint16_t savedFlags) {
  const NoteRecord& atOpen = g_entry.noteAtOpen;
  const uint32_t now = Now();
  // Differences that need no question are copied over before comparing: the status, the
  // granularity and a defer time that had already passed. A repeating note that was merely marked
  // done therefore goes through with neither repetition bit changed.
  NoteRecord unchanged = atOpen;
  unchanged.status = note->status;
  unchanged.granularity = note->granularity;
  if (unchanged.deferTime < now) unchanged.deferTime = note->deferTime;
  if (SameNote(*note, unchanged)) return true;
  const HAB hab = Hab(dialog);
  const int answer = AskQuestion(hab, dialog, kBoxAlwaysAsk | kBoxWithCancel, -665, nullptr);
  if (answer == kAnswerCancel) {
    // OnOk has already put the original move bits in the flags; going back to the dialog needs the
    // ones it was working with.
    note->specialFlags = savedFlags;
    return false;
  }
  if (answer == kAnswerYes) {
    note->specialFlags = static_cast<uint16_t>((note->specialFlags & ~kThisOnly) | kAllRepetitions);
  } else {
    // A change to one repetition cannot carry a new repeat rule. The user either agrees to drop
    // the new rule, and the old one is copied back, or returns to the dialog.
    if (!SameRepeatRule(*note, atOpen)) {
      if (AskQuestion(hab, dialog, 0, -666, nullptr) != kAnswerYes) {
        note->specialFlags = savedFlags;
        return false;
      }
      note->period = atOpen.period;
      note->periodFlags = atOpen.periodFlags;
      note->periodMask = atOpen.periodMask;
      note->instance = atOpen.instance;
    }
    note->specialFlags = static_cast<uint16_t>((note->specialFlags | kThisOnly) & ~kAllRepetitions);
    // Closing one repetition records the start it had on opening, not the one in the note now,
    // which the user may have changed in the same dialog.
    if (note->status == kStatusClosed && !(note->specialFlags & kBaseOnInstance)) {
      note->instanceTime = atOpen.startTime;
      note->specialFlags |= kBaseOnInstance;
    }
  }
  // Runs for both answers. The bit set here is what lets this defer time survive the NormalizeNote
  // call in Finish.
  if (note->status == kStatusClosed && (note->specialFlags & kKeepWhenDone)) {
    note->deferTime = note->startTime;
    note->specialFlags |= kClearDeferOnce;
  }
  return true;
}

// The order counts: the fields are read first, since the questions and comparisons work on the
// note and not on the controls. Each early return leaves the dialog open with the note as read,
// and a later Cancel can still restore it.
void OnOk(HWND dialog) {
  NoteRecord* note = g_entry.note;
  int error = 0;
  ReadNoteFromDialog(dialog, 1, note, &error);
  if (error != 0) return;
  if (g_entry.dialogId == kAddNoteDialogId) NormalizeNote(note);
  if (!ConfirmNote(dialog, note)) return;
  // A Choose Note dialog opened meanwhile shows the summary this note is
  // about to change: it must be closed first.
  if (!g_entry.chooserOpenAtStart && IsChooseNoteOpen()) {
    ShowInfoMessage(Hab(dialog), dialog, 0, -594, nullptr);
    // Tested again because the user may have closed the other dialog while the message was up; in
    // that case OK simply goes on.
    if (IsChooseNoteOpen()) {
      if (g_entry.state->entryMode == kModeSeries) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
      return;
    }
  }
  const uint16_t savedFlags = note->specialFlags;
  // The move bits were changed on opening for the dialog's own use. They must be back before
  // SameNote runs, or a note could count as changed because of them alone.
  note->specialFlags =
      static_cast<uint16_t>((note->specialFlags & ~kMoveWithStart) | (g_entry.noteAtOpen.specialFlags & kMoveWithStart));
  // A note with spareA set and spareB zero is treated as a repeating one whose change may apply to
  // all. When spareB is set there is no question, and Finish marks a changed note kThisOnly.
  if (note->spareB == 0 && note->spareA != 0 && g_entry.state->entryMode != kModeSeries &&
      !SameNote(*note, g_entry.noteAtOpen)) {
    if (!ConfirmRepetitions(dialog, note, savedFlags)) return;
  }
  if (IsMemoLinkOpen()) RequestMemoText(dialog);
  // Tested a second time in case the request itself ended the link. If the link is still open, the
  // text arrives later as UM_MEMOTEXT; otherwise there is nothing to wait for.
  if (IsMemoLinkOpen()) {
    g_entry.finishAfterMemo = true;  // the finish follows the memo text
  } else {
    g_entry.finishAfterMemo = false;
    WinPostMsg(dialog, UM_NOTEENTRY_FINISH, nullptr, nullptr);
  }
}

// Stores the memo (when one was prepared and changed) and sets the note's
// memo number from it.
void StoreMemo(HWND dialog, NoteRecord* note) {
  ClientState* state = g_entry.state;
  const HAB hab = Hab(dialog);
  std::vector<uint8_t>& item = state->memoItem;
  // An item shorter than its fixed part means that no memo was prepared, and kNothing that there
  // is none to send.
  if (item.size() >= kItemFixedPartSize && state->memoStoreCode != kNothing) {
    const ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    // The undo copy is taken before the request goes out, while the old memo can still be read. A
    // memo that is new to the note is recorded under the new number.
    if (state->entryMode == kModeRevise) {
      if (note->memoNumber != 0) {
        SaveMemoForUndo(hab, 5714, note->memoNumber);
      } else {
        SaveMemoForUndo(hab, 5716, fixed.controlNumber);
      }
    }
    const int rc = SendItemSized(state->memoStoreCode, item.data(), item.size());
    if (rc != 0) {
      // The note keeps the memo it had: pointing it at a memo that was
      // never stored would lose the text silently.
      LogMessage("Can't store memo: %d", rc);
      ShowErrorMessage(hab, dialog, 0, -631, nullptr);
      note->memoNumber = g_entry.noteAtOpen.memoNumber;
    } else {
      // After a deletion the note must not go on naming the memo that is gone.
      note->memoNumber = state->memoStoreCode == kMemoDelete ? 0 : fixed.controlNumber;
    }
  } else if (state->entryMode == kModeRevise) {
    SaveMemoForUndo(hab, 5714, 0);
  }
  // Emptied after success and failure alike: the next dialog takes an item it finds here for a
  // prepared memo.
  item.clear();
}

// Runs from the posted UM_NOTEENTRY_FINISH, after OnOk has accepted the note or when a memo opened
// for its own sake is back. No question is asked from here on, and the dialog closes even if the
// memo could not be stored.
void Finish(HWND dialog) {
  ClientState* state = g_entry.state;
  NoteRecord* note = g_entry.note;
  if (IsMemoLinkOpen()) CloseMemoLink(dialog);
  const uint32_t now = Now();
  // A first choice by the defer time; a closed note replaces it below.
  state->storeCode = note->deferTime > now ? kDeferNote : kScheduleNote;
  // For notes in days or coarser units the period is normalized again, which may move both ends,
  // so the duration is derived from the result.
  if (note->endTime > note->startTime && IsValidTime(note->endTime) && note->granularity >= kUnitDay) {
    int startUnit = note->granularity, endUnit = note->granularity;
    NormalizePeriod(&note->startTime, &startUnit, &note->endTime, &endUnit);
    note->duration = note->endTime - note->startTime;
  }
  // Follows the normalizing above, so that the alarm stays at its time when the start has moved.
  BackoffFromAlarm(note);
  if (g_entry.dialogId == kAddNoteDialogId) {
    // NormalizeNote works on the whole note, so the flags settled in OnOk are kept aside and put
    // back; the defer time is put back just when kClearDeferOnce asks for it.
    const uint16_t flags = note->specialFlags;
    const uint32_t defer = note->deferTime;
    NormalizeNote(note);
    note->specialFlags = flags;
    if (flags & kClearDeferOnce) note->deferTime = defer;
  }
  // Closing is expressed by the request code, not by the status: the note goes out as kCloseNote
  // with the status kStatusStartPosted.
  if (note->status == kStatusClosed) {
    state->storeCode = kCloseNote;
    note->status = kStatusStartPosted;
  }
  if (state->entryMode != kModeReminderMemo && state->entryMode != kModeSeries) RememberNoteTexts(*note);
  StoreMemo(dialog, note);
  // Comes after StoreMemo, so that a new or removed memo number counts as a change too.
  if (note->spareB != 0 && !SameNote(*note, g_entry.noteAtOpen)) note->specialFlags |= kThisOnly;
  SetNoteDialogOpen(false);
  WinDismissDlg(dialog, 1);
}

// The note was edited in place, also by the smaller dialogs, so the whole record is copied back.
// With storeCode at kNothing the caller sends nothing, and the prepared memo is dropped.
void Cancel(HWND dialog) {
  ClientState* state = g_entry.state;
  if (IsMemoLinkOpen()) {
    DeleteMemoTempFile(dialog);
    CloseMemoLink(dialog);
  }
  *g_entry.note = g_entry.noteAtOpen;
  state->storeCode = kNothing;
  RememberNoteTexts(*g_entry.note);
  state->memoItem.clear();
  SetNoteDialogOpen(false);
  WinDismissDlg(dialog, 0);
}

// After a smaller dialog: the note dialog is the active one again and
// edits its note.
void BackFromSubDialog(HWND dialog) {
  g_entry.state->editNote = g_entry.note;
  g_entry.state->rulerNote = g_entry.note;
  RegisterDialog(dialog, g_entry.state);
}

// --- the memo -------------------------------------------------------------------------

// The editor is advised a text buffer of at least this size.
constexpr size_t kMemoAdvisedMinimum = 460;

// The memo's text inside its item (terminated inside the item).
char* MemoTextOf(std::vector<uint8_t>& item) { return reinterpret_cast<char*>(item.data() + kItemValueOffset); }

// An empty memo item for memo number `number`.
std::vector<uint8_t> EmptyMemo(uint32_t number) {
  // Number 0 stands for a memo without a number yet; MemoTextBack assigns one once there is text
  // to store.
  std::vector<uint8_t> item(kItemPlainMaxLength);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.itemNumber = 0;
  fixed.controlNumber = number;
  EncodeItemFixedPart(fixed, item.data());
  return item;
}

// The note's memo as the keeper has it (an empty one when it has none or
// it cannot be read).
std::vector<uint8_t> FetchMemo(NoteRecord* note) {
  std::vector<uint8_t> item = EmptyMemo(note->memoNumber);
  if (note->memoNumber == 0) return item;
  int found = 0;
  std::vector<uint8_t> extended;
  const int rc = RequestItemExtended(kReadItem, &found, item.data(), item.size(), &extended);
  if (rc != 0 || found != 1) {
    LogMessage("Memo retrieval error: %d", rc);
    return EmptyMemo(note->memoNumber);
  }
  // The extended buffer replaces the plain one only when the memo did not fit there.
  if (extended.size() > item.size()) item = std::move(extended);
  const ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  // The number leads to an item of another kind. Clearing it here makes a later save take a fresh
  // number instead of writing over that item.
  if (fixed.itemId != 0 && fixed.itemId != kItemMemoText) {
    LogMessage("Memo item isn't a memo: item type: %d", fixed.itemId);
    note->memoNumber = 0;
    return EmptyMemo(0);
  }
  item.push_back(0);  // the text stays terminated
  return item;
}

// A memo too long for the memo editor: the user may choose another editor
// for memos (Setup's memo editor dialog) and have the memo opened there at
// once. True when the memo editor setting now names another editor.
bool OfferAnotherMemoEditor(HWND dialog) {
  if (AskQuestion(Hab(dialog), dialog, kBoxAlwaysAsk, kMemoTooLongQuestion, nullptr) != kAnswerYes) return false;
  if (RunClientDialog(dialog, kMemoEditorSetupDialogId, g_entry.state) != DID_OK) return false;
  return !UsesMemoEditorProgram(MemoEditorChoiceFromContext(ClientContext()));
}

// Memo (227 and 252): the memo goes to the user's editor through the memo
// link; the text comes back as UM_MEMOTEXT. Pressed again while the link is
// open, the same steps bring the editor that has the memo forward (the
// memo editor is poked once per conversation), or start an external
// editor that returned at once again on the file it was given.
void OpenMemo(HWND dialog) {
  ClientState* state = g_entry.state;
  NoteRecord* note = g_entry.note;
  const HAB hab = Hab(dialog);
  // In this mode the dialog was opened just for the memo, so a failure on the way also cancels the
  // dialog.
  const bool reminderMemo = state->entryMode == kModeReminderMemo;
  auto give_up = [&] {
    if (reminderMemo) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  if (!MemoServiceAvailable(dialog)) return give_up();
  // Fetched once: on a second press the item already holds the text as last edited, and fetching
  // again would lose it.
  if (state->memoItem.size() <= kItemValueOffset) state->memoItem = FetchMemo(note);
  std::vector<uint8_t>& item = state->memoItem;
  const int rc = OpenMemoLinkStarting(dialog, MemoEditorChoiceFromContext(ClientContext()));
  if (rc != 0) {
    LogMessage("Can't open scriban connection: %d", rc);
    ShowErrorMessage(hab, dialog, 0, -630, nullptr);
    return give_up();
  }
  const size_t length = strnlen(MemoTextOf(item), item.size() - kItemValueOffset);
  // A text of 100 characters still gets a buffer of 460 bytes; one of 1000 gets 1001, with the
  // terminator.
  const size_t size = std::max(length + 1, kMemoAdvisedMinimum);
  // The buffer is advised to the link: it must not move until the text is
  // back, so it gets its full size now.
  if (item.size() < kItemValueOffset + size) item.resize(kItemValueOffset + size, 0);
  // The text is sent only after the context has been accepted. Either failure closes the link, so
  // that a new attempt starts with a new one.
  int sent = SendMemoContext(dialog, ClientContext());
  if (sent == 0) sent = SendMemoToEditor(dialog, MemoTextOf(item));
  if (sent != 0) {
    CloseMemoLink(dialog);
    LogMessage("Can't forward scriban text: %d", sent);
    if (sent == kMemoTooLongForEditor) {
      // Starts over with the editor just chosen. The link is closed by now and the fetched item is
      // used again. Each further round needs a new yes from the user.
      if (OfferAnotherMemoEditor(dialog)) return OpenMemo(dialog);
    } else {
      ShowErrorMessage(hab, dialog, 0, -630, nullptr);
    }
    return give_up();
  }
  AdviseMemoFocus(dialog, UM_SHOWPROMPT);
  AdviseMemoHelp(dialog, UM_HELPFORID);
  AdviseMemoText(dialog, MemoTextOf(item), size, true, UM_MEMOTEXT);
  // Nothing else is to be edited in this mode, so the returned text finishes the dialog without an
  // OK.
  if (reminderMemo) g_entry.finishAfterMemo = true;
}

// The memo text is back (mp1 the text, in the advised buffer or in a new
// block of its own; null when no text will come).
void MemoTextBack(HWND dialog, char* text) {
  ClientState* state = g_entry.state;
  NoteRecord* note = g_entry.note;
  const HAB hab = Hab(dialog);
  CloseMemoLink(dialog);
  if (text != nullptr) {
    std::vector<uint8_t>& item = state->memoItem;
    if (item.size() <= kItemValueOffset) item = EmptyMemo(note->memoNumber);
    // A text outside the advised buffer comes in a block that is this function's to free. The new
    // item takes over the fixed part and gets exactly the room it needs: 2000 characters make
    // kItemValueOffset + 2001 bytes.
    if (text != MemoTextOf(item)) {
      const std::string copy(text);
      FreeMemory(text);
      std::vector<uint8_t> bigger(kItemValueOffset + copy.size() + 1, 0);
      std::copy(item.begin(), item.begin() + kItemValueOffset, bigger.begin());
      std::copy(copy.begin(), copy.end(), bigger.begin() + kItemValueOffset);
      item.swap(bigger);
    }
    if (MemoTextWasCut()) ShowInfoMessage(hab, dialog, 0, -632, nullptr);
    // Any text is stored as an update, also for a memo that is new. An empty text deletes the memo
    // if the note has one and otherwise stores nothing.
    uint8_t code = kMemoUpdate;
    if (MemoTextOf(item)[0] == 0) code = note->memoNumber ? kMemoDelete : kNothing;
    Show(dialog, kMemoButton, code != kNothing && code != kMemoDelete);
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    if (code != kNothing && fixed.controlNumber == 0) {
      // UpdateItem adds an item that is not there yet.
      fixed.controlNumber = NextItemControlNumber(true, false);
      EncodeItemFixedPart(fixed, item.data());
    }
    state->memoStoreCode = code;
  }
  WinSetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
  // The hint line shows the dialog's prompt again, not the editor's.
  PostToClient(UM_SHOWPROMPT, nullptr, nullptr);
  // Posted even when no text came, so that an OK waiting for the memo still completes.
  if (g_entry.finishAfterMemo) WinPostMsg(dialog, UM_NOTEENTRY_FINISH, nullptr, nullptr);
  g_entry.finishAfterMemo = false;
}

// Lookup...: the texts of a phone book entry the user picks replace the
// name, the number (the address for notes other than phone calls) and the
// remarks (none for programs to run).
void LookUpInPhoneBook(HWND dialog, ClientState* state, NoteRecord* note) {
  // The typed texts go into the note first, so the search starts from what the dialog shows. A
  // field without a control takes part with the note's own text.
  for (ULONG id : {kWhoField, kWhereField, kWhatField}) {
    for (const TextField& f : kTextFields) {
      if (f.control == id && Has(dialog, id)) SetFieldText(f.field(note), f.width, ControlText(dialog, id, f.width));
    }
  }
  std::string name(FieldText(note->who)), where(FieldText(note->where)), what(FieldText(note->what));
  bool done = false;
  uint32_t id = 0;
  PhoneBookCopy copy;
  copy.name = &name;
  if (note->type == kNotePhoneCall) {
    copy.number = &where;
  } else {
    copy.address = &where;
  }
  if (note->type != kNoteRunProgram) copy.remarks = &what;
  copy.done = &done;
  copy.id = &id;
  LookUpPhoneBookInfo(dialog, state, &copy);
  // Nothing picked: the note keeps the texts as typed.
  if (!done || id == 0) return;
  SetFieldText(note->who, sizeof note->who, name);
  SetFieldText(note->where, sizeof note->where, where);
  SetFieldText(note->what, sizeof note->what, what);
  // Shown from the note rather than from the local strings, so the dialog displays what the fields
  // really hold.
  SetControlText(dialog, kWhoField, std::string(FieldText(note->who)).c_str());
  SetControlText(dialog, kWhereField, std::string(FieldText(note->where)).c_str());
  SetControlText(dialog, kWhatField, std::string(FieldText(note->what)).c_str());
}

void OnCommand(HWND dialog, USHORT command) {
  ClientState* state = g_entry.state;
  NoteRecord* note = g_entry.note;
  const HAB hab = Hab(dialog);
  switch (command) {
    case kFeaturesButton: {
      int error = 0;
      // The features dialog works on the same note, so it opens only when the fields have been
      // read without an error.
      ReadNoteFromDialog(dialog, 1, note, &error);
      if (error != 0) return;
      const int16_t type = note->type;
      const ULONG chosen = WinDlgBox(HWND_DESKTOP, dialog, &NoteFeaturesDialogProc, 0, kNoteFeaturesDialogId, state);
      BackFromSubDialog(dialog);
      // Another type can bring other labels, another title and different visible fields. The
      // values in the controls stay.
      if (note->type != type) FillNoteEntryDialog(dialog, *note, state->entryMode);
      // Any other result is the id of a command for this dialog. It is posted, so it runs after
      // this one has ended.
      if (chosen != 0 && chosen != 1 && chosen != DID_ERROR) {
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(chosen)), nullptr);
      }
      return;
    }
    case kLookupButton:
      LookUpInPhoneBook(dialog, state, note);
      BackFromSubDialog(dialog);
      return;
    case kCommandReminder:
      WinDlgBox(HWND_DESKTOP, dialog, &ReminderOptionsDialogProc, 0, kReminderOptionsDialogId, state);
      BackFromSubDialog(dialog);
      return;
    case kCommandRepeat:
      // A repetition is counted from the start, so the note needs a valid one first.
      if (!IsValidTime(note->startTime)) {
        ShowErrorMessage(hab, dialog, 0, -601, nullptr);
        return;
      }
      if (note->spareB != 0) ShowInfoMessage(hab, dialog, 0, -692, nullptr);
      WinDlgBox(HWND_DESKTOP, dialog, &RepeatNoteDialogProc, 0, kRepeatNoteDialogId, state);
      BackFromSubDialog(dialog);
      return;
    case kCommandGroup:
      ChooseGroupForNote(dialog, state);
      BackFromSubDialog(dialog);
      return;
    case kCommandType: {
      const int16_t type = note->type;
      bool ok = false;
      ChooseNoteTypes(dialog, state, 0, false, &ok);
      BackFromSubDialog(dialog);
      if (note->type != type) {
        // A note that needed no start may have a unit beyond the year, which does not suit a type
        // that needs one; minutes take its place.
        if (!NoteTypeNeedsStart(type) && NoteTypeNeedsStart(note->type) && note->granularity == kUnitBeyondYear) {
          note->granularity = kUnitMinute;
        }
        state->assistFieldId = static_cast<uint32_t>(note->type);
        FillNoteEntryDialog(dialog, *note, state->entryMode);
      }
      return;
    }
  }
}

}  // namespace

bool IsNoteDialogOpen() { return g_entry.open; }
void SetNoteDialogOpen(bool open) { g_entry.open = open; }

// Sets up everything that depends on the mode and the type: title, labels, visible fields and text
// limits. It writes no values of the note, so it can run again after a change of type without
// losing what was typed.
int FillNoteEntryDialog(HWND dialog, const NoteRecord& note, int32_t mode) {
  const HAB hab = WinQueryAnchorBlock(dialog);
  // Browsing must not store, so both OK buttons are disabled; WM_COMMAND treats id 11 like DID_OK.
  if (mode == kModeBrowse) {
    WinEnableControl(dialog, 11, FALSE);
    WinEnableControl(dialog, DID_OK, FALSE);
  }
  std::string title;
  if (mode >= kModeAdd && mode <= kModeBrowse) title = LoadStringById(hab, 5800 + mode);
  if (WinQueryWindowUShort(dialog, QWS_ID) == kAddNoteDialogId) {
    title += GetNoteTypeTitle(note);
  } else {
    char current[51] = {};
    WinQueryWindowText(dialog, sizeof current, current);
    title += current;
  }
  // Drops the first colon and what follows: "Add Meeting: details" becomes "Add Meeting".
  if (const size_t colon = title.find(':'); colon != std::string::npos) title.resize(colon);
  WinSetWindowText(dialog, title.c_str());

  const bool hasEnd = !NoteTypeHasNoEnd(note.type);
  Show(dialog, kEndField, hasEnd);
  Show(dialog, 352, hasEnd);
  if (note.type == kNoteRunProgram) WinEnableControl(dialog, kLookupButton, FALSE);
  const bool todo = note.type == kNoteToDo;
  if (todo) SetControlText(dialog, kPriorityLabel, GetNoteFieldLabel(note, 366));
  Show(dialog, kPriorityLabel, todo);
  Show(dialog, kPriorityField, todo);

  const struct {
    ULONG label;
    int of;
  } labels[] = {{361, 391}, {364, 393}, {362, 392}, {351, 301}, {352, 302}, {353, 303}};
  for (const auto& l : labels) {
    if (Has(dialog, l.label)) SetControlText(dialog, l.label, GetNoteFieldLabel(note, l.of));
  }
  Limit(dialog, kPriorityField, 4);
  // One less than the 79 characters that the note's fields can hold.
  for (ULONG id : {kWhoField, kWhatField, kWhereField}) Limit(dialog, id, 78);
  Limit(dialog, kStartField, 50);
  Limit(dialog, kEndField, 32);
  Limit(dialog, kAlarmField, 32);
  Limit(dialog, kAddressField, 116);
  return 0;
}

// Writes to the note as well: alarmTime is worked out afresh from the lead time, and a negative
// lead time is cleared. Callers that need the original must copy it before the call.
int ShowNoteInDialog(HWND dialog, NoteRecord* note) {
  const HAB hab = WinQueryAnchorBlock(dialog);
  std::string rest;
  for (const TextField& f : kTextFields) {
    const std::string text(FieldText(f.field(note), f.width));
    if (Has(dialog, f.control)) {
      SetControlText(dialog, f.control, text.c_str());
    } else {
      rest += text;
    }
  }
  if (Has(dialog, kAddressField)) SetControlText(dialog, kAddressField, rest.c_str());
  if (Has(dialog, kUpdatedLine)) {
    std::string line;
    if (note->postingTime > kFirstValidTime && note->postingTime < Now()) {
      line = std::string(LoadStringById(hab, 5809)) + TimeText(kUnitDay, note->postingTime);
    }
    SetControlText(dialog, kUpdatedLine, line.c_str());
  }
  const bool dueOnly = note->startTime == note->endTime && (note->specialFlags & kDueOnly);
  SetControlText(dialog, kStartField, dueOnly ? "" : TimeText(note->granularity, note->startTime).c_str());
  // An end equal to the start is left blank, except for a note that has just a due time.
  const bool showEnd = note->endTime > note->startTime || dueOnly;
  SetControlText(dialog, kEndField, showEnd ? TimeText(note->granularity, note->endTime).c_str() : "");

  note->alarmTime = 0;
  std::string alarmText;
  if (note->backoff != 0) {
    const uint32_t alarm = AlarmOf(*note);
    // A negative lead time is recomputed on OK from the alarm shown.
    if (static_cast<int32_t>(note->backoff) < 0) note->backoff = 0;
    note->alarmTime = alarm;
    // The alarm may need a finer unit than the note, but none beyond what GetTimeGranularityUpTo
    // allows for the note's own.
    if (alarm) alarmText = TimeText(GetTimeGranularityUpTo(note->granularity, alarm), alarm);
  }
  SetControlText(dialog, kAlarmField, alarmText.c_str());
  SetControlText(dialog, kPriorityField, note->priority > 0 ? std::to_string(note->priority).c_str() : "");
  const int st = note->status;
  WinCheckButton(dialog, kDoneBox, st == kStatusClosed || st == kStatusStartPosted || st == kStatusDeferredPosted);
  return 0;
}

// With level 3 the function stops after the field checks; other levels go on to the status and the
// derived values. On an error the note is already partly overwritten, which is why CheckAllFields
// passes a copy.
int ReadNoteFromDialog(HWND dialog, int level, NoteRecord* note, int* error) {
  *error = 0;
  const int mode = FieldCheckModeOfLevel(level);
  for (const TextField& f : kTextFields) {
    if (Has(dialog, f.control)) SetFieldText(f.field(note), f.width, ControlText(dialog, f.control, f.width));
  }
  if (Has(dialog, kAddressField)) {
    std::string text = ControlText(dialog, kAddressField, 501);
    // Deals the text out to the fields without a control, filling each before the next: of 100
    // characters the first 80-wide field gets 79 and the next 21. The fields after that become
    // empty.
    for (const TextField& f : kTextFields) {
      if (Has(dialog, f.control)) continue;
      if (text.size() < f.width) {
        SetFieldText(f.field(note), f.width, text);
        text.clear();
      } else {
        SetFieldText(f.field(note), f.width, text.substr(0, f.width - 1));
        text.erase(0, f.width - 1);
      }
    }
  }
  // The checks stop at the first bad field, which has been reported.
  const struct {
    ULONG id;
    int (*check)(HWND, HWND, const std::string&, ULONG, FieldCheckMode, NoteRecord*, int*);
  } checks[] = {{kStartField, &CheckStartField}, {kEndField, &CheckEndField}, {kAlarmField, &CheckAlarmField}};
  for (const auto& c : checks) {
    if (!Has(dialog, c.id) || !WinIsControlEnabled(dialog, c.id)) continue;
    c.check(dialog, WinWindowFromID(dialog, c.id), ControlText(dialog, c.id, 501), c.id, mode, note, error);
    if (*error != 0) return 0;
  }
  if (Has(dialog, kPriorityField) && WinIsControlEnabled(dialog, kPriorityField)) {
    // The check works on a 32-bit copy; the note's 16-bit field is set only after it has passed.
    int32_t priority = note->priority;
    CheckNumberField(dialog, WinWindowFromID(dialog, kPriorityField), ControlText(dialog, kPriorityField, 20),
                     kPriorityField, mode, &priority, error);
    if (*error != 0) return 0;
    note->priority = static_cast<int16_t>(priority);
  }
  if (level == 3) return 0;

  if (IsChecked(dialog, kDoneBox)) {
    note->status = kStatusClosed;
  } else {
    const int16_t atOpen = g_entry.noteAtOpen.status;
    // Taking the mark off a closed note makes it scheduled again; any other status stays as it was
    // on opening.
    note->status = atOpen == kStatusClosed ? kStatusScheduled : atOpen;
  }
  // An end before the start is raised to the start, so the unsigned duration below cannot wrap
  // round.
  if (note->endTime < note->startTime) note->endTime = note->startTime;
  if (note->endTime > note->startTime && note->endTime <= kLastValidTime && note->granularity > kUnitHour) {
    int startUnit = note->granularity, endUnit = note->granularity;
    NormalizePeriod(&note->startTime, &startUnit, &note->endTime, &endUnit);
  }
  // After the normalizing, which may have moved the start that the lead time is measured from.
  BackoffFromAlarm(note);
  note->duration = note->endTime - note->startTime;
  // The value is 2 only for a note that has a chime tone while the dialog has no control for it;
  // in all other cases it is 1.
  note->chimeKind = (!FieldText(note->chimeTone).empty() && !Has(dialog, kChimeField)) ? 2 : 1;
  return 0;
}

MRESULT NoteEntryDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      NoteRecord* note = state->editNote ? state->editNote : &state->note;
      g_entry.state = state;
      g_entry.note = note;
      g_entry.dialogId = WinQueryWindowUShort(dialog, QWS_ID);
      g_entry.finishAfterMemo = false;
      // Stays in force until Finish sets a code, so a dialog that ends in any other way stores
      // nothing.
      state->storeCode = kNothing;
      SetNoteDialogOpen(true);
      g_entry.chooserOpenAtStart = IsChooseNoteOpen();
      // Must come before the flags are changed below and before ShowNoteInDialog clears alarm
      // values; otherwise Cancel would not restore the note as it was.
      g_entry.noteAtOpen = *note;
      if (ClientContext().flags & kContextStartMovesAlone) {
        note->specialFlags &= static_cast<uint16_t>(~kMoveWithStart);
      } else {
        note->specialFlags |= kMoveWithStart;
      }
      state->assistFieldId = static_cast<uint32_t>(note->type);
      // An item present on opening was prepared by the caller and will be stored even if the memo
      // is never opened here.
      state->memoStoreCode = state->memoItem.empty() ? kNothing : note->memoNumber ? kMemoUpdate : kMemoAdd;
      DialogFrameOptions options;
      options.checkFields = &CheckAllFields;
      OpenNoteDialogFrame(dialog, state, note, options);
      SetUpNoteTimeRuler(dialog, note, kRulerMarksStartEnd);
      FillNoteEntryDialog(dialog, *note, state->entryMode);
      // The button appears only with a memo; MemoTextBack shows or hides it again when a text
      // comes back.
      if (note->memoNumber == 0 && state->memoItem.empty()) Show(dialog, kMemoButton, false);
      ShowNoteInDialog(dialog, note);
      if (state->entryMode != kModeReminderMemo && state->entryMode != kModeSeries && note->type != kNoteToDo) {
        // Posted, so that the focus moves after the dialog has finished opening.
        WinPostMsg(dialog, UM_SETFOCUS, MPFROMHWND(WinWindowFromID(dialog, kWhoField)), nullptr);
      }
      // Posted as well: the memo editor starts once the dialog is up, as if the user had chosen
      // the command.
      if (state->entryMode == kModeReminderMemo) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(kCommandMemo), nullptr);
      return MRFROMSHORT(TRUE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      switch (command) {
        case DID_OK:
        case 11:
        case kOkFromKeys:
          // Returns without the default handling, because Presentation Manager's own treatment of
          // WM_COMMAND dismisses a dialog, while OnOk may have refused the note.
          OnOk(dialog);
          return nullptr;
        case DID_CANCEL:
        case 12:
          Cancel(dialog);
          return nullptr;
        case kFeaturesButton:
        case kLookupButton:
        case kCommandReminder:
        case kCommandRepeat:
        case kCommandGroup:
        case kCommandType:
          OnCommand(dialog, command);
          return nullptr;
        case kCommandMemo:
        case kMemoButton:
          OpenMemo(dialog);
          return nullptr;
      }
      break;
    }
    case WM_CONTROL:
      // The low half of mp1 is the control and the high half the notification; for BN_PAINT mp2
      // points to the paint data.
      if (SHORT1FROMMP(mp1) == kMemoButton && SHORT2FROMMP(mp1) == BN_PAINT) {
        if (const auto* button = static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2))) {
          PaintOwnerDrawnButton(*button, -1, kMemoButtonTextFlags);
        }
        return nullptr;
      }
      break;
    case UM_MEMOTEXT:
      MemoTextBack(dialog, static_cast<char*>(PVOIDFROMMP(mp1)));
      return nullptr;
    case UM_NOTEENTRY_FINISH:
      Finish(dialog);
      return nullptr;
    case UM_SHOWPROMPT:
    case UM_HELPFORID:
      // The memo editor's focus and help requests, for the client's hint
      // line and help.
      PostToClient(msg, mp1, mp2);
      return nullptr;
    // Covers an end that went through neither Finish nor Cancel: without this the open mark would
    // stay set and block new notes. The message still goes on to the frame.
    case WM_DESTROY:
      if (IsMemoLinkOpen()) CloseMemoLink(dialog);
      SetNoteDialogOpen(false);
      break;
    default:
      // The memo link talks to its editor through DDE, with this dialog as its window, so the
      // whole range of ten messages is handed to it.
      if (msg >= WM_DDE_FIRST && msg <= WM_DDE_FIRST + 9) {
        HandleMemoLinkMessage(dialog, msg, mp1, mp2);
        return nullptr;
      }
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// Adds a note from start to end: prepares it, runs the dialog and sends the result. It returns 0
// on every path, so the return value says nothing about whether a note was stored.
int RunNoteEntryDialog(HWND owner, ClientState* state, ULONG dialogId, ULONG typeDialogId, bool chooseTypeFirst) {
  const HAB hab = state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(owner);
  if (IsNoteDialogOpen()) {
    ShowErrorMessage(hab, owner, 0, -514, nullptr);
    return 0;
  }
  NoteRecord* note = state->editNote ? state->editNote : &state->note;
  SetDefaultGroup(note);
  note->postType = static_cast<int16_t>(ClientContext().defaultPostType);
  // Gives the dialog a unit and a type it can work with: a unit outside second to year becomes the
  // minute, and a missing or "any" type becomes a notation.
  if (note->granularity < kUnitSecond || note->granularity > kUnitYear) note->granularity = kUnitMinute;
  if (note->type == 0 || note->type == kNoteAny) note->type = kNoteNotation;
  if (chooseTypeFirst) {
    bool ok = false;
    state->editNote = note;
    ChooseNoteTypes(owner, state, typeDialogId, false, &ok);
    // The user left the type choice, so the entry dialog never opens.
    if (!ok) return 0;
  }
  state->storeCode = kNothing;
  state->entryMode = kModeAdd;
  state->memoItem.clear();
  state->editNote = note;
  WinDlgBox(HWND_DESKTOP, owner, &NoteEntryDialogProc, 0, dialogId ? dialogId : kAddNoteDialogId, state);
  // Pointed at the note again, since the smaller dialogs may have changed it meanwhile.
  state->editNote = note;
  if (state->storeCode == kNothing) return 0;
  int stored;
  if (note->ownerId == kOwnerWithItems) {
    // The note's items go with it in one buffer; they are the caller's
    // only once, whatever the store gives.
    const std::vector<uint8_t> items = std::move(state->forwardItems);
    // A moved-from vector need not be empty by the language rules; clearing it makes sure that the
    // items are not sent a second time.
    state->forwardItems.clear();
    stored = ForwardNoteAndItems(static_cast<RequestId>(state->storeCode), 1, *note,
                                 items.empty() ? nullptr : items.data(), items.size(), nullptr, 0, 0, kRoleNone, 0, 0);
  } else {
    stored = SendNotes(state->storeCode, 1, note);
  }
  if (stored != 0) {
    // The sender has logged it; the user is told, since the note the
    // dialog took is not stored.
    ShowErrorMessage(hab, owner, 0, -504, nullptr);
    return 0;
  }
  const int32_t owner32 = static_cast<int32_t>(note->ownerId);
  // For these three owners only the kind of undo is recorded; for the others the note itself is
  // kept, so that the add can be undone.
  if (owner32 == -1 || owner32 == -2 || owner32 == -3) {
    SetUndoKind(5719);
  } else {
    KeepUndoNote(hab, 5716, *note);
  }
  return 0;
}

// Runs the dialog for a note the caller has prepared, and unlike the longer form sends nothing:
// the caller must look at storeCode afterwards. A start time of kPhoneBookStartTime marks a phone
// book entry, which has its own dialog.
ULONG RunNoteEntryDialog(HWND owner, ClientState* state) {
  NoteRecord* note = state->editNote ? state->editNote : &state->note;
  const ULONG id = note->startTime == kPhoneBookStartTime ? kPhoneBookDialogId : kAddNoteDialogId;
  state->editNote = note;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, &NoteEntryDialogProc, 0, id, state);
  state->editNote = note;
  return result;
}

int AddNoteOfType(HWND client, ClientState* state, int type) {
  const HAB hab = state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(client);
  // Tested here although RunNoteEntryDialog does it again: InitNewNote would otherwise wipe the
  // very note that the open dialog may be editing.
  if (IsNoteDialogOpen()) {
    ShowErrorMessage(hab, client, 0, -514, nullptr);
    return 0;
  }
  NoteRecord* note = state->editNote ? state->editNote : &state->note;
  // A fresh control number, so that the added note can be found again
  // (undo of the add) before the service reports it back.
  InitNewNote(note);
  note->type = static_cast<int16_t>(type);
  note->granularity = kUnitMinute;
  state->editNote = note;
  // The dialog id 0 selects kAddNoteDialogId.
  return RunNoteEntryDialog(client, state, 0, 0, false);
}

// Hands over the dialog procedure and the calls through which other code reaches these dialogs, so
// it has to run before any of them is used that way. One procedure serves both dialogs.
void RegisterNoteEntryDialogs() {
  SetNoteEntryDialogs(&NoteEntryDialogProc, &NoteEntryDialogProc);
  NoteEntryCalls calls;
  calls.isOpen = &IsNoteDialogOpen;
  calls.addNote = [](HWND owner, ClientState* state, ULONG dialogId, ULONG typeDialogId, bool chooseTypeFirst) {
    return RunNoteEntryDialog(owner, state, dialogId, typeDialogId, chooseTypeFirst);
  };
  calls.addPhoneBookEntry = &AddPhoneBookEntry;
  calls.chooseNoteTypes = &ChooseNoteTypes;
  SetNoteEntryCalls(calls);
}

}  // namespace olm
