// Active dialog tracking and field validation: the client window follows
// the focus inside the dialog that registered as active, shows the hint of
// the focused field, shows or hides the date analysis window, and
// validates date, time and number fields when the focus leaves them, so
// that a wrong value is caught when the user moves on. Leaving a field for
// Cancel (2 or 12), the system menu or the menu validates nothing.
#ifndef CLIENT_APP_DIALOG_TRACKING_H_
#define CLIENT_APP_DIALOG_TRACKING_H_

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// The date fields (start, end, alarm, defer) and every field validated
// when left.
bool IsDateField(ULONG id);
bool IsValidatedField(ULONG id);

MRESULT PostIfWindow(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
void ValidateDialogField(HWND dialog, ULONG id, int mode, NoteRecord* note);
void HandleDialogControl(HWND dialog, MPARAM mp1, NoteRecord* note);
void TrackDialogFocus(HWND dialog, HWND window, bool receiving, NoteRecord* note, int role, ULONG hintType);

// The client window's handling of the dialog messages (UM_DIALOGOPENED,
// UM_DIALOGCLOSED, UM_QUERYACTIVEDIALOG, UM_DIALOGCONTROL, UM_FOCUSMOVED,
// UM_FIELDLEFT, UM_SHOWPROMPT, UM_SHOWMENUPROMPT, UM_TIMETEXT).
MRESULT HandleDialogMessage(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_APP_DIALOG_TRACKING_H_
