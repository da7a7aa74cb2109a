// The note entry dialog: "Add Note" (2100) for every note type and "Phone
// Book Entry" (2970). It edits the note that the ClientState record points
// at (editNote), opens the note's smaller dialogs (note_options.h), asks
// its chain of questions on OK, and leaves in storeCode the request with
// which the caller stores the note ('C': nothing). Only one note entry
// dialog is open at a time in a client.
//
// Entry modes (ClientState::entryMode): 1 add (the start and alarm
// questions are asked), 2 revise, 3 search, 4 browse (OK disabled), 5 the
// reminder's memo, 7 a change to a series of notes (the snooze, deferral,
// reminder and repetition questions are skipped). Window thread only.
#ifndef CLIENT_DIALOGS_NOTE_ENTRY_H_
#define CLIENT_DIALOGS_NOTE_ENTRY_H_

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kAddNoteDialogId = 2100;
inline constexpr ULONG kPhoneBookDialogId = 2970;
// Posted by the dialog to itself when the note is ready to be stored.
inline constexpr ULONG UM_NOTEENTRY_FINISH = 4188;

inline constexpr int32_t kModeAdd = 1;
inline constexpr int32_t kModeRevise = 2;
inline constexpr int32_t kModeSearch = 3;
inline constexpr int32_t kModeBrowse = 4;
inline constexpr int32_t kModeReminderMemo = 5;
inline constexpr int32_t kModeSeries = 7;

bool IsNoteDialogOpen();
void SetNoteDialogOpen(bool open);

// Runs the dialog `dialogId` (2100 when 0) on editNote as a new note and
// stores what it leaves: with ForwardNoteAndItems for a note that travels
// with its items (ownerId -3), else with SendNotes; then keeps it for
// undo. A note dialog already open gives the error -514. Result 0.
int RunNoteEntryDialog(HWND owner, ClientState* state, ULONG dialogId, ULONG typeDialogId, bool chooseTypeFirst);

// Title, labels and text limits for the note's type and the mode.
int FillNoteEntryDialog(HWND dialog, const NoteRecord& note, int32_t mode);
// The note's fields into the controls (each only when the dialog has it).
int ShowNoteInDialog(HWND dialog, NoteRecord* note);
// The controls into the note; the date and number fields are checked at
// `level` (1 on OK and Features: a bad field is reported and gets the
// focus; 3 for assist keys and ruler picks: only checked). *error is the
// first field's error, 0 when none. Result 0.
int ReadNoteFromDialog(HWND dialog, int level, NoteRecord* note, int* error);

MRESULT NoteEntryDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_DIALOGS_NOTE_ENTRY_H_
