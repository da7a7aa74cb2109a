/*
 * Finds, chooses, creates, renames and eliminates groups of notes, and switches the views to a
 * chosen group. A caller of the chooser dialog fills the client record with the start id and text,
 * the option flags, the title and the assist field, and after OK reads the id and name back from
 * the same record. The setup dialog acts at once on each button and opens the chooser on top of
 * itself to ask for a new name. FindGroupByName turns typed text, which may be just the beginning
 * of a name, into one group for both dialogs. SetViewGroup makes a group the current one, but only
 * after the summary request for it has been accepted.
 */
#include "client/dialogs/groups.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/typed_items.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

constexpr ULONG kNameField = 201;
constexpr ULONG kSetupNameField = 203;
constexpr ULONG kGroupList = 209;
constexpr ULONG kAddButton = 212;
constexpr ULONG kRenameButton = 213;
constexpr ULONG kEliminateButton = 214;
constexpr int32_t kAllNotesString = 5041;

// Entry fields take 32 characters; the names read back may be longer only
// when typed into a field of another dialog.
constexpr LONG kNameLimit = 32;

// The size includes the terminating null, so 80 gives at most 79 characters. A missing or empty
// text gives an empty string.
std::string WindowText(HWND dialog, ULONG id, size_t size) {
  std::string text(size, '\0');
  const LONG n = WinQueryWindowText(WinWindowFromID(dialog, id), static_cast<LONG>(size), text.data());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Names are compared and shown in this cut form, so a longer stored name matches by its first
// kGroupNameLength characters.
std::string CutName(std::string name) {
  if (name.size() > kGroupNameLength) name.resize(kGroupNameLength);
  return name;
}

HAB AnchorOf(HWND dialog, const ClientState* state) {
  return state && state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(dialog);
}

// A list notification (select or enter) of list 209: the entry's handle
// and text (at most 80 characters) go to *id and the entry field.
void TakeListSelection(HWND dialog, ULONG field, uint32_t* id) {
  const HWND list = WinWindowFromID(dialog, kGroupList);
  const LONG index = QueryListSelection(list);
  // With nothing selected, both the caller's id and the entry field stay as they are.
  if (index < 0) return;
  *id = static_cast<uint32_t>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(index), nullptr)));
  char text[80] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  // The text matters more than the handle: OK reads the entry field and looks the group up again
  // by name.
  WinSetWindowText(WinWindowFromID(dialog, field), text);
}

// --- the chooser's state: one chooser at a time -----------------------------------

struct ChooserState {
  ClientState* state = nullptr;
  // The id the chooser was opened with. Cancel gives it back, and a rename uses it to recognize
  // the group's own name.
  uint32_t incomingId = 0;
  uint32_t flags = 0;
  NoteRecord* editNote = nullptr;  // the caller's edited note, kept across the frame's set-up
};
ChooserState g_chooser;

