// What every setup dialog shares: reading and writing its controls, and
// the OK step that hands the edited context record to the client and the
// service.
//
// A setup dialog fills its controls from a copy of the client's context
// record, reads them back on OK into a copy, and only when the read
// succeeded commits that copy: it becomes the client's context (under the
// process's critical section), goes whole to the service with SetContext
// (19), which passes it to every client, the reporter and the keeper, and
// its settings are applied to this client at once. A failed send is told
// to the user: the client then holds settings the service does not.
// Window thread only.
#ifndef CLIENT_DIALOGS_SETUP_DIALOG_SUPPORT_H_
#define CLIENT_DIALOGS_SETUP_DIALOG_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/toolkit/client_state.h"
#include "foundation/context_record.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Message shown when the record could not be sent to the service.
inline constexpr int32_t kContextNotSentMessage = -504;

// The control's text, at most `limit` characters.
std::string DialogItemText(HWND dialog, ULONG id, size_t limit);
// Sets the control's text and, when `limit` is not 0, its text limit.
void SetDialogItemText(HWND dialog, ULONG id, const std::string& text, size_t limit = 0);
void SetDialogItemLimit(HWND dialog, ULONG id, size_t limit);
// Marks the entry field as holding a file name, a whole the person replaces
// rather than edits: a click into it selects the whole text (as Tab does),
// so that a name typed next replaces the one offered.
void MarkFileNameField(HWND dialog, ULONG id);

// A check box or radio button checked.
bool IsChecked(HWND dialog, ULONG id);
void SetChecked(HWND dialog, ULONG id, bool on);

// Sets or clears `mask` in `word` by `on`.
inline void SetFlag(uint16_t* word, uint16_t mask, bool on) {
  *word = on ? static_cast<uint16_t>(*word | mask) : static_cast<uint16_t>(*word & ~mask);
}

// A number field read in `mode` through the frame's number check; false
// (and *error set) when it is out of its range.
bool ReadNumberItem(HWND dialog, ULONG id, int mode, int32_t* value, int* error);

// The OK step: `edited` becomes the client's context, is sent to the
// service and applied. A failed send shows kContextNotSentMessage; the
// client keeps the new values. The send's result.
int CommitSetupContext(HWND dialog, ClientState* state, const ContextRecord& edited);

// The dialog's time ruler (control 55) over the office hours of the
// record, marking the note's times (only its start with `startOnly`);
// hidden and disabled when the record's desktop flags want no ruler.
void SetUpOfficeHoursRuler(HWND dialog, const ContextRecord& context, const NoteRecord* note, bool startOnly);

// Runs a dialog of the client's resources modally, owned by `owner`, with
// the record as its creation parameter.
ULONG RunSetupDialog(HWND owner, ULONG dialogId, PFNWP procedure, ClientState* state);

}  // namespace olm

#endif  // CLIENT_DIALOGS_SETUP_DIALOG_SUPPORT_H_
