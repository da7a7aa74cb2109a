// The page layouts and dialog 2510.
#include "client/dialogs/print_layouts.h"

#include "client/dialogs/print_options.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/control_states.h"

namespace olm {
namespace {

// One layout dialog at a time.
ClientState* g_state = nullptr;
// Set while the list is filled, so that its selection does not move the
// hole boxes away from the stored flags. The list posts its notifications,
// so the flag is cleared by a message posted behind them.
bool g_filling = false;
constexpr ULONG kLayoutListFilled = WM_USER + 1100;

// A nonzero check state counts as checked, so the indeterminate state of a three-state button
// would too.
bool Checked(HWND dialog, ULONG id) {
  return WinWindowFromID(dialog, id) != 0 && WinQueryButtonCheckstate(dialog, id) != 0;
}

void Check(HWND dialog, ULONG id, bool on) {
  if (WinWindowFromID(dialog, id) != 0) WinCheckButton(dialog, id, on ? 1 : 0);
}

// The layout id comes from the item's handle, set by FillLayoutList, so it holds in either list
// order. With no selection the result is 0, which is also the id of the default layout.
uint16_t SelectedLayout(HWND dialog, ULONG listId) {
  HWND list = WinWindowFromID(dialog, listId);
  const LONG index = QueryListSelection(list);
  if (index < 0) return 0;
  return static_cast<uint16_t>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(index), nullptr)));
}

}  // namespace

// The ids, not the positions, go into the options record. Rows can be reordered freely, but a
// changed id would give stored options another layout or none.
const std::vector<PrintLayout>& PrintLayouts() {
  // The texts are the list box's own: longer than a value list's names hold,
  // so the list is filled from this table and never from a value list.
  static const std::vector<PrintLayout> layouts = {
      {0, "(default - print to current paper size)"},
      {12, "2 per sheet (5.50 x 8.50)"},
      {13, "3 per sheet (3.66 x 8.50)"},
      {2, "Avery 41206 (1 per sheet, 3.75 x 6.75)"},
      {3, "Avery 41307 (1 per sheet, 5.50 x 8.50)"},
      {4, "Avery 41256 (3 per sheet, 3.75 x 6.75)"},
      {5, "Avery 41357 (2 per sheet, 5.50 x 8.50)"},
  };
  return layouts;
}

// The result is one edge to compare with ==, not a set of bits to test. Sheets 12 and 13 and the
// default 0 take the last case.
int LayoutHoleEdges(uint16_t layoutId) {
  switch (layoutId) {
    case 2:
    case 3:
      return kHoleEdgeLeft;
    case 4:
    case 5:
      return kHoleEdgeTop;
    default:
      return kHoleEdgeNone;
  }
}

// Redrawing is off from here to the end of the function, so a new early return would have to turn
// it on again. The result is always 0.
int FillLayoutList(HWND list, const std::vector<PrintLayout>& layouts, uint16_t selectedId, uint32_t orderFlags) {
  WinEnableWindowUpdate(list, FALSE);
  WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
  for (const PrintLayout& layout : layouts) {
    if (!layout.text || !*layout.text) continue;
    SHORT where = (orderFlags & 0x0001) ? LIT_END : LIT_SORTASCENDING;
    LONG index = LONGFROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(layout.text)));
    // A negative index means that the insertion failed; there is then no item to give a handle to.
    if (index < 0) continue;
    WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(index), MPFROMLONG(layout.id));
  }
  // Selected after all are in: a sorted insertion moves earlier items.
  LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
  // Looks for the handle, as the position depends on the order chosen. If no item has selectedId,
  // nothing is selected, and ReadPrintLayoutDialog would then store layout 0.
  for (LONG i = 0; i < count; ++i) {
    if (LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), nullptr)) == selectedId) {
      WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
      break;
    }
  }
  WinEnableWindowUpdate(list, TRUE);
  return 0;
}

// Both boxes are set each time, so a move from layout 2 to 4 clears the left box and checks the
// top one, and a move on to 12 clears both.
int HoleChecksForLayout(HWND dialog, ULONG listId) {
  int edges = LayoutHoleEdges(SelectedLayout(dialog, listId));
  Check(dialog, kHolesLeftCheck, edges == kHoleEdgeLeft);
  Check(dialog, kHolesTopCheck, edges == kHoleEdgeTop);
  return 0;
}

