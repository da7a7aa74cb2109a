// The Free time command: "Lookup Free Time" (2930) asks for the hours of
// the day and the least length of a free period; the free periods of the
// summary shown then go to "Choose Free Time" (the list chooser, 2940),
// from which notes are added.
//
// The request travels in a template note: startTime and endTime are times
// of day as times of 1980-01-01 (kFirstValidTime plus the seconds after
// midnight), duration is the least length in seconds. The first search
// starts from the office hours and one hour; every search that found a
// period is remembered for the next command (for the client process's
// life). Window thread only.
#ifndef CLIENT_DIALOGS_FREE_TIME_LOOKUP_H_
#define CLIENT_DIALOGS_FREE_TIME_LOOKUP_H_

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kLookupFreeTimeDialogId = 2930;

// The template of the next Free time command: the remembered request, or
// the office hours of the client's context and one hour.
void MakeFreeTimeTemplate(NoteRecord* note);
// Forgets the remembered request (tests).
void ForgetFreeTimeRequest();

int FillFreeTimeDialog(HWND dialog, NoteRecord* note);
// Reads the dialog into the template in a field-check mode; *error is the
// first bad field's error, 0 when none.
int ReadFreeTimeDialog(HWND dialog, int mode, NoteRecord* note, int* error);
// The minutes field and its labels follow "Other amount".
int EnableFreeTimeAmount(HWND dialog);
MRESULT FreeTimeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_DIALOGS_FREE_TIME_LOOKUP_H_
