// The dial dialog and its hand-over to the dialer.
#include "client/dialogs/dial_dialog.h"

#include <cstring>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/dialer.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/mnemonics.h"
#include "client/toolkit/window_relations.h"

namespace olm {
namespace {

// Controls of dialog 2910.
constexpr ULONG kYes = 21;
// No is shown while idle and Cancel while a dial runs; both close the dialog.
constexpr ULONG kNo = 22;
constexpr ULONG kCancel = 12;
constexpr ULONG kSetup = 182;
constexpr ULONG kFromLabel = 10538;
constexpr ULONG kFromCode = 10532;
constexpr ULONG kDialLabel = 364;
constexpr ULONG kDialingLabel = 393;
constexpr ULONG kNumber = 314;
constexpr ULONG kNumberList = 10531;
constexpr ULONG kDialerSetupDialog = 2703;
// The longest number text taken from the dialog.
constexpr size_t kNumberTextSize = 80;

// One dial dialog at a time.
ClientState* g_state = nullptr;
// True from StartDial until the result arrives or the dialog closes. It separates a result still
// wanted from that of a dial given up, and tells the closing code whether there is a reply to
// withdraw.
bool g_dialling = false;

// The size counts the terminating null, so 80 yields at most 79 characters; the string is then cut
// to the length the call reports.
std::string Text(HWND dialog, ULONG id, size_t size) {
  std::string text(size, '\0');
  LONG n = WinQueryDlgItemText(dialog, id, static_cast<LONG>(size), text.data());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Reads no further than the array's size, so a field filled to its last byte needs no terminator.
std::string Field(const char* chars, size_t size) { return std::string(chars, strnlen(chars, size)); }

void Show(HWND dialog, ULONG id, bool on) { WinShowWindow(WinWindowFromID(dialog, id), on); }
void Enable(HWND dialog, ULONG id, bool on) { WinEnableWindow(WinWindowFromID(dialog, id), on); }
void SetDefault(HWND dialog, ULONG id, bool on) {
  WinSetWindowBits(WinWindowFromID(dialog, id), QWL_STYLE, on ? BS_DEFAULT : 0, BS_DEFAULT);
}

// Switches the dialog to its dialling look and queues the number shown. The focus goes to Cancel
// because Yes is disabled here.
void StartDial(HWND dialog) {
  Show(dialog, kDialLabel, false);
  Show(dialog, kDialingLabel, true);
  Enable(dialog, kYes, false);
  SetDefault(dialog, kYes, false);
  Show(dialog, kNo, false);
  SetDefault(dialog, kNo, false);
  Show(dialog, kCancel, true);
  SetDefault(dialog, kCancel, true);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kCancel));
  // Read before the field is overwritten with the full dial string; after a failure BackToIdle
  // restores the numbers from phoneText.
  std::string number = Text(dialog, kNumber, kNumberTextSize);
  std::string dial = BuildDialString(number, DialSettingsOf(ClientContext()));
  WinSetDlgItemText(dialog, kNumber, dial.c_str());
  Show(dialog, kNumberList, false);
  Show(dialog, kNumber, true);
  // Needed for the failure posted below too: UM_DIALRESULT shows no code that arrives while this
  // is false.
  g_dialling = true;
  int rc = QueueDialRequest(dial, 1, GetPortHandshake(), dialog, UM_DIALRESULT);
  // A dial that could not be queued ends like a failed one.
  if (rc != 0) WinPostMsg(dialog, UM_DIALRESULT, MPFROMSHORT(kDialFailed), nullptr);
}

void BackToIdle(HWND dialog) {
  g_dialling = false;
  Show(dialog, kDialLabel, true);
  Show(dialog, kDialingLabel, false);
  Enable(dialog, kYes, true);
  Show(dialog, kCancel, false);
  SetDefault(dialog, kCancel, false);
  Show(dialog, kNo, true);
  SetDefault(dialog, kNo, true);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kNo));
  FillDialDialog(dialog, g_state ? g_state->phoneText : "");
}

// The reply is withdrawn before the window goes, and the flag is cleared so that WM_DESTROY does
// not withdraw it a second time.
void CloseDialog(HWND dialog, ULONG result) {
  if (g_dialling) CancelDialReply();
  g_dialling = false;
  WinDismissDlg(dialog, result);
}

}  // namespace

DialSettings DialSettingsOf(const ContextRecord& context) {
  DialSettings settings;
  settings.prefix = Field(context.dialPrefix, sizeof context.dialPrefix);
  settings.suffix = Field(context.dialSuffix, sizeof context.dialSuffix);
  settings.dialFrom = Field(context.areaCode, sizeof context.areaCode);
  settings.dialOne = (context.dialerFlags & 0x0008) != 0;
  return settings;
}

// The notice is modal, so the line is released only after the user has confirmed it; released
// sooner, the call could be cut before the handset is up.
void ShowDialResult(HAB hab, HWND dialog, int code) {
  if (code == kDialOk) {
    ShowInfoMessage(hab, dialog, 0, -891, nullptr);
    ReleaseDialedLine();
    return;
  }
  if (code != kDialNotSetUp && code != kDialPortInUse) code = kDialFailed;
  ShowErrorMessage(hab, dialog, 0, code, nullptr);
}

