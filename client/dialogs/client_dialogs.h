// What the client window, its start-up and the reporter call in the client's
// dialogs, printing and devices: the chime player, the reminder dialogs, the
// dialer, the note entry, the phone book, printing, groups, import and
// export, and the setup dialogs. Every dialog here is modal and takes the
// ClientState record as its creation parameter.
//
// The dialogs own this interface. They lie above the views: what the views
// need of them (the note entry, the note type chooser) the program
// registers with the toolkit (note_review.h) at start-up.
#ifndef CLIENT_DIALOGS_CLIENT_DIALOGS_H_
#define CLIENT_DIALOGS_CLIENT_DIALOGS_H_

#include <cstdint>
#include <string>

#include "client/dialogs/reminder_dialogs.h"
#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

struct PhoneBookCopy;  // client/dialogs/phone_book.h

// --- chimes -----------------------------------------------------------------

int StartChimePlayer();
void StopChimePlayer();
void SetChimesEnabled(bool on);
// Queues a tune on the chime player (flags bit 0: wait for the player).
int QueueTune(const std::string& tune, uint32_t flags);

// --- the reporter's dialogs ---------------------------------------------------

// Reminder dialogs: 2800 summary, 2801 detailed (2803 and 2804, once asked
// for a note whose status is 0 or -1, show the same). Runs the dialog
// modally on the record, owned by `owner`; the dialog sets the record's
// reminderResult and may change its reminderStyle. Result: the dialog's
// result, or DID_ERROR when it could not be shown. What the pop-ups need
// of the program (the posted note's action, the chime, storing the
// context, the note entry) it registers with SetReminderServices
// (client/dialogs/reminder_dialogs.h).
ULONG RunReminderDialog(HWND owner, ULONG dialogId, ClientState* state);
// The dial dialog on the text (numbers separated by tabs).
int OpenDialDialog(HWND owner, const std::string& text, int flag, ClientState* state);
int DialNoteById(HWND client, uint32_t noteId, ClientState* state);
void StopDialer();

// --- notes and the phone book ---------------------------------------------------

// Add Note of a type (the Add menu): a new note on editNote through the
// note entry dialog, stored when the user confirms it.
int AddNoteOfType(HWND client, ClientState* state, int type);
// Hands the note review of the toolkit the note entry dialogs; the program
// calls it at start-up.
void RegisterNoteEntryDialogs();
// Keeps each non-empty one of the note's who, what, where and comment texts
// and its chime tone as the default of the next note; the kept text by
// index 0 to 4 (who, what, where, comment, chime tone), empty when none.
int RememberNoteTexts(const NoteRecord& note);
std::string RememberedNoteText(int index);
// The note entry dialog (2100, or 2970 for a phone book entry) in the
// record's entryMode on its editNote; it sets storeCode ('C': nothing to
// store). The dialog's result.
ULONG RunNoteEntryDialog(HWND owner, ClientState* state);
// "Type of Note" (2114) or "Types of Notes" (2124, several allowed; dialog
// 0 chooses by `several`) on editNote's type; *ok: it ended with OK. 0.
int ChooseNoteTypes(HWND owner, ClientState* state, ULONG dialogId, bool several, bool* ok);
// Add Phone Book Entry: a new entry through the "Phone Book Entry" form.
int AddPhoneBookEntry(HWND client, ClientState* state, int flag);
// View Phone Book (mode 0: asks for the sort first; 2: shows at once) and
// its Preferences (mode 1: asks, and re-sorts only a phone book shown).
int ViewPhoneBook(HWND client, ClientState* state, int mode);
// Lets the user pick a phone book entry (and dial it); copies the chosen
// entry's texts into the buffers `copy` gives (none: only the lookup).
int LookUpPhoneBookInfo(HWND client, ClientState* state, const PhoneBookCopy* copy = nullptr);
// Free time: asks for the hours and the least length, then lists the free
// periods of the summary shown, from which notes are added.
int LookUpFreeTime(HWND client, ClientState* state);
// Hands the view options the saved phone book sort; the program calls it
// at start-up.
void RegisterPhoneBookServices();

// --- printing and groups ----------------------------------------------------------

// Print: a note (noteId), the notes in view (-1), or the kind and date the
// caller set in printKind and printValue (0); the print dialog of the kind
// runs first. With a drop the job goes to that desktop printer object.
int PrintView(HWND client, ClientState* state, uint32_t noteId, const PRINTDEST* drop);
// Print Calendar: the month (week, five weeks) of printValue (not a valid
// time: the current view's) through the calendar dialog. Refused with
// -624 for a text-only printer unless a printer object was the target.
int PrintCalendar(HWND client, ClientState* state, const PRINTDEST* drop);
// Makes the print options' defaults and upgrade those of the profile
// reader; the program calls it at start-up.
void RegisterPrintStateServices();
// Include Group (IDM_CHOOSE_GROUP): the group chooser on the current group;
// a different choice becomes the group of the views.
int ChooseGroupOfNotes(HWND client, ClientState* state);
// Hands the toolkit's saved-state machinery the dialogs' calls (the views'
// group, which restoring a saved view sets); the program calls it at
// start-up.
void RegisterGroupServices();

// --- dialogs opened by menu commands ---------------------------------------------

// Runs one of the client's menu dialogs modally on the record: import and
// export (2000, 2001), display format (2600), note options (2603), snooze
// (2604), analysis options (2700), chime tones (2701), desktop options
// (2702), dialer options (2703), group options (2704), memo editor options
// (2705), printer options (2706), time and date (2708), product
// information (2900). Result: the dialog's result, or DID_ERROR when it is
// not there.
ULONG RunClientDialog(HWND client, ULONG dialogId, ClientState* state);

}  // namespace olm

#endif  // CLIENT_DIALOGS_CLIENT_DIALOGS_H_
