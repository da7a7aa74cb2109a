/*
 * Gives dialogs their common behaviour: a menu bar hidden until needed, key and menu commands,
 * edit commands for the focused field, and notices to the client window. OpenDialogFrame prepares
 * a dialog and stores a record under its handle; DefDialogFrameProc finds the record for each
 * message, acts on it and erases it at WM_DESTROY. A dialog without a record is still served, with
 * its menu looked up by id and no state. The records, the field undo and the menu flag are shared
 * by all dialogs and have no lock. Undo works only if RememberFieldText is called as a field gains
 * the focus.
 */
#include "client/toolkit/dialog_frame.h"

#include <cstring>
#include <map>
#include <string>

#include "client/toolkit/assist_keys.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/menu_item_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/mnemonics.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/system_menu.h"

namespace olm {

namespace {

constexpr ULONG kKeysMenuId = 199;
constexpr ULONG kEditMenuId = 125;
constexpr int kNothingToUndo = 5719;

// The field undo: the field that got the focus last with the text it had
// then, and the one before it. Texts hold at most kFieldUndoTextSize bytes.
struct DialogFieldUndo {
  HWND remembered = 0;
  std::string rememberedText;
  HWND previous = 0;
  std::string previousText;
};

DialogFieldUndo g_undo;
// Set between the end of a choice in the Keys menu and the hiding of the
// menu: the selection notifications of the closing menu are not passed on.
bool g_menuDone = false;

// What OpenDialogFrame keeps per dialog.
struct FrameRecord {
  ClientState* state = nullptr;
  HWND menu = 0;
  DialogFrameOptions options;
};

std::map<HWND, FrameRecord>& Frames() {
  static std::map<HWND, FrameRecord> frames;
  return frames;
}

// The pointer stays good while other dialogs open or close, since map entries do not move; it ends
// when WM_DESTROY erases this dialog's entry.
FrameRecord* FrameOf(HWND dialog) {
  auto it = Frames().find(dialog);
  return it == Frames().end() ? nullptr : &it->second;
}

HWND ClientWindow() { return GetClientWindow(); }

bool IsKeysMenu(ULONG id) { return id == kKeysMenuId || id == kEditMenuId; }

bool IsVisible(HWND window) { return window && WinIsWindowVisible(window); }

// Longer texts are cut at kFieldUndoTextSize, and no window gives an empty text.
std::string TextOf(HWND window) {
  char text[kFieldUndoTextSize + 1] = {};
  if (window) WinQueryWindowText(window, sizeof text, text);
  return text;
}

bool IsMultiLine(HWND window) {
  return window && (LONGFROMMR(WinSendMsg(window, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_MLE);
}

void SendKey(HWND window, USHORT vk, USHORT flags) {
  WinSendMsg(window, WM_CHAR, MPFROMSH2CH(static_cast<USHORT>(KC_VIRTUALKEY | flags), 1, 0),
             MPFROM2SHORT(0, vk));
}

// Deletes from the end of the selection to the end of the text. With "abcdef" and 1 to 3 selected,
// the cursor is set to 3 and Ctrl+Delete is sent. If the length is then still 6 instead of 3, the
// range 3 to 6 is selected and cleared.
void ZapEntryField(HWND field) {
  const MRESULT sel = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
  const USHORT first = SHORT1FROMMR(sel);
  const USHORT last = SHORT2FROMMR(sel);
  // The selection is collapsed first; otherwise the key would act on the selected characters and
  // not on the rest of the text.
  if (first != last) WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(last, last), nullptr);
  SendKey(field, VK_DELETE, KC_CTRL);
  const LONG length = WinQueryWindowTextLength(field);
  if (length != last) {
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(last, static_cast<USHORT>(length)), nullptr);
    WinSendMsg(field, EM_CLEAR, nullptr, nullptr);
  }
}

// The first error of the dialog's fields in check-only mode, or 0 when the
// dialog does not check its fields.
int FirstFieldError(HWND dialog, const FrameRecord& frame) {
  return frame.options.checkFields ? frame.options.checkFields(dialog, frame.state) : 0;
}

ULONG FocusedId() {
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  return focus ? WinQueryWindowUShort(focus, QWS_ID) : 0;
}

MRESULT Dismiss(HWND dialog, ULONG result) {
  WinDismissDlg(dialog, result);
  return nullptr;
}

MRESULT HandleCommand(HWND dialog, MPARAM mp1, MPARAM mp2) {
  const ULONG command = SHORT1FROMMP(mp1);
  FrameRecord* frame = FrameOf(dialog);
  const HAB hab = WinQueryAnchorBlock(dialog);
  switch (command) {
    case DID_OK:
    case 11:
      // Commands 11 and 12 end the dialog with the same results as the standard OK and Cancel ids,
      // so callers need to know only 1 and 0.
      return Dismiss(dialog, 1);
    case DID_CANCEL:
    case 12:
      return Dismiss(dialog, 0);
    case IDM_KEY_UNDO:
    case IDM_KEY_CUT:
    case IDM_KEY_COPY:
    case IDM_KEY_PASTE:
    case IDM_KEY_DELETE:
    case IDM_KEY_ZAP:
      DoEditCommand(command);
      return nullptr;
    case IDM_KEY_HELP:
    case IDM_HELP_MENU:
      // The focused id is read now, before the posted message is handled and the focus may have
      // moved.
      if (HWND client = ClientWindow()) WinPostMsg(client, UM_HELPFORID, MPFROMLONG(FocusedId()), nullptr);
      return nullptr;
    case IDM_KEY_MENU:
      ShowDialogMenu(hab, dialog, kKeysMenuId, frame ? frame->menu : WinWindowFromID(dialog, FID_MENU));
      return nullptr;
    case IDM_KEY_FIND:
    case IDM_KEY_DEFAULT:
    case IDM_KEY_EARLIER:
    case IDM_KEY_LATER:
    case IDM_KEY_SMALLER:
    case IDM_KEY_BIGGER:
    case IDM_KEY_VERIFY: {
      ClientState* state = frame ? frame->state : nullptr;
      // The default command skips the field check, so it works even while a field is in error. For
      // the others the first error and the command together decide whether to go on.
      if (command != IDM_KEY_DEFAULT && frame && AssistBlockedByError(FirstFieldError(dialog, *frame), command)) {
        return nullptr;
      }
      DateParseStatus status{};
      HandleAssistButton(dialog, command, state, &status);
      return nullptr;
    }
    default:
      // The platform's default closes a dialog on a command it is passed, with the command as
      // result. A new command that should leave the dialog open therefore needs its own case
      // above.
      return WinDefDlgProc(dialog, WM_COMMAND, mp1, mp2);
  }
}

void ApplyRulerPick(HWND dialog, MPARAM mp1, MPARAM mp2) {
  FrameRecord* frame = FrameOf(dialog);
  if (!frame || !frame->state) return;
  // A pick on the ruler is held back by field errors under the same rule as the earlier command.
  if (AssistBlockedByError(FirstFieldError(dialog, *frame), IDM_KEY_EARLIER)) return;
  // The ruler's own note takes precedence; the note being edited is the fallback, and without
  // either the pick is dropped.
  NoteRecord* note = frame->state->rulerNote ? frame->state->rulerNote : frame->state->editNote;
  if (!note) return;
  ApplyTimeRuleRange(dialog, FocusedId(), note, LONGFROMMP(mp1), LONGFROMMP(mp2));
}

}  // namespace

// --- the convenience layer ------------------------------------------------------

void OpenDialogFrame(HWND dialog, ClientState* state, const DialogFrameOptions& options) {
  const HAB hab = state && state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(dialog);
  FrameRecord record;
  record.state = state;
  record.options = options;
  // This must come before the record is stored, because it fills in the menu handle that the copy
  // in the map keeps.
  InitDialogFrame(hab, dialog, options.menuId, options.accelId, state ? state->dialogAccel : 0, &record.menu);
  Frames()[dialog] = record;
  if (state) {
    // The pointer leads into the state itself, and the record keeps the state's address, so the
    // state must stay in place until the dialog is destroyed.
    state->editNote = &state->note;
    // Registered last: the client is told at once and can already ask for this dialog's state and
    // menu.
    RegisterDialog(dialog, state);
  }
}

MRESULT DefDialogFrameProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  FrameRecord* frame = FrameOf(dialog);
  const HAB hab = WinQueryAnchorBlock(dialog);
  switch (msg) {
    case WM_ACTIVATE:
      // Activation registers the dialog again, so with several open the state names the one last
      // used.
      if (SHORT1FROMMP(mp1) && frame && frame->state) RegisterDialog(dialog, frame->state);
      break;
    case WM_DESTROY:
      if (frame) {
        // The client is told before the record goes, so it can still look up the dialog's state
        // while handling the notice.
        if (frame->state) UnregisterDialog(dialog, frame->state);
        Frames().erase(dialog);
      }
      break;
    case WM_COMMAND:
      return HandleCommand(dialog, mp1, mp2);
    case WM_SYSCOMMAND:
      if (HandleDialogSysCommand(hab, dialog, msg, SHORT1FROMMP(mp1), mp2)) return MRFROMSHORT(TRUE);
      break;
    case WM_CLOSE:
      // Sent to the dialog window and not handled here directly, so the dialog's own procedure
      // sees the cancel command first.
      WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(12), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_CONTROL:
      PostControlToClient(mp1, mp2);
      break;
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case UM_HIDEDIALOGMENU:
      // Menu notices continue to the default procedure after this; the private hide message ends
      // here.
      HandleDialogMenu(hab, dialog, msg, mp1, mp2, frame ? frame->menu : WinWindowFromID(dialog, FID_MENU));
      if (msg == UM_HIDEDIALOGMENU) return nullptr;
      break;
    case WM_FOCUSCHANGE:
      // Only the window gaining the focus reports the move, so one change is not announced from
      // both sides.
      if (SHORT1FROMMP(mp2)) {
        if (HWND client = ClientWindow()) WinSendMsg(client, UM_FOCUSMOVED, mp1, mp2);
      }
      break;
    case UM_SETFOCUS:
      WinSetFocus(HWND_DESKTOP, HWNDFROMMP(mp1));
      return nullptr;
    case UM_TIMERULEPICK:
      ApplyRulerPick(dialog, mp1, mp2);
      return nullptr;
    default:
      break;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

ClientState* DialogFrameState(HWND dialog) {
  const FrameRecord* frame = FrameOf(dialog);
  return frame ? frame->state : nullptr;
}

HWND DialogFrameMenu(HWND dialog) {
  const FrameRecord* frame = FrameOf(dialog);
  return frame ? frame->menu : 0;
}

// --- the operations --------------------------------------------------------------

int InitDialogFrame(HAB hab, HWND dialog, ULONG menuId, ULONG accelId, HACCEL mainAccel, HWND* menu) {
  HACCEL accel = mainAccel;
  // The main table is reused only when the standard dialog table is asked for and the state
  // supplied one; any other id is loaded from the resources.
  if (accelId != ID_DIALOGACCEL || !accel) accel = WinLoadAccelTable(hab, 0, accelId);
  if (accel) WinSetAccelTable(hab, accel, dialog);
  const HWND bar = WinLoadMenu(dialog, 0, menuId);
  if (bar) {
    // The frame must take up the new menu before the menu is hidden again.
    WinSendMsg(dialog, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    WinShowWindow(bar, FALSE);
  }
  if (menu) *menu = bar;
  if (const DialogServices& s = GetDialogServices(); s.setGlyphLabels) s.setGlyphLabels(dialog);
  // Clears what was remembered from an earlier dialog, so that its text cannot be restored in this
  // one.
  RememberFieldText(0);
  TrimSystemMenu(dialog);
  StripDialogMnemonics(dialog);
  // A missing menu is reported only after the remaining preparation, so the dialog is usable
  // without it. A missing accelerator table is not reported.
  return bar ? 0 : -1;
}

int HandleDialogSysCommand(HAB, HWND dialog, ULONG, ULONG command, MPARAM mp2) {
  if (command != SC_CLOSE) return 0;
  // Posted, so the system menu finishes its own work before the dialog is dismissed.
  WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(12), mp2);
  return 1;
}

// A Keys menu closes in steps: WM_MENUEND posts the end of menu mode and then the hide message,
// and sets g_menuDone. Selection notices arriving in between are ignored, until the hide message
// hides the bar and clears the flag.
int HandleDialogMenu(HAB hab, HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2, HWND menu) {
  const ULONG menuId = SHORT1FROMMP(mp1);
  switch (msg) {
    case WM_INITMENU:
      if (IsKeysMenu(menuId)) UpdatePopupMenuState(menuId, hab, dialog, HWNDFROMMP(mp2));
      break;
    case WM_MENUSELECT:
      if (g_menuDone) break;
      if (HWND client = ClientWindow()) WinPostMsg(client, WM_MENUSELECT, mp1, mp2);
      // A selection in the hidden bar means that menu mode was entered by another way than
      // ShowDialogMenu, so the bar is made visible.
      if (menu && HWNDFROMMP(mp2) == menu && !IsVisible(menu)) WinShowWindow(menu, TRUE);
      break;
    case WM_MENUEND:
      if (!IsVisible(menu)) break;
      if (IsKeysMenu(menuId)) {
        WinPostMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(1), nullptr);
        WinPostMsg(dialog, UM_HIDEDIALOGMENU, MPFROMHWND(menu), nullptr);
        g_menuDone = true;
      } else if (menuId == FID_MENU) {
        // The bar itself is hidden at once, so the hide message posted next finds it invisible and
        // merely resets the flag.
        WinShowWindow(menu, FALSE);
        WinPostMsg(dialog, UM_HIDEDIALOGMENU, MPFROMHWND(menu), nullptr);
        if (HWND client = ClientWindow()) WinPostMsg(client, WM_MENUEND, mp1, mp2);
      }
      break;
    case UM_HIDEDIALOGMENU:
      if (HWNDFROMMP(mp1) == menu && SHORT1FROMMP(mp2) == 0 && IsVisible(menu)) {
        WinShowWindow(menu, FALSE);
        if (HWND client = ClientWindow()) WinPostMsg(client, UM_SHOWPROMPT, nullptr, nullptr);
      }
      // Reset even when nothing was hidden; a flag left set would hold back all later selection
      // notices.
      g_menuDone = false;
      break;
    default:
      break;
  }
  return 0;
}

int ShowDialogMenu(HAB, HWND, ULONG, HWND menu) {
  if (!menu) return 0;
  WinSetWindowPos(menu, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
  // Menu mode is posted so that it starts once the current command has been handled, with the bar
  // already in view.
  WinPostMsg(menu, MM_STARTMENUMODE, MPFROMSHORT(TRUE), MPFROMSHORT(FALSE));
  return 0;
}

int DoEditCommand(ULONG command) {
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (!focus) return 0;
  // Multi-line fields have their own set of edit messages, so they are told apart by their dialog
  // code before the command is translated.
  if (IsMultiLine(focus)) {
    switch (command) {
      case IDM_KEY_UNDO: WinSendMsg(focus, MLM_UNDO, nullptr, nullptr); break;
      case IDM_KEY_CUT: WinSendMsg(focus, MLM_CUT, nullptr, nullptr); break;
      case IDM_KEY_COPY: WinSendMsg(focus, MLM_COPY, nullptr, nullptr); break;
      case IDM_KEY_PASTE: WinSendMsg(focus, MLM_PASTE, nullptr, nullptr); break;
      case IDM_KEY_DELETE: SendKey(focus, VK_DELETE, 0); break;
      case IDM_KEY_ZAP: {
        const LONG cursor = LONGFROMMR(WinSendMsg(focus, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL), nullptr));
        // Deletes from the cursor onwards; the count is simply larger than the rest of any text
        // below 99999 characters.
        WinSendMsg(focus, MLM_DELETE, MPFROMLONG(cursor), MPFROMLONG(99999));
        break;
      }
      default: break;
    }
    return 0;
  }
  switch (command) {
    case IDM_KEY_UNDO:
      // Only the field whose text was remembered takes it back: written into
      // another window it would replace a text that never was there.
      if (focus == g_undo.remembered) {
        // The remembered text is kept, so a second undo writes the same text again.
        WinSetWindowText(focus, g_undo.rememberedText.c_str());
      } else {
        PlayWarningTune();
      }
      break;
    case IDM_KEY_CUT: WinSendMsg(focus, EM_CUT, nullptr, nullptr); break;
    case IDM_KEY_COPY: WinSendMsg(focus, EM_COPY, nullptr, nullptr); break;
    case IDM_KEY_PASTE: WinSendMsg(focus, EM_PASTE, nullptr, nullptr); break;
    case IDM_KEY_DELETE: SendKey(focus, VK_DELETE, 0); break;
    case IDM_KEY_ZAP: ZapEntryField(focus); break;
    default: break;
  }
  return 0;
}

// Field A gains the focus holding "x", then B: A moves to the previous slot. Back in A, its "x" is
// taken from that slot and not read again, so undo still returns to "x" after edits made in the
// first visit. B is forgotten in that step and is read anew on its next visit.
void RememberFieldText(HWND field) {
  if (!field) {
    g_undo = DialogFieldUndo{};
    return;
  }
  // A field that regains the focus directly, as after a menu, keeps its older text; reading it
  // again would make the edited text the one to restore.
  if (field == g_undo.remembered) return;
  if (field == g_undo.previous) {
    g_undo.remembered = g_undo.previous;
    g_undo.rememberedText = g_undo.previousText;
    g_undo.previous = 0;
    g_undo.previousText.clear();
    return;
  }
  g_undo.previous = g_undo.remembered;
  g_undo.previousText = g_undo.rememberedText;
  g_undo.remembered = field;
  g_undo.rememberedText = TextOf(field);
}

void ForgetFieldText() {
  // Only the earlier field is dropped; the current one can still be undone.
  g_undo.previous = 0;
  g_undo.previousText.clear();
}

HWND RememberedField() { return g_undo.remembered; }

// The pointer holds only until another text is remembered or the undo is cleared.
const char* RememberedFieldText() { return g_undo.rememberedText.c_str(); }

void UpdatePopupMenuState(ULONG menuId, HAB hab, HWND window, HWND menu) {
  if (!IsKeysMenu(menuId)) return;
  UpdatePasteMenuItem(hab, window, IDM_KEY_COPY, IDM_KEY_PASTE);
  if (menuId == kEditMenuId) UpdateEditMenuState(hab, window, menu);
}

void EnableNoteCommands(HWND menu) {
  if (!menu) return;
  const DialogServices& s = GetDialogServices();
  // A service that is not set counts as no selected note, which disables all the commands below.
  const bool cursored = s.isSummaryNoteCursored && s.isSummaryNoteCursored();
  for (ULONG id : {IDM_CUT, IDM_COPY, IDM_DELETE, IDM_CREATEANOTHER, IDM_REVISE, IDM_MARKDONE, IDM_MEMO, IDM_DIAL,
                   IDM_PRINT_ENTRY}) {
    WinEnableMenuItem(menu, static_cast<USHORT>(id), cursored ? TRUE : FALSE);
  }
}

void UpdateEditMenuState(HAB hab, HWND, HWND menu) {
  if (!menu) return;
  const DialogServices& s = GetDialogServices();
  EnableNoteCommands(menu);
  WinEnableMenuItem(menu, IDM_PASTE, (s.clipboardHasNote && s.clipboardHasNote(hab)) ? TRUE : FALSE);
  // The undo kind doubles as the id of the string shown in the menu. The nothing-to-undo kind
  // disables the item but still supplies its text, and kind 0 leaves the text as it stands.
  const int kind = GetUndoKind();
  WinEnableMenuItem(menu, IDM_UNDO, kind != kNothingToUndo ? TRUE : FALSE);
  if (kind == 0) return;
  std::string text = LoadStringById(hab, kind);
  if (text.size() > 50) text.resize(50);
  const ULONG menuWindowId = WinQueryWindowUShort(menu, QWS_ID);
  // In these menus the key name after the tab is cut off, so a text of the form "Undo\tKey" shows
  // as "Undo". The limit of 50 characters has been applied before that.
  if ((menuWindowId >= 1070 && menuWindowId <= 1089) || menuWindowId == FID_MENU) {
    if (size_t tab = text.find('\t'); tab != std::string::npos) text.resize(tab);
  }
  WinSetMenuItemText(menu, IDM_UNDO, text.c_str());
}

MRESULT RegisterDialog(HWND dialog, ClientState* state) {
  if (!state) return nullptr;
  // Set before the client is told, so the client finds the active dialog already in the state it
  // receives.
  state->activeDialog = dialog;
  const HWND client = ClientWindow();
  return client ? WinSendMsg(client, UM_DIALOGOPENED, MPFROMP(state), nullptr) : nullptr;
}

void UnregisterDialog(HWND dialog, ClientState* state) {
  // Sent, not posted: WM_DESTROY calls this while the dialog handle still exists, and a posted
  // notice would arrive after it is gone.
  if (HWND client = ClientWindow()) WinSendMsg(client, UM_DIALOGCLOSED, MPFROMP(state), MPFROMHWND(dialog));
}

void PostControlToClient(MPARAM mp1, MPARAM mp2) {
  if (HWND client = ClientWindow()) WinPostMsg(client, UM_DIALOGCONTROL, mp1, mp2);
}

}  // namespace olm
