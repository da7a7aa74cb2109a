/*
 * Lets the user save, restore or reset the parts of the workspace and choose which desktop windows
 * are open. WM_INITDLG fills the controls from the saved flags and the window option word; OK
 * reads them back into masks, which Apply carries out. Both dialogs share the procedure, and the
 * code tells them apart by whether a control exists. The client state is held in one file-wide
 * pointer, so it must be put back after the nested dialog and cleared when the outer one ends.
 */
#include "client/views/workspace_dialog.h"

#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/saved_state.h"
#include "client/views/client_views.h"

namespace olm {

namespace {

constexpr ULONG kRestoreButton = 678;
constexpr ULONG kCalendarBox = 11591, kPaletteBox = 11592, kClockBox = 11593, kIfMinimized = 32;
// These bits mean hidden, the reverse of the check boxes, so a ticked box goes with a clear bit.
constexpr uint16_t kCalendarHidden = 0x4000, kPaletteHidden = 0x2000, kClockHidden = 0x1000;
constexpr ULONG kNoChange = 0, kSaveNow = 1, kRestoreSaved = 2, kUseDefault = 3, kSaveAtClose = 4;
// The position in this array is the aspect number that ControlId takes, so the order must match
// the dialogs' control ids.
constexpr uint32_t kAspects[] = {kStatePartColors, kStatePartFonts, kStatePartPositions, kStatePartView};

// Aspect counts from 0 while the ids count from 1: aspect 2 with kSaveAtClose gives 10900 + 30 + 4
// = 10934.
ULONG ControlId(int aspect, ULONG b) { return 10900 + 10 * static_cast<ULONG>(aspect + 1) + b; }

struct WindowBox {
  ULONG box;
  uint16_t hidden;
};
constexpr WindowBox kWindowBoxes[] = {{kCalendarBox, kCalendarHidden}, {kPaletteBox, kPaletteHidden},
                                      {kClockBox, kClockHidden}};

bool Exists(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id) != 0; }

ClientState* g_state = nullptr;

// Anchor and MainFrame fall back to the system's values, so the dialog procedure also works with a
// null state.
HAB Anchor() { return g_state && g_state->anchorBlock ? g_state->anchorBlock : WinQueryAnchorBlock(HWND_DESKTOP); }
HWND MainFrame() { return g_state && g_state->mainFrame ? g_state->mainFrame : GetClientFrame(); }

// Shows or hides the desktop windows whose bits changed.
void ApplyWindowOptions(uint16_t before, uint16_t after) {
  SetWindowOptions(after);
  // Only windows whose bit differs are touched: from 0x1000 to 0x4000 the difference is 0x5000, so
  // the clock is shown, the calendar hidden and the palette left as it is.
  const uint16_t changed = before ^ after;
  if (changed & kPaletteHidden) ShowNotePalette(!(after & kPaletteHidden));
  if (changed & kCalendarHidden) ShowCalendarWindow(!(after & kCalendarHidden));
  if (changed & kClockHidden) ShowDesktopTimeWindow(!(after & kClockHidden));
}

void Apply(HWND dialog) {
  WorkspaceMasks masks;
  const uint16_t before = GetWindowOptions();
  uint16_t options = before;
  int error = 0;
  ReadWorkspaceDialog(dialog, 1, &masks, &options, &error);
  if (options != before) ApplyWindowOptions(before, options);
  const HAB hab = Anchor();
  const HWND frame = MainFrame();
  // The order matters: saving comes last, so it records the window as the reset and the restore
  // have left it.
  if (masks.useDefault) ResetWindowState(hab, frame, masks.useDefault);
  if (masks.restoreSaved) RestoreWindowState(hab, frame, masks.restoreSaved);
  if (masks.saveNow) SaveWindowState(hab, frame, masks.saveNow);
  // A dialog without these boxes leaves the mask at zero, and storing that would wipe the user's
  // choice of what to save at close.
  if (Exists(dialog, ControlId(0, kSaveAtClose))) SetSavedStateFlags(hab, 1, masks.saveAtClose);
}

}  // namespace

void EnableWorkspaceControls(HWND dialog) {
  const uint16_t d = ClientContext().flags2;
  const bool whileShown = d & kContext2ClockWhileShown, whileMinimised = d & kContext2ClockWhileMinimised;
  if (HWND box = WinWindowFromID(dialog, kClockBox)) WinEnableWindow(box, whileShown || whileMinimised);
  if (HWND note = WinWindowFromID(dialog, kIfMinimized)) WinShowWindow(note, whileMinimised && !whileShown);
}

