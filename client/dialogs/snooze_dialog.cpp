// "Snooze" (2604): holds every reminder until a time, the context's
// hold-until time, which goes to the service.
#include "client/dialogs/reminder_dialogs.h"
#include "client/dialogs/reminder_time_field.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/views/client_views.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

// Edits one hold-until time through a scratch note: Init loads it from the context, presets and
// the text field change it, and Accept reads the field back and writes a changed time to the
// process context. The dialog's state lives in g_snooze, which WM_INITDLG must fill before a
// command is handled. While the dialog is open the client's editNote points at the scratch note,
// and Close or WM_DESTROY gives the earlier pointer back.
constexpr ULONG kSnoozeField = 502;
constexpr int kMinute = 4;
constexpr int kDay = 6;

struct SnoozeDialog {
  ClientState* state = nullptr;
  NoteRecord scratch;  // startTime now, deferTime the snooze time
  NoteRecord* replacedEditNote = nullptr;
};
SnoozeDialog g_snooze;

void Init(HWND dialog, ClientState* state) {
  g_snooze.state = state;
  NoteRecord& scratch = g_snooze.scratch;
  InitNoteRecord(&scratch);
  scratch.startTime = static_cast<uint32_t>(sys::Now());
  scratch.deferTime = ClientContext().holdUntil;
  // A hold time that is zero or already past counts as no snooze, so the dialog starts with
  // deferTime 0 instead of an expired time.
  if (scratch.startTime < scratch.deferTime) {
    scratch.granularity = static_cast<uint16_t>(GetTimeGranularityUpTo(kDay, scratch.deferTime));
  } else {
    scratch.deferTime = 0;
    scratch.granularity = kMinute;
  }
  FillSnoozeDialog(dialog, scratch);
  // Must be saved before editNote is pointed at the scratch note; otherwise Close would restore
  // the dialog's own note.
  g_snooze.replacedEditNote = state->editNote;
  OpenDialogFrame(dialog, state);
  state->editNote = &scratch;
  state->rulerNote = &scratch;
  SetUpDeferRuler(dialog, &scratch);
}

void Close(HWND dialog, ULONG result) {
  g_snooze.state->editNote = g_snooze.replacedEditNote;
  WinDismissDlg(dialog, result);
}

void Accept(HWND dialog) {
  NoteRecord& scratch = g_snooze.scratch;
  // True means the field was not accepted: the dialog stays open and the context is untouched.
  if (ReadSnoozeDialog(dialog, &scratch)) return;
  if (scratch.deferTime != ClientContext().holdUntil) {
    {
      sys::CriticalSection lock;
      ProcessContext().holdUntil = scratch.deferTime;
    }
    // Runs after the lock's scope has ended, so the lock is not held during the store; an
    // unchanged time skips both steps.
    if (const auto store = GetReminderServices().storeContext) store();
  }
  Close(dialog, 1);
}

}  // namespace

void FillSnoozeDialog(HWND dialog, const NoteRecord& scratch) {
  WinSendDlgItemMsg(dialog, kSnoozeField, EM_SETTEXTLIMIT, MPFROMSHORT(32), nullptr);
  ShowUntilField(dialog, kSnoozeField, scratch.granularity, scratch.deferTime);
}

bool ReadSnoozeDialog(HWND dialog, NoteRecord* scratch) {
  // An empty field holds nothing (Clear empties it); the field check would
  // read it as now.
  if (WinQueryDlgItemTextLength(dialog, kSnoozeField) == 0) {
    scratch->deferTime = 0;
    return false;
  }
  return ReadUntilField(dialog, kSnoozeField, scratch, 0);
}

MRESULT SnoozeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      Init(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      const ULONG command = SHORT1FROMMP(mp1);
      NoteRecord& scratch = g_snooze.scratch;
      if (command == DID_OK || command == 11) {
        Accept(dialog);
        return nullptr;
      }
      if (command == DID_CANCEL || command == 12) {
        Close(dialog, 0);
        return nullptr;
      }
      if (command == 12520 || command == 13) {  // Clear: no snooze
        scratch.deferTime = 0;
        scratch.granularity = kMinute;
        FillSnoozeDialog(dialog, scratch);
        // Command 11 takes the OK path, so Accept finds the emptied field, stores 0 and closes the
        // dialog.
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(11), nullptr);
        return nullptr;
      }
      if (const TimePreset* preset = FindTimePreset(command)) {
        StepUntilField(dialog, kSnoozeField, &scratch, *preset);
        // Stepping back to today's midnight or earlier means no snooze: from 14:00 today, a step
        // to yesterday 14:00 gives 0.
        if (scratch.deferTime <= TruncateToUnit(kDay, scratch.startTime)) {
          scratch.deferTime = 0;
        } else {
          scratch.granularity = static_cast<uint16_t>(GetTimeGranularityUpTo(kDay, scratch.deferTime));
        }
        FillSnoozeDialog(dialog, scratch);
        SetTimeRuleMarksFromNote(dialog, kTimeRuleId, &scratch);
        return nullptr;
      }
      break;
    }
    case WM_DESTROY:
      // Covers a dialog destroyed without Close. After Close the pointer is already restored, so
      // the test fails and nothing is written twice.
      if (g_snooze.state && g_snooze.state->editNote == &g_snooze.scratch) {
        g_snooze.state->editNote = g_snooze.replacedEditNote;
      }
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
