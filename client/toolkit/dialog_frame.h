// The common frame of the client's modal dialogs.
//
// Every modal dialog of the client sits on this frame, which gives it,
// without code of its own:
//  - a hidden action bar (menu 1004) whose one pull-down "Keys" (199) lists
//    the edit commands, Help and the assist keys, driven by accelerator
//    table 1003 and dropped down by F2 (command 82);
//  - the edit commands 71 Undo, 72 Cut, 73 Copy, 74 Paste, 75 Delete and
//    76 Zap on the focused entry field or multi-line field, with a one-level
//    undo of an entry field's text (the text it had when it got the focus);
//  - Help for the focused control (81, 111), asked of the client window;
//  - the assist keys F4 to F9 and Shift+F4 (client/toolkit/assist_keys.h);
//  - registration with the client window as the active dialog, so that the
//    client follows the focus, shows hints, validates date, time and number
//    fields when they are left (client/toolkit/field_checks.h) and runs the
//    live date analysis;
//  - the closing rules: WM_CLOSE and the system menu's Close are Cancel.
//
// How a dialog uses it. The dialog runs modally (WinDlgBox) with the
// ClientState record as its creation parameter, and its procedure:
//
//   MRESULT MyDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
//     switch (msg) {
//       case WM_INITDLG: {
//         auto* state = static_cast<ClientState*>(mp2);
//         ... its own set-up ...
//         OpenDialogFrame(dialog, state, options);  // frame, note pointer, registration
//         return MRFROMSHORT(FALSE);
//       }
//       case WM_COMMAND:
//         if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == 11) {
//           ... read the fields (CheckDialogField mode 1); stay open on an error ...
//           WinDismissDlg(dialog, 1);
//           return nullptr;
//         }
//         break;
//     }
//     return DefDialogFrameProc(dialog, msg, mp1, mp2);
//   }
//
// DefDialogFrameProc carries out the frame's side of every message of the
// contract (below) and hands the rest to WinDefDlgProc. A dialog that
// handles WM_CONTROL, WM_FOCUSCHANGE or the menu messages itself still
// passes them on to DefDialogFrameProc afterwards. The record that the
// dialog's ClientState points at as the edited note (editNote) is the note
// the assist keys and the field checks work on; OpenDialogFrame points it
// at the record's own note, and a dialog may point it elsewhere afterwards.
//
// The contract (what DefDialogFrameProc does):
//   WM_ACTIVATE (activated)    RegisterDialog again
//   WM_DESTROY                 UnregisterDialog, then the default
//   WM_COMMAND 1, 11           dismissed with 1 (a dialog with fields reads
//                              and checks them first, itself)
//   WM_COMMAND 2, 12           dismissed with 0
//   WM_COMMAND 71..76          DoEditCommand
//   WM_COMMAND 81, 111         UM_HELPFORID (focused control's id) to the client
//   WM_COMMAND 82              ShowDialogMenu
//   WM_COMMAND 83, 85..89      options.checkFields first (when given); dropped
//                              when AssistBlockedByError; else HandleAssistButton
//   WM_COMMAND 84              HandleAssistButton
//   WM_SYSCOMMAND              HandleDialogSysCommand (Close: command 12)
//   WM_CLOSE                   WM_COMMAND 12 to itself
//   WM_CONTROL                 PostControlToClient, then the default
//   WM_INITMENU, WM_MENUSELECT,
//   WM_MENUEND, UM_HIDEDIALOGMENU  HandleDialogMenu, then the default
//   WM_FOCUSCHANGE (gaining)   UM_FOCUSMOVED to the client, then the default
//   UM_SETFOCUS                the focus to window mp1
//   UM_TIMERULEPICK            options.checkFields first (when given; dropped
//                              when AssistBlockedByError with 85), then
//                              ApplyTimeRuleRange on the focused field
//
// Only one dialog is active at a time, so the field undo and the menu-done
// flag are kept once for the process. Window thread only.
#ifndef CLIENT_TOOLKIT_DIALOG_FRAME_H_
#define CLIENT_TOOLKIT_DIALOG_FRAME_H_

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr size_t kFieldUndoTextSize = 100;

