// Setup Desktop Options (2702): menu style, colours, the desktop clock and
// calendar, confirmations and the dialogs' extras.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/state_services.h"

namespace olm {

namespace {

// Shows the desktop settings as check marks and writes them back on OK. FillDesktopOptions and
// ReadDesktopOptions mirror each other over three flag words of the context record (flags, flags2,
// displayFlags), so a new control needs a line in both. On OK the dialog edits a copy of the
// context, brings the window's clock option into line and then commits the copy. Other commands,
// Cancel among them, go to DefDialogFrameProc and store nothing here.
constexpr ULONG kTrendy = 695, kClassic = 694, kAutoConfirm = 426, kDesktopCalendar = 687;
constexpr ULONG kExtraCalendarDays = 11421, kExtraKeys = 681, kProgramColors = 684;
constexpr ULONG kSummaryDialog = 688, kTimeRuler = 690, kKeyboardLock = 11424;
constexpr ULONG kClockNormal = 691, kClockMinimized = 692;

// These two bits mean off when set, so the code that shows and reads them inverts the check mark.
constexpr uint16_t kNoSummaryDialog = 0x0008, kNoTimeRuler = 0x0040;
constexpr uint16_t kExtraCalendarDaysBit = 0x0400, kKeyboardLockBit = 0x2000;
constexpr uint16_t kClockBits = kContext2ClockWhileShown | kContext2ClockWhileMinimised;
constexpr uint32_t kClockKeptHidden = 0x1000;  // window option word

ClientState* g_state = nullptr;

}  // namespace

// Moves the hidden bit only when the clock bits changed, so saving other settings leaves a hidden
// clock as it was. Going from no clock to either kind turns 0x1004 into 0x0004; clearing both
// kinds turns 0x0004 into 0x1004.
uint32_t DesktopClockWindowOptions(uint32_t options, uint16_t before, uint16_t after) {
  if ((before & kClockBits) == (after & kClockBits)) return options;
  return (after & kClockBits) ? (options & ~kClockKeptHidden) : (options | kClockKeptHidden);
}

void FillDesktopOptions(HWND dialog, const ContextRecord& context) {
  const uint16_t d = context.flags2;
  SetChecked(dialog, (d & kContext2MenuStyle) ? kClassic : kTrendy, true);
  SetChecked(dialog, kAutoConfirm, (context.flags & kContextNoConfirmations) != 0);
  SetChecked(dialog, kDesktopCalendar, (d & kContext2DesktopCalendar) != 0);
  SetChecked(dialog, kExtraCalendarDays, (context.displayFlags & kExtraCalendarDaysBit) != 0);
  SetChecked(dialog, kExtraKeys, (d & kContext2KeepMnemonics) != 0);
  // A set scheme bit clears this box; ReadDesktopOptions inverts it back.
  SetChecked(dialog, kProgramColors, (d & kContext2ColourScheme) == 0);
  SetChecked(dialog, kSummaryDialog, (d & kNoSummaryDialog) == 0);
  SetChecked(dialog, kTimeRuler, (d & kNoTimeRuler) == 0);
  SetChecked(dialog, kKeyboardLock, (context.displayFlags & kKeyboardLockBit) != 0);
  SetChecked(dialog, kClockNormal, (d & kContext2ClockWhileShown) != 0);
  SetChecked(dialog, kClockMinimized, (d & kContext2ClockWhileMinimised) != 0);
}

void ReadDesktopOptions(HWND dialog, int, ContextRecord* context, int* error) {
  *error = 0;
  uint16_t* d = &context->flags2;
  // Only the classic button is read; kTrendy counts as its opposite.
  SetFlag(d, kContext2MenuStyle, IsChecked(dialog, kClassic));
  SetFlag(&context->flags, kContextNoConfirmations, IsChecked(dialog, kAutoConfirm));
  SetFlag(d, kContext2DesktopCalendar, IsChecked(dialog, kDesktopCalendar));
  SetFlag(&context->displayFlags, kExtraCalendarDaysBit, IsChecked(dialog, kExtraCalendarDays));
  SetFlag(d, kContext2KeepMnemonics, IsChecked(dialog, kExtraKeys));
  SetFlag(d, kContext2ColourScheme, !IsChecked(dialog, kProgramColors));
  SetFlag(d, kNoSummaryDialog, !IsChecked(dialog, kSummaryDialog));
  SetFlag(d, kNoTimeRuler, !IsChecked(dialog, kTimeRuler));
  SetFlag(&context->displayFlags, kKeyboardLockBit, IsChecked(dialog, kKeyboardLock));
  SetFlag(d, kContext2ClockWhileShown, IsChecked(dialog, kClockNormal));
  SetFlag(d, kContext2ClockWhileMinimised, IsChecked(dialog, kClockMinimized));
}

MRESULT DesktopOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      FillDesktopOptions(dialog, ClientContext());
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // The untouched copy is needed to see whether the clock bits changed; the edited one
        // starts from it so that fields without a control here are committed unchanged.
        const ContextRecord before = ClientContext();
        ContextRecord edited = before;
        int error = 0;
        ReadDesktopOptions(dialog, 1, &edited, &error);
        const ViewOptionService& options = GetStateServices().viewOptions[0];
        // The service may have no calls registered; then only the context record changes.
        if (options.get && options.set) {
          const uint32_t now = options.get();
          const uint32_t next = DesktopClockWindowOptions(now, before.flags2, edited.flags2);
          if (next != now) options.set(next);
        }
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
