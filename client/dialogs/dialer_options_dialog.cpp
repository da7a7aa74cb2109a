// Setup Dialer (Modem) Options (2703): the modem's port, the dialing type
// and the texts dialled around a number.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "foundation/field_text.h"

namespace olm {

namespace {

constexpr ULONG kDialerAvailable = 413, kCom1 = 465, kCom2 = 466, kOtherPort = 467;
constexpr ULONG kPortName = 468, kPortNameLabel = 469;
constexpr ULONG kTone = 572, kPulse = 571, kDialFrom = 576, kDialOne = 577, kPrefix = 574, kSuffix = 575;
// DialerPortName reads 1 as the named port, 5 as COM2 and any other value as COM1, so 4 is one of
// several values that dial through COM1.
constexpr uint16_t kPortCom1 = 4, kPortCom2 = 5, kPortNamed = 1;
constexpr uint16_t kToneDialing = 0x0001, kDialOneFirst = 0x0008;

ClientState* g_state = nullptr;

}  // namespace

void FillDialerOptions(HWND dialog, const ContextRecord& context) {
  SetChecked(dialog, kDialerAvailable, (context.flags & kContextDialerAvailable) != 0);
  // The three tests stand alone: a stored port of, say, 0 checks no button, and ReadDialerOptions
  // then leaves that 0 in the context.
  if (context.dialerPort == kPortCom1) SetChecked(dialog, kCom1, true);
  if (context.dialerPort == kPortCom2) SetChecked(dialog, kCom2, true);
  if (context.dialerPort == kPortNamed) SetChecked(dialog, kOtherPort, true);
  SetDialogItemText(dialog, kPortName, std::string(FieldText(context.dialerPortName)), 20);
  // Exactly one of the two dialing buttons is checked. With dialerFlags 0x0009, bit 0x0001 picks
  // tone here and bit 0x0008 checks the dial-one box below; with 0x0008 pulse is picked instead.
  SetChecked(dialog, (context.dialerFlags & kToneDialing) ? kTone : kPulse, true);
  SetDialogItemText(dialog, kDialFrom, std::string(FieldText(context.areaCode)), 6);
  SetChecked(dialog, kDialOne, (context.dialerFlags & kDialOneFirst) != 0);
  SetDialogItemText(dialog, kPrefix, std::string(FieldText(context.dialPrefix)), 40);
  SetDialogItemText(dialog, kSuffix, std::string(FieldText(context.dialSuffix)), 40);
}

// Works from the button's present state, so it has to run after FillDialerOptions has set the port
// buttons and again after each click on one of them.
void EnableDialerControls(HWND dialog) {
  SetControlPairState(dialog, IsChecked(dialog, kOtherPort) ? 2 : 1, kPortName, kPortNameLabel);
}

// Changes only the fields this dialog shows and refuses nothing: *error is 0 on return whatever
// was typed.
void ReadDialerOptions(HWND dialog, int, ContextRecord* context, int* error) {
  *error = 0;
  SetFlag(&context->flags, kContextDialerAvailable, IsChecked(dialog, kDialerAvailable));
  // No port button checked: the port stays as it was.
  if (IsChecked(dialog, kCom1)) context->dialerPort = kPortCom1;
  if (IsChecked(dialog, kCom2)) context->dialerPort = kPortCom2;
  if (IsChecked(dialog, kOtherPort)) context->dialerPort = kPortNamed;
  // The name is stored even when COM1 or COM2 is chosen, so it is there again when the user
  // returns to the named port. The limit of one less than the array leaves room for the
  // terminating null.
  SetFieldText(context->dialerPortName, DialogItemText(dialog, kPortName, sizeof context->dialerPortName - 1));
  // The pulse button is not read: tone unchecked means pulse.
  SetFlag(&context->dialerFlags, kToneDialing, IsChecked(dialog, kTone));
  SetFieldText(context->areaCode, DialogItemText(dialog, kDialFrom, sizeof context->areaCode - 1));
  SetFlag(&context->dialerFlags, kDialOneFirst, IsChecked(dialog, kDialOne));
  SetFieldText(context->dialPrefix, DialogItemText(dialog, kPrefix, sizeof context->dialPrefix - 1));
  SetFieldText(context->dialSuffix, DialogItemText(dialog, kSuffix, sizeof context->dialSuffix - 1));
}

MRESULT DialerOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      FillDialerOptions(dialog, ClientContext());
      EnableDialerControls(dialog);
      OpenDialogFrame(dialog, g_state);
      // Set after the frame is opened, so the ruler gets the note that editNote points to by then.
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if ((id == kCom1 || id == kCom2 || id == kOtherPort) && (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnableDialerControls(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // Starts from the context as it is at OK, not as it was when the dialog opened, so fields
        // not shown here keep their latest values.
        ContextRecord edited = ClientContext();
        int error = 0;
        ReadDialerOptions(dialog, 1, &edited, &error);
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