void FillDialDialog(HWND dialog, const char* phoneText) {
  std::string text = phoneText ? phoneText : "";
  WinSetDlgItemText(dialog, kNumber, text.c_str());
  ContextRecord context = ClientContext();
  std::string from = Field(context.areaCode, sizeof context.areaCode);
  WinSetDlgItemText(dialog, kFromCode, from.c_str());
  Show(dialog, kFromCode, !from.empty());
  Show(dialog, kFromLabel, !from.empty());
  HWND list = WinWindowFromID(dialog, kNumberList);
  if (text.find('\t') != std::string::npos) {
    WinEnableWindowUpdate(list, FALSE);
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    size_t start = 0;
    // With 555-1234, a tab, a space and 555-9876 (18 characters) the first piece ends at 8, the
    // second runs from 9 to 18 and loses its space, and start becomes 19, which ends the loop. A
    // tab at the very end adds one empty line.
    while (start <= text.size()) {
      size_t end = text.find('\t', start);
      if (end == std::string::npos) end = text.size();
      std::string piece = text.substr(start, end - start);
      piece.erase(0, piece.find_first_not_of(' ') == std::string::npos ? piece.size() : piece.find_first_not_of(' '));
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(piece.c_str()));
      start = end + 1;
    }
    WinEnableWindowUpdate(list, TRUE);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    Show(dialog, kNumber, false);
    Show(dialog, kNumberList, true);
  } else {
    WinEnableWindow(list, FALSE);
    StripControlMnemonic(dialog, kDialLabel);
  }
}

MRESULT DialDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(mp2);
      g_dialling = false;
      Show(dialog, kDialingLabel, false);
      Show(dialog, kCancel, false);
      // Hidden before the fill, which shows the list again when the text holds several numbers.
      Show(dialog, kNumberList, false);
      FillDialDialog(dialog, g_state ? g_state->phoneText : "");
      PositionWindowNear(dialog, HWND_DESKTOP, 500, 500);
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kNumberList) {
        HWND list = WinWindowFromID(dialog, kNumberList);
        if (SHORT2FROMMP(mp1) == LN_SELECT) {
          const LONG index = QueryListSelection(list);
          if (index >= 0) {
            char line[kNumberTextSize] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof line), MPFROMP(line));
            // StartDial takes its number from this field, not from the list, so the chosen line is
            // copied here even though the field is hidden.
            WinSetDlgItemText(dialog, kNumber, line);
          }
        } else if (SHORT2FROMMP(mp1) == LN_ENTER) {
          WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(1), nullptr);
        }
      }
      break;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case kYes:
          if ((ClientContext().flags & kContextDialerAvailable) == 0) {
            ShowErrorMessage(WinQueryAnchorBlock(dialog), dialog, 0, kDialNotSetUp, nullptr);
            return nullptr;
          }
          [[fallthrough]];
        case 1:
        case 11:
          if (!g_dialling) StartDial(dialog);
          return nullptr;
        case kNo:
        case 2:
        case kCancel:
          CloseDialog(dialog, 0);
          return nullptr;
        case kSetup:
          RunClientDialog(GetClientWindow(), kDialerSetupDialog, g_state);
          // The setup may have changed the area code, which the fill reads afresh from the
          // context.
          FillDialDialog(dialog, g_state ? g_state->phoneText : "");
          return nullptr;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      CloseDialog(dialog, 0);
      return nullptr;
    case UM_DIALRESULT: {
      // The code travels as 16 unsigned bits: -801 arrives as 64735, and the cast to SHORT
      // restores the sign.
      int code = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (!g_dialling) {
        // A result for a dial this dialog gave up: nothing to show, but a
        // line handed over must not stay off-hook.
        if (code == kDialOk) ReleaseDialedLine();
        return nullptr;
      }
      // The result is in, so a WM_DESTROY from here on must find no reply to withdraw.
      g_dialling = false;
      if (g_state) g_state->dialResult = code;
      ShowDialResult(WinQueryAnchorBlock(dialog), dialog, code);
      if (code == kDialOk) {
        WinDismissDlg(dialog, 1);
      } else {
        BackToIdle(dialog);
      }
      return nullptr;
    }
    case WM_DESTROY:
      // Covers a window destroyed without passing through CloseDialog, as when its owner goes.
      if (g_dialling) CancelDialReply();
      g_dialling = false;
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int OpenDialDialog(HWND owner, const std::string& text, int /*flag*/, ClientState* state) {
  if (!state) return 0;
  std::string numbers = text;
  SplitPhoneNumbers(numbers, '\t');
  std::memset(state->phoneText, 0, sizeof state->phoneText);
  // Copies at most one byte less than the array holds; after the memset a null therefore ends the
  // text, even when it is cut.
  std::memcpy(state->phoneText, numbers.data(), std::min(numbers.size(), sizeof state->phoneText - 1));
  HWND remembered = state->activeDialog;
  // Cleared so that the code of an earlier dial cannot pass for this one's. The outcome is left
  // here, as the return value is 0 in every case.
  state->dialResult = 0;
  WinDlgBox(HWND_DESKTOP, owner, &DialDialogProc, 0, kDialDialogId, state);
  // The dialog that was active before is registered again only if it outlived the modal run.
  if (remembered && WinIsWindow(state->anchorBlock, remembered)) RegisterDialog(remembered, state);
  return 0;
}

}  // namespace olm
