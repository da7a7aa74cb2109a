// The smaller dialogs that the note entry dialog opens on the note it
// edits (ClientState::editNote): "Other Features of the Note" (2110), which
// only chooses which of the others to open; "Reminder Options" (2112:
// reminder style, special chime tone, defer until); "Repeat Note" (2113:
// how long, how often, which weekdays, how many repetitions to show);
// "Type of Note" (2114) and "Types of Notes" (2124); and the group of one
// note (the group chooser 2601, client/dialogs/groups.h).
//
// Every one is modal, sits on the common dialog frame and takes the
// ClientState record as its creation parameter. The repeat dialog works on
// a scratch copy (editNote points at it while the dialog runs) and writes
// the repeat fields back only on OK. Window thread only.
#ifndef CLIENT_DIALOGS_NOTE_OPTIONS_H_
#define CLIENT_DIALOGS_NOTE_OPTIONS_H_

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kNoteFeaturesDialogId = 2110;
inline constexpr ULONG kReminderOptionsDialogId = 2112;
inline constexpr ULONG kRepeatNoteDialogId = 2113;
inline constexpr ULONG kNoteTypeDialogId = 2114;
inline constexpr ULONG kNoteTypesDialogId = 2124;

// The buttons of the features dialog, which end it with their own id.
inline constexpr USHORT kCommandGroup = 228;
inline constexpr USHORT kCommandReminder = 225;
inline constexpr USHORT kCommandRepeat = 226;
inline constexpr USHORT kCommandMemo = 227;
inline constexpr USHORT kCommandType = 233;

// specialFlags bit: the note stays when its repetitions are done.
inline constexpr uint16_t kKeepWhenDone = 0x1000;

MRESULT NoteFeaturesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Reminder options: controls <- note, and note <- controls (the defer
// field checked at `level`; its error, 0 when none).
int FillReminderOptions(HWND dialog, const NoteRecord& note);
int ReadReminderOptions(HWND dialog, int level, NoteRecord* note);
MRESULT ReminderOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Repeat note. `copy` is the dialog's scratch note, whose endTime holds
// the next time. ReadRepeatNote asks its questions at level 1 only; its
// error (0 when none).
int EnableRepeatControls(HWND dialog, const NoteRecord& note);
int EnableRepeatRules(HWND dialog);
int FillRepeatNote(HWND dialog, const NoteRecord& copy);
int ReadRepeatNote(HWND dialog, int level, NoteRecord* copy);
MRESULT RepeatNoteDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The group of the edited note through the group chooser; 0.
int ChooseGroupForNote(HWND owner, ClientState* state);

// Types: a single type (1, 2, 3, 4, 5 or 7), 9 (nothing chosen), 0 (all
// six) or a set (0x100 plus the bits).
int FillNoteTypes(HWND dialog, const NoteRecord& note);
int ReadNoteTypes(HWND dialog, int level, NoteRecord* note);
MRESULT NoteTypeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs `dialogId`, or 2124 when several types may be chosen, else 2114,
// on editNote; *ok is set when it ended with OK. Result 0.
int ChooseNoteTypes(HWND owner, ClientState* state, ULONG dialogId, bool several, bool* ok);

}  // namespace olm

#endif  // CLIENT_DIALOGS_NOTE_OPTIONS_H_
