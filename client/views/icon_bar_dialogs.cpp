// The icon bar's options dialogs on the common dialog frame: "Iconbar
// Options" (2750: the bar's edge and whether it is available) and "Choose
// Icon" (2751: one command of the catalogue, with or without a gap before
// its button; also a palette to drag commands from), and the Insert,
// Change and Delete commands of the bar's popup menu.
#include <cstring>
#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/window_relations.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/icon_bar_dialogs.h"
#include "client/views/icon_bar_table.h"
#include "client/views/icon_list.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

// Runs two modal dialogs that exchange their values through the chosenId and chooserFlags fields
// of ClientState. The function that opens a dialog saves those fields and puts its input there;
// the dialog fills its controls from them and writes them back on OK, and the opener then takes
// the result and restores the old values. A dialog result of 1 means accepted, and any other
// leaves the caller's values as they were. The popup commands build on this: they ask for a
// command and then change the table through ShiftIconBarSlots and SetIconBarSlot.
constexpr ULONG kOptionsDialog = 2750;
constexpr ULONG kChooseDialog = 2751;
constexpr ULONG kAvailableBox = 11501;
constexpr ULONG kIconsButton = 11502;
constexpr ULONG kIconList = 11505;
constexpr ULONG kIconListFrame = 11506;
constexpr ULONG kSpacerBox = 11507;
constexpr ULONG kPositionButtons[] = {11511, 11512, 11513, 11514};
// Goes with kPositionButtons by index: button 11511 stands for 0x0200, 11514 for 0x1000.
constexpr uint32_t kPositionBits[] = {0x0200, 0x0400, 0x0800, 0x1000};
constexpr uint32_t kNotAvailable = 0x4000;
// The bits this dialog may change. The others survive an OK: with the word 0x0201 and the second
// edge chosen, (0x0201 & ~0x5E00) | 0x0400 gives 0x0401, and the border bit 0x0001 is kept.
constexpr uint32_t kDialogBits = 0x0200 | 0x0400 | 0x0800 | 0x1000 | kNotAvailable;
constexpr int32_t kIconBarFullMessage = -515;  // "... the icon bar is full ..."

bool Checked(HWND dialog, ULONG id) {
  return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}
void Check(HWND dialog, ULONG id, bool on) {
  WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), nullptr);
}

// --- Iconbar Options ---------------------------------------------------------

MRESULT IconBarOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      FillIconBarOptionsDialog(dialog, state ? state->chooserFlags : 0);
      PositionWindowNear(dialog, GetClientWindow(), 500, 500);
      // Ties the state to the dialog, which is how WM_COMMAND can get it back from
      // DialogFrameState.
      OpenDialogFrame(dialog, state);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      ClientState* state = DialogFrameState(dialog);
      if (command == DID_OK || command == 11) {
        uint32_t bits = 0;
        ReadIconBarOptionsDialog(dialog, &bits);
        if (state) {
          state->chooserFlags = (state->chooserFlags & ~kDialogBits) | bits;
        }
        // The 1 is what RunIconBarOptions looks for before it applies anything.
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      if (command == kIconsButton) {
        // Opened without output pointers, the chooser serves only as a palette to drag from, and a
        // choice made with OK is dropped. RunChooseIconDialog restores the state fields, so this
        // dialog's own word in chooserFlags is not disturbed.
        RunChooseIconDialog(dialog, state, nullptr, nullptr);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// --- Choose Icon -------------------------------------------------------------

// The row that carries source emphasis (a drag or a popup), 0 when none.
uint32_t SourceRowCommand(HWND list) {
  PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMR(
      WinSendMsg(list, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SOURCE))));
  return r == CnrMarker(CMA_FIRST) ? 0 : GetIconRecordId(r);
}

// The client's top-level window: its frame in the program (a window whose
// parent is the desktop).
HWND ClientTopWindow(HAB hab) {
  const HWND desktop = WinQueryDesktopWindow(hab, 0);
  HWND w = GetClientWindow();
  while (w) {
    const HWND parent = WinQueryWindow(w, QW_PARENT);
    // The desktop is compared both by its real handle and by the HWND_DESKTOP constant, so the
    // climb stops below it in either form. Without a client window the result is 0.
    if (!parent || parent == desktop || parent == HWND_DESKTOP) break;
    w = parent;
  }
  return w;
}

