/*
 * Runs the editor program around a main window that is never shown and owns the editor window.
 * EditorMain sets up the log, tunes and message queue, creates both windows, opens a named file
 * unless started with "-d", and dispatches messages until the program is to end.
 * MainWindowProcedure links the DDE partner with the editor: a poked text is copied to the shared
 * memo buffer, handed to the editor and shown, and when the editor closes its text is fetched into
 * the same buffer and sent back if wanted. In a hidden start an idle timer ends the program; an
 * accepted conversation stops it.
 */
#include "editor/editor_main.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/memo_dde_block.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/mnemonics.h"
#include "editor/dde_server.h"
#include "editor/edit_window.h"
#include "editor/editor_state.h"
#include "editor/editor_tunes.h"
#include "editor/named_file.h"
#include "client/toolkit/tune_hook.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/help_option.h"
#include "foundation/roles.h"
#include "platform/system/file.h"

namespace olm {

// The one shared state, built on the first call and alive until the program exits.
EditorProgramState& EditorState() {
  static EditorProgramState state;
  return state;
}

namespace {

const char kUsage[] =
    "Usage: scriban FILE\n"
    "       scriban -d\n"
    "The memo editor. \"scriban FILE\" opens the editor window on the text of\n"
    "FILE (a regular file of at most 32,766 characters; it is read, never\n"
    "written); closing the window ends the program. \"scriban -d\" is the hidden\n"
    "server that the organizer's memo link starts and talks to. Without an\n"
    "argument it ends at once. The window needs a display.\n";

// The window that takes the UM_EDITOR messages is the frame's client, not the frame; 0 once the
// frame is gone.
HWND EditorClient() {
  const HWND frame = EditorState().editorFrame;
  return frame ? WinWindowFromID(frame, FID_CLIENT) : 0;
}

void StartIdleTimer(HWND hwnd) {
  EditorProgramState& st = EditorState();
  WinStartTimer(st.hab, hwnd, kEditorIdleTimerId, st.idleMs);
}

// The client's settings: the message boxes' tunes, confirmations and
// mnemonics.
void ApplyContext(const DdePoke& poke) {
  EditorProgramState& st = EditorState();
  // A record that is missing or too short is ignored whole, and the earlier settings stay in
  // force.
  if (!poke.data || poke.length < kContextRecordSize) return;
  std::memcpy(st.context, poke.data, kContextRecordSize);
  st.haveContext = true;
  const ContextRecord context = DecodeContextRecord(st.context);
  SetErrorTune(std::string(FieldText(context.errorChime)).c_str());
  SetWarningTune(std::string(FieldText(context.warningChime)).c_str());
  // The two bits work in opposite senses: 0x4000 set turns confirmations off, while 0x0800 in the
  // second flag word set turns keeping mnemonics on.
  SetConfirmEnabled((context.flags & 0x4000) ? 0 : 1);
  SetKeepMnemonics((context.flags2 & 0x0800) != 0);
}

void ApplyText(HWND hwnd, const DdePoke& poke) {
  EditorProgramState& st = EditorState();
  const char* text = poke.data ? reinterpret_cast<const char*>(poke.data) : "";
  // Bounded by the poke's length, since the data need not end with a zero; a poke without data
  // counts as an empty text.
  const size_t length = poke.data ? strnlen(text, poke.length) : 0;
  if (length > kMemoEditorTextLimit) {
    // Cutting it would send the cut text back as the memo: the rest would
    // be lost. The memo is not opened here at all.
    LogWithUnsigned("Memo too long for the editor, not opened: %u", static_cast<uint32_t>(length));
    ShowErrorMessage(st.hab, HWND_DESKTOP, kBoxNoHelp, MSG_MEMO_TOO_LONG, nullptr);
    return;
  }
  std::memcpy(st.memo, text, length);
  st.memo[length] = 0;
  // The order matters: the text is sent, so the editor has it as pending before the posted show
  // request is handled. The show request also tells the editor which window to notify later.
  WinSendMsg(EditorClient(), UM_EDITOR_SETTEXT, MPFROMP(st.memo), MPVOID);
  WinPostMsg(EditorClient(), UM_EDITOR_SHOW, MPFROMHWND(hwnd), MPVOID);
}

}  // namespace

ULONG EditorIdleMilliseconds() {
  const char* value = std::getenv("ZORVEL_SCRIBAN_IDLE_MS");
  if (!value) return kEditorIdleMs;
  ULONG ms = 0;
  const auto [end, ec] = std::from_chars(value, value + std::strlen(value), ms);
  // The whole value must be a number from 100 to 60000, otherwise the default holds. "5000" gives
  // 5000, while "5000x", "50" and "70000" each give 60000.
  if (ec != std::errc() || *end || ms < 100 || ms > kEditorIdleMs) return kEditorIdleMs;
  return ms;
}

MRESULT MainWindowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  EditorProgramState& st = EditorState();
  switch (msg) {
    case WM_CREATE: {
      // Needs st.hab, which CreateEditorMainWindow sets before it creates this window.
      st.editorFrame = CreateEditorWindow(st.hab, kEditorTitle);
      st.memo[0] = 0;
      if (st.editorFrame) {
        SubclassEditorFrame(st.editorFrame);
        // The editor reaches this window through its owner as long as no show request has named
        // it.
        WinSetOwner(st.editorFrame, hwnd);
      } else {
        WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
      }
      return nullptr;
    }
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) == kEditorIdleTimerId) {
        // The timer would keep firing, so it is stopped at its first tick.
        WinStopTimer(st.hab, hwnd, kEditorIdleTimerId);
        WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
      }
      return nullptr;
    case WM_ACTIVATE:
      // Activating the invisible main window brings up the editor in its place.
      if (SHORT1FROMMP(mp1) && !WinIsWindowVisible(hwnd)) {
        WinPostMsg(EditorClient(), UM_EDITOR_SHOW, MPFROMHWND(hwnd), MPVOID);
      }
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDM_MEMO_OPEN:
          WinPostMsg(EditorClient(), UM_EDITOR_SHOW, MPFROMHWND(hwnd), MPVOID);
          return nullptr;
        case IDM_MEMO_CLOSE:
          WinPostMsg(EditorClient(), WM_CLOSE, MPVOID, MPVOID);
          return nullptr;
        case IDM_MEMO_SET:
          // Puts the stored memo back into the editor without showing it; it stays pending until
          // the next show.
          WinSendMsg(EditorClient(), UM_EDITOR_SETTEXT, MPFROMP(st.memo), MPVOID);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_PAINT: {
      RECTL rect;
      const HPS hps = WinBeginPaint(hwnd, 0, &rect);
      WinFillRect(hps, &rect, SYSCLR_WINDOW);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_CLOSE:
      // The conversation ends while the windows still exist.
      EndDdeConversation(hwnd);
      if (st.editorFrame) {
        WinDestroyWindow(st.editorFrame);
        // Cleared so that DestroyEditorMainWindow does not destroy the frame a second time.
        st.editorFrame = 0;
      }
      // The default handling of WM_CLOSE posts the quit message that ends the loop in EditorMain.
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_DDE_INITIATE:
      if (AcceptDdeInitiate(hwnd, HWNDFROMMP(mp1), static_cast<const DDEINIT*>(mp2)) && st.startedHidden) {
        WinStopTimer(st.hab, hwnd, kEditorIdleTimerId);
      }
      return nullptr;
    case WM_DDE_REQUEST: {
      const bool before = IsMemoTextRequested();
      HandleDdeRequest(hwnd, HWNDFROMMP(mp1), mp2);
      // Only a request that newly marks the text as requested gets here. It takes the path of a
      // closed editor, which fetches the current text and sends it, though the window stays as it
      // is.
      if (!before && IsMemoTextRequested()) WinPostMsg(hwnd, UM_EDITOR_CLOSED, MPVOID, MPVOID);
      return nullptr;
    }
    case WM_DDE_ADVISE:
      HandleDdeAdvise(hwnd, HWNDFROMMP(mp1), mp2);
      return nullptr;
    case WM_DDE_UNADVISE:
      HandleDdeUnadvise(hwnd, HWNDFROMMP(mp1), mp2);
      return nullptr;
    case WM_DDE_POKE: {
      // Only the partner's pokes count.
      if (HWNDFROMMP(mp1) == DdePartner()) {
        const DdePoke poke = ParseDdePoke(mp2);
        if (poke.item == kMemoItemContext) {
          ApplyContext(poke);
        } else if (poke.item == kMemoItemText) {
          ApplyText(hwnd, poke);
        }
      }
      // The block is freed whoever sent it; ApplyContext and ApplyText have by then copied what
      // they keep.
      FreeMemoDdeBlock(mp2);
      return nullptr;
    }
    case WM_DDE_TERMINATE:
      HandleDdeTerminate(hwnd, HWNDFROMMP(mp1));
      if (st.startedHidden && !IsDdeConnected()) StartIdleTimer(hwnd);
      // Checked after the call above, because a terminate from a window other than the partner may
      // leave the conversation standing. Once it is over, the editor and its help are taken off
      // the screen.
      if (!IsDdeConnected()) {
        if (st.helpEnabled) SendHelpRequest(HM_DISMISS_WINDOW);
        if (st.editorFrame) WinShowWindow(st.editorFrame, FALSE);
      }
      FreeMemoDdeBlock(mp2);
      return nullptr;
    case UM_EDITOR_CLOSED:
      // Sent, so st.memo holds the editor's current text before it goes to the partner.
      WinSendMsg(EditorClient(), UM_EDITOR_GETTEXT, MPFROMP(st.memo), MPVOID);
      if (IsMemoTextWanted()) SendMemoText(0, st.memo);
      if (st.startedHidden) StartIdleTimer(hwnd);
      // A file's editor window is the program's one window: closed, the
      // program ends.
      if (st.namedFile) WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
      return nullptr;
    case UM_EDITOR_STARTIDLE:
      StartIdleTimer(hwnd);
      // From here on the end of a conversation or a closed editor arms the idle timer again.
      st.startedHidden = true;
      return nullptr;
    case UM_EDITOR_FOCUSHELP:
      SendFocusItem(0, LONGFROMMP(mp1));
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

HWND CreateEditorMainWindow(HAB hab, bool hidden) {
  EditorProgramState& st = EditorState();
  // Set before the window is created, because its WM_CREATE already uses it.
  st.hab = hab;
  if (!WinRegisterClass(hab, kMainClass, MainWindowProcedure, 0, 0)) return 0;
  // The main window never shows: for the client's memo link it is the
  // hidden server, and for a file the editor window is the one window.
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION;
  HWND client = 0;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kMainClass, "", 0, 0, ID_SCRIBAN_MAIN, &client);
  st.mainFrame = frame;
  st.mainClient = client;
  // The frame can exist without an editor window, so the caller has to check st.editorFrame as
  // well.
  if (!frame || !st.editorFrame) return frame;
  // Without its help library the editor has no help of its own: help
  // requests then go to the client as "HELP" items.
  const bool haveLibrary = sys::PathExists(sys::JoinPath(sys::ProgramDirectory(), kEditorHelpLibrary));
  // The help instance is tried only when the library exists and help is enabled; a result of 0
  // means success.
  st.helpEnabled = haveLibrary && IsHelpEnabled() && CreateHelpInstance(hab, st.editorFrame, "", kEditorHelpLibrary) == 0;
  if (!st.helpEnabled) SetHelpEnabled(false);
  if (hidden) WinSendMsg(client, UM_EDITOR_STARTIDLE, MPVOID, MPVOID);
  return frame;
}

