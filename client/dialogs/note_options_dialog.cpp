// Note Options (2603): automatic erase and the default reminder style.
#include <cstring>

#include "client/core/date_time_text.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"

namespace olm {

namespace {

constexpr ULONG kKeepForever = 489, kEraseAutomatically = 416, kEraseAge = 481, kEraseStatus = 482;
constexpr ULONG kAgeLabel = 486, kAgeUnitLabel = 487;
constexpr ULONG kStyleNone = 591;
// The style buttons by reminder style 1..4.
constexpr ULONG kStyleButtons[] = {592, 593, 594, 595};
constexpr uint32_t kSecondsPerDay = 86400;
// Any lastPurge at or below this value, zero included, counts as no automatic erase having
// happened yet.
constexpr uint32_t kLowestValidTime = 315561600;

// Set by WM_INITDLG and used again on OK, because mp2 carries the creation parameter only in
// WM_INITDLG.
ClientState* g_state = nullptr;

}  // namespace

// The two dates differ: the cutoff is the date before which notes were erased, lastPurge the day
// on which that happened. Both are formatted only once lastPurge is known to be valid.
std::string AutomaticEraseText(const ContextRecord& context) {
  if (context.lastPurge <= kLowestValidTime) return "No notes have been automatically erased.";
  char cutoff[kTimeTextSize] = {};
  char when[kTimeTextSize] = {};
  FormatTimeText(6, context.lastPurgeCutoff, context.dateFormat, cutoff);
  FormatTimeText(6, context.lastPurge, context.dateFormat, when);
  return std::string("Notes before ") + cutoff + " erased on " + when + ".";
}

void FillNoteOptions(HWND dialog, const ContextRecord& context) {
  const bool keep = (context.flags & kContextKeepForever) != 0;
  SetChecked(dialog, kKeepForever, keep);
  SetChecked(dialog, kEraseAutomatically, !keep);
  // The age is kept in seconds and shown in whole days, so 2592000 shows as 30; a remainder of
  // less than a day is dropped.
  SetDialogItemText(dialog, kEraseAge, std::to_string(context.purgeAge / kSecondsPerDay), 4);
  SetDialogItemText(dialog, kEraseStatus, AutomaticEraseText(context));
  // Styles 1 to 4 index the button table from 0, so style 1 checks 592. Both 0 and 5 show as
  // "none", and a value outside 0 to 5 checks no button.
  const int16_t style = static_cast<int16_t>(context.defaultPostType);
  if (style >= 1 && style <= 4) SetChecked(dialog, kStyleButtons[style - 1], true);
  if (style == 5 || style == 0) SetChecked(dialog, kStyleNone, true);
}

void EnableNoteOptionsControls(HWND dialog) {
  const int state = IsChecked(dialog, kEraseAutomatically) ? 2 : 1;
  SetControlState(dialog, state, kEraseAge);
  SetControlPairState(dialog, state, kAgeLabel, kAgeUnitLabel);
}

// Changes only the caller's record, not the client's own context. The age is read even when notes
// are kept forever, so the number survives for a later switch to automatic erase.
void ReadNoteOptions(HWND dialog, int mode, ContextRecord* context, int* error) {
  *error = 0;
  // The age first: a bad age stops the read before anything is written.
  int32_t days = 0;
  if (!ReadNumberItem(dialog, kEraseAge, mode, &days, error)) return;
  context->purgeAge = static_cast<uint32_t>(days) * kSecondsPerDay;
  for (int style = 1; style <= 4; ++style) {
    if (IsChecked(dialog, kStyleButtons[style - 1])) context->defaultPostType = static_cast<uint16_t>(style);
  }
  // "None" is written as 5, so a context that came in with 0 leaves with 5. If no style button is
  // checked, the old style stays.
  if (IsChecked(dialog, kStyleNone)) context->defaultPostType = 5;
  SetFlag(&context->flags, kContextKeepForever, IsChecked(dialog, kKeepForever));
}

MRESULT NoteOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      FillNoteOptions(dialog, ClientContext());
      EnableNoteOptionsControls(dialog);
      OpenDialogFrame(dialog, g_state);
      // Done after OpenDialogFrame, since the frame can point editNote at the record's own note
      // and rulerNote has to follow that choice.
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if ((id == kEraseAutomatically || id == kKeepForever) && (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnableNoteOptionsControls(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // The controls are read into a copy. On an error the dialog stays open and the copy is
        // dropped, so the client's context changes only through CommitSetupContext.
        ContextRecord edited = ClientContext();
        int error = 0;
        ReadNoteOptions(dialog, 1, &edited, &error);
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
