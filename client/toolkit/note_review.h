// Reviewing a note in the note entry dialog, and storing an imported (or
// dropped) note with its memo: the steps that apply the note rules, find
// the memo the note may already have, let the user confirm the note, and
// send note and memo to the service.
//
// The note entry dialogs live above the toolkit: the program registers
// their dialog procedures (SetNoteEntryDialogs) when it starts. Without
// them a review counts as cancelled.
#ifndef CLIENT_TOOLKIT_NOTE_REVIEW_H_
#define CLIENT_TOOLKIT_NOTE_REVIEW_H_

#include <cstdint>
#include <vector>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Dialog template ids of the note entry dialog and of the phone book entry
// dialog.
constexpr ULONG kNoteEntryDialogId = 2100;
constexpr ULONG kPhoneBookEntryDialogId = 2970;

// entryMode of the note entry dialog.
constexpr int32_t kEntryRevise = 1;
constexpr int32_t kEntryPreviewImport = 2;
constexpr int32_t kEntryViewOnly = 4;

// storeCode of a cancelled dialog, and the action that stores nothing.
constexpr uint8_t kStoreNothing = 67;

void SetNoteEntryDialogs(PFNWP noteEntry, PFNWP phoneBookEntry);
// The registered procedure of the note entry dialog (phone book entry:
// of the phone book entry dialog); null when none is registered.
PFNWP GetNoteEntryDialog(bool phoneBookEntry);

// What the views need of the note entry besides its dialog procedures:
// whether a note entry dialog is open; a new note on editNote through the
// note entry dialog (`dialogId` 0: 2100), stored when the user confirms it
// (with `chooseTypeFirst` the type is asked first); a new phone book entry;
// the note type chooser on editNote's type (dialog 0 chooses by `several`;
// *ok tells whether it ended with OK). The program registers them with the
// dialog procedures. Unregistered, a dialog counts as not open and a new
// note or a choice as cancelled.
struct NoteEntryCalls {
  bool (*isOpen)() = nullptr;
  int (*addNote)(HWND owner, ClientState* state, ULONG dialogId, ULONG typeDialogId, bool chooseTypeFirst) = nullptr;
  int (*addPhoneBookEntry)(HWND owner, ClientState* state, int flag) = nullptr;
  int (*chooseNoteTypes)(HWND owner, ClientState* state, ULONG dialogId, bool several, bool* ok) = nullptr;
};
void SetNoteEntryCalls(const NoteEntryCalls& calls);
const NoteEntryCalls& GetNoteEntryCalls();

// Runs the note entry dialog (the phone book entry dialog for a phone book
// entry) modally over the client window on a copy of the note in `state`
// (entryMode 4 view only, else 2 preview, else 1 revise; `memo`, when
// given, as its memo). Returns 1 when the user confirmed (the note is
// replaced by the edited copy; state->storeCode holds the request to store
// it with), 0 when cancelled. state->editNote is restored before it
// returns.
int ReviewNoteInDialog(NoteRecord* note, ClientState* state, bool preview, bool viewOnly,
                       const std::vector<uint8_t>* memo = nullptr);

// The memo number of stored note `controlNumber` (0 when none was found).
// Result 0 or the request's error (logged "Note retrieval error (checking
// memonumber): %d").
int GetMemoNumber(uint32_t controlNumber, uint32_t* memoNumber);

// Stores one imported note: normalised (a new note whose start has passed
// stored closed), its memo (`memoItem`, may be null) stored or updated,
// reviewed first with `review` (`state` null: the active dialog's record),
// then sent with `action` (a RequestId; kStoreNothing stores nothing).
// Result 0; -1 when the user chose to stop the import after cancelling a
// review; or the note storage error.
int StoreImportedNote(ClientState* state, NoteRecord* note, std::vector<uint8_t>* memoItem, bool review,
                      int action);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_NOTE_REVIEW_H_