// OK in the chooser: true when the dialog may close, with the answer in
// the record.
bool FinishChooser(HWND dialog) {
  ClientState* state = g_chooser.state;
  const HAB hab = AnchorOf(dialog, state);
  std::string name;
  ReadGroupDialog(dialog, 80, &name);
  // The "all notes" entry stands for no group, so its text is treated like an empty field and
  // gives id 0.
  if (name == LoadStringById(hab, kAllNotesString)) name.clear();
  if (name.empty() && (g_chooser.flags & kGroupNameRequired)) {
    ShowErrorMessage(hab, dialog, 0, -505, nullptr);
    return false;
  }
  uint32_t id = 0;
  if (!name.empty()) {
    std::string fullName;
    switch (FindGroupByName(name, &id, &fullName)) {
      case GroupMatch::kAmbiguous:
        ShowErrorMessage(hab, dialog, 0, -311, nullptr);
        return false;
      case GroupMatch::kFound:
        // A beginning is completed: "Sal" becomes "Sales" when that is the only group it fits.
        name = fullName;
        if (g_chooser.flags & kGroupMustBeNew) {
          // A name that must be new may match one group at most, the one being renamed, and only
          // when kGroupMayKeepOwn is set.
          if (id != g_chooser.incomingId || !(g_chooser.flags & kGroupMayKeepOwn)) {
            ShowErrorMessage(hab, dialog, 0, -506, nullptr);
            return false;
          }
          // Renaming a group to a prefix of its own name: the typed text.
          ReadGroupDialog(dialog, 80, &name);
        }
        break;
      case GroupMatch::kNone:
        // Without this flag an unknown name is accepted as it stands with id 0. Rename relies on
        // that: it takes the new name from chosenText and already has the id.
        if (g_chooser.flags & kGroupMayCreate) {
          // Answering no leaves the chooser open with the typed name.
          if (AskQuestion(hab, dialog, 0, -651, nullptr) != kAnswerYes) return false;
          const int rc = AddTypedItem(kTypedItemGroup, 0, 0, name, &id);
          // An id of 0 means no group, so it counts as a failure even when the return code is 0.
          if (rc != 0 || id == 0) {
            // The user is told and may try again or cancel: closing with
            // the old group would look like success.
            LogMessage("Can't create typed item: %d", rc);
            ShowErrorMessage(hab, dialog, 0, -652, nullptr);
            return false;
          }
        }
        break;
    }
  }
  state->chosenId = id;
  // Clearing the array and copying one character less than its size keeps the text terminated even
  // when the name is cut.
  std::memset(state->chosenText, 0, sizeof state->chosenText);
  std::strncpy(state->chosenText, name.c_str(), sizeof state->chosenText - 1);
  return true;
}

// --- the setup dialog ------------------------------------------------------------

ClientState* g_setupState = nullptr;

// Puts the views' current group back into the entry field, so after an add the new group is in the
// list but not in the field.
void RefillSetup(HWND dialog) { FillGroupOptions(dialog, GetCurrentGroupName(), GetCurrentGroupId()); }

void SetupAdd(HWND dialog, HAB hab) {
  std::string name;
  ReadGroupOptions(dialog, &name);
  if (name.empty()) {
    ShowErrorMessage(hab, dialog, 0, -511, nullptr);
    return;
  }
  // The lookup writes the name it finds into its argument, so it gets a copy and the typed name is
  // kept for AddTypedItem.
  std::string found = name;
  uint32_t id = 0;
  LookUpTypedItem(kTypedItemGroup, &found, &id, nullptr, nullptr);
  // Any match the lookup reports counts as taken, not just a name equal to the typed one.
  if (id != 0) {
    ShowErrorMessage(hab, dialog, 0, -506, nullptr);
    return;
  }
  const int rc = AddTypedItem(kTypedItemGroup, 0, 0, name, &id);
  if (rc != 0 || id == 0) {
    LogMessage("Can't create GroupID: %d", rc);
    ShowErrorMessage(hab, dialog, 0, -652, nullptr);
    return;
  }
  RefillSetup(dialog);
}

