// Setup Scriban Options (2705): which memo editor the client runs, and the
// name of another program. A name of 22 characters or more does not fit
// the context record; it is kept in the user profile (application
// "Vexmoor Zorvel", key ScribanName) instead, and the record's name is
// then empty. The name is only stored here; the memo link runs it.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/core/path_parts.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/profile_keys.h"
#include "foundation/field_text.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr ULONG kUseScriban = 661, kUseSystemEditor = 663, kUseOther = 664, kName = 669, kNameLabel = 668;
// Values stored in memoEditorChoice; a stored 0 means no choice yet.
constexpr uint16_t kChoiceOther = 1, kChoiceSystemEditor = 2, kChoiceScriban = 3;
constexpr int32_t kNameMissingMessage = -214;
// Counts the terminating zero, so a name must be at least one character shorter to fit.
constexpr size_t kRecordNameSize = sizeof(ContextRecord::memoEditorProgram);

// Set when the dialog opens and used again on OK. It may be null, hence the checks before it is
// read.
ClientState* g_state = nullptr;
// The profile value as read when the dialog opened, and as being edited.
std::string g_profileBefore, g_profileName;

// Limits the name both in the entry field and in the profile buffer, with 255 standing in when no
// positive path length is reported.
size_t NameLimit() {
  const int limit = GetMaxPathLength();
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

}  // namespace

// The buffer has one byte more than the limit for the terminating zero. A missing key yields the
// empty default, which callers take as "the name is in the record".
std::string ReadMemoEditorProfileName() {
  std::string buffer(NameLimit() + 1, '\0');
  PrfQueryProfileString(HINI_USERPROFILE, kProfileApp, kKeyScribanName, "", buffer.data(),
                        static_cast<ULONG>(buffer.size()));
  return std::string(buffer.c_str());
}

// A choice of 0 is turned into Scriban with an empty name, in the passed record itself, so the
// caller has to store the record to keep that. A profile name wins over the record's, because a
// long name leaves the record's empty.
void FillMemoEditorOptions(HWND dialog, ContextRecord* context, const std::string& profileName) {
  if (context->memoEditorChoice == 0) {
    context->memoEditorChoice = kChoiceScriban;
    SetFieldText(context->memoEditorProgram, "");
  }
  SetChecked(dialog, kUseScriban, context->memoEditorChoice == kChoiceScriban);
  SetChecked(dialog, kUseSystemEditor, context->memoEditorChoice == kChoiceSystemEditor);
  SetChecked(dialog, kUseOther, context->memoEditorChoice == kChoiceOther);
  const std::string shown = !profileName.empty() ? profileName : std::string(FieldText(context->memoEditorProgram));
  SetDialogItemText(dialog, kName, shown, NameLimit());
}

// The field and its label share one state that follows the "other" button, so this must run after
// the buttons are set and again after each click on one of them.
void EnableMemoEditorControls(HWND dialog) {
  SetControlPairState(dialog, IsChecked(dialog, kUseOther) ? 2 : 1, kName, kNameLabel);
}

// The name is taken over whichever button is checked, so it survives a switch to Scriban and back.
// The error is set only after the record and profile name were changed; on an error the caller
// must drop both.
void ReadMemoEditorOptions(HWND dialog, int, ContextRecord* context, std::string* profileName, int* error) {
  *error = 0;
  if (IsChecked(dialog, kUseScriban)) context->memoEditorChoice = kChoiceScriban;
  if (IsChecked(dialog, kUseSystemEditor)) context->memoEditorChoice = kChoiceSystemEditor;
  if (IsChecked(dialog, kUseOther)) context->memoEditorChoice = kChoiceOther;
  const std::string name = DialogItemText(dialog, kName, NameLimit());
  // Exactly one of the two places holds a name that is not empty. With a 22-byte field, 21
  // characters go to the record and clear the profile name, while 22 go to the profile and clear
  // the record's.
  if (name.size() >= kRecordNameSize) {
    *profileName = name;
    SetFieldText(context->memoEditorProgram, "");
  } else {
    profileName->clear();
    SetFieldText(context->memoEditorProgram, name);
  }
  if (context->memoEditorChoice == kChoiceOther && name.empty()) *error = kNameMissingMessage;
}

MRESULT MemoEditorOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_profileName = ReadMemoEditorProfileName();
      g_profileBefore = g_profileName;
      {
        // Filling mends a choice of 0 in the client's copy itself.
        sys::CriticalSection lock;
        // One lock spans the copy, the mending and the writing back, so a change made under the
        // same lock in between cannot be overwritten by an older copy.
        ContextRecord context = ClientContext();
        FillMemoEditorOptions(dialog, &context, g_profileName);
        SetClientContext(context);
      }
      EnableMemoEditorControls(dialog);
      OpenDialogFrame(dialog, g_state);
      if (g_state) g_state->rulerNote = g_state->editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if ((id == kUseScriban || id == kUseSystemEditor || id == kUseOther) &&
          (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnableMemoEditorControls(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ContextRecord edited;
        int error = 0;
        {
          sys::CriticalSection lock;
          // Starts from the context as it is now, not as it was at opening, so settings changed
          // meanwhile outside this dialog are kept.
          edited = ClientContext();
        }
        ReadMemoEditorOptions(dialog, 1, &edited, &g_profileName, &error);
        if (error != 0) {
          // Returning here leaves the dialog open and nothing stored. The next OK reads the
          // controls afresh, so the values already taken over do no harm.
          ShowErrorMessage(g_state ? g_state->anchorBlock : 0, dialog, 0, error, nullptr);
          return nullptr;
        }
        if (g_profileName != g_profileBefore) {
          // A null value removes the key, so an old long name cannot hide the shorter one now in
          // the record.
          PrfWriteProfileString(HINI_USERPROFILE, kProfileApp, kKeyScribanName,
                                g_profileName.empty() ? nullptr : g_profileName.c_str());
        }
        CommitSetupContext(dialog, g_state, edited);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
