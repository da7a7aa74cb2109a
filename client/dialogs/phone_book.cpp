/*
 * Shows, sorts, extends, searches and dials the phone book, whose entries are phone call notes
 * that carry the fixed start time kPhoneBookStartTime. The dialogs take their input from the
 * ClientState record and leave their answers there: chooserFlags carries the sort word for the
 * sort dialogs, but the copy choices for the lookup. Each caller therefore has to fill these
 * fields just before it runs a dialog and read them right after. The lookup also borrows fields
 * that belong to an open note entry dialog, and gives them back before it looks at the result.
 * Lookup and dialing fetch the chosen note by its control number.
 */
#include "client/dialogs/phone_book.h"

#include <cstring>
#include <vector>

#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/list_chooser.h"
#include "client/dialogs/note_entry.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/state_services.h"
#include "client/views/client_views.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"

namespace olm {
namespace {

constexpr ULONG kConfirmPreferences = 10559;
constexpr ULONG kAscending = 10891;
constexpr ULONG kDescending = 10892;
constexpr uint8_t kPhoneBookKind = 9;
constexpr int kPhoneBookSortSlot = 5;
// Counts the characters of the joined line, separators included.
constexpr size_t kAddressLineLimit = 79;

constexpr uint16_t kNoteTypePhoneCall = 4;
constexpr LONG kMsgNoNoteToDial = -702;  // "No note is selected: select the note to dial first."
constexpr uint16_t kTemplateFlags = 0x0080;

// The sort word's controls and bits.
constexpr struct {
  ULONG id;
  uint16_t bit;
} kSortControls[] = {
    {10821, kBookSortName},      {10822, kBookSortPhone},     {10823, kBookSortRemarks},
    {10824, kBookSortAddress},   {10881, kBookSortLastName},  {10882, kBookSortFirstName},
};

// The window option word while 2981 runs: the dialog reads and edits it,
// ViewPhoneBook writes it back on OK.
uint16_t g_windowOptions = 0;

// Works with a null state or one without an anchor block, by asking the window instead.
HAB AnchorOf(HWND window, const ClientState* state) {
  return state && state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(window);
}

// Serves both sort dialogs; withPreferences adds the window option handling of the view dialog.
// The sort word comes in through chooserFlags and goes back the same way on OK only, so a
// cancelled dialog leaves both it and g_windowOptions as they were.
MRESULT SortDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2, bool withPreferences) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      const uint16_t word = state ? static_cast<uint16_t>(state->chooserFlags) : 1;
      if (withPreferences) {
        FillViewPhoneBook(dialog, word, g_windowOptions);
      } else {
        SetPhoneBookSortControls(dialog, word);
      }
      NoteRecord* editNote = state ? state->editNote : nullptr;
      OpenDialogFrame(dialog, state);
      // The frame points editNote at the record's own note; the caller's
      // note (a lookup template) stays the edited one.
      if (state && editNote) state->editNote = editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // Fetched from the frame because mp2 holds the record only in WM_INITDLG.
        ClientState* state = DialogFrameState(dialog);
        uint16_t word = 1;
        if (withPreferences) {
          ReadViewPhoneBook(dialog, &word, &g_windowOptions);
        } else {
          int error = 0;
          ReadPhoneBookSortControls(dialog, 1, &word, &error);
        }
        if (state) state->chooserFlags = word;
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace

// Describes the phone book as a search template: the span from the fixed start time to one past
// it. AddPhoneBookEntry, by contrast, makes an entry with equal start and end and duration 0.
void MakePhoneBookTemplate(NoteRecord* note) {
  InitNoteRecord(note);
  note->startTime = kPhoneBookStartTime;
  note->endTime = kPhoneBookStartTime + 1;
  note->duration = 1;
  note->type = kNoteTypePhoneCall;
  note->ownerId = 0;
  note->generalFlags = kTemplateFlags;
}

// Turns a multi-line address into one line: "12 Elm Road\r\nSpringfield" becomes "12 Elm Road,
// Springfield". Dropping '\r' makes a CR LF pair give one separator. The cut comes after joining,
// so it can fall inside a word or a separator, and a final line break leaves ", " at the end.
std::string JoinAddressLines(const std::string& address) {
  std::string line;
  for (char c : address) {
    if (c == '\r') continue;
    if (c == '\n') {
      line += ", ";
    } else {
      line += c;
    }
  }
  if (line.size() > kAddressLineLimit) line.resize(kAddressLineLimit);
  return line;
}

int SetPhoneBookSortControls(HWND dialog, uint16_t word) {
  // A word with no bits set is shown as a sort by name, matching what ReadPhoneBookSortControls
  // returns when it finds nothing checked.
  if (word == 0) word = kBookSortName;
  for (const auto& c : kSortControls) SetChecked(dialog, c.id, (word & c.bit) != 0);
  SetChecked(dialog, kDescending, (word & kBookSortDescending) != 0);
  SetChecked(dialog, kAscending, (word & kBookSortDescending) == 0);
  return 0;
}

int ReadPhoneBookSortControls(HWND dialog, int, uint16_t* word, int* error) {
  uint16_t read = 0;
  for (const auto& c : kSortControls) {
    if (IsChecked(dialog, c.id)) read |= c.bit;
  }
  // Ascending has no bit of its own: it is the absence of the descending bit, so only kDescending
  // needs to be read.
  if (IsChecked(dialog, kDescending)) read |= kBookSortDescending;
  *word = read != 0 ? read : kBookSortName;
  if (error) *error = 0;
  return 0;
}

int FillViewPhoneBook(HWND dialog, uint16_t word, uint16_t windowOptions) {
  // The senses are opposite: the option bit means "do not ask", the check box means "ask", hence
  // the test for 0 here and the negation in ReadViewPhoneBook.
  SetChecked(dialog, kConfirmPreferences, (windowOptions & kPhoneBookAsksNothing) == 0);
  return SetPhoneBookSortControls(dialog, word);
}

int ReadViewPhoneBook(HWND dialog, uint16_t* word, uint16_t* windowOptions) {
  SetFlag(windowOptions, kPhoneBookAsksNothing, !IsChecked(dialog, kConfirmPreferences));
  int error = 0;
  return ReadPhoneBookSortControls(dialog, 1, word, &error);
}

MRESULT ViewPhoneBookDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return SortDialogProc(dialog, msg, mp1, mp2, true);
}