// What a dialog tells the frame about itself.
struct DialogFrameOptions {
  ULONG menuId = 1004;   // the hidden action bar
  ULONG accelId = 1003;  // the accelerator table
  // Dialogs whose fields make up a note or a period (note entry, repeat,
  // view, lookup, free time, display format, print, time and date set-up,
  // import and export) check all their fields in mode 3 before an assist
  // key or a time-ruler span: the first error code, 0 when none.
  int (*checkFields)(HWND dialog, ClientState* state) = nullptr;
};

// --- the convenience layer: one call at WM_INITDLG, one default procedure ---

// At WM_INITDLG, after the dialog's own set-up: InitDialogFrame with the
// options' menu and table (the record's accelerator table for 1003), the
// record's editNote pointed at its own note, then RegisterDialog. A null
// record is allowed (nothing registers, the keys still work on no note).
void OpenDialogFrame(HWND dialog, ClientState* state, const DialogFrameOptions& options = {});
// The frame's handling of the contract's messages; everything else goes
// to WinDefDlgProc.
MRESULT DefDialogFrameProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The record and the hidden menu that OpenDialogFrame kept for the dialog
// (null and 0 for a dialog that is not on the frame).
ClientState* DialogFrameState(HWND dialog);
HWND DialogFrameMenu(HWND dialog);

// --- the operations ---------------------------------------------------------

// Sets up the frame: the accelerator table (accelId 1003 reuses mainAccel,
// any other id is loaded), the hidden action bar `menuId` (its window in
// *menu), the glyph labels, the field undo cleared, the system menu trimmed
// and the push buttons' mnemonics stripped. 0, or -1 when the menu could
// not be loaded.
int InitDialogFrame(HAB hab, HWND dialog, ULONG menuId, ULONG accelId, HACCEL mainAccel, HWND* menu);
// The system command Close posts WM_COMMAND 12 (with mp2) to the dialog
// and answers 1; any other command answers 0 (the caller then takes the
// default procedure).
int HandleDialogSysCommand(HAB hab, HWND dialog, ULONG msg, ULONG command, MPARAM mp2);
// WM_INITMENU, WM_MENUSELECT, WM_MENUEND and UM_HIDEDIALOGMENU of a dialog
// whose hidden action bar is `menu`; 0.
int HandleDialogMenu(HAB hab, HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2, HWND menu);
// Drops the Keys menu down at the top of the dialog; 0.
int ShowDialogMenu(HAB hab, HWND dialog, ULONG menuIds, HWND menu);
// Edit command 71..76 on the focused control; 0. Undo on an entry field
// puts back the text it had when it got the focus; on any other window
// than the field whose text was remembered it plays the warning tune.
int DoEditCommand(ULONG command);
// One step of the field undo, taken when an entry field gets the focus
// (window 0 clears it): tabbing away and back without a change keeps the
// first remembered text.
void RememberFieldText(HWND field);
// Called when a field's text changes: the earlier remembered field is
// forgotten, so the field remembers its text anew when it comes back.
void ForgetFieldText();
// The remembered field and text (tests and the client's tracking).
HWND RememberedField();
const char* RememberedFieldText();

// Menu states: for the Keys menu (199) and the client's Edit menu (125)
// Paste follows the clipboard (guard item 73, paste item 74); for 125 also
// UpdateEditMenuState.
void UpdatePopupMenuState(ULONG menuId, HAB hab, HWND window, HWND menu);
// The note items of the client's Edit menu (and its popups) on `menu`: the
// note commands (EnableNoteCommands); Paste while the clipboard holds a
// note; Undo while there is something to undo, titled by the undo kind.
void UpdateEditMenuState(HAB hab, HWND window, HWND menu);
// The commands that act on the cursored note, those of `menu` among Cut,
// Copy, Delete, Create another, Revise, Mark done, Memo, Dial and Print >
// Entry: enabled while the summary pane has a cursored note, greyed
// otherwise. The one rule for the Edit menu, the list lines' popups and
// the Print menu.
void EnableNoteCommands(HWND menu);

// Registration with the client window as the active dialog.
MRESULT RegisterDialog(HWND dialog, ClientState* state);
void UnregisterDialog(HWND dialog, ClientState* state);
// UM_DIALOGCONTROL with WM_CONTROL's parameters, posted to the client.
void PostControlToClient(MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_DIALOG_FRAME_H_
