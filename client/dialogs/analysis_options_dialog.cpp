// Setup Time and Date Analysis Options (2700): the analysis window and how
// dates are read (day or month first, a dash, 20NN).
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"

namespace olm {

namespace {

constexpr ULONG kShowAnalysis = 411;
constexpr ULONG kMonthFirst = 438, kDayFirst = 437, kDashIsTo = 435, kDashInDate = 436;
constexpr ULONG kHourAndMinutes = 433, kYearNextCentury = 434;
// Each bit chooses between two controls, set for the one it is named after and clear for its
// partner: 0x2008 checks kDayFirst, kDashInDate and kYearNextCentury.
constexpr uint16_t kDayFirstBit = 0x0008, kDashInDateBit = 0x2000, kHourAndMinutesBit = 0x4000;

ClientState* g_state = nullptr;

}  // namespace

void FillAnalysisOptions(HWND dialog, const ContextRecord& context) {
  const uint16_t f = context.dateFormat;
  SetChecked(dialog, kShowAnalysis, (context.flags & kContextAnalysisWindow) != 0);
  SetChecked(dialog, (f & kDayFirstBit) ? kDayFirst : kMonthFirst, true);
  SetChecked(dialog, (f & kDashInDateBit) ? kDashInDate : kDashIsTo, true);
  SetChecked(dialog, (f & kHourAndMinutesBit) ? kHourAndMinutes : kYearNextCentury, true);
}

void ReadAnalysisOptions(HWND dialog, int, ContextRecord* context, int* error) {
  *error = 0;
  SetFlag(&context->flags, kContextAnalysisWindow, IsChecked(dialog, kShowAnalysis));
  // Only the control that stands for the set bit is read from each pair; when it is unchecked the
  // bit is cleared, whatever its partner shows.
  SetFlag(&context->dateFormat, kDayFirstBit, IsChecked(dialog, kDayFirst));
  SetFlag(&context->dateFormat, kDashInDateBit, IsChecked(dialog, kDashInDate));
  SetFlag(&context->dateFormat, kHourAndMinutesBit, IsChecked(dialog, kHourAndMinutes));
  // Derived from the date bits, so it must come after all three are set; any earlier it would
  // follow the old choice.
  context->timeDisplayFormat = TimeDisplayFormatFor(context->dateFormat);
}

MRESULT AnalysisOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // mp2 carries the client state only in this message, so it is kept for the later WM_COMMAND.
      // It may be null, hence the test below.
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      FillAnalysisOptions(dialog, ClientContext());
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // The controls are read into a copy, so the client's record stays as it was until
        // CommitSetupContext, and leaving the dialog by another command discards the choices.
        ContextRecord edited = ClientContext();
        int error = 0;
        ReadAnalysisOptions(dialog, 1, &edited, &error);
        // Applying the record wakes the time display, which redraws at once.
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
