// "Other Features of the Note" (2110): chooses which of the note's other
// dialogs to open; the note entry dialog then opens it.
#include "client/dialogs/note_dialog_frame.h"
#include "client/dialogs/note_options.h"
#include "foundation/time_arithmetic.h"

namespace olm {

MRESULT NoteFeaturesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      NoteRecord* note = state->editNote ? state->editNote : &state->note;
      // A phone book entry has no type, reminder or repetition to change.
      if (!IsValidTime(note->startTime) && note->startTime > kLastValidTime) {
        for (ULONG id : {kCommandType, kCommandReminder, kCommandRepeat}) WinEnableControl(dialog, id, FALSE);
      }
      OpenNoteDialogFrame(dialog, state, note);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case kCommandMemo:
          if (MemoServiceAvailable(dialog)) WinDismissDlg(dialog, kCommandMemo);
          return nullptr;
        case kCommandGroup:
        case kCommandReminder:
        case kCommandRepeat:
        case kCommandType:
          WinDismissDlg(dialog, SHORT1FROMMP(mp1));
          return nullptr;
      }
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
