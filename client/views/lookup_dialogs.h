// The lookup dialogs and the month chooser.
//
// "Lookup Note" (2400, titled by the note type) and "Lookup Phone Book"
// (2401) search the notes of one type, or every type, for texts and a date
// range: on OK the search becomes the current summary as a lookup (kind
// 4), and the Choose Note dialog shows the matches unless the desktop
// options turned it off. Opened again for the same kind of lookup while a
// lookup is shown, the dialog starts with that lookup's values. "Choose
// Calendar Month And Year" (2602) moves the floating calendar to a month
// typed in words or numbers and shows it.
//
// The lookup spec is one note-shaped template per client, filled anew at
// every opening; the record's editNote points at it only while the dialog
// runs. Window thread only. RunLookupDialog and RunChooseMonthDialog are in
// client_views.h.
#ifndef CLIENT_VIEWS_LOOKUP_DIALOGS_H_
#define CLIENT_VIEWS_LOOKUP_DIALOGS_H_

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

constexpr ULONG kLookupNoteDialogId = 2400;
constexpr ULONG kLookupPhoneBookDialogId = 2401;
constexpr ULONG kChooseMonthDialogId = 2602;

// Title, field labels of the view request's note type, and text limits.
int FillLookupDialog(HWND dialog, const NoteRecord& spec, ClientState* state);
// The view request's period and texts into the fields.
int FillLookupDialogDates(HWND dialog, const NoteRecord& spec);
// The fields into the view request, the date fields checked at `level` (1 reports
// a bad field, 3 only checks); *error is the first field's error, 0 when
// none. Fields the dialog lacks are skipped. 0.
int ReadLookupDialog(HWND dialog, int level, NoteRecord* spec, int* error);
MRESULT LookupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

int FillChooseMonthDialog(HWND dialog, const NoteRecord& spec);
int ReadChooseMonthDialog(HWND dialog, int level, NoteRecord* spec, int* error);
MRESULT ChooseMonthDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_VIEWS_LOOKUP_DIALOGS_H_
