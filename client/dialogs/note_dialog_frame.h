// The common dialog frame for the dialogs that edit a note other than the
// record's own scratch note: the note entry dialog and its sub-dialogs, and
// the time ruler they share.
#ifndef CLIENT_DIALOGS_NOTE_DIALOG_FRAME_H_
#define CLIENT_DIALOGS_NOTE_DIALOG_FRAME_H_

#include <string>

#include "client/toolkit/client_state.h"
#include "client/toolkit/dialog_frame.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// OpenDialogFrame, with editNote and rulerNote then pointed at `note` (the
// frame itself points editNote at the record's own note).
inline void OpenNoteDialogFrame(HWND dialog, ClientState* state, NoteRecord* note,
                                const DialogFrameOptions& options = {}) {
  OpenDialogFrame(dialog, state, options);
  state->editNote = note;
  state->rulerNote = note;
}

// The dialog's time ruler (control 55) for `note`: with `markFlags` (which
// of the note's times it marks and picks), then hidden and disabled when
// the context's desktop flags want no ruler; else put behind the other
// controls, laid over the office hours of the context in 5-minute steps
// and marked from the note. A ruler hidden in the template stays hidden.
void SetUpNoteTimeRuler(HWND dialog, const NoteRecord* note, uint16_t markFlags);
// The ruler's mark flags of the dialogs: start and end (a drag picks a
// span), the end alone, the defer time alone (one time each).
inline constexpr uint16_t kRulerMarksStartEnd = 0x03;
inline constexpr uint16_t kRulerMarksEnd = 0x02;
inline constexpr uint16_t kRulerMarksDefer = 0x08;
// Whether the context lets the dialogs show their time ruler.
bool TimeRulerWanted();

// The field check mode of a dialog's reading level: level 1 (OK and the
// like) reports a bad field with the error box and the focus back on it;
// level 3 (before an assist key or a ruler span) only checks.
inline int FieldCheckModeOfLevel(int level) { return level == 1 ? 0 : 3; }

// The text of control `id` (at most size - 1 characters); empty when the
// control is missing.
std::string ControlText(HWND dialog, ULONG id, size_t size = 100);
// Sets the text of control `id`, when the dialog has it.
void SetControlText(HWND dialog, ULONG id, const char* text);
// The check state of a button as a truth.
inline bool IsChecked(HWND dialog, ULONG id) { return WinQueryButtonCheckstate(dialog, id) != 0; }

// The memo needs service level 105: true when the service has it, else
// the error box -509 and false. (The same rule as the client window's
// RequireServiceLevel, which lives above the dialogs.)
bool MemoServiceAvailable(HWND dialog);

}  // namespace olm

#endif  // CLIENT_DIALOGS_NOTE_DIALOG_FRAME_H_
