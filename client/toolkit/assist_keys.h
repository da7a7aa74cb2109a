// The assist keys of dialogs: seven commands that fill in or step the value
// of the focused control, chosen by the control's id.
//
//   84 F4 Default   the field's standard value (a sensible date, the preset
//                   tune, the usual number, the default radio button or
//                   check state, the last note's text)
//   83 Shift+F4 Find   a value from the stored notes or the groups
//   85 F5 Earlier, 86 F6 Later    a date one unit back or on, a number by one
//   87 F7 Smaller, 88 F8 Bigger   a date's unit finer or coarser, a number by one
//   89 F9 Verify    plays the field's tune or dials its number
//
// A key that does not apply to the focused control plays the warning tune.
// GetDialogKeyStates gives, for a control, the text that enables the Keys
// menu's items and the key buttons (ids 71 to 92, one character each; see
// SetMenuItemStates in client/toolkit/menu_item_states.h).
//
// The control's id is its logical id when it has one
// (client/toolkit/control_states.h). The note is the one the dialog's
// ClientState record points at as edited (editNote). Window thread only.
#ifndef CLIENT_TOOLKIT_ASSIST_KEYS_H_
#define CLIENT_TOOLKIT_ASSIST_KEYS_H_

#include <cstdint>

#include "client/core/date_parser.h"
#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Runs command 83..89 on the dialog's focused control. The status record
// is cleared first; then `changed` is 1 when the control changed,
// `buttonId` the radio button that Default clicked, and `code` a parse
// error (nothing changed then). 0.
int HandleAssistButton(HWND dialog, ULONG command, ClientState* state, DateParseStatus* status);

// The 22-character key state text for control `id` (a null note counts as
// type 9).
const char* GetDialogKeyStates(HWND dialog, ULONG id, const NoteRecord* note);
// Applies it to the dialog's Keys menu and key buttons.
void SetDialogKeyStates(HWND dialog, ULONG id, const NoteRecord* note);

// True for commands 83 and 85 to 89 while `error` is neither 0 nor one of
// -201 to -205: a field that cannot be read blocks them, an error of order
// between correct times does not. Default (84) is never blocked.
bool AssistBlockedByError(int error, ULONG command);

// Find over the stored notes for the who (311, 583), what (312, 585), where
// (314, 584) or comment (315, 586) field: the next note of the same type
// whose field is not empty and whose other non-empty texts contain the
// note's; after the last match it starts again from the first. The found
// text is put in the note's field (emptied when nothing matches; on a
// failed request the field keeps its text). 0 or the request's failure.
int LookUpFieldMatch(NoteRecord* note, ULONG fieldId);
// Forgets the note found last (the next Find starts from the beginning).
void ResetLookUpTemplate();

// The suggested next start of a repeat: the start plus the period, or the
// first whole step of the note's unit at least 5 minutes after the start
// and after its end.
uint32_t NextStepTime(const NoteRecord& note);
// The suggested defer time of a reminder.
uint32_t SuggestStepTime(const NoteRecord& note);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_ASSIST_KEYS_H_
