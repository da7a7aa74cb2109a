// "Defer Reminder" (2811): the time until which a posted reminder is put
// off.
#include "client/core/note_labels.h"
#include "client/dialogs/reminder_dialogs.h"
#include "client/dialogs/reminder_time_field.h"
#include "client/toolkit/assist_keys.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// Lets the user put a reminder off: the dialog procedure suggests a time in one field, reads it
// back on OK and leaves the result in the note's deferTime. Init keeps the state, the note and its
// time on entry in g_defer, and the commands work on those, so WM_INITDLG must come first. The
// step commands and command 13 write to the note at once, before OK, which is why Cancel puts the
// saved time back.
constexpr ULONG kDeferField = 305;
constexpr uint16_t kOptionCountDeferrals = 0x0800;  // of the context's display flags

struct DeferDialog {
  ClientState* state = nullptr;
  NoteRecord* note = nullptr;
  uint32_t savedDeferTime = 0;
};
DeferDialog g_defer;

void Init(HWND dialog, ClientState* state) {
  g_defer.state = state;
  g_defer.note = state->editNote ? state->editNote : &state->note;
  NoteRecord* note = g_defer.note;
  if (const char* label = GetNoteFieldLabel(*note, 355)) WinSetDlgItemText(dialog, 355, label);
  WinSendDlgItemMsg(dialog, kDeferField, EM_SETTEXTLIMIT, MPFROMSHORT(32), nullptr);
  g_defer.savedDeferTime = note->deferTime;
  const uint32_t suggested = SuggestStepTime(*note);
  ShowUntilField(dialog, kDeferField, GetTimeGranularityUpTo(note->granularity, suggested), suggested);
  OpenDialogFrame(dialog, state);
  state->editNote = note;
  state->rulerNote = note;
  SetUpDeferRuler(dialog, note);
}

// Reads the field into the note before the checks, so a question not answered with 21 leaves the
// dialog open with the new time already in the note.
void Accept(HWND dialog) {
  NoteRecord* note = g_defer.note;
  if (ReadDeferReminder(dialog, note)) return;  // the field has said what is wrong
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  // A time counts as ahead only when it is later than both the clock and the start: with a start
  // of 1000 and a clock at 1500, 1400 fails and 1600 passes.
  const bool ahead = note->deferTime > now && note->deferTime > note->startTime;
  if (ahead && note->postType != kPostNone &&
      (note->status == kStatusAlarmPending || note->status == kStatusAlarmPosted)) {
    const HAB hab = g_defer.state->anchorBlock ? g_defer.state->anchorBlock : WinQueryAnchorBlock(dialog);
    if (AskQuestion(hab, dialog, 0, -663, nullptr) != 21) return;
  }
  if (ahead && note->deferTime != g_defer.savedDeferTime && (ClientContext().displayFlags & kOptionCountDeferrals)) {
    ++note->noteId;
  }
  WinDismissDlg(dialog, 1);
}

}  // namespace

bool ReadDeferReminder(HWND dialog, NoteRecord* note) {
  return ReadUntilField(dialog, kDeferField, note, 0);
}

MRESULT DeferReminderDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      Init(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      const ULONG command = SHORT1FROMMP(mp1);
      NoteRecord* note = g_defer.note;
      if (command == DID_OK || command == 11) {
        Accept(dialog);
        return nullptr;
      }
      if (command == DID_CANCEL || command == 12) {
        note->deferTime = g_defer.savedDeferTime;
        WinDismissDlg(dialog, 0);
        return nullptr;
      }
      // Accept reads the field again, so its text is emptied along with the note's time; the old
      // text would otherwise bring the old time back. Posting command 11 runs Accept after this
      // message has returned.
      if (command == 13) {  // no deferral at all
        note->deferTime = 0;
        note->granularity = 4;
        WinSetDlgItemText(dialog, kDeferField, "");
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(11), nullptr);
        return nullptr;
      }
      if (const TimePreset* preset = FindTimePreset(command)) {
        // The step is made on the note first; the field and the ruler marks are then both set from
        // it and so agree.
        StepUntilField(dialog, kDeferField, note, *preset);
        ShowUntilField(dialog, kDeferField, GetTimeGranularityUpTo(6, note->deferTime), note->deferTime);
        SetTimeRuleMarksFromNote(dialog, kTimeRuleId, note);
        return nullptr;
      }
      break;
    }
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
