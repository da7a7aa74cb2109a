// Groups of notes: the group chooser (dialog 2601, and 2714 when it renames
// a group), the current group of the client's views (SetViewGroup), and the
// group setup dialog (2704) that adds, renames and eliminates groups.
//
// A group is a typed item of kind 4 whose name is the group's name and
// whose number is the group id a note carries (client/toolkit/
// typed_items.h). Names are at most 32 characters. The chooser works on
// the chooser fields of the ClientState record it is given: the caller
// fills dialogTitle, chosenId, chosenText, chooserFlags and assistFieldId,
// and reads chosenId and chosenText after an OK. Window thread only.
#ifndef CLIENT_DIALOGS_GROUPS_H_
#define CLIENT_DIALOGS_GROUPS_H_

#include <cstdint>
#include <string>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kGroupChooserDialogId = 2601;
inline constexpr ULONG kGroupRenameDialogId = 2714;
inline constexpr ULONG kGroupOptionsDialogId = 2704;

// Option bits of chooserFlags.
inline constexpr uint32_t kGroupNameRequired = 0x0001;   // "[All Notes]" is not offered
inline constexpr uint32_t kGroupMayCreate = 0x0002;      // an unknown name may become a group
inline constexpr uint32_t kGroupMustBeNew = 0x0004;      // the name must not match another group
inline constexpr uint32_t kGroupMayKeepOwn = 0x0008;     // with 0x0004: the edited group may match
inline constexpr uint32_t kGroupNoAllNotes = 0x2000;     // "[All Notes]" is not offered

// The outcome of looking a typed name up among the groups.
enum class GroupMatch { kNone, kFound, kAmbiguous };

// The candidate search: the group whose name equals `name` (case ignored),
// else the only group whose name begins with it. On kFound, *id and
// *fullName are that group's (the name as stored, cut at 32 characters).
GroupMatch FindGroupByName(const std::string& name, uint32_t* id, std::string* fullName);

// Makes `id` (0: all notes) the group of the views: a current summary
// whose group differs is asked for again with the new group first. A
// failed request keeps the previous group (logged "Can't update summary
// for new GroupID: %d") and is returned; else 0.
int SetViewGroup(const std::string& name, uint32_t id);

// The dialog procedures, for WinDlgBox with the ClientState record.
MRESULT GroupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GroupOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Fills the chooser's entry field 201 with `name` and its list 209 with
// every group (`extra`, when not empty, first with handle 0), `selected`
// selected. ReadGroupDialog reads the entry field (at most size - 1
// characters) into *name.
int FillGroupDialog(HWND dialog, const std::string& name, uint32_t selected, const char* extra);
int ReadGroupDialog(HWND dialog, size_t size, std::string* name);

// The setup dialog's entry field 203 and list 209, from the current group;
// ReadGroupOptions reads the entry (at most 79 characters).
int FillGroupOptions(HWND dialog, const std::string& name, uint32_t id);
int ReadGroupOptions(HWND dialog, std::string* name);

// Runs dialog 2704 over `owner`; its result.
ULONG RunGroupOptions(HWND owner, ClientState* state);

}  // namespace olm

#endif  // CLIENT_DIALOGS_GROUPS_H_
