/*
 * Finds a dialog's controls by id and sets or reads their state through window calls and control
 * messages. Nothing is cached: each call asks the window again.
 */
#include "client/toolkit/control_states.h"

namespace olm {

void SetControlState(HWND dialog, int state, ULONG id) {
  const HWND control = WinWindowFromID(dialog, id);
  if (!control) return;
  const bool shown = state != 0 && state != 4;
  const bool enabled = state >= 2;
  // Enabling comes before showing, so a hidden control appears already in its final state.
  WinEnableWindow(control, enabled ? TRUE : FALSE);
  WinShowWindow(control, shown ? TRUE : FALSE);
}

void SetControlPairState(HWND dialog, int state, ULONG id, ULONG secondId) {
  SetControlState(dialog, state, id);
  if (secondId != 0) SetControlState(dialog, state, secondId);
}

int IsControlEnabled(HWND dialog, ULONG id) {
  const HWND control = WinWindowFromID(dialog, id);
  const ULONG style = control ? WinQueryWindowULong(control, QWL_STYLE) : 0;
  return (style & WS_DISABLED) ? 0 : 1;
}

void SetButtonCheck(HWND dialog, ULONG id, int state) {
  if (HWND button = WinWindowFromID(dialog, id)) WinSendMsg(button, BM_SETCHECK, MPFROMSHORT(state), nullptr);
}

int QueryButtonCheck(HWND dialog, ULONG id) {
  const HWND button = WinWindowFromID(dialog, id);
  if (!button) return 0;
  return static_cast<int>(SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr)));
}

void SetButtonDefault(HWND dialog, ULONG id, bool isDefault) {
  if (HWND button = WinWindowFromID(dialog, id)) {
    WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(isDefault ? TRUE : FALSE), nullptr);
  }
}

// The control data is queried first so that the fields other than the image handle go back
// unchanged.
int SetControlDataValue(HWND control, ULONG value) {
  BTNCDATA data{};
  WNDPARAMS params{};
  params.fsStatus = WPM_CTLDATA;
  params.cbCtlData = sizeof data;
  params.pCtlData = &data;
  if (!control || !WinSendMsg(control, WM_QUERYWINDOWPARAMS, &params, nullptr)) return -1;
  data.hImage = value;
  // The same block serves both messages; the flag is set again so the second does not depend on
  // what the first left there.
  params.fsStatus = WPM_CTLDATA;
  if (!WinSendMsg(control, WM_SETWINDOWPARAMS, &params, nullptr)) return -1;
  return 0;
}

LONG QueryListSelection(HWND list, SHORT after) {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(after), nullptr)));
}

ULONG GetLogicalControlId(HWND window) {
  if (!window) return 0;
  const ULONG id = WinQueryWindowUShort(window, QWS_ID);
  switch (id) {
    case 201: case 271: case 273: case 282: case 283: case 284: case 286: case 287:
    case 523: case 524: case 533: case 534:
      // Here window word 0 holds the value given to SubclassButton: a button with window id 201
      // subclassed with value 5000 answers 5000.
      return WinQueryWindowUShort(window, QWS_USER);
    default:
      return id;
  }
}

}  // namespace olm