// The hole boxes come from the stored flags and not from the layout, since the user may have set
// them differently. Selecting the stored layout causes a list notification, so the caller must
// have g_filling set before this call.
void FillPrintLayoutDialog(HWND dialog, const PrintOptionsRecord& record, ULONG listId, uint32_t orderFlags) {
  PrintOptions options = DecodePrintOptions(record);
  FillLayoutList(WinWindowFromID(dialog, listId), PrintLayouts(), options.layoutId, orderFlags);
  Check(dialog, kHolesLeftCheck, options.layoutFlags & kLayoutHolesLeft);
  Check(dialog, kHolesTopCheck, options.layoutFlags & kLayoutHolesTop);
  Check(dialog, kRotateCheck, options.layoutFlags & kLayoutRotate);
  Check(dialog, kShrinkCheck, options.layoutFlags & kLayoutShrink);
}

// Decodes, changes and encodes the record, so the other options stay as they were. Bits of
// layoutFlags outside the four boxes stay too: 0x1001 with only the rotate box checked becomes
// 0x1100.
void ReadPrintLayoutDialog(HWND dialog, PrintOptionsRecord* record, ULONG listId) {
  PrintOptions options = DecodePrintOptions(*record);
  options.layoutId = SelectedLayout(dialog, listId);
  const std::pair<ULONG, uint16_t> boxes[] = {
      {kHolesLeftCheck, kLayoutHolesLeft},
      {kHolesTopCheck, kLayoutHolesTop},
      {kRotateCheck, kLayoutRotate},
      {kShrinkCheck, kLayoutShrink},
  };
  for (const auto& [id, bit] : boxes) {
    if (Checked(dialog, id)) {
      options.layoutFlags |= bit;
    } else {
      options.layoutFlags &= static_cast<uint16_t>(~bit);
    }
  }
  EncodePrintOptions(options, record);
}

// WM_INITDLG brings the state in mp2, and g_state keeps it for the later messages. The record is
// written only on command 1 or 11; other commands, such as cancel, go to the frame procedure
// without a change to the options here.
MRESULT PrintLayoutDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(mp2);
      g_filling = true;
      if (g_state && g_state->printOptions) {
        FillPrintLayoutDialog(dialog, *g_state->printOptions, kPrintLayoutList, g_state->chooserFlags);
      }
      WinPostMsg(dialog, kLayoutListFilled, nullptr, nullptr);
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      // FALSE tells Presentation Manager that the focus was not moved here, so it sets the default
      // focus itself.
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kPrintLayoutList) {
        USHORT code = SHORT2FROMMP(mp1);
        // A double click or Enter also resets the hole boxes to the layout's own edge, before the
        // command posted below reads them.
        if ((code == LN_SELECT || code == LN_ENTER) && !g_filling) HoleChecksForLayout(dialog, kPrintLayoutList);
        if (code == LN_ENTER) {
          HWND list = WinWindowFromID(dialog, kPrintLayoutList);
          if (QueryListSelection(list) != LIT_NONE) {
            // Posted and not sent, so that this notification is finished before the dialog is
            // dismissed.
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(11), nullptr);
          }
        }
      }
      break;  // the frame passes it on to the client
    case kLayoutListFilled:
      g_filling = false;
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        // 1 is the OK button and 11 the command posted for LN_ENTER. Both store the choice and end
        // the dialog with result 1, which RunPrintLayoutDialog returns.
        case 1:
        case 11:
          if (g_state && g_state->printOptions) {
            ReadPrintLayoutDialog(dialog, g_state->printOptions, kPrintLayoutList);
          }
          WinDismissDlg(dialog, 1);
          return nullptr;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// WinDlgBox returns only after the dialog is dismissed, so state has to stay valid just for this
// call. It reaches the dialog procedure as mp2 of WM_INITDLG.
ULONG RunPrintLayoutDialog(HWND owner, ClientState* state) {
  return WinDlgBox(HWND_DESKTOP, owner, &PrintLayoutDialogProc, 0, kPrintLayoutDialogId, state);
}

}  // namespace olm