MRESULT SortPhoneBookDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return SortDialogProc(dialog, msg, mp1, mp2, false);
}

// Reduces the dialog's result to 1 for OK (1 or 11) and 0 for everything else, a dialog that
// failed to open included. The caller loads chooserFlags beforehand and reads it only after a 1.
ULONG RunPhoneBookSortDialog(HWND owner, ClientState* state, ULONG dialogId) {
  const PFNWP procedure = dialogId == kViewPhoneBookDialogId ? &ViewPhoneBookDialogProc : &SortPhoneBookDialogProc;
  // Remembered before the dialog runs, because another dialog can become the active one meanwhile.
  // It is registered again only if its window still exists.
  const HWND remembered = state ? state->activeDialog : 0;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, procedure, 0, dialogId, state);
  // The dialog that ran it is the active one again.
  if (remembered && state && WinIsWindow(AnchorOf(owner, state), remembered)) RegisterDialog(remembered, state);
  return result == 1 || result == 11 ? 1 : 0;
}

// Flag 0x0002 skips the dialog and uses the current sort word. Flag 0x0001 applies the view only
// if the dialog changed the word and the phone book is on show. With 0x0003 no dialog runs,
// `changed` stays false, and the call ends after filling the template.
int ViewPhoneBook(HWND client, ClientState* state, int flags) {
  uint16_t word = GetPhoneBookSort();
  bool changed = false;
  if (!(flags & 0x0002)) {
    // The dialog takes its starting values from these two, so both must be loaded before it runs.
    g_windowOptions = GetWindowOptions();
    state->chooserFlags = word;
    // Cancel leaves here, before the sort word, the window options or the edited note are touched.
    if (RunPhoneBookSortDialog(client, state, kViewPhoneBookDialogId) != 1) return 0;
    const uint16_t chosen = static_cast<uint16_t>(state->chooserFlags);
    SetPhoneBookSort(chosen);
    SetWindowOptions(g_windowOptions);
    // Compared before `word` takes the new value; afterwards the two would always be equal.
    changed = chosen != word;
    word = chosen;
  }
  // The edited note itself serves as the view's template, so what it held is overwritten. The sort
  // word travels to the view in specialFlags.
  NoteRecord* spec = state->editNote ? state->editNote : &state->note;
  InitNoteRecord(spec);
  spec->startTime = kPhoneBookStartTime;
  spec->endTime = kPhoneBookStartTime + 1;
  spec->duration = 1;
  spec->type = kNoteTypePhoneCall;
  spec->specialFlags = word;
  SetDefaultGroup(spec);
  spec->ownerId = 0;
  // The preferences command re-sorts only a phone book on show.
  if ((flags & 0x0001) && !(changed && GetSummaryKind() == kPhoneBookKind)) return 0;
  return ApplySummarySpec(client, *spec, kPhoneBookKind, true, false, state, nullptr);
}

