// Setup Chime Tones (2701): chimes on or off, the reminder chime's repeat
// and the five tunes of the context record.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "foundation/field_text.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr ULONG kSuppressChimes = 412, kNoRepeat = 478, kRepeatMinutes = 479;
constexpr ULONG kRepeatLabel = 476, kRepeatUnitLabel = 477;
constexpr ULONG kTimeTune = 471, kAlarmTune = 472, kDeferTune = 473, kErrorTune = 474, kWarningTune = 475;
constexpr size_t kTuneFieldLimit = 40;  // typed; 41 read into the 42-byte field
constexpr uint16_t kDefaultRepeatMinutes = 5;

ClientState* g_state = nullptr;

// The record's tune field (42 bytes) of a tune control.
char* TuneOf(ContextRecord* c, ULONG id) {
  switch (id) {
    case kTimeTune: return c->timeChime;
    case kAlarmTune: return c->alarmChime;
    case kDeferTune: return c->deferChime;
    case kErrorTune: return c->errorChime;
    case kWarningTune: return c->warningChime;
    default: return nullptr;
  }
}
// Filling and reading both walk this table, so a tune is shown from and stored to the same field.
// An id added here also needs a case in TuneOf, whose null for unknown ids is not tested by the
// loops.
constexpr ULONG kTuneIds[] = {kTimeTune, kAlarmTune, kDeferTune, kErrorTune, kWarningTune};
// Measured on timeChime but used for all five tunes, so the fields must keep one common size.
constexpr size_t kTuneSize = sizeof(ContextRecord::timeChime);

}  // namespace

void FillChimeTones(HWND dialog, ContextRecord* context) {
  // The control says the opposite of the flag: it is checked when chimes are off. ReadChimeTones
  // inverts it again.
  SetChecked(dialog, kSuppressChimes, (context->flags & kContextChimesOn) == 0);
  SetChecked(dialog, kNoRepeat, (context->flags & kContextNoChimeRepeat) != 0);
  // Mends the caller's record too, not just the text shown: 0 and 61 both become 5, while 60
  // stays.
  if (context->chimeRepeatMinutes == 0 || context->chimeRepeatMinutes > 60) {
    context->chimeRepeatMinutes = kDefaultRepeatMinutes;
  }
  SetDialogItemText(dialog, kRepeatMinutes, std::to_string(context->chimeRepeatMinutes), 4);
  for (ULONG id : kTuneIds) {
    SetDialogItemText(dialog, id, std::string(FieldText(TuneOf(context, id), kTuneSize)), kTuneFieldLimit);
  }
}

void EnableChimeToneControls(HWND dialog) {
  const int state = IsChecked(dialog, kNoRepeat) ? 1 : 2;
  SetControlState(dialog, state, kRepeatMinutes);
  SetControlPairState(dialog, state, kRepeatLabel, kRepeatUnitLabel);
}

void ReadChimeTones(HWND dialog, int mode, ContextRecord* context, int* error) {
  *error = 0;
  int32_t minutes = 0;
  // Read before anything is stored, so a number that is refused leaves the whole record unchanged,
  // flags and tunes included.
  if (!ReadNumberItem(dialog, kRepeatMinutes, mode, &minutes, error)) return;
  context->chimeRepeatMinutes = static_cast<uint16_t>(minutes);
  SetFlag(&context->flags, kContextChimesOn, !IsChecked(dialog, kSuppressChimes));
  SetFlag(&context->flags, kContextNoChimeRepeat, IsChecked(dialog, kNoRepeat));
  for (ULONG id : kTuneIds) {
    SetFieldText(TuneOf(context, id), kTuneSize, DialogItemText(dialog, id, kTuneSize - 1));
  }
}

MRESULT ChimeTonesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      {
        // A repeat interval out of range is mended in the client's copy
        // itself, Cancel or not.
        sys::CriticalSection lock;
        // Copying, mending and writing back stay in one locked section; otherwise a change made in
        // between by another thread under the same lock would be overwritten with the older copy.
        ContextRecord context = ClientContext();
        FillChimeTones(dialog, &context);
        SetClientContext(context);
      }
      // Must follow FillChimeTones, because it takes the state from the kNoRepeat control that was
      // just set.
      EnableChimeToneControls(dialog);
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      // A quick second click arrives as BN_DBLCLICKED; without that case the minutes field and its
      // labels could fall out of step with the check box.
      if (id == kNoRepeat && (code == BN_CLICKED || code == BN_DBLCLICKED)) EnableChimeToneControls(dialog);
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ContextRecord edited;
        int error = 0;
        {
          sys::CriticalSection lock;
          // Starts from the current record, not the one shown when the dialog opened, so fields
          // that this dialog does not edit keep changes made meanwhile. The lock ends before
          // CommitSetupContext, which therefore does not run inside this section.
          edited = ClientContext();
          ReadChimeTones(dialog, 1, &edited, &error);
          if (error == 0) SetClientContext(edited);
        }
        // After a failed read nothing has been stored, and the dialog stays open with what the
        // user typed.
        if (error != 0) return nullptr;
        CommitSetupContext(dialog, g_state, edited);
        WinDismissDlg(dialog, 1);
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