// Rename (213) and Eliminate (214) of the group the entry names.
void SetupChange(HWND dialog, HAB hab, ULONG command) {
  ClientState* state = g_setupState;
  std::string name;
  ReadGroupOptions(dialog, &name);
  if (name.empty()) {
    ShowErrorMessage(hab, dialog, 0, -511, nullptr);
    return;
  }
  uint32_t id = 0;
  std::string fullName;
  switch (FindGroupByName(name, &id, &fullName)) {
    case GroupMatch::kAmbiguous:
      ShowErrorMessage(hab, dialog, 0, -311, nullptr);
      return;
    case GroupMatch::kNone:
      ShowErrorMessage(hab, dialog, 0, -507, nullptr);
      return;
    case GroupMatch::kFound:
      break;
  }
  if (command == kRenameButton) {
    // The chooser shares this record with the setup dialog, so the assist field is saved here and
    // put back once the chooser closes.
    const uint32_t savedAssist = state->assistFieldId;
    std::memset(state->chosenText, 0, sizeof state->chosenText);
    // Becomes the chooser's incomingId, the one id that kGroupMayKeepOwn lets the new name match.
    state->chosenId = id;
    state->chooserFlags = kGroupNameRequired | kGroupMustBeNew | kGroupMayKeepOwn;
    std::snprintf(state->dialogTitle, sizeof state->dialogTitle, "Rename Group: %s", fullName.c_str());
    state->assistFieldId = 204;
    const ULONG result = WinDlgBox(HWND_DESKTOP, dialog, &GroupDialogProc, 0, kGroupRenameDialogId, state);
    state->assistFieldId = savedAssist;
    RegisterDialog(dialog, state);
    if (result == 1 || result == 11) {
      const std::string newName = state->chosenText;
      // The rename gets a copy of the number, so id still names the group in the comparison with
      // the current one.
      uint32_t number = id;
      const int rc = RenameTypedItem(kTypedItemGroup, newName, &number);
      if (rc != 0) {
        LogMessage("Can't rename GroupID: %d", rc);
      } else if (id == GetCurrentGroupId()) {
        // The id has not changed, so a view already on this group gets no new summary request,
        // just the new name.
        SetViewGroup(newName, id);
      }
    }
  } else {
    if (AskQuestion(hab, dialog, 0, -551, nullptr) != kAnswerYes) return;
    const int rc = KillTypedItem(kTypedItemGroup, id);
    if (rc != 0) {
      LogMessage("Can't eliminate GroupID: %d", rc);
    } else if (id == GetCurrentGroupId()) {
      // The group shown has just been removed, so the views go back to id 0, no group.
      SetViewGroup("", 0);
    }
  }
  // The rename left its own id and text in the record; the choice returns to the current group,
  // which may have changed above.
  state->chosenId = GetCurrentGroupId();
  RefillSetup(dialog);
}

}  // namespace

// Steps through the matches by id. If "Sal" is typed and groups 3 "Sales" and 7 "Salary" exist,
// the lookup gives 3, then 7 when asked from 4 on, and a count of 2 means ambiguous. A group 9
// named "Sal" would win: it sets the count back to 1 and ends the loop.
GroupMatch FindGroupByName(const std::string& name, uint32_t* id, std::string* fullName) {
  std::string candidate = name;
  uint32_t number = 0;
  LookUpTypedItem(kTypedItemGroup, &candidate, &number, nullptr, nullptr);
  // Here and in the ambiguous case the caller's id and name are left untouched; they are written
  // only when one group is found.
  if (number == 0) return GroupMatch::kNone;
  uint32_t takenId = number;
  std::string takenName = CutName(candidate);
  int count = 1;
  // Further candidates: one whose name equals the typed text wins; two or
  // more that only begin with it leave the choice open.
  for (uint32_t last = number; takenName != name;) {
    // The previous lookup has replaced the text with a full name, so each search starts again from
    // what was typed.
    candidate = name;
    uint32_t next = last + 1;
    LookUpTypedItem(kTypedItemGroup, &candidate, &next, nullptr, nullptr);
    if (next == 0) break;
    ++count;
    last = next;
    if (CutName(candidate) == name) {
      takenId = next;
      takenName = CutName(candidate);
      // An equal name settles the choice, whatever number of longer names came before it.
      count = 1;
    }
  }
  if (count > 1) return GroupMatch::kAmbiguous;
  *id = takenId;
  *fullName = takenName;
  return GroupMatch::kFound;
}

// Asks for the new summary first and records the current group last. When the request fails, the
// old group stays current and the code is returned, so the group shown and the summary do not
// drift apart.
int SetViewGroup(const std::string& name, uint32_t id) {
  const StateServices& services = GetStateServices();
  NoteRecord request;
  uint8_t kind = 0;
  // No request is made when the service is not set or the summary already has this group; then
  // only the current group's name and id are set.
  if (services.getSummaryRequest && services.getSummaryRequest(&request, &kind) == 0 && request.groupId != id) {
    request.groupId = id;
    const int rc = services.requestSummary ? services.requestSummary(request, kind) : 0;
    if (rc != 0) {
      LogMessage("Can't update summary for new GroupID: %d", static_cast<int32_t>(id));
      return rc;
    }
  }
  SetCurrentGroup(id, name);
  return 0;
}