// A search of the catalogue's names; the result goes to the client as a
// find of the list does.
void FindInIconList(HWND dialog, ULONG options, MPARAM text) {
  // Starts at 0, so a search that finds nothing and sets nothing is still reported to the client
  // as 0.
  int found = 0;
  FindTextInIconList(WinWindowFromID(dialog, kIconList), (options & 0x0002) ? 1 : 0,
                     static_cast<const char*>(PVOIDFROMMP(text)), &found);
  PostToClient(UM_FINDRESULT, MPFROMLONG(found), text);
}

MRESULT ChooseIconDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(dialog, msg, mp1, mp2);
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      const HWND list = WinWindowFromID(dialog, kIconList);
      SWP frame{};
      // The list is laid over the frame control, one border width in on each side: a 200 pixel
      // frame with 1 pixel borders takes a 198 pixel list. If either control is absent, this step
      // is skipped and the dialog still opens.
      if (list && WinQueryWindowPos(WinWindowFromID(dialog, kIconListFrame), &frame)) {
        const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
        WinSetWindowPos(list, HWND_TOP, frame.x + bx, frame.y + by, frame.cx - 2 * bx, frame.cy - 2 * by,
                        SWP_MOVE | SWP_SIZE | SWP_ZORDER);
        SetIconListView(list);
        SubclassContainer(list, &ContainerSubclassProc, 5);
        ApplyAreaColors(list, -1);
        SetWindowFont(list, 2, 2);
      }
      PositionWindowNear(dialog, GetClientWindow(), 500, 500);
      OpenDialogFrame(dialog, state);
      FillChooseIconList(dialog, state ? state->chosenId : 0, state ? state->chooserFlags : 0);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ClientState* state = DialogFrameState(dialog);
        // Starts from the present flags because ReadChooseIconDialog changes only the gap bit and
        // keeps the rest.
        uint32_t chosen = 0, flags = state ? state->chooserFlags : 0;
        ReadChooseIconDialog(dialog, &chosen, &flags);
        if (state) {
          state->chosenId = chosen;
          state->chooserFlags = flags;
        }
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      // These commands belong to the client. They are posted on to it unchanged, and the dialog
      // stays open.
      if (command == 107 || command == 108 || command == 109 || command == IDM_FIND || command == IDM_FINDNEXT) {
        PostToClient(WM_COMMAND, mp1, mp2);
        return nullptr;
      }
      break;
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kIconList) {
        const USHORT code = SHORT2FROMMP(mp1);
        if (code == CN_ENTER) {
          const auto* enter = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
          // A record with id 0 has no command to choose, so Enter or a double click on it does not
          // close the dialog.
          if (enter && GetIconRecordId(enter->pRecord) != 0) {
            // Posted, so that the container's notification has returned before the dialog is
            // dismissed and its list goes away.
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
          }
        } else if (code == CN_INITDRAG) {
          const auto* init = static_cast<const CNRDRAGINIT*>(PVOIDFROMMP(mp2));
          if (init && init->pRecord) {
            // Has the same form as a drag from the bar itself: the command in the low word and the
            // gap flag as bit 0 of the high word, so 0x10000 stands for a ticked spacer box.
            const uint32_t value = (Checked(dialog, kSpacerBox) ? 0x10000u : 0u) | GetIconRecordId(init->pRecord);
            LogWithValue("Dragging command: %d\n", static_cast<int32_t>(value));
            const HWND list = WinWindowFromID(dialog, kIconList);
            SetIconListEmphasis(list, init->pRecord, 1);
            // The modal dialog keeps the client's window disabled, and a
            // disabled window takes no drop: the icon bar on it must, for
            // the length of the drag.
            const HWND frame = ClientTopWindow(WinQueryAnchorBlock(dialog));
            // Remembers whether the frame was disabled at the start, so that a frame which was
            // enabled anyway is not disabled after the drag.
            const bool reenable = frame && !WinIsWindowEnabled(frame);
            if (reenable) WinEnableWindow(frame, TRUE);
            StartDrag(WinQueryAnchorBlock(dialog), dialog, kDragCommand, value, GetIconRecordText(init->pRecord));
            // The frame or the list may be gone when the drag ends, so each handle is tested
            // before it is used again.
            if (reenable && WinIsWindow(0, frame)) WinEnableWindow(frame, FALSE);
            if (WinIsWindow(0, list)) SetIconListEmphasis(list, nullptr, 0);
          }
        } else if (code == CN_HELP) {
          PostToClient(UM_HELPFORID, MPFROMLONG(kIconList), nullptr);
        }
      }
      break;
    case UM_FINDTEXT:
      // A text typed into the list searches from the selected row on.
      FindInIconList(dialog, 0x0002, mp2);
      return nullptr;
    case UM_SUMMARYFIND:
      FindInIconList(dialog, LONGFROMMP(mp1), mp2);
      return nullptr;
    case UM_SUMMARYQUERYPOPUPITEM:
      return MRFROMLONG(SourceRowCommand(WinWindowFromID(dialog, kIconList)));
    case UM_POPUPENDED:
      // Takes the source emphasis off again, so that a later SourceRowCommand does not report the
      // row of a closed popup menu.
      SetIconListEmphasis(WinWindowFromID(dialog, kIconList), nullptr, 0);
      return nullptr;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace

