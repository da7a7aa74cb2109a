/*
 * Runs the two small filter dialogs and opens the to-do list or the floating notes with the filter
 * chosen. Both dialogs share one procedure and one set of fill and read functions; the dialog id
 * selects the control ids and the option bit. An opener loads the kept filter and the window
 * options into state->editNote, the dialog edits them there, and they are written back to the
 * client-wide settings once the dialog was confirmed. A cancelled dialog leaves both settings
 * alone.
 */
#include "client/views/list_filters.h"

#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/views/client_views.h"
#include "client/views/summary_types.h"
#include "client/views/view_openers.h"
#include "foundation/note_record.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

int16_t g_toDoFilter = 0;
int16_t g_floatingFilter = 0;

// The controls of one dialog: its confirm box and the three radio buttons,
// and the window option bit that the confirm box clears.
struct FilterControls {
  ULONG confirm, all, completed, uncompleted;
  uint16_t asksNothing;
};

// Any id other than that of the floating notes gets the to-do controls.
FilterControls ControlsOf(ULONG dialogId) {
  if (dialogId == kFloatingNotesDialogId) return {11529, 11520, 11521, 11522, kFloatingAsksNothing};
  return {10529, 10520, 10521, 10522, kToDoAsksNothing};
}

// Set in WM_INITDLG, the one message that carries the state, and used by the later ones. Both
// dialogs share it, so they must not be open at the same time.
ClientState* g_state = nullptr;

MRESULT FilterDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG dialogId) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      NoteRecord* spec = g_state ? g_state->editNote : nullptr;
      if (spec) FillListFilterDialog(dialog, spec->status, spec->generalFlags, dialogId);
      OpenDialogFrame(dialog, g_state);
      // The request is put back after the frame was opened, so that editNote and rulerNote name it
      // whatever OpenDialogFrame did with them. The OK branch depends on this.
      if (g_state) {
        g_state->editNote = spec;
        g_state->rulerNote = spec;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      // Without a state or a request the command goes on to the frame's default handling, as every
      // other command does.
      if ((command == DID_OK || command == 11) && g_state && g_state->editNote) {
        NoteRecord* spec = g_state->editNote;
        int16_t filter = spec->status;
        uint16_t options = spec->generalFlags;
        ReadListFilterDialog(dialog, &filter, &options, dialogId);
        spec->status = filter;
        spec->generalFlags = options;
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// Steps 1 and 2 of both openers: the view request on editNote with the kept filter
// and the option word, and the dialog unless it asks nothing. False when
// the dialog was cancelled; *changed when the filter changed.
bool AskListFilter(HWND owner, ClientState* state, int options, ULONG dialogId, int16_t kept, bool* changed) {
  NoteRecord* spec = state->editNote;
  // This wipes whatever the caller had in editNote; from here on it carries the filter in status
  // and the option word in generalFlags.
  InitNoteRecord(spec);
  spec->status = kept;
  spec->generalFlags = GetWindowOptions();
  *changed = false;
  // Here `changed` stays false, so together with kOpenPreferencesOnly the openers do nothing at
  // all.
  if (options & kOpenNoDialog) return true;
  PFNWP proc = dialogId == kToDoListDialogId ? &ToDoListDialogProc : &FloatingNotesDialogProc;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, proc, 0, dialogId, state);
  // Makes editNote the request again after the dialog, for the code that follows in the openers.
  state->editNote = spec;
  if (result != 1 && result != 11) return false;
  *changed = spec->status != kept;
  if (dialogId == kToDoListDialogId) {
    SetToDoListFilter(spec->status);
  } else {
    SetFloatingNotesFilter(spec->status);
  }
  // Keeps the ask-nothing bit as the confirm box left it; the other option bits come back as they
  // were read.
  SetWindowOptions(spec->generalFlags);
  return true;
}

}  // namespace

void SetToDoListFilter(int16_t filter) { g_toDoFilter = filter; }
int16_t GetToDoListFilter() { return g_toDoFilter; }
void SetFloatingNotesFilter(int16_t filter) { g_floatingFilter = filter; }
int16_t GetFloatingNotesFilter() { return g_floatingFilter; }

void FillListFilterDialog(HWND dialog, int16_t filter, uint16_t options, ULONG dialogId) {
  const FilterControls c = ControlsOf(dialogId);
  // The box is the reverse of the bit: checked means ask again, so a set ask-nothing bit leaves it
  // unchecked.
  SetButtonCheck(dialog, c.confirm, (options & c.asksNothing) ? 0 : 1);
  // A filter other than -9 or 9 shows as all notes. For the to-do list, -9 checks control 10521
  // and 9 checks 10522.
  const ULONG on = filter == kOnlyCompleted ? c.completed : filter == kOnlyUncompleted ? c.uncompleted : c.all;
  SetButtonCheck(dialog, on, 1);
}

void ReadListFilterDialog(HWND dialog, int16_t* filter, uint16_t* options, ULONG dialogId) {
  const FilterControls c = ControlsOf(dialogId);
  if (QueryButtonCheck(dialog, c.confirm)) {
    *options = static_cast<uint16_t>(*options & ~c.asksNothing);
  } else {
    *options = static_cast<uint16_t>(*options | c.asksNothing);
  }
  // The "all" button is not queried: when neither of the other two is checked the filter becomes
  // 0.
  if (QueryButtonCheck(dialog, c.completed)) {
    *filter = kOnlyCompleted;
  } else if (QueryButtonCheck(dialog, c.uncompleted)) {
    *filter = kOnlyUncompleted;
  } else {
    *filter = 0;
  }
}

MRESULT ToDoListDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return FilterDialogProc(dialog, msg, mp1, mp2, kToDoListDialogId);
}

MRESULT FloatingNotesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return FilterDialogProc(dialog, msg, mp1, mp2, kFloatingNotesDialogId);
}

// Returns -1 without a state or an editNote, 0 when the dialog was cancelled or nothing had to be
// opened, and otherwise the result of the view opener.
int OpenToDoListView(HWND owner, ClientState* state, int options) {
  if (!state || !state->editNote) return -1;
  bool changed = false;
  if (!AskListFilter(owner, state, options, kToDoListDialogId, GetToDoListFilter(), &changed)) return 0;
  // When only the preferences were asked for, the view is opened anew just in case it is the one
  // on show and its filter changed. A change from 0 to 9 while another summary is shown is kept
  // for later.
  if ((options & kOpenPreferencesOnly) && !(changed && GetSummaryKind() == kSummaryToDo)) return 0;
  return OpenToDoList(owner, state, 7);
}

int OpenFloatingNotes(HWND owner, ClientState* state, int options) {
  if (!state || !state->editNote) return -1;
  bool changed = false;
  if (!AskListFilter(owner, state, options, kFloatingNotesDialogId, GetFloatingNotesFilter(), &changed)) return 0;
  if ((options & kOpenPreferencesOnly) && !(changed && GetSummaryKind() == kSummaryFloating)) return 0;
  state->viewUnit = kUnitNone;
  // The options are a set of bits: the opener asks nothing more and always
  // sends the view anew, whatever the caller's bits were.
  return OpenSchedule(owner, state, options | kOpenNoDialog | kOpenForce, 0, 86400);
}

}  // namespace olm
