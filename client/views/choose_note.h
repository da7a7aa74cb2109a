// The Choose Note dialog (2200) and the note operations that it shares
// with the client window: starting a new note from the current view,
// looking notes up to revise them, mark them done or change a series, and
// erasing a note.
//
// The dialog shows the current summary in a note list container of its
// own. While it is open the summary pane is linked to it: every new list
// the pane shows (after Earlier, Later, Now, an edit, or a push from the
// keeper) refills the dialog, and the pane's searches run on the dialog's
// list. OK keeps the view that is current and moves the pane to the chosen
// note; Cancel puts back the view that was current when the opener took
// its snapshot, with the note that was current then. One dialog per client
// at a time; window thread only.
//
// The interface the client window calls (OpenChooseNote, LookUpNote,
// EraseNote, AddNoteFromView, IsChooseNoteOpen, SetChooseNoteState) is in
// client_views.h.
#ifndef CLIENT_VIEWS_CHOOSE_NOTE_H_
#define CLIENT_VIEWS_CHOOSE_NOTE_H_

#include <cstdint>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

constexpr ULONG kChooseNoteDialogId = 2200;

// The open flag: set while the dialog runs (and by the start-up around a
// start-up command); OpenChooseNote does nothing while it is set.
void SetChooseNoteOpen(int open);

// Refills the dialog's list from the published summary under the list
// lock, selecting `selectId`; Erase and Revise follow the selection.
int FillChooseNoteList(HWND dialog, uint32_t selectId);
// The title from the view's title (cut at its first ":"); with `setTexts`
// the count and period lines (a period of a free period or lookup reads
// "start to end"); with `fill` the list.
int SetChooseNoteCaption(HWND dialog, int setTexts, int fill, uint32_t noteId);
// The dialog's procedure; its creation parameter is the ClientState whose
// chooserSpec and chooserKind point at the snapshot Cancel restores.
MRESULT ChooseNoteDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// A new note of the current view's kind and period.
int AddNoteFromCurrentView(HWND owner, ClientState* state);
// Revises one note (logged on failure).
int ReviseNoteById(HWND owner, ClientState* state, uint32_t noteId);
// LookUpNote in revise mode.
int LookUpNoteToRevise(HWND owner, uint32_t noteId, int* found, ClientState* state);

}  // namespace olm

#endif  // CLIENT_VIEWS_CHOOSE_NOTE_H_
