// "Type of Note" (2114) and "Types of Notes" (2124): check boxes of the six
// note types, with an icon button beside each; a second press on an icon
// within the double-click time acts as OK.
#include <cstdint>

#include "client/dialogs/note_dialog_frame.h"
#include "client/dialogs/note_options.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

constexpr USHORT kAllButton = 249;

// One note type in its two encodings: `type` is the value for a note of that single type, `bit`
// its place in a set of several.
struct TypeBox {
  ULONG box;
  int type;
  int bit;
};
// In the order ReadNoteTypes takes them: the last one checked gives a
// single type.
constexpr TypeBox kTypeBoxes[] = {
    {241, kNoteAppointment, 0x02}, {243, kNoteMeeting, 0x04}, {242, kNotePhoneCall, 0x08},
    {244, kNoteRunProgram, 0x10},  {245, kNoteToDo, 0x40},    {240, kNoteNotation, 0x01},
};
// The icon buttons 1950 to 1955 stand beside these boxes.
constexpr ULONG kIconBoxes[] = {240, 241, 242, 243, 244, 245};
// The sum is 0x5F; bit 0x20 belongs to no box, so the test for "all" must compare with this value
// and not with 0x7F.
constexpr int kAllTypeBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x40;

// Points at the caller's note and not at a copy, so the note must outlive the dialog.
NoteRecord* g_typeNote = nullptr;
ULONG g_lastIconPress = 0;
bool g_iconPressed = false;  // no press has counted yet

}  // namespace

// Shows each encoding of the type: 0 checks every box, a set checks the boxes whose bits it holds
// (0x106 gives 241 and 243), and a single type checks the one box that matches. A value that
// matches none leaves all boxes clear.
int FillNoteTypes(HWND dialog, const NoteRecord& note) {
  const int type = note.type;
  for (const TypeBox& b : kTypeBoxes) {
    bool on = false;
    if (type == 0) {
      on = true;
    } else if (type & kNoteTypeSetBit) {
      on = (type & b.bit) != 0;
    } else {
      on = type == b.type;
    }
    WinCheckButton(dialog, b.box, on ? 1 : 0);
  }
  return 0;
}

// The reverse of FillNoteTypes. No box gives kNoteAny and one box gives its own type. Boxes 241
// and 243 give 0x02 | 0x04 = 0x06 plus the set bit, and all six give 0 instead of a full set.
int ReadNoteTypes(HWND dialog, int, NoteRecord* note) {
  int type = kNoteAny;
  int bits = 0;
  int count = 0;
  for (const TypeBox& b : kTypeBoxes) {
    if (!IsChecked(dialog, b.box)) continue;
    type = b.type;
    bits |= b.bit;
    ++count;
  }
  if (count > 1) type = bits == kAllTypeBits ? 0 : kNoteTypeSetBit | bits;
  note->type = static_cast<int16_t>(type);
  return 0;
}

MRESULT NoteTypeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // Fixed before the frame opens, so the result goes to this note even if the frame changes
      // editNote.
      g_typeNote = state->editNote ? state->editNote : &state->note;
      g_lastIconPress = 0;
      g_iconPressed = false;
      FillNoteTypes(dialog, *g_typeNote);
      OpenNoteDialogFrame(dialog, state, g_typeNote);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ReadNoteTypes(dialog, 1, g_typeNote);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      if (command == kAllButton) {
        // Type 0 is stored directly, whatever the boxes show.
        g_typeNote->type = 0;
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      if (command >= 1950 && command <= 1955) {
        const ULONG now = WinQueryMsgTime(WinQueryAnchorBlock(dialog));
        // Unsigned subtraction stays right when the message clock wraps: 0x10 - 0xFFFFFFF0 is
        // 0x20, or 32 ms.
        const ULONG delta = now - g_lastIconPress;
        const ULONG most = static_cast<ULONG>(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME));
        LogMessage("Delta: %d", static_cast<int32_t>(delta));
        LogMessage("Max D: %d", static_cast<int32_t>(most));
        // The flag is needed because g_lastIconPress starts at 0: while the clock is still below
        // the double-click time, a first press would otherwise pass for a second one.
        if (!g_iconPressed || delta > most) {
          g_iconPressed = true;
          g_lastIconPress = now;
          // The table is in icon order, not in the order of kTypeBoxes: 1952 gives index 2, box
          // 242.
          const ULONG box = kIconBoxes[command - 1950];
          WinSendMsg(WinWindowFromID(dialog, box), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
        } else {
          // Posted and not handled here, so it takes the same path as the OK button and reads the
          // boxes after this press is finished.
          WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        }
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int ChooseNoteTypes(HWND owner, ClientState* state, ULONG dialogId, bool several, bool* ok) {
  if (dialogId == 0) dialogId = several ? kNoteTypesDialogId : kNoteTypeDialogId;
  NoteRecord* note = state->editNote;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, &NoteTypeDialogProc, 0, dialogId, state);
  // Puts the caller's note back, since the dialog's frame may have left editNote pointing
  // elsewhere.
  state->editNote = note;
  if (ok) *ok = result == 1 || result == 11;
  return 0;
}

}  // namespace olm
