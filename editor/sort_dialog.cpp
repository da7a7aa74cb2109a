// The Sort dialog (2950): sort all text, the selected lines or the
// paragraphs of the edit field, A to Z or Z to A, digits as characters or
// as numbers (sort_units.h does the sorting).
#include <cstring>
#include <string>

#include "client/toolkit/control_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/mnemonics.h"
#include "editor/edit_window.h"
#include "editor/editor_state.h"
#include "editor/sort_units.h"

namespace olm {
namespace {

// Sorts the text of the editor's edit field as the dialog's buttons ask. SortProcedure keeps the
// field and the chosen options in g, SetOption updates them on each click, and SortText exports
// the text, has SortMemoUnits sort it and imports the result. The applied flag links the buttons:
// Apply sets it after a successful sort, a new option clears it, and OK sorts only while it is
// clear. Each opening of the dialog starts again from the initial options.
struct SortState {
  HWND field = 0;
  ULONG options = kSortInitialOptions;
  bool applied = false;  // Apply sorted since the last option change
};
SortState g;

// Each case clears the other bits of its group before setting its own, so one range, one direction
// and one digit rule hold at a time. From 0x4C, Z to A clears 0x08 and sets 0x10, which gives
// 0x54.
void SetOption(ULONG id) {
  switch (id) {
    case ID_SORT_ALL:
      g.options = (g.options & ~(kSortSelectedLines | kSortParagraphs)) | kSortAllText;
      break;
    case ID_SORT_HIGHLIGHT:
      g.options = (g.options & ~(kSortAllText | kSortParagraphs)) | kSortSelectedLines;
      break;
    case ID_SORT_PARAGRAPHS:
      g.options = (g.options & ~(kSortAllText | kSortSelectedLines)) | kSortParagraphs;
      break;
    case ID_SORT_ATOZ:
      g.options = (g.options & ~kSortDescending) | kSortAscending;
      break;
    case ID_SORT_ZTOA:
      g.options = (g.options & ~kSortAscending) | kSortDescending;
      break;
    case ID_SORT_NUMERIC:
      g.options = (g.options & ~kSortDigitsAsText) | kSortNumbersAsNumbers;
      break;
    case ID_SORT_CHARACTERS:
      g.options = (g.options & ~kSortNumbersAsNumbers) | kSortDigitsAsText;
      break;
    default:
      return;
  }
  // The text is no longer sorted by the current options, so OK has to sort again. An unknown id
  // returns above and leaves the flag alone.
  g.applied = false;
}

}  // namespace

void UndoSort() {}
void FinishSort() {}

// Returns 1 when the field was rewritten and 0 when there was nothing to sort; the caller uses
// this to set the applied flag.
int SortText(HWND dialog, ULONG options, HWND field) {
  const HAB hab = EditorState().hab;
  const LONG lines = LONGFROMMR(WinSendMsg(field, MLM_QUERYLINECOUNT, MPVOID, MPVOID));
  if (lines <= 1) {
    ShowErrorMessage(hab, dialog, 0, MSG_NOTHING_TO_SORT, nullptr);
    return 0;
  }
  // The selection is read before the text is replaced, because these positions refer to the
  // unsorted text.
  const LONG first = LONGFROMMR(WinSendMsg(field, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), MPVOID));
  const LONG last = LONGFROMMR(WinSendMsg(field, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL), MPVOID));
  if ((options & kSortSelectedLines) && first == 0 && last == 0) {
    ShowErrorMessage(hab, dialog, 0, MSG_NOTHING_SELECTED, nullptr);
    return 0;
  }
  // The field's own transfer buffer is put back afterwards.
  char* savedBuffer = nullptr;
  ULONG savedSize = 0;
  WinSendMsg(field, MLM_QUERYIMPORTEXPORT, MPFROMP(&savedBuffer), MPFROMP(&savedSize));
  const LONG n = LONGFROMMR(WinSendMsg(field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
  std::string copy(static_cast<size_t>(n) + 4, '\0');
  WinSendMsg(field, MLM_SETIMPORTEXPORT, MPFROMP(copy.data()), MPFROMLONG(static_cast<ULONG>(n)));
  IPT at = 0;
  ULONG count = static_cast<ULONG>(n);
  const ULONG got = LONGFROMMR(WinSendMsg(field, MLM_EXPORT, MPFROMP(&at), MPFROMP(&count)));
  // Drops the spare zero bytes, which would otherwise be sorted as part of the text.
  copy.resize(got);
  bool sorted = false;
  // An unterminated text comes back one character longer: "b\na" has 3 characters, returns as
  // "a\nb\n" with 4, and is cut below to "a\nb".
  std::string out = SortMemoUnits(copy, options, static_cast<size_t>(first), static_cast<size_t>(last), &sorted);
  if (sorted) {
    // Sorting only adds line feeds at the end; the field keeps at most what
    // it held before, within its limit.
    if (out.size() > static_cast<size_t>(std::max<LONG>(n, 0))) out.resize(static_cast<size_t>(n));
    // Refresh stays off until the new text is in, so the emptied field is not drawn in between.
    WinSendMsg(field, MLM_DISABLEREFRESH, MPVOID, MPVOID);
    // Saved before the delete, which loses the scroll position; it is restored once the new text
    // is in.
    const LONG firstChar = LONGFROMMR(WinSendMsg(field, MLM_QUERYFIRSTCHAR, MPVOID, MPVOID));
    WinSendMsg(field, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(n));
    WinSendMsg(field, MLM_SETIMPORTEXPORT, MPFROMP(out.data()), MPFROMLONG(static_cast<ULONG>(out.size())));
    // The export moved this position past the text it copied, so it goes back to 0 for the import.
    at = 0;
    WinSendMsg(field, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(static_cast<ULONG>(out.size())));
    WinSendMsg(field, MLM_SETFIRSTCHAR, MPFROMLONG(firstChar), MPVOID);
    WinSendMsg(field, MLM_ENABLEREFRESH, MPVOID, MPVOID);
  }
  // The field still points at a local string here, which is freed on return, so this must run
  // whether or not anything was sorted.
  WinSendMsg(field, MLM_SETIMPORTEXPORT, MPFROMP(savedBuffer), MPFROMLONG(savedSize));
  return sorted ? 1 : 0;
}

MRESULT SortProcedure(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      const auto* field = static_cast<const HWND*>(mp2);
      g.field = field ? *field : 0;
      g.options = kSortInitialOptions;
      g.applied = false;
      // These three buttons show what kSortInitialOptions holds: 0x04 | 0x08 | 0x40 = 0x4C. Change
      // them together.
      for (ULONG id : {ID_SORT_ALL, ID_SORT_ATOZ, ID_SORT_NUMERIC}) SetButtonCheck(dialog, id, 1);
      StripDialogMnemonics(dialog);
      return nullptr;
    }
    case WM_CONTROL:
      if (SHORT2FROMMP(mp1) == BN_CLICKED) SetOption(SHORT1FROMMP(mp1));
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_BUTTON_OK:
          // After an Apply with unchanged options the text is already in order. The dialog closes
          // even when SortText refuses.
          if (!g.applied) SortText(dialog, g.options, g.field);
          g.applied = false;
          FinishSort();
          WinDismissDlg(dialog, DID_OK);
          return nullptr;
        case ID_BUTTON_APPLY:
          if (SortText(dialog, g.options, g.field)) g.applied = true;
          return nullptr;
        case ID_BUTTON_CANCEL:
        case DID_CANCEL:
          if (g.applied) {
            g.applied = false;
            UndoSort();  // an applied sort stays
          }
          WinDismissDlg(dialog, DID_CANCEL);
          return nullptr;
        case ID_BUTTON_HELP:
          WinSendMsg(WinQueryWindow(dialog, QW_OWNER), WM_HELP, MPVOID, MPVOID);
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