void RegisterGroupServices() {
  // Works on a copy of the whole set, so storing it back keeps the services that others have
  // registered.
  StateServices s = GetStateServices();
  s.setViewGroup = [](const char* name, uint32_t id) { return SetViewGroup(name ? name : "", id); };
  SetStateServices(s);
}

int FillGroupDialog(HWND dialog, const std::string& name, uint32_t selected, const char* extra) {
  const HWND field = WinWindowFromID(dialog, kNameField);
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(kNameLimit), nullptr);
  WinSetWindowText(field, name.c_str());
  // The list is emptied first because this also runs on a list that is already filled; otherwise
  // its entries would appear twice.
  WinSendMsg(WinWindowFromID(dialog, kGroupList), LM_DELETEALL, nullptr, nullptr);
  return FillTypedItemList(WinWindowFromID(dialog, kGroupList), kTypedItemGroup, selected, 0, extra, 0, nullptr, 0);
}

int ReadGroupDialog(HWND dialog, size_t size, std::string* name) {
  *name = WindowText(dialog, kNameField, size);
  return 0;
}

int FillGroupOptions(HWND dialog, const std::string& name, uint32_t id) {
  const HWND field = WinWindowFromID(dialog, kSetupNameField);
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(kNameLimit), nullptr);
  WinSetWindowText(field, name.c_str());
  WinSendMsg(WinWindowFromID(dialog, kGroupList), LM_DELETEALL, nullptr, nullptr);
  // The empty extra text gives the setup list no "all notes" line, as only real groups can be
  // renamed or eliminated.
  return FillTypedItemList(WinWindowFromID(dialog, kGroupList), kTypedItemGroup, id, 0, "", 0, nullptr, 0);
}

int ReadGroupOptions(HWND dialog, std::string* name) {
  *name = WindowText(dialog, kSetupNameField, 80);
  return 0;
}

// Needs a client record in mp2 and uses it without a test. The request is copied into g_chooser
// before the frame is opened, so Cancel and the rename check still have the original values after
// the record has changed.
MRESULT GroupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_chooser = ChooserState{state, state->chosenId, state->chooserFlags, state->editNote};
      WinSetWindowText(dialog, state->dialogTitle);
      // "All notes" is offered only when an answer without a group is allowed, that is, when
      // neither flag is set.
      const bool offerAll = !(g_chooser.flags & (kGroupNameRequired | kGroupNoAllNotes));
      std::string allNotes = offerAll ? LoadStringById(AnchorOf(dialog, state), kAllNotesString) : "";
      FillGroupDialog(dialog, state->chosenText, state->chosenId, allNotes.c_str());
      // The name field answers the assist keys, hints and help as the
      // caller's field (201 the views' group, 202 a note's, 204 a new
      // name), through its logical id.
      WinSetWindowUShort(WinWindowFromID(dialog, kNameField), QWS_USER, static_cast<USHORT>(state->assistFieldId));
      OpenDialogFrame(dialog, state);
      // The chooser edits no note: a note dialog below it keeps its own.
      if (g_chooser.editNote) state->editNote = g_chooser.editNote;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kGroupList && (SHORT2FROMMP(mp1) == LN_SELECT || SHORT2FROMMP(mp1) == LN_ENTER)) {
        uint32_t id = 0;
        TakeListSelection(dialog, kNameField, &id);
        // Provisional: OK replaces it with the id looked up from the name, and Cancel with the
        // incoming one.
        if (g_chooser.state) g_chooser.state->chosenId = id;
        // Posted rather than sent, so OK is handled after this notification has returned and the
        // entry field already holds the chosen name.
        if (SHORT2FROMMP(mp1) == LN_ENTER) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
      }
      break;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case 11:
          // A refused name has been reported by then, and the dialog stays open for another try.
          if (FinishChooser(dialog)) WinDismissDlg(dialog, 1);
          return nullptr;
        case DID_CANCEL:
        case 12:
          // The request goes back as it came.
          if (g_chooser.state) g_chooser.state->chosenId = g_chooser.incomingId;
          WinDismissDlg(dialog, 0);
          return nullptr;
      }
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

