// Setup Printer Options (2706): whether and where to print, text-only
// printing and the text layout of a page.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "foundation/field_text.h"

namespace olm {

namespace {

constexpr ULONG kPrinterAvailable = 414, kTextOnly = 683, kPlainBackground = 11423;
constexpr ULONG kDefaultPrinter = 455, kOtherPrinter = 457, kPrinterName = 458, kPrinterNameLabel = 459;
constexpr ULONG kLines = 561, kColumns = 562;
constexpr uint16_t kPlainBackgroundBit = 0x1000;
// A stored connection of 3 is also shown as the default printer, but choosing the default always
// stores 2.
constexpr uint16_t kNamedPrinter = 1, kDefaultPrinterConnection = 2;

// Set at WM_INITDLG and used again when OK commits. It is shared by the whole file, so only one
// such dialog can be open at a time.
ClientState* g_state = nullptr;

}  // namespace

void FillPrinterOptions(HWND dialog, const ContextRecord& context) {
  SetChecked(dialog, kPrinterAvailable, (context.flags & kContextPrinterAvailable) != 0);
  SetChecked(dialog, kTextOnly, (context.flags2 & kContext2TextOnlyPrinting) != 0);
  SetChecked(dialog, kPlainBackground, (context.displayFlags & kPlainBackgroundBit) != 0);
  // Any connection other than 1, 2 or 3 leaves both buttons as they are.
  if (context.printerConnection == 2 || context.printerConnection == 3) SetChecked(dialog, kDefaultPrinter, true);
  if (context.printerConnection == kNamedPrinter) SetChecked(dialog, kOtherPrinter, true);
  SetDialogItemText(dialog, kPrinterName, std::string(FieldText(context.printerName)), 20);
  SetDialogItemText(dialog, kLines, std::to_string(context.linesPerPage), 4);
  SetDialogItemText(dialog, kColumns, std::to_string(context.columnsPerPage), 4);
}

// Derives the control states from the check marks alone, so the marks must be set before the call.
// It runs after the dialog is filled and after each click on one of the three controls it depends
// on.
void EnablePrinterControls(HWND dialog) {
  SetControlPairState(dialog, IsChecked(dialog, kOtherPrinter) ? 2 : 1, kPrinterName, kPrinterNameLabel);
  SetControlState(dialog, IsChecked(dialog, kTextOnly) ? 0 : 2, kPlainBackground);
}

// Both numbers are read before anything is stored, so a bad entry returns with *context unchanged
// and the reason in *error.
void ReadPrinterOptions(HWND dialog, int mode, ContextRecord* context, int* error) {
  *error = 0;
  int32_t lines = 0, columns = 0;
  if (!ReadNumberItem(dialog, kLines, mode, &lines, error)) return;
  if (!ReadNumberItem(dialog, kColumns, mode, &columns, error)) return;
  context->linesPerPage = static_cast<uint16_t>(lines);
  context->columnsPerPage = static_cast<uint16_t>(columns);
  SetFlag(&context->flags, kContextPrinterAvailable, IsChecked(dialog, kPrinterAvailable));
  SetFlag(&context->flags2, kContext2TextOnlyPrinting, IsChecked(dialog, kTextOnly));
  SetFlag(&context->displayFlags, kPlainBackgroundBit, IsChecked(dialog, kPlainBackground));
  // With neither button checked the old connection stays. A context holding 3 comes back as 2 once
  // the default button, checked for it at the start, is read here.
  if (IsChecked(dialog, kDefaultPrinter)) context->printerConnection = kDefaultPrinterConnection;
  if (IsChecked(dialog, kOtherPrinter)) context->printerConnection = kNamedPrinter;
  // One byte less than the field is read, which leaves room for the terminating zero.
  SetFieldText(context->printerName, DialogItemText(dialog, kPrinterName, sizeof context->printerName - 1));
}

MRESULT PrinterOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // Filling has to come first, since EnablePrinterControls reads the buttons it checks.
      FillPrinterOptions(dialog, ClientContext());
      EnablePrinterControls(dialog);
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if ((id == kDefaultPrinter || id == kOtherPrinter || id == kTextOnly) &&
          (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnablePrinterControls(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        // The edits go into a copy. If reading fails, the dialog stays open and nothing is
        // committed; otherwise the copy is committed before the dialog closes.
        ContextRecord edited = ClientContext();
        int error = 0;
        ReadPrinterOptions(dialog, 1, &edited, &error);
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
  // Other commands, and control messages even after they are handled above, go on to the frame's
  // procedure.
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
