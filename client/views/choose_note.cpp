/*
 * Runs a modal dialog over the summary list, in which the user picks, revises, erases or adds
 * notes. OpenChooseNote snapshots the current view and starts the dialog; InitDialog links it to
 * the summary, and each later UM_SUMMARYREFILL fills the list again. OK posts the selected row's
 * note as the pane's current one, while Cancel requests the snapshot view back and posts the note
 * that was current at opening. The dialog's state is a single file-level object, so only one
 * dialog may be open at a time, which the open flag guards.
 */
#include "client/views/choose_note.h"

#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/window_titles.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/note_list.h"
#include "client/views/summary_list.h"
#include "client/views/summary_pane.h"
#include "client/views/summary_texts.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"

namespace olm {

namespace {

constexpr ULONG kPeriodText = 602;
constexpr ULONG kCountText = 604;
constexpr ULONG kList = 605;
constexpr ULONG kListFrame = 606;
constexpr ULONG kReviseButton = 222;
constexpr ULONG kEraseButton = 223;
constexpr ULONG kAddButton = 232;
constexpr ULONG kKeysMenu = 1008;
constexpr ULONG kKeysAccel = 1007;
constexpr ULONG kKeysSubmenu = 125;
constexpr int32_t kEraseQuestion = -751;
constexpr int kAnswerYes = 21;
// The longest that InitDialog waits for a pending update before it opens with the list unfilled.
constexpr int kPendingWaitMs = 500;

bool g_open = false;

// The snapshot OpenChooseNote takes for the dialog it runs itself.
NoteRecord g_openerSpec;
// Both have static storage because the client state keeps pointing at them after OpenChooseNote
// returns.
uint8_t g_openerKind = 0;

// The one dialog's state.
struct ChooseNoteState {
  ClientState* state = nullptr;
  HWND list = 0;
  NoteRecord snapshot;           // the view Cancel puts back
  SummaryKind snapshotKind = 0;
  bool dropBetween = false;      // the last drag notification fell between rows
  uint32_t paneNoteAtOpen = 0;   // the note Cancel makes current again
  uint32_t currentNote = 0;      // the selected row's note (0: none)
  uint32_t popupNote = 0;        // the row whose context menu is open
  // True from the opening of a row's context menu until UM_POPUPENDED takes the row's mark away.
  bool popupEmphasis = false;
  // The colour scheme last applied to the list; a refill compares it to see whether to colour
  // again.
  int scheme = 0;
};
ChooseNoteState g;

void EnableNoteButtons(HWND dialog, bool on) {
  WinEnableControl(dialog, kReviseButton, on ? TRUE : FALSE);
  WinEnableControl(dialog, kEraseButton, on ? TRUE : FALSE);
}

// Falls back to the dialog's own anchor block when there is no client state or it holds none.
HAB Hab(HWND dialog) {
  return g.state && g.state->anchorBlock ? g.state->anchorBlock : WinQueryAnchorBlock(dialog);
}

// Lays the list inside the frame control, one border width in on each side. With borders of 1, a
// frame 200 wide at x 10 gives a list 198 wide at x 11.
void PlaceList(HWND dialog) {
  SWP frame{};
  if (!WinQueryWindowPos(WinWindowFromID(dialog, kListFrame), &frame)) return;
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  WinSetWindowPos(g.list, HWND_TOP, frame.x + bx, frame.y + by, frame.cx - 2 * bx, frame.cy - 2 * by,
                  SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

// OK and Cancel both end here. The link and the open flag that InitDialog set are dropped before
// the dialog is dismissed.
void Close(HWND dialog, ULONG result) {
  UnlinkSummaryFromChooser();
  SetChooseNoteOpen(0);
  WinDismissDlg(dialog, result);
}

// Acts on the cursored row and does nothing when that has no note or the answer is not Yes. The
// list is not touched here, and a failure is only logged.
void Erase(HWND dialog) {
  const uint32_t id = QueryCursoredListNote(g.list);
  if (!id) return;
  if (AskQuestion(Hab(dialog), dialog, 0, kEraseQuestion, nullptr) != kAnswerYes) return;
  const int rc = EraseNote(id, g.state);
  if (rc != 0) LogWithValue("Kill error during browse: %d\n", rc);
}

void InitDialog(HWND dialog, ClientState* state) {
  // Must come first: it wipes what the last dialog left, and the lines below store into it.
  g = ChooseNoteState{};
  g.state = state;
  LinkSummaryToChooser(dialog);
  SetChooseNoteOpen(1);
  // Over a minimised main window the dialog stays where it is shown.
  if (IsFrameMinimized()) {
    WinSetWindowULong(dialog, QWL_STYLE, WinQueryWindowULong(dialog, QWL_STYLE) | FS_NOMOVEWITHOWNER);
  }
  // The opener's snapshot; without one, the view of this moment.
  if (state && state->chooserSpec) {
    // Copied, because a second OpenChooseNote overwrites the opener's snapshot even while this
    // dialog is open; Cancel must still restore the first view.
    g.snapshot = *state->chooserSpec;
    g.snapshotKind = state->chooserKind ? *state->chooserKind : GetSummaryKind();
  } else {
    GetSummaryRequest(&g.snapshot, &g.snapshotKind);
  }
  // The pane's note is kept twice: paneNoteAtOpen stays fixed for Cancel, while currentNote
  // follows the selection.
  g.paneNoteAtOpen = TakeSummaryCursorNote();
  g.currentNote = g.paneNoteAtOpen;

  g.list = WinWindowFromID(dialog, kList);
  if (g.list) {
    PlaceList(dialog);
    SetupNoteListColumns(g.list);
    SubclassContainer(g.list, &ContainerSubclassProc, 5);
    ApplyAreaColors(g.list, -1);
    g.scheme = GetColorSchemeIndex();
    SetWindowFont(g.list, 2, 2);
    SetListRowHeight(g.list);
  }
  // Off until FillChooseNoteList finds a note on the cursored row.
  EnableNoteButtons(dialog, false);
  DialogFrameOptions options;
  options.menuId = kKeysMenu;
  options.accelId = kKeysAccel;
  OpenDialogFrame(dialog, state, options);

  // Asked again after the wait, since the wait can end with the update still pending. Only a
  // settled list is filled at once.
  if (IsSummaryUpdatePending()) WaitForSummaryUpdate(kPendingWaitMs);
  if (IsSummaryUpdatePending()) {
    // The list comes with the pane's next refill.
    SetChooseNoteCaption(dialog, 0, 0, 0);
  } else {
    SetChooseNoteCaption(dialog, 1, 1, g.currentNote);
  }
}

// Returns true when the command is dealt with; on false the dialog procedure hands the message to
// the default frame procedure.
bool Command(HWND dialog, USHORT command, MPARAM mp1, MPARAM mp2) {
  switch (command) {
    case DID_OK:
    case 11:
      // Read from the list again rather than taken from the last notification, so the row under
      // the cursor now is the one that counts.
      g.currentNote = QueryCursoredListNote(g.list);
      PostSummaryCursorNote(g.currentNote);
      Close(dialog, 1);
      return true;
    case DID_CANCEL:
    case 12: {
      // A failed request is logged and the dialog closes all the same, so Cancel can't trap the
      // user.
      const int rc = RequestSummary(g.snapshot, g.snapshotKind);
      if (rc != 0) LogWithValue("Summary reset error (browse): %d\n", rc);
      PostSummaryCursorNote(g.paneNoteAtOpen);
      Close(dialog, 0);
      return true;
    }
    case IDM_UNDO:
    case IDM_CUT:
    case IDM_COPY:
    case IDM_PASTE:
      // The client's edit commands act on the pane's current note: the
      // chosen one, also when the command came from a key.
      if (const uint32_t id = QueryCursoredListNote(g.list)) SendSummaryCursorNote(id);
      PostToClient(WM_COMMAND, mp1, mp2);
      return true;
    case 107:
    case 108:
    case 109:
    case IDM_FIND:
    case IDM_FINDNEXT:
      // The client steps the view and finds in the linked list.
      PostToClient(WM_COMMAND, mp1, mp2);
      return true;
    case IDM_DELETE:
    case kEraseButton:
      Erase(dialog);
      return true;
    case IDM_REVISE:
    case kReviseButton:
      if (const uint32_t id = QueryCursoredListNote(g.list)) ReviseNoteById(dialog, g.state, id);
      return true;
    case kAddButton:
      AddNoteFromCurrentView(dialog, g.state);
      return true;
    default:
      return false;
  }
}

// Keeps currentNote and the two note buttons in step with the list, and opens the row's note or
// its context menu.
void ListNotification(HWND dialog, USHORT code, MPARAM mp2) {
  switch (code) {
    case CN_ENTER: {
      auto* enter = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
      // The container reports Enter or a double click outside any row with a null record.
      if (!enter || !enter->pRecord) {
        EnableNoteButtons(dialog, false);
        return;
      }
      g.currentNote = GetListRecordNoteId(enter->pRecord);
      EnableNoteButtons(dialog, g.currentNote != 0);
      if (g.currentNote) {
        ReviseNoteById(dialog, g.state, g.currentNote);
      } else {
        // A row without a note (a free period) starts a note there.
        AddNoteFromCurrentView(dialog, g.state);
      }
      RegisterDialog(dialog, g.state);
      return;
    }
    case CN_EMPHASIS: {
      auto* e = static_cast<PNOTIFYRECORDEMPHASIS>(PVOIDFROMMP(mp2));
      // The mask tells that the selection changed, the record's attribute that it is now on.
      // Moving from row A to row B reports both rows, and only B passes this test, so A's loss of
      // selection can't overwrite currentNote.
      if (e && (e->fEmphasisMask & CRA_SELECTED) && e->pRecord && (e->pRecord->flRecordAttr & CRA_SELECTED)) {
        g.currentNote = GetListRecordNoteId(e->pRecord);
        EnableNoteButtons(dialog, g.currentNote != 0);
      }
      return;
    }
    case CN_HELP:
      PostToClient(UM_HELPFORID, MPFROMLONG(kList), nullptr);
      return;
    case CN_CONTEXTMENU: {
      PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMP(mp2));
      const uint32_t id = GetListRecordNoteId(r);
      // A row without a note gets no menu.
      if (!id) return;
      g.popupNote = id;
      SetListRecordEmphasis(g.list, r, 1);
      g.popupEmphasis = true;
      // Type 4 has two menus: 1072 when the row starts at kPhoneBookStartTime, otherwise 1071.
      // Other types get 1070.
      const ULONG menu =
          GetListRecordNoteType(r) == 4 ? (GetListRecordStart(r) == kPhoneBookStartTime ? 1072 : 1071) : 1070;
      // At the pointer (0, 0): the menu's place is in the dialog's own
      // coordinates, not the screen's.
      ShowPopupMenu(dialog, 0, 0, id, menu, 0);
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool IsChooseNoteOpen() { return g_open; }
void SetChooseNoteOpen(int open) { g_open = open != 0; }
void SetChooseNoteState(int state) { SetChooseNoteOpen(state); }

// Returns 0 in every case, also without a state. WinDlgBox comes back only once the dialog is
// dismissed; a call made while it is open just renews the opener's snapshot.
int OpenChooseNote(HWND client, ClientState* state) {
  if (!state) return 0;
  GetSummaryRequest(&g_openerSpec, &g_openerKind);
  state->chooserSpec = &g_openerSpec;
  state->chooserKind = &g_openerKind;
  if (!IsChooseNoteOpen()) WinDlgBox(HWND_DESKTOP, client, &ChooseNoteDialogProc, 0, kChooseNoteDialogId, state);
  return 0;
}

int FillChooseNoteList(HWND dialog, uint32_t selectId) {
  const HWND list = WinWindowFromID(dialog, kList);
  if (!list) return 0;
  // The background thread cannot replace the list during the walk.
  LockSummaryList(-1);
  // Painting is off while rows are cleared and added, so the list is redrawn once, when it is
  // complete.
  WinEnableWindowUpdate(list, FALSE);
  ClearNoteList(list);
  FillNoteList(list, selectId);
  // Asks the list instead of trusting selectId, whose note may not be among the new rows.
  EnableNoteButtons(dialog, QueryCursoredListNote(list) != 0);
  // Set before the unlock, so that the count and the rows describe the same list.
  WinSetDlgItemText(dialog, kCountText, GetSummaryCountText().c_str());
  WinEnableWindowUpdate(list, TRUE);
  UnlockSummaryList();
  return 0;
}

// Sets the dialog's title in every case; setTexts adds the count and period, and fill the rows.
// InitDialog passes 0 for both while an update is pending.
int SetChooseNoteCaption(HWND dialog, int setTexts, int fill, uint32_t noteId) {
  std::string title, count, period, periodEnd;
  GetViewPeriodText(&title, &count, &period, &periodEnd);
  // Only the part before the first colon is used: "Schedule: May" would become "Schedule".
  const size_t colon = title.find(':');
  if (colon != std::string::npos) title.resize(colon);
  WinSetWindowText(dialog, title.c_str());
  if (setTexts) {
    const SummaryKind kind = GetSummaryKind();
    // Kinds 1 and 4 show a range, start and end joined by " to "; other kinds show the start
    // alone, even where an end text was returned.
    if ((kind == 1 || kind == 4) && !periodEnd.empty()) period += " to " + periodEnd;
    WinSetDlgItemText(dialog, kCountText, count.c_str());
    WinSetDlgItemText(dialog, kPeriodText, period.c_str());
  }
  if (fill) FillChooseNoteList(dialog, noteId);
  return 0;
}

MRESULT ChooseNoteDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Drag messages go to their own handler before the switch sees them.
  if (IsDragLayerMessage(msg)) return HandleDragMessage(dialog, msg, mp1, mp2);
  switch (msg) {
    case WM_INITDLG:
      InitDialog(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      // FALSE tells Presentation Manager that the focus was not moved, so it sets the default one.
      return MRFROMSHORT(FALSE);
    case WM_COMMAND:
      if (Command(dialog, SHORT1FROMMP(mp1), mp1, mp2)) return nullptr;
      break;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kList) {
        const USHORT code = SHORT2FROMMP(mp1);
        if (code == CN_INITDRAG || code == CN_DRAGOVER || code == CN_DRAGAFTER || code == CN_DRAGLEAVE ||
            code == CN_DROP || code == CN_DROPHELP) {
          // Returned directly, because the container reads the reply to a drag notification, such
          // as whether a drop is allowed.
          return RunNoteListDrag(dialog, g.list, code, mp2, &g.dropBetween);
        }
        ListNotification(dialog, code, mp2);
      }
      break;  // the frame passes every notification on to the client
    case WM_INITMENU:
      // The edit commands of the Keys menu act on the chosen note.
      if (SHORT1FROMMP(mp1) == kKeysSubmenu) SendSummaryCursorNote(QueryCursoredListNote(g.list));
      break;
    case UM_SUMMARYREFILL:
      // Passing currentNote asks the refill to select the same note again.
      SetChooseNoteCaption(dialog, 1, 1, g.currentNote);
      if (g.scheme != GetColorSchemeIndex()) {
        ApplyAreaColors(g.list, -1);
        g.scheme = GetColorSchemeIndex();
      }
      return nullptr;
    case UM_SUMMARYFIND: {
      const ULONG flags = LONGFROMMP(mp1);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      int found = 0;
      // Each flag bit is reduced to 0 or 1, and a null text is searched as an empty one. The
      // result goes to the client together with the text pointer it sent.
      FindTextInNoteList(g.list, (flags & 0x0002) ? 1 : 0, (flags & 0x0040) ? 1 : 0, (flags & 0x0080) ? 1 : 0,
                         text ? text : "", &found);
      PostToClient(UM_FINDRESULT, MPFROMLONG(found), mp2);
      return nullptr;
    }
    case UM_FINDTEXT:
      // A text typed into the list: the client finds it from the selected row.
      PostToClient(UM_FINDTEXT, MPFROMLONG(2), mp2);
      return nullptr;
    case UM_SUMMARYQUERYPOPUPITEM:
      return MRFROMLONG(g.popupNote);
    case UM_POPUPENDED:
      // The test makes a second UM_POPUPENDED harmless to the rows' marks.
      if (g.popupEmphasis) {
        SetListRecordEmphasis(g.list, nullptr, 0);
        g.popupEmphasis = false;
      }
      return nullptr;
    default:
      break;
  }
  // Reached by each message that left the switch with a break, including list notifications
  // already handled above.
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
