// The Find dialog (2951): find a text from the cursor on, case-blind, and
// change the found text.
#include <string>

#include "client/toolkit/control_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/mnemonics.h"
#include "client/toolkit/system_menu.h"
#include "editor/edit_window.h"
#include "editor/editor_state.h"

namespace olm {
namespace {

// Searches the editor's edit field for a typed text and replaces the match, driven by the dialog's
// buttons. FindProcedure takes the field's handle when the dialog opens and passes it to
// FindSearchText, which selects the match, and to ChangeFoundText, which types over that
// selection. They share the state g, so Change acts only after a successful search and runs one
// itself when no Find came first. The remembered texts outlive the dialog and fill it at the next
// opening.
constexpr LONG kFindTextLength = 80;

struct FindState {
  HWND field = 0;            // the dialog's parameter record
  std::string lastSearch;    // the search text when the last search matched
  std::string lastChange;    // the last change text used
  bool findDone = false;     // a Find since the last Change
};
FindState g;

std::string ItemText(HWND dialog, ULONG id) {
  // The extra byte is for the terminator; a longer entry is cut to 80 characters.
  char text[kFindTextLength + 1] = {};
  WinQueryDlgItemText(dialog, id, sizeof(text), text);
  return text;
}

}  // namespace

void ResetFindState() { g = FindState{}; }

std::string FindSearchText(HWND dialog, HWND field) {
  std::string find = ItemText(dialog, ID_FIND_SEARCH);
  MLE_SEARCHDATA sd{};
  sd.cb = sizeof(sd);
  sd.pchFind = find.data();
  sd.cchFind = static_cast<SHORT>(find.size());
  // A negative start means the cursor and a negative stop the end of the text, so the search does
  // not wrap round to the top.
  sd.iptStart = -1;
  sd.iptStop = -1;
  if (!find.empty() && WinSendMsg(field, MLM_SEARCH, MPFROMLONG(MLFSEARCH_SELECTMATCH), MPFROMP(&sd))) {
    g.lastSearch = find;
    return find;
  }
  // An empty lastSearch doubles as the sign that there is no match: Change tests it after a Find.
  g.lastSearch.clear();
  ShowErrorMessage(EditorState().hab, dialog, 0, MSG_NOT_FOUND, nullptr);
  return "";
}

std::string ChangeFoundText(HWND dialog, HWND field) {
  const std::string change = ItemText(dialog, ID_FIND_CHANGE);
  if (change.empty()) return "";
  WinSendMsg(field, MLM_DISABLEREFRESH, MPVOID, MPVOID);
  // MLM_INSERT replaces the current selection, which is how the match left selected by the search
  // gets changed.
  WinSendMsg(field, MLM_INSERT, MPFROMP(change.c_str()), MPVOID);
  WinSendMsg(field, MLM_ENABLEREFRESH, MPVOID, MPVOID);
  g.lastChange = change;
  return change;
}

MRESULT FindProcedure(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      const auto* field = static_cast<const HWND*>(mp2);
      g.field = field ? *field : 0;
      WinSetDlgItemText(dialog, ID_FIND_SEARCH, g.lastSearch.c_str());
      WinSetDlgItemText(dialog, ID_FIND_CHANGE, g.lastChange.c_str());
      TrimSystemMenu(dialog);
      StripDialogMnemonics(dialog);
      return nullptr;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_BUTTON_FIND:
          FindSearchText(dialog, g.field);
          g.findDone = true;
          return nullptr;
        case ID_BUTTON_CHANGE: {
          bool matched = !g.lastSearch.empty();
          // The previous Change used up its match, so without a new Find the next one has to be
          // searched for first.
          if (!g.findDone) matched = !FindSearchText(dialog, g.field).empty();
          if (matched) ChangeFoundText(dialog, g.field);
          g.findDone = false;
          return nullptr;
        }
        case ID_BUTTON_HELP:
          WinSendMsg(WinQueryWindow(dialog, QW_OWNER), WM_HELP, MPVOID, MPVOID);
          return nullptr;
        case ID_BUTTON_CANCEL:
        case DID_CANCEL:
          WinDismissDlg(dialog, DID_CANCEL);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_MENUSELECT:
      WinPostMsg(WinQueryWindow(dialog, QW_OWNER), msg, mp1, mp2);
      return WinDefDlgProc(dialog, msg, mp1, mp2);
    default:
      return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

}  // namespace olm
