/*
 * Holds the memo's text in one multi-line field and moves it in and out through a single transfer
 * buffer. EditWindowProcedure takes a new text into that buffer, marks it pending and empties the
 * field; ShowEditor later has LoadText import it. The way back is ExportFieldText, which
 * overwrites the same buffer, so a pending text has to be ruled out before an export. Closing only
 * hides the frame and posts a notice to the main window, which then asks for the text. All of this
 * shares one global state, so the code serves one editor window.
 */
#include "editor/edit_window.h"

#include <algorithm>

#include <cstring>
#include <string>

#include "client/toolkit/help_instance.h"
#include "client/toolkit/menu_item_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/system_menu.h"
#include "editor/dde_server.h"
#include "editor/editor_state.h"
#include "editor/sort_units.h"

namespace olm {
namespace {

// The editor client's state (one editor window per program).
struct EditWindowState {
  HWND field = 0;
  bool fieldFailed = false;
  bool pending = false;  // a text was set and is not yet in the field
  // Learned from ShowEditor, so it is 0 until the first UM_EDITOR_SHOW; the messages to the main
  // window are skipped until then.
  HWND mainWindow = 0;
  // The transfer buffer of the field: up to 32766 characters, a line feed
  // and a zero.
  char transfer[kMemoBufferSize] = {};
  // The text last loaded into the field, line ends as the field holds
  // them: a file's editor tells by it whether the user changed anything.
  std::string loaded;
};
EditWindowState g;

HWND FrameOf(HWND client) { return WinQueryWindow(client, QW_PARENT); }

// The id of the window with the focus, which doubles as its help id; 0 when no window has the
// focus.
ULONG FocusId() {
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  return focus ? WinQueryWindowUShort(focus, QWS_ID) : 0;
}

// The field's whole text, exported through the transfer buffer.
std::string ExportFieldText(HWND field) {
  // The export writes over g.transfer, so call this only when no text is pending there, or that
  // text is lost.
  const LONG length = LONGFROMMR(WinSendMsg(field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
  std::string text;
  IPT at = 0;
  ULONG left = static_cast<ULONG>(std::min<LONG>(length, kMleMaxText));
  while (left > 0) {
    const ULONG before = left;
    // The field advances "at" and lowers "left" by what it exported, so each round continues where
    // the last one stopped.
    const ULONG got = LONGFROMMR(WinSendMsg(field, MLM_EXPORT, MPFROMP(&at), MPFROMP(&left)));
    text.append(g.transfer, got);
    // Without progress the loop would never end; the text gathered so far is returned.
    if (got == 0 || left == before) break;
  }
  return text;
}

void LineEndRuleInTransfer() {
  std::string t(g.transfer, strnlen(g.transfer, sizeof(g.transfer) - 1));
  ApplyLineEndRule(&t);
  // At most 32767 characters stay, so that with the zero the copy below fills the 32768 bytes
  // exactly.
  if (t.size() > kMemoBufferSize - 1) t.resize(kMemoBufferSize - 1);
  std::memcpy(g.transfer, t.c_str(), t.size() + 1);
}

// Runs with refresh off, so that the import and the jump to the top appear as one change.
void LoadText(HWND field) {
  WinSendMsg(field, MLM_DISABLEREFRESH, MPVOID, MPVOID);
  LineEndRuleInTransfer();
  // Taken after the line-end rule, because MayClose applies the same rule to the exported text
  // before comparing the two.
  g.loaded = g.transfer;
  g.pending = false;
  IPT at = 0;
  WinSendMsg(field, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(static_cast<ULONG>(std::strlen(g.transfer))));
  WinSendMsg(field, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
  WinSendMsg(field, MLM_SETFIRSTCHAR, MPFROMLONG(0), MPVOID);
  // Otherwise Undo could take back the load itself.
  WinSendMsg(field, MLM_RESETUNDO, MPVOID, MPVOID);
  WinSendMsg(field, MLM_ENABLEREFRESH, MPVOID, MPVOID);
}

// The frame moves with its owner, the main window, which takes its own
// place only after the editor frame exists; that move can carry the editor
// past the screen's edge, its title bar out of reach. It comes back whole.
void KeepOnScreen(HWND frame) {
  SWP swp{};
  if (!WinQueryWindowPos(frame, &swp)) return;
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires, when the
  // frame is wider than the screen. Example: on a screen 1024 wide, a frame 600 wide at x = 700
  // moves to 424; one at -50 moves to 0.
  const LONG x = std::clamp<LONG>(swp.x, 0, std::max<LONG>(0, cx - swp.cx));
  const LONG y = std::clamp<LONG>(swp.y, 0, std::max<LONG>(0, cy - swp.cy));
  if (x != swp.x || y != swp.y) WinSetWindowPos(frame, 0, x, y, 0, 0, SWP_MOVE);
}

void ShowEditor(HWND hwnd, HWND mainWindow) {
  g.mainWindow = mainWindow;
  const HWND frame = FrameOf(hwnd);
  KeepOnScreen(frame);
  WinShowWindow(frame, TRUE);
  if (g.field) WinShowWindow(g.field, TRUE);
  EditorProgramState& st = EditorState();
  const HWND remembered = st.helpFocus;
  // The focus goes back to the window that had it when help was asked for, but only if that window
  // still exists, is visible and lies outside the editor frame. In the other cases the editor
  // itself is activated below.
  if (remembered && WinIsWindow(0, remembered) && WinIsWindowVisible(remembered) && remembered != frame &&
      !WinIsChild(remembered, frame)) {
    WinSetFocus(HWND_DESKTOP, remembered);
    st.helpFocus = 0;
    return;
  }
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_ZORDER | SWP_SHOW);
  if (g.field) WinSetFocus(HWND_DESKTOP, g.field);
  if (g.pending) {
    g.pending = false;
    // Sent, not posted, so the text is in the field before this returns.
    WinSendMsg(hwnd, UM_EDITOR_LOADTEXT, MPVOID, MPVOID);
  }
  st.helpFocus = 0;
}

// Whether the window may close now. The file named on the command line is
// read, never written: with changes, its window closes only when the user
// agrees to lose them (No, the default, keeps the window and the text).
// The memo of the client's link always closes: its text goes back.
bool MayClose(HWND hwnd) {
  const EditorProgramState& st = EditorState();
  // A pending text still sits in the transfer buffer and the user cannot have changed it;
  // exporting here would also overwrite it.
  if (!st.namedFile || !g.field || g.pending) return true;
  std::string text = ExportFieldText(g.field);
  ApplyLineEndRule(&text);
  if (text == g.loaded) return true;
  std::string box = LoadStringById(st.hab, MSG_FILE_CHANGES_LOST);
  if (const size_t at = box.find("%1"); at != std::string::npos) box.replace(at, 2, st.namedFilePath);
  return AskQuestion(st.hab, hwnd, kBoxNoHelp | kBoxAlwaysAsk, MSG_FILE_CHANGES_LOST, box.c_str()) == kAnswerYes;
}

// With a help instance of its own the editor shows the panel itself. Otherwise the request goes
// out as a help item, and the focus is remembered so that ShowEditor can give it back.
void ShowHelpFor(HWND hwnd, ULONG id) {
  EditorProgramState& st = EditorState();
  if (st.helpEnabled) {
    DisplayHelpPanel(static_cast<LONG>(id));
    return;
  }
  st.helpFocus = WinQueryFocus(HWND_DESKTOP);
  SendHelpItem(0, id);
  (void)hwnd;
}

}  // namespace

HWND EditorField(HWND frame) {
  const HWND client = WinWindowFromID(frame, FID_CLIENT);
  return client ? WinWindowFromID(client, ID_EDITOR_FIELD) : 0;
}

HWND CreateEditorWindow(HAB hab, const char* title) {
  if (!WinRegisterClass(hab, kEditorClass, EditWindowProcedure, CS_SYNCPAINT, 0)) return 0;
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MAXBUTTON | FCF_SHELLPOSITION |
              FCF_ACCELTABLE;
  // The frame's style is 0, so it starts invisible until ShowEditor. WM_CREATE runs inside this
  // call, so the edit field has already been tried when the frame is returned.
  HWND client = 0;
  return WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kEditorClass, title, 0, 0, ID_SCRIBAN_EDITOR, &client);
}

void EnableServicesMenu(HAB, HWND frame, bool hasText) {
  const HWND menu = WinWindowFromID(frame, FID_MENU);
  for (USHORT id : {static_cast<USHORT>(IDM_EDITOR_FIND), static_cast<USHORT>(IDM_EDITOR_SORT)}) {
    // The first pair names the item and has submenus searched too; the second is the mask and the
    // new value, so only the disabled bit changes.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, hasText ? 0 : MIA_DISABLED));
  }
}

namespace {
// The procedure that was in place before subclassing; messages are passed on to it.
PFNWP g_frameProc = nullptr;
}  // namespace

void SubclassEditorFrame(HWND frame) { g_frameProc = WinSubclassWindow(frame, EditorFrameSubclassProc); }

// Posts a copy of system menu selections to the client, whose WM_MENUSELECT case turns them into
// help ids for the main window. The frame's own procedure still gets each message.
MRESULT EditorFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const PFNWP frameProc = g_frameProc ? g_frameProc : WinDefWindowProc;
  if (msg == WM_MENUSELECT) {
    const USHORT id = SHORT1FROMMP(mp1);
    if ((id >= SC_SIZE && id <= SC_CLOSE) || id == SC_SYSMENU || id == SC_RESTORE || id == SC_TASKMANAGER) {
      WinPostMsg(WinWindowFromID(hwnd, FID_CLIENT), msg, mp1, mp2);
    }
  }
  return frameProc(hwnd, msg, mp1, mp2);
}

MRESULT EditWindowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      TrimSystemMenu(FrameOf(hwnd));
      // Created with no size and not visible: WM_SIZE fits it to the client area and ShowEditor
      // shows it.
      g.field = WinCreateWindow(hwnd, WC_MLE, "", MLS_WORDWRAP | MLS_VSCROLL, 0, 0, 0, 0, hwnd, HWND_TOP,
                                ID_EDITOR_FIELD, nullptr, nullptr);
      g.pending = false;
      if (!g.field) {
        g.fieldFailed = true;
        // Posted, so it arrives after creation is over and the main window has made itself the
        // frame's owner; the WM_CLOSE case needs that owner to pass the close on.
        WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return nullptr;
      }
      WinSendMsg(g.field, MLM_SETTEXTLIMIT, MPFROMLONG(kMleMaxText), MPVOID);
      // Line feeds pass through import and export untranslated, which lets an exported text be
      // compared with g.loaded.
      WinSendMsg(g.field, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), MPVOID);
      // One byte less than the buffer, leaving room for a closing zero.
      WinSendMsg(g.field, MLM_SETIMPORTEXPORT, MPFROMP(g.transfer), MPFROMLONG(kMemoBufferSize - 1));
      return nullptr;
    }
    case WM_SIZE:
      if (g.field) WinSetWindowPos(g.field, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDM_EDITOR_UNDO:
          WinSendMsg(g.field, MLM_UNDO, MPVOID, MPVOID);
          return nullptr;
        case IDM_EDITOR_CUT:
          WinSendMsg(g.field, MLM_CUT, MPVOID, MPVOID);
          return nullptr;
        case IDM_EDITOR_COPY:
          WinSendMsg(g.field, MLM_COPY, MPVOID, MPVOID);
          return nullptr;
        case IDM_EDITOR_PASTE:
          WinSendMsg(g.field, MLM_PASTE, MPVOID, MPVOID);
          return nullptr;
        case IDM_EDITOR_DELETE:
          // Plays a press of the Delete key to the field, so the command does just what the key
          // does there.
          WinSendMsg(g.field, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_DELETE));
          return nullptr;
        case IDM_EDITOR_ZAP: {
          const LONG cursor = LONGFROMMR(WinSendMsg(g.field, MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL), MPVOID));
          const LONG length = LONGFROMMR(WinSendMsg(g.field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
          // Deletes from the cursor to the end of the text: with 100 characters and the cursor at
          // 40, the 60 from position 40 on.
          WinSendMsg(g.field, MLM_DELETE, MPFROMLONG(cursor), MPFROMLONG(length - cursor));
          return nullptr;
        }
        case IDM_EDITOR_FIND:
          // The dialog receives the address of the field's handle, not the handle itself.
          WinDlgBox(HWND_DESKTOP, hwnd, FindProcedure, 0, ID_FIND_DIALOG, &g.field);
          return nullptr;
        case IDM_EDITOR_SORT:
          WinDlgBox(HWND_DESKTOP, hwnd, SortProcedure, 0, ID_SORT_DIALOG, &g.field);
          return nullptr;
        case IDM_EDITOR_EXIT:
          WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_HELP:
      ShowHelpFor(hwnd, FocusId());
      return nullptr;
    case WM_CLOSE: {
      if (!MayClose(hwnd)) return nullptr;
      // Posted before the hiding, handled after it: the main window then fetches the text with
      // UM_EDITOR_GETTEXT, which works because the field is hidden and not destroyed.
      if (g.mainWindow && g.field) WinPostMsg(g.mainWindow, UM_EDITOR_CLOSED, MPVOID, MPVOID);
      WinShowWindow(FrameOf(hwnd), FALSE);
      // Without a field the editor is of no use, so the whole program is asked to close. The main
      // window may not be known yet, hence the owner as second choice.
      if (!g.field) {
        const HWND to = g.mainWindow ? g.mainWindow : WinQueryWindow(FrameOf(hwnd), QW_OWNER);
        if (to) WinPostMsg(to, WM_CLOSE, MPVOID, MPVOID);
      }
      return nullptr;
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == ID_EDITOR_FIELD &&
          (SHORT2FROMMP(mp1) == MLN_UNDOOVERFLOW || SHORT2FROMMP(mp1) == MLN_MEMERROR)) {
        ShowInfoMessage(EditorState().hab, hwnd, kBoxNoHelp, MSG_MEMORY_LOW, nullptr);
      }
      return nullptr;
    case WM_INITMENU:
      if (SHORT1FROMMP(mp1) == IDM_EDITOR_EDIT) {
        UpdatePasteMenuItem(EditorState().hab, FrameOf(hwnd), IDM_EDITOR_COPY, IDM_EDITOR_PASTE);
      } else if (SHORT1FROMMP(mp1) == IDM_EDITOR_SERVICES) {
        // Asked anew each time the menu opens, so Find and Sort follow the field's present
        // content.
        const LONG length = g.field ? LONGFROMMR(WinSendMsg(g.field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID)) : 0;
        EnableServicesMenu(EditorState().hab, FrameOf(hwnd), length > 0);
      }
      return nullptr;
    case WM_MENUSELECT:
      if (g.mainWindow) {
        const USHORT id = SHORT1FROMMP(mp1);
        // The id 0xFFFF stands for no item, so the help id falls back to the window with the
        // focus.
        WinPostMsg(g.mainWindow, UM_EDITOR_FOCUSHELP, MPFROMLONG(id == 0xFFFF ? FocusId() : id), MPVOID);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_FOCUSCHANGE:
      // The low word of mp2 is nonzero when the focus is gained; a loss is not reported.
      if (g.mainWindow && SHORT1FROMMP(mp2)) {
        WinPostMsg(g.mainWindow, UM_EDITOR_FOCUSHELP, MPFROMLONG(FocusId()), MPVOID);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case HM_ERROR:
    case HM_HELPSUBITEM_NOT_FOUND:
    case HM_EXT_HELP_UNDEFINED:
      return HandleHelpManagerMessage(hwnd, msg, mp1, mp2);
    case HM_QUERY_KEYS_HELP:
      return MRFROMLONG(kEditorKeysHelpPanel);
    case UM_EDITOR_SHOW:
      ShowEditor(hwnd, HWNDFROMMP(mp1));
      return nullptr;
    case UM_EDITOR_SETTEXT: {
      const char* text = static_cast<const char*>(mp1);
      // A null text counts as empty. The length is cut at 32767, so the zero below lands at index
      // 32767 at most.
      const size_t n = text ? strnlen(text, kMemoBufferSize - 1) : 0;
      std::memcpy(g.transfer, text ? text : "", n);
      g.transfer[n] = 0;
      if (g.field) {
        const LONG length = LONGFROMMR(WinSendMsg(g.field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
        // The old text goes at once, while the new one waits in the transfer buffer for
        // ShowEditor.
        WinSendMsg(g.field, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(length));
      }
      g.pending = true;
      return nullptr;
    }
    case UM_EDITOR_GETTEXT: {
      char* out = static_cast<char*>(mp1);
      if (!out) return nullptr;
      // A text not yet loaded is still the text: it is not read as empty.
      if (!g.pending && g.field) {
        std::string text = ExportFieldText(g.field);
        if (text.size() > static_cast<size_t>(kMleMaxText)) text.resize(kMleMaxText);
        std::memcpy(g.transfer, text.c_str(), text.size() + 1);
      }
      LineEndRuleInTransfer();
      // The caller's buffer must hold kMemoBufferSize bytes, the most this can copy with the zero.
      std::memcpy(out, g.transfer, std::strlen(g.transfer) + 1);
      return nullptr;
    }
    case UM_EDITOR_LOADTEXT:
      if (g.field) LoadText(g.field);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace olm
