// The View dialogs that confirm a schedule's period and the view
// preferences before a view opens: "View" with a start date (2300, day,
// week and month), "View" with a start and an end (2301, a free period)
// and "Preferences for Day, Week, Month" (2309, the preferences alone).
//
// The dialog edits a spec (a note-shaped view request): its start and end
// fields fill the view request's times, and its check box and radio buttons the
// window option word that travels in the view request's generalFlags (bit 0x0001
// asks no date next time, 0x0400 and 0x0800 include uncompleted floating
// notes in the current or every period). The unit comes from the record's
// viewUnit: 6, 7 and 8 ask for one date, truncated to its day, week or
// month; any unit below 6 asks for a period. One dialog at a time; window
// thread only.
#ifndef CLIENT_VIEWS_VIEW_DIALOG_H_
#define CLIENT_VIEWS_VIEW_DIALOG_H_

#include <cstdint>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kViewDateDialogId = 2300;
inline constexpr ULONG kViewPeriodDialogId = 2301;
inline constexpr ULONG kPreferencesDialogId = 2309;

// Runs the dialog modally over the owner on `spec` (editNote points at it
// while it runs, then goes back); the dialog's result (1 OK, 0 Cancel).
ULONG RunViewDialog(HWND owner, ClientState* state, ULONG dialogId, NoteRecord* spec);

// Title, labels, the start field's limits and which of the end field and
// the time ruler show, by the view request's granularity.
void FillViewDialog(HWND dialog, const NoteRecord& spec);
// The fields from the view request, the preferences from the option word.
void FillViewDialogDates(HWND dialog, const NoteRecord& spec, uint16_t options, bool withEnd);
// Reads the fields into the view request at `level` (1: a bad field shows its error
// box and takes the focus back; 3: checked only) and the
// preferences into *options; *error is the first field's error (0: none),
// which stops the reading. A dialog without a start field (2309) leaves the
// view request's times alone. 0.
int ReadViewDialog(HWND dialog, int level, NoteRecord* spec, uint16_t* options, int* error, bool withEnd);
MRESULT ViewDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_VIEWS_VIEW_DIALOG_H_
