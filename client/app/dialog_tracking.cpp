/*
 * Follows the dialog in front on behalf of the client window: which record is active, which field
 * has the focus, and which field was just left and needs checking. HandleDialogMessage takes the
 * client window's messages and passes control notices to HandleDialogControl and focus moves to
 * TrackDialogFocus. These two share pendingField and lastValidatedField in ClientData(), so that a
 * field left before the new focus is known is checked later through a posted UM_FIELDLEFT. Hints
 * go to the prompt or the reminder dialog, depending on the role.
 */
#include "client/app/dialog_tracking.h"

#include <string>

#include "client/app/analysis_window.h"
#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/assist_keys.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"

namespace olm {

namespace {

constexpr ULONG kClientId = 0x8008;      // FID_CLIENT
constexpr ULONG kMenuId = 0x8005;        // FID_MENU
constexpr ULONG kSystemMenuId = 0x8002;  // FID_SYSMENU
constexpr ULONG kAnalysisId = 1023;
constexpr ULONG kCancelIds[] = {2, 12};

bool IsOneOf(ULONG id, std::initializer_list<ULONG> ids) {
  for (ULONG x : ids) {
    if (x == id) return true;
  }
  return false;
}

// Yields 0 for a null window, so callers can compare ids without testing the handle first.
ULONG IdOf(HWND window) { return window ? WinQueryWindowUShort(window, QWS_ID) : 0; }

bool IsEntryField(HWND window) {
  return window && (LONGFROMMR(WinSendMsg(window, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_ENTRYFIELD);
}

bool BelongsTo(HWND window, HWND dialog) { return window && (window == dialog || WinIsChild(window, dialog)); }

bool LiveAnalysis() { return ClientContext().flags & kContextAnalysisWindow; }

bool IsReminderDialogId(ULONG id) { return IsOneOf(id, {2800, 2801, 2803, 2804}); }

ULONG HintTypeOf(ClientState* record) { return record ? record->assistFieldId : 0; }

// Cuts both links, the record's window handle and the pointer to the record, so later messages
// find no dialog. The analysis window is attached to the client frame again because its dialog is
// going away.
void ForgetActiveDialog(ClientState* record) {
  ClientWindowData& d = ClientData();
  AttachAnalysisWindow(GetAnchorBlock(), GetClientFrame());
  if (record) record->activeDialog = 0;
  d.activeDialog = nullptr;
}

// Only roles 5 and 4 have a place for hints; any other role drops them silently.
void ShowHint(int role, ULONG id, ULONG hintType) {
  if (role == 5) {
    PostPromptHint(id, hintType);
  } else if (role == 4) {
    PostIfWindow(ClientData().reminderDialog, UM_PROMPT_SHOWHINT, MPFROMLONG(id), MPFROMLONG(hintType));
  }
}

}  // namespace

bool IsDateField(ULONG id) {
  return IsOneOf(id, {301, 501, 503, 523, 533, 581, 302, 304, 306, 524, 534, 582, 303, 305, 502});
}

bool IsValidatedField(ULONG id) {
  return IsDateField(id) ||
         IsOneOf(id, {491, 566, 10401, 492, 567, 10402, 316, 319, 479, 481, 540, 556, 561, 562, 968, 10251, 10420});
}

// Returns null when the window is null or no longer exists, otherwise the result of WinPostMsg, so
// nonzero means the message was queued.
MRESULT PostIfWindow(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!window || !WinIsWindow(GetAnchorBlock(), window)) return nullptr;
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(WinPostMsg(window, msg, mp1, mp2)));
}

// Mode 0 is the check of a field that was left, mode 2 the one made while a date field is being
// edited or entered. The time rule is redrawn in mode 0 only, after the check, from the note as
// the check leaves it.
void ValidateDialogField(HWND dialog, ULONG id, int mode, NoteRecord* note) {
  const HWND field = WinWindowFromID(dialog, id);
  if (!field) return;
  CheckDialogField(dialog, field, FieldWindowText(field), id, mode, note);
  if (mode == 0 && (IsDateField(id) || IsOneOf(id, {491, 566, 10401, 492, 567, 10402}))) {
    SetTimeRuleMarksFromNote(dialog, -1, note);
  }
}

void HandleDialogControl(HWND dialog, MPARAM mp1, NoteRecord* note) {
  ClientWindowData& d = ClientData();
  const ULONG id = SHORT1FROMMP(mp1);
  const ULONG code = SHORT2FROMMP(mp1);
  // Any control notice drops the pending field; only the focus loss below sets it again.
  d.pendingField = 0;
  const HWND control = WinWindowFromID(dialog, id);
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  // The one-level field undo: a field remembers its text when it gets the
  // focus, and a change forgets the field remembered before it.
  if (code == EN_SETFOCUS && IsEntryField(control)) RememberFieldText(control);
  if (code == EN_CHANGE && IsEntryField(control)) ForgetFieldText();
  // The focus test leaves out changes the program itself makes to a date field the user is not in.
  if (code == EN_CHANGE && IsDateField(id) && focus == control) {
    ValidateDialogField(dialog, id, 2, note);
    return;
  }
  // A field equal to lastValidatedField already has its UM_FIELDLEFT on the way and must not be
  // checked twice.
  if (code != EN_KILLFOCUS || !control || id == d.lastValidatedField) return;
  if (control == FieldRegainingFocus()) ClearFieldRegainingFocus();
  // The focus has not settled on another control of this dialog, so it is unknown where the user
  // is going. The field is remembered and TrackDialogFocus decides.
  if (focus == control || !BelongsTo(focus, dialog)) {
    d.pendingField = id;
    return;
  }
  // Put back on a field after its error box: this field was not left by
  // the user and is checked when it is.
  if (focus == FieldRegainingFocus()) return;
  const ULONG to = IdOf(focus);
  // Going to a cancel button or a menu does not check the field, so a bad entry cannot hold up
  // someone abandoning the dialog.
  for (ULONG cancel : kCancelIds) {
    if (to == cancel) return;
  }
  if (to == kSystemMenuId || to == kMenuId) return;
  if (IsValidatedField(id)) ValidateDialogField(dialog, id, 0, note);
}

void TrackDialogFocus(HWND dialog, HWND window, bool receiving, NoteRecord* note, int role, ULONG hintType) {
  if (!receiving) return;
  ClientWindowData& d = ClientData();
  ULONG id = IdOf(window);
  if (id != kMenuId) {
    // The logical id takes precedence; a window without one (0) is known by its window id.
    const ULONG logical = GetLogicalControlId(window);
    SetDialogKeyStates(dialog, logical ? logical : id, note);
  }
  // A client window's id says nothing about which window it is, so the id of its parent is used.
  if (id == kClientId) id = IdOf(WinQueryWindow(window, QW_PARENT));
  if (id == 105) return;
  ShowHint(role, id, hintType);
  // Leaving 301 for 302 with 301 pending posts UM_FIELDLEFT with 301, whose high word 0 becomes
  // mode 0. Had the focus come back to 301 itself, nothing would be posted.
  if (d.pendingField && d.pendingField != d.lastValidatedField && d.pendingField != id && BelongsTo(window, dialog)) {
    if (IsValidatedField(d.pendingField)) {
      WinPostMsg(GetClientWindow(), UM_FIELDLEFT, MPFROMLONG(d.pendingField), nullptr);
      d.lastValidatedField = d.pendingField;
    }
  }
  d.pendingField = 0;
  if (IsDateField(id) && LiveAnalysis()) {
    SetAnalysisVisible(true);
    ValidateDialogField(dialog, id, 2, note);
  } else if (id != kAnalysisId && id != kMenuId && id != kClientId) {
    SetAnalysisVisible(false);
  }
}

MRESULT HandleDialogMessage(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ClientWindowData& d = ClientData();
  // Read before the switch, so in UM_DIALOGOPENED these still describe the previous dialog.
  ClientState* active = d.activeDialog;
  const HWND dialog = active ? active->activeDialog : 0;
  NoteRecord* note = active ? active->editNote : nullptr;
  switch (msg) {
    case UM_DIALOGOPENED: {
      auto* record = static_cast<ClientState*>(mp1);
      if (!record) return nullptr;
      d.activeDialog = record;
      const HWND opened = record->activeDialog;
      if (IsReminderDialogId(IdOf(opened))) {
        d.reminderDialog = opened;
        if (IsHelpEnabled()) {
          if (HWND help = WinQueryHelpInstance(GetClientFrame())) {
            WinAssociateHelpInstance(help, opened);
          }
        }
      }
      // Clearing the last focus keeps the next UM_FOCUSMOVED from being dropped as a repeat.
      d.lastFocusWindow = 0;
      d.lastFocusFlag = 0;
      d.popupTarget = false;
      WinPostMsg(client, UM_SHOWPROMPT, nullptr, nullptr);
      ShowAnalysisWindow(GetAnchorBlock(), opened);
      return nullptr;
    }
    case UM_DIALOGCLOSED:
      // A close notice for a dialog that is no longer the active one is ignored, so it cannot
      // clear its successor's record.
      if (!dialog || HWNDFROMMP(mp2) != dialog) return nullptr;
      if (dialog == d.reminderDialog) {
        d.reminderDialog = 0;
        if (IsHelpEnabled()) {
          if (HWND help = WinQueryHelpInstance(dialog)) WinAssociateHelpInstance(help, GetClientFrame());
        }
      }
      ForgetActiveDialog(active);
      d.lastFocusWindow = 0;
      d.lastFocusFlag = 0;
      // The dialog's hint goes with it ("Use arrows to select note..."
      // stayed under the main window): the hint of nothing in particular,
      // as for a focus change outside any dialog.
      if (ProcessRole() == 5) PostPromptHint(0, 0);
      return nullptr;
    case UM_QUERYACTIVEDIALOG:
      return MPFROMP(active ? active : d.state);
    case UM_DIALOGCONTROL:
      if (dialog) HandleDialogControl(dialog, mp1, note);
      return WinDefWindowProc(client, msg, mp1, mp2);
    case UM_FOCUSMOVED: {
      // The message carries WM_FOCUSCHANGE's parameters, whose window is the
      // one losing the focus; what is tracked is the window that has it now.
      HWND window = WinQueryFocus(HWND_DESKTOP);
      if (!window) window = HWNDFROMMP(mp1);
      const ULONG flag = LONGFROMMP(mp2);
      if (window == d.lastFocusWindow && flag == d.lastFocusFlag) return nullptr;
      d.lastFocusWindow = window;
      d.lastFocusFlag = flag;
      if (!dialog) {
        if (ProcessRole() == 5) PostPromptHint(0, 0);
      } else if (window != client) {
        TrackDialogFocus(dialog, window, SHORT1FROMMP(mp2) != 0, note, ProcessRole(), HintTypeOf(active));
      }
      return nullptr;
    }
    case UM_FIELDLEFT:
      // Cleared so that the field is checked again the next time it is left.
      if (SHORT1FROMMP(mp1) == d.lastValidatedField) d.lastValidatedField = 0;
      if (dialog) ValidateDialogField(dialog, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), note);
      return WinDefWindowProc(client, msg, mp1, mp2);
    case UM_SHOWPROMPT:
    case UM_SHOWMENUPROMPT: {
      d.lastFocusWindow = 0;
      d.lastFocusFlag = 0;
      ULONG id = SHORT1FROMMP(mp1);
      // No id given means the focus window decides. For a menu the selected item is preferred:
      // 65535 becomes -1 as a SHORT, and then, as with 0, the menu's own id stays.
      if (id == 0) {
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        id = IdOf(focus);
        if (id == kClientId) return nullptr;
        if ((id >= 100 && id <= 199) || id == kMenuId) {
          const SHORT selected = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(focus, MM_QUERYSELITEMID, MPFROMSHORT(0), nullptr)));
          if (selected > 0) id = static_cast<ULONG>(selected);
        }
      }
      if (msg == UM_SHOWPROMPT && id == 105) return nullptr;
      // A hint type sent with the message wins over the active record's.
      ULONG hintType = LONGFROMMP(mp2);
      if (hintType == 0 && active) hintType = HintTypeOf(active);
      ShowHint(ProcessRole(), id, hintType);
      return nullptr;
    }
    case UM_TIMETEXT:
      if (ProcessRole() == 5) {
        PostDesktopTimeText(mp1, mp2);
        PostClientTimeText(mp1, mp2);
      } else if (ProcessRole() == 4 && dialog) {
        PostIfWindow(d.reminderDialog, UM_TIMETEXT, mp1, mp2);
      }
      return nullptr;
    default:
      return WinDefWindowProc(client, msg, mp1, mp2);
  }
}

}  // namespace olm
