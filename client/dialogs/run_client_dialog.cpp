// The client's menu dialogs by their template id: each runs modally,
// owned by the client window, on the client's ClientState record.
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/groups.h"
#include "client/dialogs/reminder_dialogs.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"

namespace olm {

ULONG RunClientDialog(HWND client, ULONG dialogId, ClientState* state) {
  PFNWP procedure = nullptr;
  switch (dialogId) {
    case 2603: procedure = &NoteOptionsDialogProc; break;
    case 2701: procedure = &ChimeTonesDialogProc; break;
    case 2700: procedure = &AnalysisOptionsDialogProc; break;
    case 2600: procedure = &DisplayFormatDialogProc; break;
    case 2702: procedure = &DesktopOptionsDialogProc; break;
    case kSnoozeDialog:  // it keeps its own scratch note and sends the context itself
      return WinDlgBox(HWND_DESKTOP, client, &SnoozeDialogProc, 0, dialogId, state);
    case 2703: procedure = &DialerOptionsDialogProc; break;
    case 2706: procedure = &PrinterOptionsDialogProc; break;
    case 2705: procedure = &MemoEditorOptionsDialogProc; break;
    case 2708: procedure = &SetTimeAndDateDialogProc; break;
    case 2900: procedure = &ProductInfoDialogProc; break;
    case 2000:
    case 2001: procedure = &ImportExportDialogProc; break;
    case kGroupOptionsDialogId:  // every change is made when its button is pressed
      return RunGroupOptions(client, state);
    default: return DID_ERROR;  // a dialog that is not there
  }
  return RunSetupDialog(client, dialogId, procedure, state);
}

}  // namespace olm
