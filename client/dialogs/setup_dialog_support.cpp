/*
 * Wraps the control calls that setup dialogs share and carries out their common OK step. Text,
 * limits and check marks pass straight to the window system, while numbers go through the frame's
 * field check. Storing, applying and ruler work is reached through the DialogServices hooks, and a
 * hook that is not set is skipped.
 */
#include "client/dialogs/setup_dialog_support.h"

#include <vector>

#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"

namespace olm {

std::string DialogItemText(HWND dialog, ULONG id, size_t limit) {
  // One byte more than the limit leaves room for the terminating zero, and the zero filling makes
  // an unanswered query read as empty text.
  std::vector<char> buffer(limit + 1, '\0');
  WinQueryDlgItemText(dialog, id, static_cast<LONG>(buffer.size()), buffer.data());
  return std::string(buffer.data());
}

void SetDialogItemLimit(HWND dialog, ULONG id, size_t limit) {
  if (HWND field = WinWindowFromID(dialog, id)) {
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(static_cast<USHORT>(limit)), nullptr);
  }
}

void MarkFileNameField(HWND dialog, ULONG id) {
  if (HWND field = WinWindowFromID(dialog, id)) WinSetWindowBits(field, QWL_STYLE, ES_SELECTONCLICK, ES_SELECTONCLICK);
}

void SetDialogItemText(HWND dialog, ULONG id, const std::string& text, size_t limit) {
  if (limit != 0) SetDialogItemLimit(dialog, id, limit);
  WinSetDlgItemText(dialog, id, text.c_str());
}

bool IsChecked(HWND dialog, ULONG id) { return QueryButtonCheck(dialog, id) != 0; }

void SetChecked(HWND dialog, ULONG id, bool on) { SetButtonCheck(dialog, id, on ? 1 : 0); }

bool ReadNumberItem(HWND dialog, ULONG id, int mode, int32_t* value, int* error) {
  // *error is written only on failure, so a good field does not wipe out the error of an earlier
  // one.
  int fieldError = 0;
  HWND field = WinWindowFromID(dialog, id);
  CheckNumberField(dialog, field, FieldWindowText(field), id, mode, value, &fieldError);
  if (fieldError != 0) {
    *error = fieldError;
    return false;
  }
  return true;
}

int CommitSetupContext(HWND dialog, ClientState* state, const ContextRecord& edited) {
  // The context must be replaced first, because the hooks below take no record. The settings are
  // applied even when storing failed.
  SetClientContext(edited);
  const DialogServices& services = GetDialogServices();
  int rc = services.storeContextRecord ? services.storeContextRecord() : 0;
  if (services.applyContextSettings) services.applyContextSettings();
  if (rc != 0) {
    // The client keeps the new values, but the service (and with it the
    // reporter and the stored settings) still has the old ones.
    ShowErrorMessage(state ? state->anchorBlock : 0, dialog, 0, kContextNotSentMessage, nullptr);
  }
  return rc;
}

void SetUpOfficeHoursRuler(HWND dialog, const ContextRecord& context, const NoteRecord* note, bool startOnly) {
  constexpr ULONG kRuler = 55;
  constexpr uint16_t kNoTimeRuler = 0x0040;
  constexpr uint16_t kStep = 300;
  const HWND ruler = WinWindowFromID(dialog, kRuler);
  if (!ruler) return;
  if (context.flags2 & kNoTimeRuler) {
    SetControlState(dialog, 0, kRuler);
    return;
  }
  // Only the stacking order changes; with SWP_ZORDER alone the zero position and size are ignored.
  WinSetWindowPos(ruler, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  const DialogServices& s = GetDialogServices();
  if (startOnly && s.setTimeRuleMode) s.setTimeRuleMode(dialog, kRuler, 0x01);
  if (s.setupTimeRule) {
    s.setupTimeRule(dialog, kRuler, context.workdayStart, context.workdayEnd, context.dateFormat, 0, kStep);
  }
  if (s.setTimeRuleMarksFromNote) s.setTimeRuleMarksFromNote(dialog, kRuler, note);
}

ULONG RunSetupDialog(HWND owner, ULONG dialogId, PFNWP procedure, ClientState* state) {
  // `state` reaches the procedure as mp2 of WM_INITDLG, and the result is the value given to
  // WinDismissDlg.
  return WinDlgBox(HWND_DESKTOP, owner, procedure, 0, dialogId, state);
}

}  // namespace olm
