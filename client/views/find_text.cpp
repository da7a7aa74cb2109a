/*
 * Runs a text search in three steps: gather the text and options in a temporary note record, let
 * the user edit that record in a dialog if asked to, and post the outcome to the summary pane. The
 * record reaches the dialog through the client state's editNote, which is lent for the call and
 * put back afterwards. Matching options outlive a search in a static word, the searched text in a
 * static buffer.
 */
#include "client/views/find_text.h"

#include <cstdio>
#include <string>

#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/views/client_views.h"
#include "client/views/summary_pane.h"
#include "foundation/field_text.h"

namespace olm {

namespace {

constexpr ULONG kTextField = 12201, kBeginsWith = 12202, kCaseSensitive = 12203;
// The comment field holds 79 characters and its zero byte; the entry field
// takes no more, so that nothing typed is dropped unseen.
constexpr size_t kFindTextLimit = 79;

uint16_t g_findFlags = 0;
// Set by WM_INITDLG, so that a later WM_COMMAND finds the note to write to.
ClientState* g_state = nullptr;
// The text of the last search handed to the pane: the pane and the client
// window read it after FindNoteText returned (UM_SUMMARYFIND, UM_FINDRESULT).
char g_searched[kFindTextLimit + 1] = {};

void SetBit(uint16_t* word, uint32_t bit, bool on) {
  *word = on ? static_cast<uint16_t>(*word | bit) : static_cast<uint16_t>(*word & ~bit);
}

}  // namespace

void SetFindTextFlags(uint16_t flags) { g_findFlags = flags; }
uint16_t GetFindTextFlags() { return g_findFlags; }

void FillFindTextDialog(HWND dialog, const NoteRecord& note) {
  WinSendDlgItemMsg(dialog, kTextField, EM_SETTEXTLIMIT, MPFROMSHORT(kFindTextLimit), nullptr);
  WinSetDlgItemText(dialog, kTextField, std::string(FieldText(note.comment)).c_str());
  SetButtonCheck(dialog, kBeginsWith, (note.generalFlags & kFindBeginsWith) ? 1 : 0);
  SetButtonCheck(dialog, kCaseSensitive, (note.generalFlags & kFindCaseSensitive) ? 1 : 0);
}

void ReadFindTextDialog(HWND dialog, NoteRecord* note) {
  char text[kFindTextLimit + 1] = {};
  WinQueryDlgItemText(dialog, kTextField, sizeof text, text);
  SetFieldText(note->comment, text);
  SetBit(&note->generalFlags, kFindBeginsWith, QueryButtonCheck(dialog, kBeginsWith));
  SetBit(&note->generalFlags, kFindCaseSensitive, QueryButtonCheck(dialog, kCaseSensitive));
}

MRESULT FindTextDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // Remembered before OpenDialogFrame and set again after it, so that OK writes into the
      // caller's note whatever the frame did to the state.
      NoteRecord* note = g_state ? g_state->editNote : nullptr;
      if (note) FillFindTextDialog(dialog, *note);
      OpenDialogFrame(dialog, g_state);
      if (g_state) {
        g_state->editNote = note;
        g_state->rulerNote = note;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if ((command == DID_OK || command == 11) && g_state && g_state->editNote) {
        ReadFindTextDialog(dialog, g_state->editNote);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int RunFindTextDialog(HWND owner, ClientState* state, bool* ok) {
  NoteRecord* note = state ? state->editNote : nullptr;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, &FindTextDialogProc, 0, kFindTextDialogId, state);
  if (state) state->editNote = note;
  if (ok) *ok = result == 1 || result == 11;
  return 0;
}

int FindNoteText(HWND owner, ClientState* state, std::string* text, uint32_t options) {
  if (!text) return 0;
  NoteRecord search;
  InitNoteRecord(&search);
  SetFieldText(search.comment, *text);
  // The kept options are added to the caller's, so a caller can switch an option on but not off;
  // only the dialog can clear one.
  search.generalFlags = static_cast<uint16_t>(options | GetFindTextFlags());
  bool ok = true;
  if ((options & kFindAsk) && state) {
    // The search record lives on this call's stack, so the state must not point to it after the
    // return.
    NoteRecord* editNote = state->editNote;
    state->editNote = &search;
    RunFindTextDialog(owner, state, &ok);
    state->editNote = editNote;
  }
  // A cancelled dialog leaves the caller's text, the kept options and the last searched text as
  // they were.
  if (!ok) return 0;
  *text = std::string(FieldText(search.comment));
  options = search.generalFlags;
  // Kept even when the text turns out empty and no search is posted.
  SetFindTextFlags(static_cast<uint16_t>(options & kFindKeptOptions));
  if (text->empty()) return 0;
  std::snprintf(g_searched, sizeof g_searched, "%s", text->c_str());
  PostSummaryFind(options & ~kFindAsk, g_searched);
  return 0;
}

}  // namespace olm