MRESULT GroupOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_setupState = state;
      RefillSetup(dialog);
      // Set before the frame is opened with this record; a rename borrows the field and
      // SetupChange puts it back.
      state->assistFieldId = kSetupNameField;
      state->chosenId = GetCurrentGroupId();
      OpenDialogFrame(dialog, state);
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kGroupList && (SHORT2FROMMP(mp1) == LN_SELECT || SHORT2FROMMP(mp1) == LN_ENTER)) {
        uint32_t id = 0;
        TakeListSelection(dialog, kSetupNameField, &id);
        if (g_setupState) g_setupState->chosenId = id;
      }
      break;
    case WM_COMMAND: {
      const HAB hab = AnchorOf(dialog, g_setupState);
      switch (SHORT1FROMMP(mp1)) {
        case kAddButton:
          SetupAdd(dialog, hab);
          return nullptr;
        case kRenameButton:
        case kEliminateButton:
          SetupChange(dialog, hab, SHORT1FROMMP(mp1));
          return nullptr;
        case DID_OK:
        case 11:
        case DID_CANCEL:
        case 12:
          // Every change was made when its button was pressed.
          WinDismissDlg(dialog, 1);
          return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

ULONG RunGroupOptions(HWND owner, ClientState* state) {
  return WinDlgBox(HWND_DESKTOP, owner, &GroupOptionsDialogProc, 0, kGroupOptionsDialogId, state);
}

int ChooseGroupOfNotes(HWND client, ClientState* state) {
  // A copy, because the chooser overwrites the record's text and the comparison after it needs the
  // old name.
  const std::string current = GetCurrentGroupName();
  std::memset(state->chosenText, 0, sizeof state->chosenText);
  std::strncpy(state->chosenText, current.c_str(), sizeof state->chosenText - 1);
  state->chosenId = GetCurrentGroupId();
  state->chooserFlags = kGroupMayCreate;
  std::snprintf(state->dialogTitle, sizeof state->dialogTitle, "%s", "Choose Group of Notes");
  state->assistFieldId = 201;
  const ULONG result = WinDlgBox(HWND_DESKTOP, client, &GroupDialogProc, 0, kGroupChooserDialogId, state);
  // An unchanged name asks for no new view. Choosing "all notes" gives an empty text and id 0,
  // which takes the views out of their group.
  if ((result == 1 || result == 11) && current != state->chosenText) SetViewGroup(state->chosenText, state->chosenId);
  return 0;
}

int ChooseGroupForNote(HWND owner, ClientState* state) {
  // Fixed before the chooser runs, so the answer goes into this note whatever editNote points to
  // by then; the pointer is set back to it afterwards.
  NoteRecord* note = state->editNote ? state->editNote : &state->note;
  state->chosenId = note->groupId;
  std::memset(state->chosenText, 0, sizeof state->chosenText);
  if (note->groupId != 0) {
    std::string name;
    GetTypedItemName(kTypedItemGroup, note->groupId, &name);
    if (name.empty()) {
      // The group is gone (or the lookup failed): the chooser starts empty.
      LogMessage("Can't lookup GroupID: %d", static_cast<int32_t>(note->groupId));
      state->chosenId = 0;
    } else {
      std::strncpy(state->chosenText, CutName(name).c_str(), sizeof state->chosenText - 1);
    }
  }
  state->chooserFlags = kGroupMayCreate;
  std::snprintf(state->dialogTitle, sizeof state->dialogTitle, "%s", "Group Which Contains Note");
  state->assistFieldId = 202;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, &GroupDialogProc, 0, kGroupChooserDialogId, state);
  state->editNote = note;
  // An empty name gives id 0 and so takes the note out of its group. After a cancel the note is
  // not changed.
  if (result == 1 || result == 11) note->groupId = state->chosenId;
  return 0;
}

}  // namespace olm
