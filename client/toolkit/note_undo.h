// One-level undo of the last change the user made to a note: adding,
// pasting or dropping it, cutting, deleting or erasing it, revising or
// moving it. Before each such change, the code that makes it hands this
// module the note (and, through it, the note's memo) with an undo kind;
// Undo then sends the requests that bring the database back to the kept
// version. The next change replaces the kept one; after an undo nothing is
// kept, so a second Undo does nothing.
//
// Undo kinds are the string-table ids of the Undo menu texts.
#ifndef CLIENT_TOOLKIT_NOTE_UNDO_H_
#define CLIENT_TOOLKIT_NOTE_UNDO_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

enum UndoKind : int {
  kUndoPaste = 5711,    // a note was pasted (added)
  kUndoCut = 5712,      // cut: deleted, its copy on the clipboard
  kUndoDelete = 5713,
  kUndoRevise = 5714,
  kUndoErase = 5715,
  kUndoAdd = 5716,
  kUndoNothing = 5719,
  kUndoMove = 5724,     // moved by a drop
  kUndoDropAdd = 5726,  // added by a drop
};

// The note kind (the Undo menu item's text id).
int GetUndoKind();
// Sets the note kind and the item kind.
void SetUndoKind(int kind);

// Keeps the note with control number `controlNumber` and its memo: for the
// add kinds and kUndoNothing only the control number (nothing is fetched),
// for the others the note as FetchNote gives it. 0; -1 when no note came
// back; the request's failure (logged). A note that cannot be fetched
// leaves the undo state as it was.
int SaveNoteForUndo(HAB hab, int kind, uint32_t controlNumber);

// Keeps `note` (unless kind is kUndoNothing) with the given kind, and its
// memo (SaveMemoForUndo with the note's memoNumber).
void KeepUndoNote(HAB hab, int kind, const NoteRecord& note);
// The same without touching the memo part.
void SetUndoNote(HAB hab, int kind, const NoteRecord& note);

// Keeps the memo item `memoNumber` (none for 0): for the add kinds and
// kUndoNothing an empty memo record carrying the number, for the others the
// memo as ReadItem gives it (none when it cannot be read).
void SaveMemoForUndo(HAB hab, int kind, uint32_t memoNumber);
// Replaces the kept item and the item kind; kUndoNothing keeps no item.
void SetUndoItem(int kind, std::optional<std::vector<uint8_t>> item);

// Undoes the kept change. `serviceLevel` is the service level word of the
// client's context settings: above 104 a removed note is brought back with
// ResetNote, else with ScheduleNote. Failures are logged; the result is the
// OR of the note request's and the item request's; the kept change is gone
// in any case.
int UndoLastChange(HAB hab, int serviceLevel);
// The item part: stores the kept memo back (UpdateItem) for the kinds that
// removed or changed it, then drops it.
int UndoItemChange(HAB hab);

// What is kept, for the Undo menu and for tests.
const NoteRecord& GetUndoNote();
int GetUndoItemKind();
const std::optional<std::vector<uint8_t>>& GetUndoItem();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_NOTE_UNDO_H_