void FillIconBarOptionsDialog(HWND dialog, uint32_t word) {
  // The bit has the opposite sense of the box: 0x4000 set means not available, so the box is
  // ticked when it is clear.
  Check(dialog, kAvailableBox, !(word & kNotAvailable));
  for (int i = 0; i < 4; ++i) Check(dialog, kPositionButtons[i], (word & kPositionBits[i]) != 0);
}

// Gives only the dialog's own bits and overwrites *word; the caller has to merge them with the
// bits it wants to keep.
void ReadIconBarOptionsDialog(HWND dialog, uint32_t* word) {
  uint32_t bits = Checked(dialog, kAvailableBox) ? 0 : kNotAvailable;
  for (int i = 0; i < 4; ++i) {
    if (Checked(dialog, kPositionButtons[i])) bits |= kPositionBits[i];
  }
  *word = bits;
}

void FillChooseIconList(HWND dialog, uint32_t command, uint32_t flags) {
  if (const HWND list = WinWindowFromID(dialog, kIconList)) {
    // The list is filled from this buffer, which lasts only until the end of the block.
    const std::vector<uint8_t> catalogue = BuildIconBarCommandList(1);
    FillIconList(list, catalogue.data(), catalogue.size(), command);
  }
  Check(dialog, kSpacerBox, (flags & kIconBarGapFlag) != 0);
}

// `command` is set in every case, to 0 when the list control is absent. `flags` is changed in
// place, so the caller must give it a value first.
void ReadChooseIconDialog(HWND dialog, uint32_t* command, uint32_t* flags) {
  const HWND list = WinWindowFromID(dialog, kIconList);
  *command = list ? QueryCursoredIconId(list) : 0;
  if (Checked(dialog, kSpacerBox)) {
    *flags |= kIconBarGapFlag;
  } else {
    *flags &= ~static_cast<uint32_t>(kIconBarGapFlag);
  }
}

// chooserFlags is only borrowed to carry the option word into the dialog and back. It gets its
// former value again whether the user accepted or cancelled, and without a state no dialog is
// shown.
int RunIconBarOptions(HWND client, ClientState* state) {
  if (!state) return 0;
  const uint32_t saved = state->chooserFlags;
  const uint32_t before = GetIconBarOptions();
  state->chooserFlags = before;
  const ULONG rc = WinDlgBox(HWND_DESKTOP, client, &IconBarOptionsDialogProc, 0, kOptionsDialog, state);
  const uint32_t after = state->chooserFlags;
  // A cancelled dialog or an unchanged word causes no new layout. The option word is stored before
  // the layout request is posted, so the client lays out with the new edge.
  if (rc == 1 && after != before) {
    SetIconBarOptions(after);
    PostToClient(UM_LAYOUTCLIENT, nullptr, nullptr);
  }
  state->chooserFlags = saved;
  return 0;
}