int AddPhoneBookEntry(HWND client, ClientState* state, int) {
  // Tested before InitNewNote, not left to RunNoteEntryDialog, which gives the same error: by then
  // the note that the open dialog is editing would already have been overwritten through editNote.
  if (IsNoteDialogOpen()) {
    ShowErrorMessage(AnchorOf(client, state), client, 0, -514, nullptr);
    return 0;
  }
  NoteRecord* note = state->editNote ? state->editNote : &state->note;
  // A fresh control number, as for every added note, so that undo finds it.
  InitNewNote(note);
  note->startTime = kPhoneBookStartTime;
  note->endTime = kPhoneBookStartTime;
  note->duration = 0;
  note->type = kNoteTypePhoneCall;
  state->editNote = note;
  return RunNoteEntryDialog(client, state, kPhoneBookDialogId, 0, false);
}

// Runs the lookup chooser on a borrowed ClientState, then fetches the picked entry and copies the
// wanted fields to the caller's buffers. Cancel and a failed fetch both return 0, so the caller
// has to look at `done` to learn whether anything was chosen.
int LookUpPhoneBookInfo(HWND client, ClientState* state, const PhoneBookCopy* copy) {
  const HAB hab = AnchorOf(client, state);
  PhoneBookCopy none;
  // A null `copy` is replaced by a default one, so the code below tests only the single members.
  const PhoneBookCopy& c = copy ? *copy : none;
  // Cleared first, so that every early return below reports "not done"; it is set only after the
  // last step that can fail.
  if (c.done) *c.done = false;

  NoteRecord entryTemplate;
  MakePhoneBookTemplate(&entryTemplate);
  // The caller (the note entry) gets its own request fields back: its
  // assist keys and hints read them.
  std::vector<uint8_t>* savedList = state->chooserList;
  NoteRecord* savedEdit = state->editNote;
  NoteRecord* savedRuler = state->rulerNote;
  const uint32_t savedAssist = state->assistFieldId;
  const uint8_t savedType = state->dialogNoteType;
  const int32_t savedStart = state->addStart;
  // The title is an array inside the record, so its bytes must be saved; a pointer would see the
  // cleared text.
  char savedTitle[sizeof state->dialogTitle];
  std::memcpy(savedTitle, state->dialogTitle, sizeof savedTitle);

  // Cleared so that an ID left by an earlier chooser cannot pass for a choice made in this one.
  state->chosenId = 0;
  // Sets a bit for each buffer the caller supplied. The word is read again after the dialog, so
  // the bits as they stand then decide what is copied.
  state->chooserFlags = (c.name ? kCopyName : 0) | (c.number ? kCopyNumber : 0) | (c.remarks ? kCopyRemarks : 0) |
                        (c.address ? kCopyAddress : 0);
  std::memset(state->dialogTitle, 0, sizeof state->dialogTitle);
  state->assistFieldId = 2960;
  state->dialogNoteType = kNoteTypePhoneCall;
  state->addStart = static_cast<int32_t>(kPhoneBookStartTime);
  state->chooserList = nullptr;
  // Points at a local record, so editNote must be restored before this function returns.
  state->editNote = &entryTemplate;
  const ULONG result = WinDlgBox(HWND_DESKTOP, client, &ListChooserDialogProc, 0, kLookupPhoneBookDialogId, state);

  // Restored before the result is tested, so that Cancel gives the fields back too. chosenId and
  // chooserFlags are left alone because they hold the dialog's answer.
  state->chooserList = savedList;
  state->editNote = savedEdit;
  state->rulerNote = savedRuler;
  state->assistFieldId = savedAssist;
  state->dialogNoteType = savedType;
  state->addStart = savedStart;
  std::memcpy(state->dialogTitle, savedTitle, sizeof savedTitle);
  if (result != 1 && result != 11) return 0;

  const uint32_t id = state->chosenId;
  const uint32_t bits = state->chooserFlags;
  const bool anyBuffer = c.name || c.number || c.remarks || c.address;
  NoteRecord entry;
  bool fetched = false;
  // With no entry picked, or no buffer to fill, no request is needed; the call then still succeeds
  // and passes on the ID, which may be 0.
  if (id != 0 && anyBuffer) {
    InitNoteRecord(&entry);
    entry.controlNumber = id;
    int found = 0;
    const int rc = RequestNote(kFetchNote, &found, &entry);
    // The two failures get different messages: a request that failed gives -508, one that worked
    // but did not find exactly one note gives -701. `done` stays false and the caller's ID
    // untouched.
    if (rc != 0 || found != 1) {
      LogMessage("Retrieval error (PhoneBook): %d", rc);
      // Nothing is copied; the user is told why rather than left guessing.
      ShowErrorMessage(hab, client, 0, rc != 0 ? -508 : -701, nullptr);
      return 0;
    }
    fetched = true;
  }
  if (c.done) *c.done = true;
  if (fetched) {
    // A phone book entry keeps the name in `who`, the number in `where`, the remarks in `what` and
    // the address in `comment`. The pointer is tested as well as the bit, since the word comes
    // back from the dialog.
    if (c.name && (bits & kCopyName)) *c.name = std::string(FieldText(entry.who));
    if (c.number && (bits & kCopyNumber)) *c.number = std::string(FieldText(entry.where));
    if (c.remarks && (bits & kCopyRemarks)) *c.remarks = std::string(FieldText(entry.what));
    if (c.address && (bits & kCopyAddress)) *c.address = JoinAddressLines(std::string(FieldText(entry.comment)));
  }
  if (c.id) *c.id = id;
  return 0;
}

