// Find in the list in view: the Find Text dialog (2951) that asks for a
// text and its matching options, the kept options (begins with, case
// sensitive) that Find next and the next dialog start from, and
// FindNoteText (declared in client_views.h), which hands the search to the
// summary pane. The pane searches its note list, or the Choose Note dialog
// linked to it, from the selected row on with wrap-around, and answers the
// client window with UM_FINDRESULT.
//
// The text and the options travel through the dialog in a note record: the
// text in its comment (at most 79 characters), the options in its
// generalFlags. Window thread only.
#ifndef CLIENT_VIEWS_FIND_TEXT_H_
#define CLIENT_VIEWS_FIND_TEXT_H_

#include <cstdint>

#include "client/toolkit/client_state.h"
#include "client/views/client_views.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kFindTextDialogId = 2951;

// The search option bits and the kept options (SetFindTextFlags,
// GetFindTextFlags) are declared in client_views.h: the list chooser of the
// dialogs searches with them too.
inline constexpr uint32_t kFindKeptOptions = kFindBeginsWith | kFindCaseSensitive;

void FillFindTextDialog(HWND dialog, const NoteRecord& note);
void ReadFindTextDialog(HWND dialog, NoteRecord* note);
MRESULT FindTextDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs 2951 modally over the owner on state->editNote; *ok: it ended with
// OK. 0.
int RunFindTextDialog(HWND owner, ClientState* state, bool* ok);

}  // namespace olm

#endif  // CLIENT_VIEWS_FIND_TEXT_H_