void FillWorkspaceDialog(HWND dialog, const WorkspaceMasks& m, uint16_t windowOptions) {
  for (int a = 0; a < 4; ++a) {
    const uint32_t bit = kAspects[a];
    // "No change" is checked when none of the three actions has the part's bit. Saving at close is
    // a separate choice and does not count here.
    SetButtonCheck(dialog, ControlId(a, kNoChange), ((m.useDefault | m.restoreSaved | m.saveNow) & bit) ? 0 : 1);
    SetButtonCheck(dialog, ControlId(a, kUseDefault), (m.useDefault & bit) ? 1 : 0);
    SetButtonCheck(dialog, ControlId(a, kRestoreSaved), (m.restoreSaved & bit) ? 1 : 0);
    SetButtonCheck(dialog, ControlId(a, kSaveNow), (m.saveNow & bit) ? 1 : 0);
    SetButtonCheck(dialog, ControlId(a, kSaveAtClose), (m.saveAtClose & bit) ? 1 : 0);
  }
  for (const WindowBox& w : kWindowBoxes) SetButtonCheck(dialog, w.box, (windowOptions & w.hidden) ? 0 : 1);
}

// The masks are rebuilt from zero, but *windowOptions is changed in place, so the caller must pass
// in the current word.
int ReadWorkspaceDialog(HWND dialog, int, WorkspaceMasks* m, uint16_t* windowOptions, int* error) {
  if (error) *error = 0;
  *m = WorkspaceMasks{};
  for (int a = 0; a < 4; ++a) {
    const uint32_t bit = kAspects[a];
    if (QueryButtonCheck(dialog, ControlId(a, kUseDefault))) m->useDefault |= bit;
    if (QueryButtonCheck(dialog, ControlId(a, kRestoreSaved))) m->restoreSaved |= bit;
    if (QueryButtonCheck(dialog, ControlId(a, kSaveNow))) m->saveNow |= bit;
    if (QueryButtonCheck(dialog, ControlId(a, kSaveAtClose))) m->saveAtClose |= bit;
  }
  for (const WindowBox& w : kWindowBoxes) {
    if (!Exists(dialog, w.box)) continue;
    if (QueryButtonCheck(dialog, w.box)) {
      *windowOptions = static_cast<uint16_t>(*windowOptions & ~w.hidden);
    } else {
      *windowOptions = static_cast<uint16_t>(*windowOptions | w.hidden);
    }
  }
  return 0;
}

MRESULT WorkspaceDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // The note is taken before OpenDialogFrame and written back afterwards, so whatever that
      // call leaves in editNote and rulerNote does not last.
      NoteRecord* editNote = g_state ? g_state->editNote : nullptr;
      const HAB hab = Anchor();
      WorkspaceMasks masks;
      QuerySavedStateFlags(hab, 1, &masks.saveAtClose);
      EnableWorkspaceControls(dialog);
      if (!Exists(dialog, ControlId(0, kSaveAtClose))) {
        uint32_t saved = 0;
        QuerySavedStateFlags(hab, 2, &saved);
        for (int a = 0; a < 4; ++a) {
          // A part that was not saved cannot be restored: with only the colours and view bits set,
          // buttons 10922 and 10932 are disabled.
          if (!(saved & kAspects[a])) WinEnableWindow(WinWindowFromID(dialog, ControlId(a, kRestoreSaved)), FALSE);
        }
      }
      FillWorkspaceDialog(dialog, masks, GetWindowOptions());
      OpenDialogFrame(dialog, g_state);
      if (g_state) {
        g_state->editNote = editNote;
        g_state->rulerNote = editNote;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // Apply reads the controls, so it runs before the dialog is dismissed.
        Apply(dialog);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      if (command == kRestoreButton) {
        ClientState* state = g_state;
        // The nested dialog runs this same procedure, and its WM_INITDLG overwrites g_state. The
        // local copy puts the pointer back for the outer dialog, which still needs it when OK is
        // pressed.
        WinDlgBox(HWND_DESKTOP, dialog, &WorkspaceDialogProc, 0, kRestoreWorkspaceDialogId, state);
        g_state = state;
        WinSetActiveWindow(HWND_DESKTOP, dialog);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int RunWorkspaceDialog(HWND client, ClientState* state) {
  NoteRecord* editNote = state ? state->editNote : nullptr;
  WinDlgBox(HWND_DESKTOP, client, &WorkspaceDialogProc, 0, kWorkspaceDialogId, state);
  if (state) state->editNote = editNote;
  // Cleared because the pointer belongs to the caller and may not outlive this call.
  g_state = nullptr;
  return 0;
}

}  // namespace olm