void DestroyEditorMainWindow() {
  EditorProgramState& st = EditorState();
  // The help instance belongs to the editor frame, so it goes before the frame does.
  if (st.helpEnabled) DestroyHelpInstance(st.editorFrame);
  st.helpEnabled = false;
  if (st.mainFrame) WinDestroyWindow(st.mainFrame);
  if (st.editorFrame) WinDestroyWindow(st.editorFrame);
  st.mainFrame = st.mainClient = st.editorFrame = 0;
  st.startedHidden = false;
}

int EditorMain(int argc, char** argv) {
  if (argc < 2) return 0;
  // Any other argument names a file, "-h" too (a file of that name is
  // "./--help" for "--help").
  if (IsHelpWord(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool hidden = std::strcmp(argv[1], "-d") == 0;
  OpenLog(kRoleMemoEditor);
  // Message boxes ring their tunes through the player, read the editor's way.
  StartChimePlayer();
  // Set after the player has started, so that this hook is the one in force.
  SetTuneQueueFunction(QueueEditorTune);
  EditorProgramState& st = EditorState();
  st.idleMs = EditorIdleMilliseconds();
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 50);
  const HWND frame = CreateEditorMainWindow(hab, hidden);
  bool run = frame && st.editorFrame;
  if (run && !hidden) {
    // A file that cannot be opened has been refused with a box: with
    // nothing to show the program ends.
    st.namedFile = true;
    run = OpenNamedFile(argv[1]) == 0;
  }
  if (run) {
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  }
  // Reached after a failed start too. The windows go before their message queue, and the queue
  // before the anchor block.
  DestroyEditorMainWindow();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  StopChimePlayer();
  CloseLog();
  return 0;
}

}  // namespace olm