// `command` and `flags` are input and output, and either may be null. They are written only after
// OK. The return value is 0 in every case, so a caller learns of a choice by comparing the values,
// as ChooseForSlot does.
int RunChooseIconDialog(HWND owner, ClientState* state, int32_t* command, int32_t* flags) {
  if (!state) return 0;
  const uint32_t savedId = state->chosenId, savedFlags = state->chooserFlags;
  state->chosenId = command ? static_cast<uint32_t>(*command) : 0;
  state->chooserFlags = flags ? static_cast<uint32_t>(*flags) : 0;
  const ULONG rc = WinDlgBox(HWND_DESKTOP, owner, &ChooseIconDialogProc, 0, kChooseDialog, state);
  if (rc == 1) {
    if (command) *command = static_cast<int32_t>(state->chosenId);
    if (flags) *flags = static_cast<int32_t>(state->chooserFlags);
  }
  state->chosenId = savedId;
  state->chooserFlags = savedFlags;
  return 0;
}

namespace {

// A negative slot stands for the button whose popup menu was opened; a slot given by the caller is
// used as it is.
int PopupSlot(int slot) {
  if (slot < 0) QueryIconBarClickedSlot(&slot);
  return slot;
}

// Offers the slot's command in "Choose Icon": true with the new choice when
// the user chose something else than the slot holds.
bool ChooseForSlot(HWND owner, ClientState* state, int slot, int32_t* command, int32_t* flags) {
  uint16_t f = 0, c = 0, icon = 0;
  if (GetIconBarSlot(slot, &f, &c, &icon) != 0) return false;
  *command = c;
  *flags = f;
  RunChooseIconDialog(owner, state, command, flags);
  // After a cancel the values still equal the slot's, which gives false, and so does command 0,
  // when no row was current. Ticking only the spacer box counts as a change: flags 0 become 1
  // while the command stays the same.
  return *command != 0 && (*command != c || *flags != f);
}

}  // namespace

// The slot's present command is only the starting choice in the dialog. Accepting it unchanged
// counts as no choice, and nothing is inserted.
int InsertIconBarCommand(HWND client, ClientState* state, int slot) {
  slot = PopupSlot(slot);
  // Every button in use: the user is told before choosing anything.
  if (CountIconBarSlots() >= kIconBarSlots) {
    const HAB hab = state ? state->anchorBlock : WinQueryAnchorBlock(client);
    ShowErrorMessage(hab, client, 0, kIconBarFullMessage, nullptr);
    return -1;
  }
  int32_t command = 0, flags = 0;
  if (!ChooseForSlot(client, state, slot, &command, &flags)) return 0;
  // The shift has to come first: it makes room at the slot, while storing the new command first
  // would overwrite the one already there.
  if (ShiftIconBarSlots(slot, 1) != 0) return -1;  // a full bar takes no more
  return SetIconBarSlot(slot, static_cast<uint16_t>(flags), static_cast<uint16_t>(command), 0);
}

// Replaces the slot's command in place without moving other slots. The last argument of 0 lets
// SetIconBarSlot find the icon that goes with the new command.
int ChangeIconBarCommand(HWND client, ClientState* state, int slot) {
  slot = PopupSlot(slot);
  int32_t command = 0, flags = 0;
  if (!ChooseForSlot(client, state, slot, &command, &flags)) return 0;
  return SetIconBarSlot(slot, static_cast<uint16_t>(flags), static_cast<uint16_t>(command), 0);
}

// Removes without asking; the shift by -1 closes the gap, and ShiftIconBarSlots updates the
// buttons and colours that moved.
int RemoveIconBarCommand(HWND, ClientState*, int slot) { return ShiftIconBarSlots(PopupSlot(slot), -1); }

}  // namespace olm
