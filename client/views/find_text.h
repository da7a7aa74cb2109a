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
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kFindTextDialogId = 2951;

// Search option bits (the flags of UM_FINDTEXT and UM_SUMMARYFIND).
inline constexpr uint32_t kFindAsk = 0x0001;
inline constexpr uint32_t kFindFromSelected = 0x0002;
inline constexpr uint32_t kFindBeginsWith = 0x0040;
inline constexpr uint32_t kFindCaseSensitive = 0x0080;
inline constexpr uint32_t kFindKeptOptions = kFindBeginsWith | kFindCaseSensitive;

void SetFindTextFlags(uint16_t flags);
uint16_t GetFindTextFlags();

void FillFindTextDialog(HWND dialog, const NoteRecord& note);
void ReadFindTextDialog(HWND dialog, NoteRecord* note);
MRESULT FindTextDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs 2951 modally over the owner on state->editNote; *ok: it ended with
// OK. 0.
int RunFindTextDialog(HWND owner, ClientState* state, bool* ok);

}  // namespace olm

#endif  // CLIENT_VIEWS_FIND_TEXT_H_