// Returns the request's error if the fetch fails and the dial dialog's result if it gets that far.
// The other endings return 0, including a missing note and a declined question, for which the user
// has already seen a message.
int DialNoteById(HWND client, uint32_t noteId, ClientState* state) {
  const HAB hab = AnchorOf(client, state);
  // No note under the cursor or the popup menu: said as such, not as a
  // note that was lost.
  if (noteId == 0) {
    ShowErrorMessage(hab, client, 0, kMsgNoNoteToDial, nullptr);
    return 0;
  }
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = noteId;
  int found = 0;
  const int rc = RequestNote(kFetchNote, &found, &note);
  if (rc != 0) {
    LogMessage("Retrieval error (EraseNote): %d", rc);
    ShowErrorMessage(hab, client, 0, -508, nullptr);
    return rc;
  }
  if (found != 1) {
    ShowErrorMessage(hab, client, 0, -701, nullptr);
    return 0;
  }
  // The question is asked only for notes that are not phone calls; an answer other than yes stops
  // here. After yes, the text in `where` is dialed just as for a phone call.
  if (note.type != kNoteTypePhoneCall && AskQuestion(hab, client, 0, -676, nullptr) != kAnswerYes) return 0;
  return OpenDialDialog(client, std::string(FieldText(note.where)), 0, state);
}

int DialBookEntry(HWND owner, ClientState* state, uint32_t noteId) { return DialNoteById(owner, noteId, state); }

void RegisterPhoneBookServices() {
  // The whole table is read, changed in one slot and stored again, so services registered earlier
  // in other slots are kept. Storing a fresh table would drop them.
  StateServices s = GetStateServices();
  // The slot's values are 32 bits wide and the sort word 16, so the setter keeps only the low
  // half.
  s.viewOptions[kPhoneBookSortSlot] = ViewOptionService{[] { return static_cast<uint32_t>(GetSavedPhoneBookSort()); },
                                                       [](uint32_t v) { SetPhoneBookSort(static_cast<uint16_t>(v)); }};
  SetStateServices(s);
}

}  // namespace olm
